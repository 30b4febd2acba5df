"""varezuzad: a fast Japanese morphological analyzer.

Open a dictionary, make a tokenizer and hand it text::

    import varezuzad
    tokenizer = varezuzad.Dictionary().tokenizer()
    for m in tokenizer.tokenize("東京都に住んでいる"):
        print(m.surface(), m.part_of_speech(), m.dictionary_form())
"""

from __future__ import annotations

import importlib
import os

from . import errors
from .config import Config
from .errors import VelkariError
from .varezuzad import *  # noqa: F401,F403  (the classes of the native module)
from . import varezuzad as _native

_HERE = os.path.dirname(os.path.abspath(__file__))

# Settings that Dictionary() merges under the caller's configuration.
_DEFAULT_SETTINGFILE = os.path.join(_HERE, "resources", "velkari.json")
# The last place resources named in a configuration are looked for.
_DEFAULT_RESOURCEDIR = os.path.join(_HERE, "resources")

_DICTIONARY_TYPES = ("core", "full", "small")


def _find_dict_path(dict_type: str = "core") -> str:
    """Path of the system dictionary inside the installed package ``velkaridict_<dict_type>``."""
    if dict_type not in _DICTIONARY_TYPES:
        raise ValueError(f'"dict_type" must be one of {", ".join(_DICTIONARY_TYPES)}, was {dict_type!r}')
    package = f"velkaridict_{dict_type}"
    try:
        module = importlib.import_module(package)
    except ImportError:
        raise ModuleNotFoundError(
            f"Dictionary package {package} is not installed. "
            f"The '{dict_type}' dictionary is built from a MeCab-format source by the project's set-up "
            f"script (see the README), or pass dict=<path of a system .dic file> to Dictionary().",
            name=package,
        ) from None
    return module.get_dictionary_path()


__all__ = [name for name in dir(_native) if not name.startswith("_")] + ["Config", "VelkariError", "errors"]
