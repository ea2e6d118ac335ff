# Each target does its own set-up on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
CMAKE_CONFIGURE = cmake -S . -G Ninja

.PHONY: deps run test bench fuzz screenshots

deps:
	bash scripts/install-deps

run: deps
	$(CMAKE_CONFIGURE) -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORAVEL_BUILD_TESTS=OFF
	cmake --build build/run
	./build/run/Oravel/oravel

test: deps
	$(CMAKE_CONFIGURE) -B build/test -DCMAKE_BUILD_TYPE=Debug -DORAVEL_WERROR=ON -DORAVEL_SANITIZE=ON
	cmake --build build/test
	ctest --test-dir build/test --output-on-failure -j $(JOBS)
	bash tests/fuzz/run-fuzzers

bench: deps
	$(CMAKE_CONFIGURE) -B build/bench -DCMAKE_BUILD_TYPE=Release -DORAVEL_BUILD_TESTS=OFF -DORAVEL_BUILD_BENCH=ON
	cmake --build build/bench
	bash bench/run-benchmarks build/bench

# The main views in light and dark, offscreen, to build/screenshots/*.png.
screenshots: deps
	$(CMAKE_CONFIGURE) -B build/screenshots -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/screenshots --target test_app
	mkdir -p build/screenshots/png
	QT_QPA_PLATFORM=offscreen ORAVEL_SCREENSHOTS_DIR=$(CURDIR)/build/screenshots/png \
	  ./build/screenshots/tests/test_app --gtest_filter='Schemes/Screenshots.*'
