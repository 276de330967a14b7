# The first two targets are the README's two commands.
JOBS ?= $(shell nproc)

.PHONY: run test bench deps build build-test build-bench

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

# The figures of bench/RESULTS.md: a Release build with the benchmarks, two logs made by
# tavrin-tool when they are missing (made aside, then moved into place), the benchmark binary
# and the memory script. Fails when a target does not hold.
BENCH_LOGS = build-bench/log-1000 build-bench/log-1000000

bench: build-bench $(BENCH_LOGS)
	build-bench/bench/tavrin_bench $(BENCH_LOGS); \
	    figures=$$?; bench/peak_memory.sh build-bench/tools/tavrin-tool build-bench/log-1000000 \
	    && exit $$figures

build-bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BENCH=ON -DTAVRIN_TESTS=OFF
	cmake --build build-bench -j$(JOBS) --target tavrin-tool tavrin_bench

build-bench/log-%: | build-bench
	rm -rf $@.new
	@start=$$(date +%s.%N); build-bench/tools/tavrin-tool create --rows $* $@.new && \
	    end=$$(date +%s.%N); \
	    awk -v s=$$start -v e=$$end 'BEGIN { printf "tavrin-tool create --rows $* took %.2f s\n", e - s }'
	mv $@.new $@
