# make play: install what is missing, build what play needs, lay out build/door and start a
# local game.
# make test: build everything and run every test.
# make test-sanitized: the same tests on a build with AddressSanitizer and UBSan.
# make host: the test host on 127.0.0.1:2323 (HOST_ARGS="--port N --drop doorsys ...");
#   play with telnet -8 localhost 2323, watch with (cd build/host && ../pip-rush WATCH).
# make bench: the door measured as a process against its goals, the table in build/ (with
#   WRITE_DOC=1 in docs/PERFORMANCE.md).
# make soak: the long runs of the multi-node and crash tests (16 nodes x 200 visits, 100 kills).
# make screenshots: plays through the test host and renders what the caller saw to docs/.
# make dist: the release archives for x86-64, arm64 and armhf, the Windows zip, and their
#   SHA256SUMS, in dist/.
# make deb: a Debian package for each of them, in dist/.
# make windows: the Windows door's build (mingw-w64) in build-windows; make test-windows: its
#   unit tests under wine, and the end-to-end visits of a telnet caller through the Windows
#   test host (the Linux build's e2e_tests against pip-rush.exe under wine).
# make test-cross: each release build's unit tests and end-to-end tests under qemu-user, and
#   its archive and package unpacked and played (CROSS_ARCHES="arm64" for fewer targets,
#   E2E_FILTER="Suite.*" for fewer end-to-end tests).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libtelnet-dev libvterm-dev faketime binkd inetutils-telnet
FUZZ_PACKAGES := clang libfuzzer-14-dev libclang-rt-14-dev
SCREENSHOT_PACKAGES := ansilove
BENCH_PACKAGES := hyperfine python3
SANITIZE_BUILD ?= $(BUILD)-sanitize
# The release targets: each with its GNU triplet (and toolchain file cmake/TRIPLET.cmake), its
# Debian architecture and the Debian packages that build it and run its tests.
CROSS_ARCHES ?= x86_64 arm64 armhf
VERSION := $(shell sed -n 's/^project.pip_rush VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
triplet_x86_64 := x86_64-linux-gnu
triplet_arm64 := aarch64-linux-gnu
triplet_armhf := arm-linux-gnueabihf
debarch_x86_64 := amd64
debarch_arm64 := arm64
debarch_armhf := armhf
CROSS_PACKAGES_x86_64 := zlib1g-dev
CROSS_PACKAGES_arm64 := g++-aarch64-linux-gnu qemu-user-static libstdc++6:arm64 \
  libtelnet-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64 libfaketime:arm64
CROSS_PACKAGES_armhf := g++-arm-linux-gnueabihf qemu-user-static libstdc++6:armhf \
  libtelnet-dev:armhf zlib1g-dev:armhf libgtest-dev:armhf libfaketime:armhf
RELEASE_BUILD = $(BUILD)-$(1)
# The Windows build: mingw-w64 with the posix thread model, GoogleTest from Debian's sources,
# wine to run the tests (without its recommends, which would bring a foreign wine32).
WINDOWS_BUILD ?= $(BUILD)-windows
WINDOWS_PACKAGES := cmake make g++-mingw-w64-x86-64-posix googletest wine wine64 zip
APT_OPTIONS ?=
DIST ?= dist
HOST_ARGS ?=
# The door, the message tools and the data it ships: no tests, benchmarks or fuzzers.
PLAY_TARGETS := pip-rush slb-compile slb-list door-data

.PHONY: all deps configure build door play test test-sanitized soak bench fuzz host screenshots clean \
        cross-deps dist deb test-cross $(addprefix release-,$(CROSS_ARCHES)) \
        windows-deps configure-windows windows release-windows test-windows

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(APT_OPTIONS) $$missing; \
	  else \
	    echo "Please install these packages first (as root):"; \
	    echo "  apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

# Optimised, with line tables for the debugger and backtraces (file and line, not every
# variable: a third less compiler time than full -g); CMAKE_BUILD_TYPE=Debug for the rest.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

door: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PLAY_TARGETS)
	tools/make_door.sh $(BUILD) $(BUILD)/door

play: door
	cd $(BUILD)/door && ../pip-rush LOCAL

host: build
	tools/make_door.sh $(BUILD) $(BUILD)/host --no-config
	$(BUILD)/pip-rush-host --door $(BUILD)/host --program $(BUILD)/pip-rush $(HOST_ARGS)

screenshots: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(SCREENSHOT_PACKAGES)"
	tools/screenshots.sh $(BUILD) docs

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

soak: build
	cd $(BUILD) && PIP_RUSH_SOAK=1 ./unit_tests --gtest_filter='*NodesTest.*'

# Leaks fail a test too: the door and the tests end with nothing allocated unreachable.
# Built with assertions on, unoptimised and with line tables only: the reports still name
# file and line, and the build takes a quarter of the compiler time of a full -O2 -g build.
test-sanitized: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
	  -DPIP_RUSH_SANITIZE=ON -DPIP_RUSH_BENCH=OFF >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

# The table goes to $(BUILD)/PERFORMANCE.md; with WRITE_DOC=1 to docs/PERFORMANCE.md.
bench: build
	@$(MAKE) deps PACKAGES="$(PACKAGES) $(BENCH_PACKAGES)"
	tools/bench_report.py $(BUILD) $(if $(WRITE_DOC),docs,$(BUILD))/PERFORMANCE.md

fuzz:
	@$(MAKE) deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DPIP_RUSH_FUZZ=ON >/dev/null
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzzers
	tools/run_fuzzers.sh $(BUILD)-fuzz $${FUZZ_SECONDS:-60}

# The foreign architectures are added to dpkg before their packages can be installed.
cross-deps:
	@for arch in $(filter-out x86_64,$(CROSS_ARCHES)); do \
	  dpkg --print-foreign-architectures | grep -qx $$arch && continue; \
	  if [ "$$(id -u)" != 0 ]; then echo "Please run as root: dpkg --add-architecture $$arch"; exit 1; fi; \
	  dpkg --add-architecture $$arch; \
	done
	@$(MAKE) --no-print-directory deps \
	  PACKAGES="$(PACKAGES) binutils $(foreach a,$(CROSS_ARCHES),$(CROSS_PACKAGES_$(a)))"

# release-ARCH: the door of one release target, fully static, and its data files, in
# build-ARCH; with TESTS=1 also its unit tests and the same door linked dynamically. Optimised
# as the native build is, without its debugging information: the archives ship stripped.
$(addprefix release-,$(CROSS_ARCHES)): release-%: cross-deps
	cmake -S . -B $(call RELEASE_BUILD,$*) --toolchain cmake/$(triplet_$*).cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPIP_RUSH_STATIC=ON >/dev/null
	cmake --build $(call RELEASE_BUILD,$*) -j $(JOBS) \
	  --target pip-rush door-data $(if $(TESTS),unit_tests pip-rush-dynamic static-name-lookup)
	tools/check_release_door.sh $(call RELEASE_BUILD,$*)/pip-rush

dist: $(addprefix release-,$(CROSS_ARCHES)) release-windows
	$(foreach a,$(CROSS_ARCHES),tools/release.sh archive $(call RELEASE_BUILD,$(a)) $(a) $(VERSION) $(DIST) &&) \
	tools/release.sh zip $(WINDOWS_BUILD) $(VERSION) $(DIST) && \
	tools/release.sh sums $(DIST)

deb: $(addprefix release-,$(CROSS_ARCHES))
	$(foreach a,$(CROSS_ARCHES),tools/release.sh deb $(call RELEASE_BUILD,$(a)) $(debarch_$(a)) $(VERSION) $(DIST) &&) true

# The native build's end-to-end harness drives each foreign door (binfmt_misc hands it to
# qemu-user); the unit tests run under qemu-user through ctest.
test-cross: build
	@$(MAKE) --no-print-directory dist deb TESTS=1
	$(foreach a,$(CROSS_ARCHES),JOBS=$(JOBS) E2E_FILTER="$(E2E_FILTER)" tools/test_cross.sh $(a) $(call RELEASE_BUILD,$(a)) $(BUILD) $(VERSION) $(DIST) &&) true

windows-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(WINDOWS_PACKAGES)" APT_OPTIONS=--no-install-recommends

# Optimised as the release doors are; the programs run under wine in the build's own prefix.
configure-windows: windows-deps
	cmake -S . -B $(WINDOWS_BUILD) --toolchain cmake/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null

windows: configure-windows
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows door and its data files only, for its zip.
release-windows: configure-windows
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target pip-rush door-data

test-windows: windows build
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	PIP_RUSH_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) $(BUILD)/e2e_tests --gtest_filter='Windows*'

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz $(SANITIZE_BUILD) $(foreach a,$(CROSS_ARCHES),$(call RELEASE_BUILD,$(a))) \
	  $(WINDOWS_BUILD)
