# make run    installs what is missing, builds and starts the client
# make check  installs what is missing, builds and runs every test
# make bench  builds and runs the benchmarks
# make fuzz   builds the stream-parser fuzzer with clang and runs it (SECONDS=60)
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(HOME)/.cache/ccache
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run check bench fuzz clean

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run-client $(BUILD) $(ARGS)

check: build
	bash scripts/run-tests $(BUILD)

bench: build
	bash scripts/run-bench $(BUILD)

fuzz: deps
	bash bench/stream_parser/fuzz/run-fuzzer.sh $(BUILD)-fuzz $(or $(SECONDS),60)

clean:
	rm -rf $(BUILD)
