#!/usr/bin/env bash
# Sets everything up, then runs all tests: the C++ unit tests (CTest, under AddressSanitizer
# and UndefinedBehaviorSanitizer), the type check of the pure-Python package (mypy --strict,
# against the native module's stubs) and the Python tests (pytest) against the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=ON -DVZ_BUILD_TESTS=ON -DVZ_BUILD_TOOLS=ON >/dev/null
cmake --build build/test -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/test --output-on-failure -j "$jobs"

python3 -m mypy --strict --no-error-summary python/varezuzad
python3 -m pytest -q tests/python
