# The two everyday commands; both set up the machine first (Debian packages, as root).
BUILD  ?= build
JOBS   ?= $(shell nproc)
# Where make install puts the suite; DESTDIR (from the environment or the command line) stages it
# under another root, as packagers do.
PREFIX ?= /usr/local

.PHONY: run test build setup bench clean install uninstall package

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

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/installed-files.txt -P packaging/Uninstall.cmake

package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
