# A thin wrapper over CMake that also installs what the build needs.
#   make run [TUNE=path/to/tune.mus]   set up, build and run the program
#   make test                          set up, build and run every test
BUILD ?= build
TUNE ?= examples/demo.mus
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DDEZAZUR_WERROR=ON
endif

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/dezazur $(TUNE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# The compiler's fuzz target, built with clang under ASan and UBSan.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 -DDEZAZUR_FUZZ=ON \
	  -DDEZAZUR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target compile_fuzzer
	bash fuzz/run.sh $(FUZZ_BUILD)/compile_fuzzer $(FUZZ_SECONDS)
