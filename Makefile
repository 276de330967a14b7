# The first two targets are the README's two commands.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test bench deps deps-run deps-test deps-windows deps-bench build install \
	build-test build-bench fuzz windows test-windows build-windows-test

run: build
	test -f build/demo/for.dbf || build/tools/tavrin-tool create --demo build/demo
	cd build/demo && ../ui/tavrin

# The programs in build/, a Release build without the tests: configured once (again only when it
# is not a Release build), built again only when a file it is made from has changed, so that a
# second `make run` starts the program at once.
RUN_SOURCES := $(shell find CMakeLists.txt cmake engine platform log resources ui tools -type f)

build: build/.built

build/.built: $(RUN_SOURCES) | deps-run
	grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' build/CMakeCache.txt 2>/dev/null || \
	    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF
	cmake --build build -j$(JOBS)
	touch $@

# cmake --install of that build, stripped, into PREFIX (under DESTDIR, when a package is made).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Every test: the Linux build's, then the same tests cross-built for Windows under wine. The Linux
# run is given the Windows tool of that build (with the DLLs' folders on wine's path), so the tests
# of shared use across the two systems run too.
WINDOWS_TEST_TOOL = $(CURDIR)/build-windows-test/tavrin-tool.exe

test: build-test fuzz build-windows-test
	cd build-test && QT_QPA_PLATFORM=offscreen TAVRIN_WINDOWS_TOOL=$(WINDOWS_TEST_TOOL) \
	    WINEPATH="$$(. ../build-windows-test/wine-env.sh 2>/dev/null && printf %s "$$WINEPATH")" \
	    ctest --output-on-failure -j$(JOBS)
	scripts/wine-tests.sh build-windows-test -j$(JOBS)

# The Debian packages each target needs (scripts/install-deps.sh): installed when missing, or the
# command to install them printed when this user cannot.
deps:
	scripts/install-deps.sh run test windows bench
deps-run:
	scripts/install-deps.sh run
deps-test:
	scripts/install-deps.sh test
deps-windows:
	scripts/install-deps.sh windows
deps-bench:
	scripts/install-deps.sh bench

build-test: deps-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON
	cmake --build build-test -j$(JOBS)

# The Windows programs, cross-built with mingw-w64 against Qt built for Windows (a kit in the cache
# that scripts/qt-mingw-kit.sh provides), Release and stripped in build-windows/, then the portable
# folder dist/tavrin-windows-x64/ and dist/tavrin-windows-x64.zip; last, a picture of the window
# under wine and Xvfb with the demo log, build-windows/screenshot.png, for a person to look at.
windows: deps-windows
	qt=$$(scripts/qt-mingw-kit.sh) && $$qt/bin/qt-cmake -S . -B build-windows \
	    -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF -DQT_CHAINLOAD_TOOLCHAIN_FILE=$$qt/mingw64.cmake
	cmake --build build-windows -j$(JOBS)
	cmake --build build-windows --target windows_package
	scripts/windows-screenshot.sh dist/tavrin-windows-x64 build-windows/screenshot.png

# The test programs cross-built for Windows (Debug, no sanitizers) in build-windows-test/ and run
# under wine, offscreen, with a wine prefix of their own there (scripts/wine-tests.sh).
test-windows: build-windows-test
	scripts/wine-tests.sh build-windows-test -j$(JOBS)

build-windows-test: deps-windows
	qt=$$(scripts/qt-mingw-kit.sh) && $$qt/bin/qt-cmake -S . -B build-windows-test \
	    -DCMAKE_BUILD_TYPE=Debug -DQT_CHAINLOAD_TOOLCHAIN_FILE=$$qt/mingw64.cmake
	cmake --build build-windows-test -j$(JOBS)

# The readers of files other programs write, fuzzed for FUZZ_SECONDS each (both at once) with
# clang's libFuzzer under ASan and UBSan, built apart from the program in build-fuzz/. Seeds:
# fuzz/corpus/ and the tests' fixtures (tests/fixtures/); what the runs add stays in
# build-fuzz/corpus/, and an input that breaks a reader is left in build-fuzz/ with its log printed.
FUZZ_SECONDS ?= 20
FUZZ_SEEDS = tests/fixtures

fuzz: deps-test
	cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j$(JOBS)
	@mkdir -p build-fuzz/corpus/dbf build-fuzz/corpus/mdx
	@run() { build-fuzz/$${1}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -print_final_stats=1 -artifact_prefix=build-fuzz/$$1- build-fuzz/corpus/$$1 \
	    fuzz/corpus/$$1 $(FUZZ_SEEDS) >build-fuzz/$$1.log 2>&1; }; \
	run dbf & dbf=$$!; run mdx & mdx=$$!; \
	failed=; wait $$dbf || failed="$$failed dbf"; wait $$mdx || failed="$$failed mdx"; \
	for t in dbf mdx; do grep -h "number_of_executed_units" build-fuzz/$$t.log | sed "s/^/$$t: /"; done; \
	for t in $$failed; do tail -60 build-fuzz/$$t.log; done; test -z "$$failed"

# The figures of bench/RESULTS.md: a Release build with the benchmarks, four logs made by
# tavrin-tool when they are missing (made aside, then moved into place), the benchmark binary
# and the memory script. Fails when a target does not hold.
BENCH_LOGS = build-bench/log-1000 build-bench/log-100000 build-bench/log-1000000 build-bench/log-5000000

bench: build-bench $(BENCH_LOGS)
	build-bench/bench/tavrin_bench $(BENCH_LOGS); \
	    figures=$$?; bench/peak_memory.sh build-bench/tools/tavrin-tool build-bench/log-1000000 \
	    && bench/peak_memory.sh build-bench/tools/tavrin-tool build-bench/log-5000000 check \
	    && exit $$figures

build-bench: deps-bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BENCH=ON -DTAVRIN_TESTS=OFF
	cmake --build build-bench -j$(JOBS) --target tavrin-tool tavrin_bench tavrin_floor

build-bench/log-%: | build-bench
	rm -rf $@.new
	@start=$$(date +%s.%N); build-bench/tools/tavrin-tool create --rows $* $@.new && \
	    end=$$(date +%s.%N); \
	    awk -v s=$$start -v e=$$end 'BEGIN { printf "tavrin-tool create --rows $* took %.2f s\n", e - s }'
	sync  # the new log on disk before a benchmark runs, not written back while one does
	mv $@.new $@
