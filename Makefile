# The first two targets are the README's two commands.
JOBS ?= $(shell nproc)

.PHONY: run test bench deps build build-test

run: build
	test -f build/demo/for.dbf || build/tools/tavrin-tool create --demo build/demo
	cd build/demo && ../ui/tavrin

test: build-test
	cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TESTS=OFF
	cmake --build build -j$(JOBS)

build-test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON
	cmake --build build-test -j$(JOBS)
