# Set-up and everyday commands; see README.md.
JOBS ?= $(shell nproc)

.PHONY: deps release run test asan tsan bench fuzz clean

deps:
	@sh scripts/install_deps.sh

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: release
	./build/release/app/keel run

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target keel_threaded_tests

test: asan tsan
	ctest --preset asan
	ctest --preset tsan

bench: release
	sh scripts/run_benchmarks.sh build/release

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

clean:
	rm -rf build
