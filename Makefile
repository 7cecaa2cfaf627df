# The two everyday commands are `make run` and `make test`; both install what is missing first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: deps configure build run test sanitize fuzz bench screenshots package format check-desktop

deps:
	@tools/install-deps.sh

configure: deps
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

# Starts the program in the folder make was called from, where it reads data.txt.
run: build
	cd "$(CURDIR)" && "$(CURDIR)/build/src/app/korrivel"

test: build
	ctest --preset default -j $(JOBS)

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target settings_reader_fuzzer
	tools/run-fuzzer.sh build-fuzz/fuzz/settings_reader_fuzzer $(FUZZ_SECONDS)

bench: build
	bench/check_cost.sh build
	bench/startup.sh build

# Renders the three windows on docs/sample-data.txt to docs/form1.png, form2.png, form3.png.
screenshots: build
	build/tools/screenshots/screenshots docs/sample-data.txt docs

# A .deb of the program, its menu entry and icon; checked by tools/check-package.sh.
package: build
	cd build && cpack
	tools/check-package.sh build/korrivel_*.deb

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The alert under real window managers on Xvfb while an xterm holds the focus; not part of
# `make test`, since it needs them and a minute per window manager.
check-desktop: build
	tools/check-desktop.sh build openbox xfwm4 metacity
