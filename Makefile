# The two entry points: `make run` and `make test`. Both install what they need first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz

.PHONY: deps configure build programs asan fuzz run test bench clean

deps:
	@scripts/setup-deps.sh

configure: deps
	@scripts/configure.sh optimised $(BUILD)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The programs alone (Parcelon, Parcelpeek, the command-line tools), without the test binaries.
programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target programs

asan: deps
	@scripts/configure.sh sanitizer $(ASAN_BUILD)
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

run: programs
	@scripts/run.sh $(BUILD)

# Every test in both builds, the optimised one and the sanitizer one, side by side
# (scripts/test.sh). A test that hangs fails after TEST_TIMEOUT seconds unless it sets its own
# limit. The last line says which builds passed.
TEST_TIMEOUT ?= 600
test: deps
	@scripts/test.sh $(JOBS) $(BUILD) $(ASAN_BUILD) $(TEST_TIMEOUT)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
