# The two everyday commands; both set up the machine first (Debian packages, as root).
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test build setup bench clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-monitor.sh $(BUILD)/bin/tellurate

test: build
	@bash scripts/run-tests.sh $(BUILD)

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
