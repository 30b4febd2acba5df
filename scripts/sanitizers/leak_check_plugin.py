"""pytest plugin for the sanitizer run of the Python tests (scripts/test_python_asan.sh).

When the session ends, after the last fixture is torn down and the cyclic garbage collected,
but while the interpreter and every module are still alive, LeakSanitizer looks for memory that
nothing references any more: C++ objects the binding or the core lost, and Python objects whose
references the binding leaked (the interpreter allocates with malloc in this run, so
LeakSanitizer sees every object and every reference between them). A leak fails the session.

The check is not left to the process's exit: the interpreter's finalization, and that of
extension modules other than ours, leaves objects unreleased by design, which would be reported
as leaks there and vary from run to run.
"""

import ctypes
import gc
import importlib
import sys

import pytest

# Third-party modules the tests import whose import leaves memory that LeakSanitizer cannot see
# referenced (pointers kept where it does not look). They are imported first, with leak
# detection off for what they allocate meanwhile; the module itself still runs under the
# sanitizers. Modules that are not installed are skipped, as the tests that need them are.
THIRD_PARTY_MODULES = ["orjson", "tokenizers", "dask", "dask.bag", "distributed"]

_runtime = ctypes.CDLL(None)


def pytest_configure(config: pytest.Config) -> None:
    _runtime.__lsan_disable()
    try:
        for name in THIRD_PARTY_MODULES:
            try:
                importlib.import_module(name)
            except ImportError:
                pass
    finally:
        _runtime.__lsan_enable()


def pytest_sessionfinish(session: pytest.Session, exitstatus: int) -> None:
    gc.collect()
    sys.stderr.flush()
    if _runtime.__lsan_do_recoverable_leak_check() != 0:
        print("\nLeakSanitizer found leaked memory (its report is above)", file=sys.stderr)
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
