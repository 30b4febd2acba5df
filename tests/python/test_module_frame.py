import json
import subprocess
import sys
from pathlib import Path

import pytest

import varezuzad
from varezuzad import errors
from varezuzad.config import Config

from conftest import RESOURCES, fixture_config


def test_raw_module_docstring_and_import():
    assert varezuzad.varezuzad.__doc__ == "VarezuzAd raw module root.\n\nUsers should not use this directly."
    assert varezuzad.__doc__


def test_error_classes():
    assert issubclass(errors.VelkariError, Exception)
    assert errors.InternalError.__bases__ == (BaseException,)
    assert str(errors.VelkariError("message")) == "message"


def test_config_as_jsons_writes_only_set_fields():
    text = Config(system="/x/system.dic", user=["a.dic"], projection="reading").as_jsons()
    assert text.startswith("{") and text.endswith("}")
    assert json.loads(text) == {"systemDict": "/x/system.dic", "userDict": ["a.dic"], "projection": "reading"}
    assert Config().as_jsons() == "{}"
    with pytest.raises(ValueError):
        Config(projection="nonsense")


def test_default_paths_are_strings_of_existing_files():
    assert isinstance(varezuzad._DEFAULT_SETTINGFILE, str)
    with open(varezuzad._DEFAULT_SETTINGFILE, encoding="utf-8") as f:
        json.load(f)
    assert isinstance(varezuzad._DEFAULT_RESOURCEDIR, str)


def test_find_dict_path_rejects_unknown_and_names_missing_package():
    with pytest.raises(ValueError):
        varezuzad._find_dict_path("huge")
    with pytest.raises(ModuleNotFoundError, match="velkaridict_small"):
        varezuzad._find_dict_path("small")


# Provokes std::bad_alloc inside tokenize() and normalize(), where the GIL is released and the
# object is in exclusive use, in a child process whose address space is capped just above its
# current size: copying the huge text into the analysis buffer fails, while reading the text
# (ASCII, so its UTF-8 form is the str's own buffer) needs no new memory.
CALL_GUARD_SCRIPT = r"""
import resource, sys
import varezuzad

def address_space():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

def capped(call):
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + (64 << 20), hard))
    try:
        call()
        return "no error"
    except MemoryError:
        return "MemoryError"
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))

huge = "a" * (256 << 20)
normalizer = varezuzad.TextNormalizer()
tokenizer = varezuzad.Dictionary(sys.argv[1], resource_dir=sys.argv[2]).tokenizer()
print(capped(lambda: normalizer.normalize(huge)), normalizer.normalize("ＡＢＣ"))
print(capped(lambda: tokenizer.tokenize(huge)), [m.surface() for m in tokenizer.tokenize("東京都")])
"""


# AddressSanitizer's allocator ends the process where an allocation fails instead of throwing
# std::bad_alloc (scripts/test_python_asan.sh runs the tests with it preloaded).
UNDER_ADDRESS_SANITIZER = "libasan" in Path("/proc/self/maps").read_text()


@pytest.mark.skipif(UNDER_ADDRESS_SANITIZER, reason="the sanitizer's allocator aborts instead of throwing")
def test_cpp_allocation_failure_in_a_method_raises_memory_error_and_leaves_the_object_usable(fixture_dir):
    run = subprocess.run([sys.executable, "-c", CALL_GUARD_SCRIPT, fixture_config(fixture_dir), RESOURCES],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["MemoryError abc", "MemoryError ['東京都']"]
