#!/usr/bin/env bash
# Runs the Python tests against an AddressSanitizer and UndefinedBehaviorSanitizer build of the
# extension module (GCC's sanitizers), with leak checking:
#
#   scripts/test_python_asan.sh BUILD_DIR [PYTEST ARGUMENTS ...]
#
# BUILD_DIR is a CMake tree configured with -DVZ_SANITIZE=ON -DVZ_BUILD_PYTHON=ON (scripts/test.sh
# uses its build/test). The module is built there and put beside a copy of python/varezuzad in
# BUILD_DIR/asan-site, which goes first on PYTHONPATH, so the tests (and the Python processes
# they start) import it instead of the installed package; the dictionary packages come from the
# environment as usual.
#
# The interpreter is not instrumented, so the sanitizer runtimes are preloaded. Python allocates
# with malloc (PYTHONMALLOC=malloc) so that AddressSanitizer checks every object and
# LeakSanitizer sees every reference. Leaks are checked once, when the test session ends
# (scripts/sanitizers/leak_check_plugin.py), not at process exit, where the interpreter and
# third-party modules leave memory behind on purpose; processes the tests start (Python, bash)
# are therefore not leak-checked, only checked for memory errors.
#
# Skipped here, by the tests themselves: provoking std::bad_alloc (the sanitizer's allocator ends
# the process instead of throwing).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: scripts/test_python_asan.sh BUILD_DIR [PYTEST ARGUMENTS ...]}
shift

cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target varezuzad_module >/dev/null
module=$(find "$build/python/src" -maxdepth 1 -name 'varezuzad*.so' -print -quit)
[ -n "$module" ] || { echo "test_python_asan: no extension module built in $build" >&2; exit 1; }

site="$build/asan-site"
rm -rf "$site"
mkdir -p "$site"
cp -r python/varezuzad "$site/"
find "$site" -name __pycache__ -prune -exec rm -rf {} +
cp "$module" "$site/varezuzad/"

runtimes="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
PYTHONPATH="$PWD/$site:$PWD/scripts/sanitizers${PYTHONPATH:+:$PYTHONPATH}" \
PYTHONMALLOC=malloc LD_PRELOAD="$runtimes" \
ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0 LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  python3 -m pytest -q -p leak_check_plugin -p no:cacheprovider "$@"   # tests/python unless told otherwise
