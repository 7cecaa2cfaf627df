# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# The two everyday commands are `make run` and `make test`; both install what is missing first.
# Each target installs only the Debian packages it needs, from the lists under packages/, all
# of them at once before it builds anything: `make run` packages/build-and-run.txt, `make test`
# test.txt as well, and each check its own.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: help deps configure build run test fortify sanitize fuzz bench screenshots package \
        format format-check tidy clazy soak check-desktop check-accessibility \
        check-screen-reader check-wayland check-stalled-share check-notices check-debian13

# Bare `make` says what there is and installs nothing.
help:
	@echo 'Everyday:'
	@echo '  make run            build the program and start it here (installs what it needs)'
	@echo '  make test           build everything and run the suite (installs what it needs)'
	@echo 'Checks that CI runs (.ci/run):'
	@echo '  make format-check   formatting against .clang-format'
	@echo '  make tidy           clang-tidy'
	@echo '  make clazy          clazy, levels 0 to 2'
	@echo '  make sanitize       the suite under AddressSanitizer and UBSan'
	@echo '  make package        the Debian source and binary packages: lintian, autopkgtest;'
	@echo '                      KORRIVEL_STRICT=1: built as make fortify builds (CI does)'
	@echo '  make fuzz           a minute of fuzzing the settings reader'
	@echo '  make soak           the heap over thousands of alerts, offscreen and on X11 (a minute)'
	@echo '  make check-debian13 make test, then all of the above but fuzz, in a fresh Debian 13'
	@echo '                      (as root; half an hour; keeps 3.5 GiB in ~/.cache/korrivel)'
	@echo 'Also: make fortify    the hardened build, warnings as errors (CI builds the package so)'
	@echo 'On real desktops: make check-desktop, make check-wayland, make check-accessibility,'
	@echo '                  make check-screen-reader'
	@echo 'On a stalled share: make check-stalled-share'
	@echo 'Notices while the notification service and the session bus restart: make check-notices'
	@echo 'Other: make bench, make screenshots, make format'

# tools/install-deps.sh LIST...: what the lists name and is not installed yet.
DEPS = @tools/install-deps.sh
# The everyday build in build/; a target that needs it installs its lists first, then runs these.
CONFIGURE = cmake --preset default
BUILD = cmake --build --preset default -j $(JOBS)

deps:
	$(DEPS) build-and-run

configure: deps
	$(CONFIGURE)

build: configure
	$(BUILD)

# Builds the program alone, then starts it in the checkout's folder, where it reads and writes
# its own data.txt (the menu entry of an installed package uses ~/.config/korrivel instead).
run: configure
	cmake --build --preset default -j $(JOBS) --target korrivel
	cd "$(CURDIR)" && "$(CURDIR)/build/src/app/korrivel"

# Its last line says how many tests were skipped and why: without root, those of the cases that
# act as other users or change owners (CI runs the suite as root).
test:
	$(DEPS) build-and-run test
	$(CONFIGURE)
	$(BUILD)
	tools/run-tests.sh default $(JOBS)

# Everything built as Ubuntu's and Debian's hardened builds do (-O2 -D_FORTIFY_SOURCE=3), with
# warnings as errors: a result the C library marks as not to be ignored is never ignored.
fortify:
	$(DEPS) build-and-run
	cmake --preset fortify
	cmake --build --preset fortify -j $(JOBS)

sanitize:
	$(DEPS) build-and-run test sanitize
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

fuzz:
	$(DEPS) build-and-run sanitize
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target settings_reader_fuzzer
	tools/run-fuzzer.sh build-fuzz/fuzz/settings_reader_fuzzer $(FUZZ_SECONDS)

# The heap over thousands of checks, alerts and settings windows, offscreen (each window read
# as a screen reader reads it) and through X11 on Xvfb; fails when it grows by more than 16 bytes
# a check, an alert or a settings window. About a minute. Through X11 Qt goes on filling its
# caches for the first few thousand windows: those are not counted.
soak:
	$(DEPS) build-and-run soak
	$(CONFIGURE)
	$(BUILD)
	build/bench/soak --cycles 3000 --warm 3000 --windows 6000 --checks 10000 --limit 16
	bench/soak_x11.sh build -- --cycles 3000 --warm 3000 --windows 4000 --checks 10000 --limit 16

bench:
	$(DEPS) build-and-run desktop
	$(CONFIGURE)
	$(BUILD)
	bench/check_cost.sh build
	build/bench/launch_planning
	build/bench/soak
	bench/soak_x11.sh build
	bench/startup.sh build

# Renders the three windows on docs/sample-data.txt to docs/form1.png, form2.png, form3.png.
screenshots: build
	build/tools/screenshots/screenshots docs/sample-data.txt docs

# The Debian source and binary packages, built by dpkg-buildpackage into build-deb/ (the suite
# runs in the build), held to lintian; as root the installed package's own test runs too.
# KORRIVEL_STRICT=1 builds it as make fortify builds: warnings as errors, fortify level 3.
package:
	$(DEPS) build-and-run test package
	JOBS=$(JOBS) tools/build-package.sh build-deb

format:
	$(DEPS) format
	@files=$$(git ls-files '*.cpp' '*.h') && [ -n "$$files" ] || \
		{ echo 'make format: git lists no sources here' >&2; exit 2; }; \
	clang-format -i $$files

# Fails on any drift from .clang-format.
format-check:
	$(DEPS) format
	@files=$$(git ls-files '*.cpp' '*.h') && [ -n "$$files" ] || \
		{ echo 'make format-check: git lists no sources here, so nothing would be checked' >&2; exit 2; }; \
	clang-format --dry-run --Werror $$files

# Fails on any finding of the checks in .clang-tidy.
tidy:
	$(DEPS) build-and-run tidy
	$(CONFIGURE)
	$(BUILD)
	tools/run-clang-tidy.sh build

# Fails on any finding of clazy's checks of levels 0 to 2.
clazy:
	$(DEPS) build-and-run clazy
	$(CONFIGURE)
	$(BUILD)
	tools/run-clazy.sh build

# The alert under real window managers on Xvfb while an xterm holds the focus; not part of
# `make test`, since it needs them and a minute. metacity can be named too:
# tools/check-desktop.sh build metacity
check-desktop:
	$(DEPS) build-and-run desktop
	$(CONFIGURE)
	$(BUILD)
	tools/check-desktop.sh build openbox xfwm4

# The alert on the desktops users run, each headless (sway, sway's Xwayland, kwin_wayland with
# and without plasmashell, gnome-shell, weston on Xvfb, and the stall, chord and stacking rows)
# while a terminal holds the focus and is typed into; several minutes, since each row waits for
# a check or two. Fails when a row went wrong or did not run. Some rows: make check-wayland
# ROWS="sway kwin"; RUNS=5 runs each five times.
# The program on a data.txt whose every call takes 20 s (a stalled share; strace delays
# them), under Xvfb: the main window up within 4 s, and Exit at once, at start-up and at ＯＫ.
check-stalled-share:
	$(DEPS) build-and-run desktop
	$(CONFIGURE)
	$(BUILD)
	tools/check-stalled-share.sh build

# Eight instances on Xvfb under openbox for eight minutes, their alerts dismissed while the
# notification service restarts and stalls and the session bus restarts: no notice outlives
# its alert, none is another instance's to close or replace.
check-notices:
	$(DEPS) build-and-run desktop notices
	$(CONFIGURE)
	$(BUILD)
	/usr/bin/python3 tools/notice_soak.py build # the python3 that apt-get gave python3-dbus

check-wayland:
	$(DEPS) build-and-run wayland wayland-desktops
	$(CONFIGURE)
	$(BUILD)
	tools/check-wayland.sh build

# A fresh minbase Debian 13 from this machine's mirror, with the checkout cloned in: the
# README's `make test` as a sudo user and as root, then the gates. Needs root: it says so before
# it installs anything or asks for a password.
check-debian13:
	@[ "$$(id -u)" -eq 0 ] || { echo 'make check-debian13 needs root (debootstrap, chroot and mounts): run it as root' >&2; exit 1; }
	$(DEPS) debian
	tools/check-debian.sh trixie

# What a screen reader gets, under AT-SPI on Xvfb; a minute, since the alert comes with the
# first check.
check-accessibility:
	$(DEPS) build-and-run accessibility
	$(CONFIGURE)
	$(BUILD)
	tools/check-accessibility.sh build

# Orca itself, on Xvfb under openbox with an xterm as the other program, worked from the keyboard
# alone: what it says at each step is checked against Orca's debug log (speech goes to
# speech-dispatcher's dummy output). Two minutes, since the alert comes with the first check.
check-screen-reader:
	$(DEPS) build-and-run screen-reader
	$(CONFIGURE)
	$(BUILD)
	tools/check-screen-reader.sh build
