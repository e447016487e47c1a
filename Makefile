# The two commands a newcomer runs: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: all deps check-build release-build test run bench fuzz clean xvfb-references

all: release-build

deps:
	@tools/install-deps

build/check/build.ninja: CMakeLists.txt
	cmake -S . -B build/check $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DCATGAME_SANITIZE=ON -DCATGAME_TESTS=ON

build/release/build.ninja: CMakeLists.txt
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DCATGAME_TESTS=OFF

build/bench/build.ninja: CMakeLists.txt
	cmake -S . -B build/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DCATGAME_TESTS=OFF -DCATGAME_BENCH=ON

check-build: deps build/check/build.ninja
	cmake --build build/check -j $(JOBS)

release-build: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)

# Tests run headless: no window, no sound device, no message box that waits.
test: check-build
	cd build/check && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
		ctest --output-on-failure -j $(JOBS)

# The game plays the sample data tree the build writes into
# build/release/gamedata. It reads its layout file from the folder it starts
# in, and -changedir keeps it there (the framework would otherwise change to
# the program's folder). Another tree: cd FOLDER && catgame -changedir=FOLDER
run: release-build
	cd build/release/gamedata && ../game/catgame "-changedir=$(CURDIR)/build/release/gamedata"

# The screenshots test_xvfb compares the real window with, taken anew from
# the checked build under a virtual X server: after an intended change to
# the main menu or the first level (look at them before committing).
xvfb-references: deps build/check/build.ninja
	cmake --build build/check -j $(JOBS) --target test_xvfb
	sh tests/xvfb/run-under-xvfb build/check/tests/xvfb/test_xvfb --update-references

bench: deps build/bench/build.ninja
	cmake --build build/bench -j $(JOBS)
	for b in build/bench/bench/bench_*; do [ -x "$$b" ] || continue; \
		SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$$b" || exit 1; done

# libFuzzer builds of every reader of outside files (clang), each then
# fuzzed for FUZZ_SECONDS (tools/run-fuzzers): it starts from its seed
# corpus and keeps new inputs in build/corpus/TARGET; what it finds lands in
# build/fuzz-finds/TARGET/ and fails the run. One target by hand, e.g.
#   mkdir -p build/corpus/fuzz_settings && \
#   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
#   build/fuzz/fuzz/fuzz_settings -max_total_time=60 build/corpus/fuzz_settings fuzz/corpus/fuzz_settings
# New finds go to the first folder. Undefined behaviour stops the run like a
# crash does; the leaks inside the system's libraries that every sanitized
# program is built to pass over (tools/system-leaks.supp) name only those
# libraries, so our own leaks still stop it. The corpus tests run with the
# same settings.
FUZZ_SECONDS ?= 20
fuzz:
	@tools/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCATGAME_TESTS=OFF -DCATGAME_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	tools/run-fuzzers build/fuzz/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
