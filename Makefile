# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
export PATH := /usr/lib/ccache:$(PATH)

.PHONY: run test build setup bench clean

setup:
	@scripts/setup.sh

build: setup
	@scripts/build.sh $(BUILD) $(CMAKE_FLAGS)

run: build
	$(BUILD)/orvane

test: setup
	@scripts/test.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) app/dist
