# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
export PATH := /usr/lib/ccache:$(PATH)

.PHONY: run test build setup bench clean

setup:
	@scripts/setup.sh

build: setup
	@scripts/build.sh $(BUILD) $(CMAKE_FLAGS)

# The program alone: the tests and benchmarks are built by `make test` and `make bench`.
run: setup
	@ORVANE_TARGETS=orvane scripts/build.sh $(BUILD) $(CMAKE_FLAGS)
	$(BUILD)/orvane

test: setup
	@scripts/test.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) app/dist
