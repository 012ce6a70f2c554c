# make play: install what is missing, build what play needs, lay out build/door and start a
# local game.
# make test: build everything and run every test.
# make test-sanitized: the same tests on a build with AddressSanitizer and UBSan.
# make host: the test host on 127.0.0.1:2323 (HOST_ARGS="--port N --drop doorsys ...");
#   play with telnet -8 localhost 2323, watch with (cd build/host && ../pip-rush WATCH).
# make soak: the long runs of the multi-node and crash tests (16 nodes x 200 visits, 100 kills).
# make screenshots: plays through the test host and renders what the caller saw to docs/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libtelnet-dev libvterm-dev faketime binkd inetutils-telnet
FUZZ_PACKAGES := clang libfuzzer-14-dev libclang-rt-14-dev
SCREENSHOT_PACKAGES := ansilove
BENCH_PACKAGES := hyperfine python3
SANITIZE_BUILD ?= $(BUILD)-sanitize
HOST_ARGS ?=
# The door, the message tools and the data it ships: no tests, benchmarks or fuzzers.
PLAY_TARGETS := pip-rush slb-compile slb-list door-data

.PHONY: all deps configure build door play test test-sanitized soak bench fuzz host screenshots clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Please install these packages first (as root):"; \
	    echo "  apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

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
test-sanitized: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIP_RUSH_SANITIZE=ON >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@$(MAKE) deps PACKAGES="$(PACKAGES) $(BENCH_PACKAGES)"
	tools/bench_report.py $(BUILD) docs/PERFORMANCE.md

fuzz:
	@$(MAKE) deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DPIP_RUSH_FUZZ=ON >/dev/null
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzzers
	tools/run_fuzzers.sh $(BUILD)-fuzz $${FUZZ_SECONDS:-60}

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz $(SANITIZE_BUILD)
