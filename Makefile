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
