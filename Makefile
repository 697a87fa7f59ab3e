# The two entry points: `make run` and `make test`. Both install what they need first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz

.PHONY: deps configure build asan fuzz run test bench clean

deps:
	@scripts/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARCELON_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS from its kept corpus, FUZZ_JOBS at a time
# (not part of `make test`, which replays the kept corpora deterministically).
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 2
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPARCELON_FUZZ=ON -DPARCELON_SANITIZE=ON -DPARCELON_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@ctest --test-dir $(FUZZ_BUILD) -j $(FUZZ_JOBS) --output-on-failure

run: build
	@scripts/run.sh $(BUILD)

# The sanitizer build first, then the optimised build; both replay the kept fuzz corpora. The last
# line is CTest's summary.
test: build asan
	@ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
