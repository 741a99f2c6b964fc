# make run    installs what is missing, builds and starts the client
# make check  installs what is missing, builds and runs every test (the
#             lifetime-heavy suites also under AddressSanitizer/UBSan)
# make bench  builds and runs the benchmarks
# make fuzz   builds the stream-parser fuzzer with clang and runs it (SECONDS=60)
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(HOME)/.cache/ccache
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run check check-sanitized bench fuzz clean

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run-client $(BUILD) $(ARGS)

# Unit suites whose objects release themselves from their own signals run again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZED_DIRS ?= commands/command_library commands/command_processor commands/shared_holders commands/translator \
                  contacts/privacylist contacts/account_manager contacts/profile contacts/gateway_manager media/ibb \
                  contacts/roster contacts/phonebook contacts/contact_manager \
                  ui/tests/contactlist jingle/jingle calling/calling

check-sanitized: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
	  -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD)-asan -j $(JOBS) --target foundation_link_check $(foreach d,$(SANITIZED_DIRS),$(d)/all)
	set -e; for d in $(SANITIZED_DIRS); do \
	  ctest --test-dir $(BUILD)-asan/$$d -L unit -j $(JOBS) --output-on-failure --timeout 300; done

check: build check-sanitized
	bash scripts/run-tests $(BUILD)

bench: build
	bash scripts/run-bench $(BUILD)

fuzz: deps
	bash bench/stream_parser/fuzz/run-fuzzer.sh $(BUILD)-fuzz $(or $(SECONDS),60)

clean:
	rm -rf $(BUILD)
