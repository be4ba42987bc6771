# One entry point: every target installs what is missing, configures, builds and runs.
SHELL := /bin/bash
BUILD       ?= build
JOBS        ?= 2
BUILD_TYPE  ?= RelWithDebInfo
FUZZ_SECONDS ?= 60

.PHONY: all deps build test run bench fuzz clean

all: build

deps:
	@scripts/install-deps base

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The desktop program connected to a simulated multiplexer on loopback TCP
# (a free port), which sends traffic; closing the window stops both.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target tvlsim_app tvlconfig3
	@out=$(BUILD)/tvlsim.out; rm -f $$out; \
	$(BUILD)/src/sim/tvlsim --tcp 0 --traffic 20 --tag > $$out 2> $(BUILD)/tvlsim.log & sim=$$!; \
	trap 'kill $$sim 2>/dev/null' EXIT INT TERM; \
	for i in $$(seq 50); do grep -q '^tcp ' $$out 2>/dev/null && break; sleep 0.1; done; \
	port=$$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$$/\1/p' $$out); \
	[ -n "$$port" ] || { echo "tvlsim did not start; see $(BUILD)/tvlsim.log"; exit 1; }; \
	echo "tvlsim listens on 127.0.0.1:$$port"; \
	TVL_BROADCAST_ADDRESS=127.0.0.1 $(BUILD)/src/tvlconfig3 --choice TCP --host 127.0.0.1 --port $$port --connect

bench:
	@scripts/install-deps base bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTVL_BUILD_TESTS=OFF -DTVL_BUILD_BENCH=ON
	cmake --build build-bench -j$(JOBS)
	@for b in build-bench/bench/bench_*; do \
	  [ -f $$b ] && [ -x $$b ] || continue; \
	  echo "== $$b"; QT_QPA_PLATFORM=offscreen TVL_BROADCAST_ADDRESS=127.0.0.1 $$b || exit 1; \
	done

fuzz:
	@scripts/install-deps base fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVL_BUILD_TESTS=OFF -DTVL_BUILD_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target $(basename $(notdir $(wildcard fuzz/fuzz_*.cpp)))
	@failed=; for f in build-fuzz/fuzz/fuzz_*; do \
	  [ -f $$f ] && [ -x $$f ] || continue; \
	  n=$$(basename $$f); mkdir -p build-fuzz/corpus/$$n; echo "== $$n ($(FUZZ_SECONDS) s)"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=build-fuzz/$$n- \
	    build-fuzz/corpus/$$n fuzz/seeds/$$n > build-fuzz/$$n.log 2>&1; rc=$$?; \
	  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|fuzz check failed|Test unit written' build-fuzz/$$n.log; \
	  [ $$rc -eq 0 ] || { echo "$$n failed (exit $$rc), see build-fuzz/$$n.log"; failed="$$failed $$n"; }; \
	done; \
	[ -z "$$failed" ] || { echo "failed:$$failed"; exit 1; }

clean:
	rm -rf $(BUILD) build-bench build-fuzz
