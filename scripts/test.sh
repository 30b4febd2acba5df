#!/usr/bin/env bash
# Sets everything up, then runs all tests: the C++ unit tests (CTest, under AddressSanitizer
# and UndefinedBehaviorSanitizer), the type check of the pure-Python package (mypy --strict,
# against the native module's stubs), the Python tests (pytest) against the installed package,
# the Python tests again against a sanitizer build of the extension module with leak checking
# (scripts/test_python_asan.sh), and a short run of every fuzz target (scripts/fuzz.sh;
# VZ_FUZZ_SECONDS seconds each, 20 unless set, 0 to skip).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
# The sanitizer build also makes the extension module for the sanitizer run of the Python
# tests, for the interpreter that runs them.
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=ON -DVZ_BUILD_TESTS=ON -DVZ_BUILD_TOOLS=ON \
  -DVZ_BUILD_PYTHON=ON -DPython_EXECUTABLE="$(command -v python3)" >/dev/null
cmake --build build/test -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/test --output-on-failure -j "$jobs"

python3 -m mypy --strict --no-error-summary python/varezuzad
python3 -m pytest -q tests/python
bash scripts/test_python_asan.sh build/test

fuzz_seconds=${VZ_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" -gt 0 ]; then
  bash scripts/fuzz.sh "$fuzz_seconds"
fi
