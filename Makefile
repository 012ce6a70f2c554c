# make play: install what is missing, build, lay out build/door and start a local game.
# make test: build and run every test.
# make test-sanitized: the same tests on a build with AddressSanitizer and UBSan.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libtelnet-dev libvterm-dev faketime
FUZZ_PACKAGES := clang libfuzzer-14-dev libclang-rt-14-dev
BENCH_PACKAGES := hyperfine python3
SANITIZE_BUILD ?= $(BUILD)-sanitize

.PHONY: all deps build door play test test-sanitized bench fuzz clean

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

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

door: build
	tools/make_door.sh $(BUILD) $(BUILD)/door

play: door
	cd $(BUILD)/door && ../pip-rush LOCAL

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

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
