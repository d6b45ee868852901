# A thin wrapper over CMake that also installs what the build needs.
#   make run [TUNE=path/to/tune.mus]   set up, build and run the program: only the
#                                      packages and the target the program needs
#   make dos                           set up and build the program and the DOS
#                                      toolchain (dezazur --exe) into build/
#   make web                           set up and build the batch program as
#                                      WebAssembly into build/web/ (its npm
#                                      package in build/web/package/) and the
#                                      playground page (build/web/index.html)
#   make web-serve [PORT=8080]         that, served on 127.0.0.1 for a look
#   make test                          set up, build (the web build too) and
#                                      run every test
#   make abc-svg [TUNE=...]            build the program, render the tune as ABC
#                                      notation and typeset it with abcm2ps:
#                                      build/score.abc and build/score.svg
# make -jN (or JOBS=N) sets the parallel jobs of every inner build and test
# run; the targets themselves run one after another.
BUILD ?= build
TUNE ?= examples/demo.mus
JOBS ?= $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(shell nproc 2>/dev/null || echo 2))
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DDEZAZUR_WERROR=ON
endif
PREFIX ?= /usr/local

# The tune as one shell word, whatever blanks or quotes its name holds.
TUNE_WORD = '$(subst ','\'',$(TUNE))'

.PHONY: all deps deps-build deps-dos deps-web dos web web-serve build program run install test test-asan \
  test-tsan fuzz clean abc-svg
.NOTPARALLEL:

all: build

# The build and run packages only; then those of the tests as well.
deps-build:
	@bash tools/install-deps.sh build
deps:
	@bash tools/install-deps.sh test
deps-dos:
	@bash tools/install-deps.sh dos
deps-web:
	@bash tools/install-deps.sh web

# A build folder made by `make run` has the tests off, so it needs neither
# GoogleTest nor Google Benchmark; `make build` and `make test` turn them on.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DDEZAZUR_TESTS=OFF $(CMAKE_FLAGS)

program: deps-build $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target dezazur

run: program
	./$(BUILD)/dezazur -- $(TUNE_WORD)

# The score README shows: the tune (Frere Jacques unless TUNE says) as ABC,
# typeset by abcm2ps (Debian's abcm2ps) into one SVG page.
abc-svg: TUNE = examples/frere_jacques.mus
abc-svg: program
	./$(BUILD)/dezazur --render $(BUILD)/score.abc -- $(TUNE_WORD)
	abcm2ps -q -g -O $(BUILD)/score.svg $(BUILD)/score.abc
	mv $(BUILD)/score001.svg $(BUILD)/score.svg

# The program and the DOS toolchain beside it (build/dos/: the i8086-msdos
# cross-compiler, its units and the unit PLW for DOS), so that
# build/dezazur --exe works; `make install` then installs the toolchain too.
dos: deps-dos $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target dezazur dos

# The program compiled by emscripten (no threads) into build/web/:
# dezazur.mjs and dezazur.wasm, with the language server, and into
# build/web-core/ dezazur-core.mjs and dezazur-core.wasm, without it (and
# without exceptions); the npm package web/package assembled with the four
# in build/web/package/. Debian's node does not search its own module
# folder, which emscripten needs.
WEB_BUILD ?= $(BUILD)/web
WEB_ENV = NODE_PATH=$${NODE_PATH:+$$NODE_PATH:}/usr/share/nodejs
web: deps-web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DDEZAZUR_WEB=ON $(CMAKE_FLAGS)
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD)-core -DDEZAZUR_WEB=ON \
	  -DDEZAZUR_WEB_LANGUAGE_SERVER=OFF -DDEZAZUR_WEB_PACKAGE_DIR=$(abspath $(WEB_BUILD))/package \
	  $(CMAKE_FLAGS)
	$(WEB_ENV) cmake --build $(WEB_BUILD)-core -j $(JOBS)

# The playground as any static host serves it, on 127.0.0.1 only.
PORT ?= 8080
web-serve: web
	node web/playground/serve.mjs $(WEB_BUILD) $(PORT)

build: deps
	cmake -S . -B $(BUILD) -DDEZAZUR_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Installs the program with its man page and shell completions, the player
# library libplw (shared and static) with plw.h, plw.pc, its CMake package
# and section-3 man pages, README and the example programs, the firmware
# tick player, the Pascal unit PLW (compiled when fpc is there) and the DOS
# toolchain when `make dos` built it into PREFIX, below DESTDIR when given;
# like `make run` it needs only the build packages.
install: deps-build $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The whole suite: the unit and end-to-end tests (and the WebAssembly
# program's against the native one's: the web build comes first), then the
# unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer with
# libstdc++'s checks of iterators and algorithms, and (player, console,
# platform, the player library, the language server) under ThreadSanitizer,
# then the compile fuzzer for 30 seconds, the .PLW loader's and the language
# server's for 10 each, and each reader of tunes from elsewhere (MIDI, RTTTL,
# PLAY) for 10.
test: web build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan test-tsan
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=30 LOAD_FUZZ_SECONDS=10 LSP_FUZZ_SECONDS=10 \
	  READER_FUZZ_SECONDS=10

# The unit test programs: one for each module of src/LAYERS with tests, named
# as CMake names them (platform/pc: platform_pc_test), and labelled so.
MODULES := $(shell bash tools/layers.sh modules)
TEST_MODULES := $(foreach r,$(MODULES),$(if $(wildcard src/$(r)/*_test.cc),$(r)))
module_tests = $(addsuffix _test,$(subst /,_,$(1)))
empty :=
space := $(empty) $(empty)
module_labels = '^($(subst $(space),|,$(subst /,_,$(strip $(1)))))$$'
# and the freestanding tick player's, beside src/.
UNIT_TESTS = $(call module_tests,$(TEST_MODULES)) tiny_test
# The modules whose tests run threads: the player, its clock and sound, the
# terminal, the console, the player library and the language server.
TSAN_MODULES = platform/pc platform/sound platform/terminal player console cli plw lsp
# The language server's tests drive the program itself, built under the same
# sanitizer.
PROGRAM_UNDER_TEST = dezazur
SANITIZER_FLAGS = -DDEZAZUR_BENCH=OFF -DDEZAZUR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo

test-asan: deps
	cmake -S . -B build-asan -DDEZAZUR_ASAN=ON -DDEZAZUR_CHECKED_STL=ON $(SANITIZER_FLAGS)
	cmake --build build-asan -j $(JOBS) --target $(UNIT_TESTS) $(PROGRAM_UNDER_TEST)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L $(call module_labels,$(TEST_MODULES) tiny)

# ThreadSanitizer needs the address space without randomisation (setarch -R);
# a report fails the test (exit code 66).
test-tsan: deps
	cmake -S . -B build-tsan -DDEZAZUR_TSAN=ON $(SANITIZER_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target $(call module_tests,$(TSAN_MODULES)) $(PROGRAM_UNDER_TEST)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1 \
	  setarch -R ctest --output-on-failure -j $(JOBS) -L $(call module_labels,$(TSAN_MODULES))

# Every build folder the targets make.
# (The web builds lie in $(BUILD)/web and $(BUILD)/web-core.)
clean:
	rm -rf $(BUILD) build-asan build-tsan $(FUZZ_BUILD)

# The fuzz targets (the compiler, the .PLW loader, the language server's
# input, the readers of MIDI, RTTTL and PLAY), built with clang under ASan and
# UBSan.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
LOAD_FUZZ_SECONDS ?= $(FUZZ_SECONDS)
LSP_FUZZ_SECONDS ?= $(FUZZ_SECONDS)
READER_FUZZ_SECONDS ?= $(FUZZ_SECONDS)
READER_FUZZERS = midi_reader_fuzzer rtttl_reader_fuzzer play_reader_fuzzer abc_reader_fuzzer
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 -DDEZAZUR_FUZZ=ON \
	  -DDEZAZUR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target compile_fuzzer load_fuzzer lsp_fuzzer \
	  $(READER_FUZZERS)
	bash fuzz/run.sh $(FUZZ_BUILD)/compile_fuzzer $(FUZZ_SECONDS)
	bash fuzz/run.sh $(FUZZ_BUILD)/load_fuzzer $(LOAD_FUZZ_SECONDS)
	bash fuzz/run.sh $(FUZZ_BUILD)/lsp_fuzzer $(LSP_FUZZ_SECONDS)
	for f in $(READER_FUZZERS); do bash fuzz/run.sh $(FUZZ_BUILD)/$$f $(READER_FUZZ_SECONDS) || exit 1; done
