# make run    installs what is missing, builds and starts the client
# make check  installs what is missing, builds and runs every test (the
#             lifetime-heavy suites also under AddressSanitizer/UBSan)
# make bench  builds and runs the benchmarks
# make fuzz   builds the stream-parser fuzzer with clang and runs it (SECONDS=60)
BUILD ?= build
JOBS ?= $(shell nproc)
# The compiler cache; CMake points it at this tree (CMakeLists.txt), so a
# fresh clone of a commit already built elsewhere compiles from the cache.
export CCACHE_DIR ?= $(HOME)/.cache/ccache
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The compiler. clang compiles this code about twice as fast as g++ (a test
# file with the widget headers: 10 s against 22 s; an optimised interface
# file: 10 s against 18 s), which keeps a cold `make check` on two cores
# inside CI's time. `make CXX_COMPILER=g++ C_COMPILER=gcc` builds with GCC.
CXX_COMPILER ?= clang++
C_COMPILER ?= clang
COMPILERS = -DCMAKE_CXX_COMPILER=$(CXX_COMPILER) -DCMAKE_C_COMPILER=$(C_COMPILER)

# Under `make check` each stage below is timed (scripts/stage), and the log
# ends with a table of them: wall and processor time of the packages, the
# configuration, the main build, the sanitized build, the sanitized tests and
# the tests. STAGES is the record; empty, the stages are only run.
STAGES ?=
STAGE = bash scripts/stage "$(STAGES)"

.PHONY: deps configure build run check check-start check-sanitized sanitized-build sanitized-tests sanitized-run bench fuzz clean

deps:
	@$(STAGE) packages bash scripts/install-deps

$(BUILD)/build.ninja:
	$(STAGE) configure cmake -S . -B $(BUILD) -G Ninja $(COMPILERS) $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	$(STAGE) "main build" cmake --build $(BUILD) -j $(JOBS)

# Only what running needs (the target velmora_run), not every test and
# benchmark.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target velmora_run
	bash scripts/run-client $(BUILD) $(ARGS)

# The unit cases of these folders run again under AddressSanitizer and
# UndefinedBehaviorSanitizer: the layers whose objects release themselves from
# their own signals or hold sockets, transfers and the database, and the
# contact list's models. Only their unit test programs are built (the target
# sanitized_tests, cmake/Velmora.cmake), unoptimised with line tables.
SANITIZED_LAYERS ?= commands contacts transport storage session chat media jingle calling
SANITIZED_DIRS ?= $(sort $(patsubst %/CMakeLists.txt,%,$(wildcard $(addsuffix /*/CMakeLists.txt,$(SANITIZED_LAYERS))))) \
                  ui/tests/contactlist ui/tests/pickers ui/tests/cards ui/tests/sendfile ui/tests/sendfile/uploadhelper \
                  ui/tests/messages ui/tests/calls ui/tests/signup ui/tests/profiles ui/tests/dialpad
SANITIZE_FLAGS ?= -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF

check-sanitized: deps sanitized-tests

sanitized-build:
	$(STAGE) "sanitized build" sh -c 'cmake -S . -B $(BUILD)-asan -G Ninja $(COMPILERS) $(SANITIZE_FLAGS) \
	  -DVELMORA_SANITIZED_DIRS="$(SANITIZED_DIRS)" && cmake --build $(BUILD)-asan -j $(JOBS) --target sanitized_tests'

SANITIZED_RUN = JOBS=$(JOBS) $(STAGE) "sanitized tests" bash scripts/run-sanitized-tests $(BUILD)-asan $(SANITIZED_DIRS)

sanitized-tests: sanitized-build
	$(SANITIZED_RUN)

# Only the run, for scripts/run-checks, which has built the tree already (a
# second build would show as a second stage in the table).
sanitized-run:
	$(SANITIZED_RUN)

# After the main build, the tests run while the sanitized tree builds beside
# them at the lowest priority (scripts/run-checks), then the sanitized tests.
# The stages' record starts afresh with each `make check` (check-start runs
# first) and is printed at its end, or at the end of a stage that failed.
check: STAGES = $(BUILD)/check-stages.tsv
check: check-start build
	bash scripts/run-checks "$(CHECK_MAKE)" $(BUILD) "$(STAGES)"

# The make that runs the sanitized stages for scripts/run-checks (not named
# as $(MAKE), which `make -n check` would run).
CHECK_MAKE := $(MAKE)

check-start:
	@bash scripts/stage --start $(STAGES)

bench: build
	bash scripts/run-bench $(BUILD)

fuzz: deps
	bash bench/stream_parser/fuzz/run-fuzzer.sh $(BUILD)-fuzz $(or $(SECONDS),60)
	bash jingle/nath/fuzz/run-fuzzer.sh $(BUILD)-fuzz $(or $(SECONDS),60)
	bash jingle/voice/fuzz/run-fuzzer.sh $(BUILD)-fuzz $(or $(SECONDS),60)

clean:
	rm -rf $(BUILD)
