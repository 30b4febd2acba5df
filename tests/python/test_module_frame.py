import json

import pytest

import varezuzad
from varezuzad import errors
from varezuzad.config import Config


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
