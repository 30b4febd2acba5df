"""varezuzad: a fast Japanese morphological analyzer.

Open a dictionary, make a tokenizer and hand it text::

    import varezuzad
    tokenizer = varezuzad.Dictionary().tokenizer()
    for m in tokenizer.tokenize("東京都に住んでいる"):
        print(m.surface(), m.part_of_speech(), m.dictionary_form())
"""

from __future__ import annotations

import importlib
import importlib.util
import os

from . import errors
from .config import Config
from .errors import VelkariError
from .varezuzad import *  # noqa: F401,F403  (the classes of the native module)
from . import varezuzad as _native

_HERE = os.path.dirname(os.path.abspath(__file__))

# The dictionary types, each an installable package velkaridict_<type>, and how each is made
# (for the error raised when it is missing).
_HOW_TO_MAKE = {
    "core": "it is built from Debian's IPAdic (package mecab-ipadic) and installed by "
            "`bash scripts/setup.sh` (dictionaries/velkaridict_core/make_dictionary.py --install)",
    "full": "it is built from Debian's UniDic (package unidic-mecab, about 1 GB) and installed by "
            "the opt-in `bash scripts/make_full_dictionary.sh` (see the README)",
    "small": "no such package is built by this project yet; make a system dictionary with "
             "`varezuzad import-mecab` and `varezuzad build-system` and package it like "
             "dictionaries/velkaridict_core (see the README)",
}
_DICTIONARY_TYPES = tuple(_HOW_TO_MAKE)


def _package_dir(package: str) -> str | None:
    """Directory of an installed package, found without importing it."""
    try:
        spec = importlib.util.find_spec(package)
    except (ImportError, ValueError):
        return None
    if spec is None or not spec.submodule_search_locations:
        return None
    return list(spec.submodule_search_locations)[0]


def _core_resource_dir() -> str | None:
    """Directory of the installed "core" dictionary package's files (system.dic, char.def,
    unk.def, rewrite.def), or None when the package is not installed."""
    if _package_dir("velkaridict_core") is None:
        return None
    try:
        module = importlib.import_module("velkaridict_core")
        return str(module.get_resource_dir())
    except (ImportError, AttributeError):
        return None


# Settings that Dictionary() merges under the caller's configuration. They fit the "core"
# dictionary (IPAdic): its parts of speech and connection ids, and the files it ships beside
# system.dic, named bare ("char.def", "unk.def", "rewrite.def") like any configuration names them.
_DEFAULT_SETTINGFILE = os.path.join(_HERE, "resources", "velkari.json")
# The last resource directory of Dictionary(), after the caller's (a caller's configuration
# replaces the settings file's own directory, which holds nothing else): where the "core"
# dictionary keeps its files, so that the bare names find them whatever configuration is merged
# over the defaults. Names that no directory holds resolve to the compiled-in resources.
_DEFAULT_RESOURCEDIR = _core_resource_dir() or os.path.join(_HERE, "resources")


def _dictionary_defaults(dict_type: str) -> tuple[str, str] | None:
    """The settings file and resource directory that the installed package ``velkaridict_<type>``
    ships for itself (its ``velkari.json``, naming the files of its ``resources/`` bare), which
    ``Dictionary(dict=dict_type)`` uses in place of ``_DEFAULT_SETTINGFILE`` and
    ``_DEFAULT_RESOURCEDIR``; None when it ships none (the "core" dictionary) or is not installed."""
    directory = _package_dir(f"velkaridict_{dict_type}")
    if directory is None:
        return None
    settings = os.path.join(directory, "velkari.json")
    return (settings, os.path.join(directory, "resources")) if os.path.isfile(settings) else None


def _find_dict_path(dict_type: str = "core") -> str:
    """Path of the system dictionary inside the installed package ``velkaridict_<dict_type>``."""
    if dict_type not in _DICTIONARY_TYPES:
        raise ValueError(f'"dict_type" must be one of {", ".join(_DICTIONARY_TYPES)}, was {dict_type!r}')
    package = f"velkaridict_{dict_type}"
    try:
        module = importlib.import_module(package)
    except ImportError:
        raise ModuleNotFoundError(
            f"Dictionary package {package} for the '{dict_type}' dictionary is not installed: "
            f"{_HOW_TO_MAKE[dict_type]}. Or pass dict=<path of a system .dic file> to Dictionary().",
            name=package,
        ) from None
    path: str = module.get_dictionary_path()
    if not os.path.isfile(path):
        raise FileNotFoundError(
            f"Dictionary package {package} is installed without its dictionary file {path}: "
            f"{_HOW_TO_MAKE[dict_type]}")
    return path


__all__ = [name for name in dir(_native) if not name.startswith("_")] + ["Config", "VelkariError", "errors"]
