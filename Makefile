# Two commands do everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts the wizard
#   make test   installs what is missing, builds and runs the whole test suite
BUILD_DIR ?= build
SANITIZE ?= OFF
JOBS ?= $(shell nproc)

.PHONY: run test deps build bench format sanitize-test

deps:
	bash scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEXA_SANITIZE=$(SANITIZE)
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	bash scripts/run.sh $(BUILD_DIR)/bin/orvexa

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

sanitize-test:
	$(MAKE) test BUILD_DIR=build-sanitize SANITIZE=ON

bench: build
	cmake --build $(BUILD_DIR) -j$(JOBS) --target orvexa_bench
	$(BUILD_DIR)/bench/orvexa_bench

format:
	cmake --build $(BUILD_DIR) --target format
