# The set-up: `make run` asks for the build packages only and builds only the
# program, in a build folder configured with the tests off, which CMake
# configures without GoogleTest and Google Benchmark; -jN and JOBS reach
# every inner build; TUNE may hold blanks; `make clean` removes every build
# folder the targets make.
source "$(dirname "$0")/lib.sh"
cd "$SRC"

test_only=$(bash tools/install-deps.sh --list-test)
build_list=$(bash tools/install-deps.sh --list-build)
for p in $test_only; do
  check "the build list holds the test package $p" ! grep -qx "$p" <<<"$build_list"
done
for p in libgtest-dev libbenchmark-dev tmux fp-compiler clang-14; do
  check "the test list lacks $p" grep -qx "$p" <<<"$test_only"
done

# Configured as `make run` configures, with GoogleTest and Google Benchmark
# out of CMake's reach: it configures, and the program is its one executable.
b="$WORK/b"
if cmake -S . -B "$b" -DDEZAZUR_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$WORK/configure.txt" 2>&1; then
  help=$(cmake --build "$b" --target help)
  targets=$(grep -oE '[a-z_]+_(test|bench)\b' <<<"$help" | sort -u)
  expect_eq "tests off: no test or benchmark target" "" "$targets"
  check "tests off: no dezazur target" grep -qw dezazur <<<"$help"
else
  fail "cmake with the tests off needs a test package"
  tail -5 "$WORK/configure.txt"
fi

# What the targets would run (make -n): the build packages, the tests off,
# the one target, the jobs, the tune as one word. Without the flags of a make
# that runs this test (make test JOBS=6 would pass its JOBS down, in the
# flags and in the environment).
dry() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u JOBS make -n --no-print-directory "$@" 2>&1; }
run_plan=$(dry run BUILD="$WORK/r" TUNE="my tune.mus" JOBS=3)
rows=(
  "run installs the build packages only|install-deps.sh build"
  "run configures with the tests off|-DDEZAZUR_TESTS=OFF"
  "run builds the program only|--target dezazur"
  "run passes JOBS on|-j 3 --target dezazur"
  "run keeps a tune with blanks one word|dezazur -- 'my tune.mus'"
)
for row in "${rows[@]}"; do
  check "${row%%|*}: no \"${row#*|}\" in: $run_plan" grep -qF -- "${row#*|}" <<<"$run_plan"
done
check "run installs the test packages" ! grep -q 'install-deps.sh test' <<<"$run_plan"
# (Captured first: with pipefail, grep -q leaving early would fail the make.)
plan=$(dry -j5 build BUILD="$WORK/r")
check "make -j5 does not reach the inner build" grep -qF -- "--build $WORK/r -j 5" <<<"$plan"
plan=$(dry -j2 test-asan)
check "make -j2 does not reach the sanitizer build" grep -qF -- "-j 2 --target" <<<"$plan"
plan=$(dry clean)
check "clean leaves build folders: $plan" \
  grep -qE 'rm -rf build build-asan build-tsan build-fuzz' <<<"$plan"

finish
