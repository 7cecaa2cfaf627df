# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# The two everyday commands are `make run` and `make test`; both install what is missing first.
# `make run` installs only what building and running need (packages/build-and-run.txt); the
# checks install packages/checks.txt as well.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: deps deps-checks configure build run test sanitize fuzz bench screenshots package \
        format format-check tidy check-desktop check-accessibility check-wayland

deps:
	@tools/install-deps.sh build-and-run

deps-checks:
	@tools/install-deps.sh build-and-run checks

configure: deps
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

# Starts the program in the checkout's folder, where it reads and writes data.txt.
run: build
	cd "$(CURDIR)" && "$(CURDIR)/build/src/app/korrivel"

test: deps-checks build
	ctest --preset default -j $(JOBS)

sanitize: deps-checks
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

fuzz: deps-checks
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target settings_reader_fuzzer
	tools/run-fuzzer.sh build-fuzz/fuzz/settings_reader_fuzzer $(FUZZ_SECONDS)

bench: deps-checks build
	bench/check_cost.sh build
	build/bench/launch_planning
	build/bench/soak
	bench/startup.sh build

# Renders the three windows on docs/sample-data.txt to docs/form1.png, form2.png, form3.png.
screenshots: build
	build/tools/screenshots/screenshots docs/sample-data.txt docs

# The Debian package, built by dpkg-buildpackage into build-deb/ and held to lintian.
package: deps-checks
	tools/build-package.sh build-deb

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on any drift from .clang-format.
format-check: deps-checks
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# Fails on any finding of the checks in .clang-tidy.
tidy: deps-checks build
	tools/run-clang-tidy.sh build

# The alert under real window managers on Xvfb while an xterm holds the focus; not part of
# `make test`, since it needs them and a minute. metacity can be named too:
# tools/check-desktop.sh build metacity
check-desktop: deps-checks build
	tools/check-desktop.sh build openbox xfwm4

# The alert on Wayland: the program on Qt's Wayland plugin under a headless sway while a
# terminal holds the focus and is typed into; a minute, since the alert comes with the first
# check.
check-wayland: deps-checks build
	tools/check-wayland.sh build

# What a screen reader gets, under AT-SPI on Xvfb; a minute, since the alert comes with the
# first check.
check-accessibility: deps-checks build
	tools/check-accessibility.sh build
