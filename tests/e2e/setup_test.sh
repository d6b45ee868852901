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
  checks=$((checks + 1))
  grep -qx "$p" <<<"$build_list" && fail "the build list holds the test package $p"
done
for p in libgtest-dev libbenchmark-dev tmux fp-compiler clang-14; do
  checks=$((checks + 1))
  grep -qx "$p" <<<"$test_only" || fail "the test list lacks $p"
done

# Configured as `make run` configures, with GoogleTest and Google Benchmark
# out of CMake's reach: it configures, and the program is its one executable.
b="$WORK/b"
if cmake -S . -B "$b" -DDEZAZUR_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$WORK/configure.txt" 2>&1; then
  help=$(cmake --build "$b" --target help)
  targets=$(grep -oE '[a-z_]+_(test|bench)\b' <<<"$help" | sort -u)
  expect_eq "tests off: no test or benchmark target" "" "$targets"
  checks=$((checks + 1))
  grep -qw dezazur <<<"$help" || fail "tests off: no dezazur target"
else
  fail "cmake with the tests off needs a test package"
  tail -5 "$WORK/configure.txt"
fi

# What the targets would run (make -n): the build packages, the tests off,
# the one target, the jobs, the tune as one word.
# Without the flags of a make this test may run under (make test JOBS=6
# passes JOBS=6 on, in MAKEFLAGS and the environment, which would outrank
# the -j asked for here).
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
  checks=$((checks + 1))
  grep -qF -- "${row#*|}" <<<"$run_plan" || fail "${row%%|*}: no \"${row#*|}\" in: $run_plan"
done
checks=$((checks + 1))
grep -q 'install-deps.sh test' <<<"$run_plan" && fail "run installs the test packages"
# (Captured first: with pipefail, grep -q leaving early would fail the make.)
plan=$(dry -j5 build BUILD="$WORK/r")
checks=$((checks + 1))
grep -qF -- "--build $WORK/r -j 5" <<<"$plan" || fail "make -j5 does not reach the inner build"
plan=$(dry -j2 test-asan)
checks=$((checks + 1))
grep -qF -- "-j 2 --target" <<<"$plan" || fail "make -j2 does not reach the sanitizer build"
plan=$(dry clean)
checks=$((checks + 1))
grep -qE 'rm -rf build build-asan build-tsan build-fuzz' <<<"$plan" ||
  fail "clean leaves build folders: $plan"

finish
