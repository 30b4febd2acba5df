"""The "full" system dictionary of varezuzad: UniDic converted and compiled.

``resources/`` holds the compiled ``system.dic`` and the character and unknown-word
definitions that belong to it (``char.def``, ``unk.def``) and the rewrite definition its
index forms were normalized with (``rewrite.def``). They are build artifacts, made by
``make_dictionary.py`` beside this package's pyproject (an opt-in step: UniDic is large).
``velkari.json`` holds the settings that fit UniDic; ``varezuzad.Dictionary(dict="full")`` uses
them in place of varezuzad's default settings, which fit the "core" dictionary (IPAdic).
"""

import os

_HERE = os.path.dirname(os.path.abspath(__file__))
_RESOURCES = os.path.join(_HERE, "resources")


def get_resource_dir() -> str:
    """Directory holding system.dic, char.def and unk.def."""
    return _RESOURCES


def get_dictionary_path() -> str:
    """Path of the compiled system dictionary."""
    return os.path.join(_RESOURCES, "system.dic")


def get_settings_path() -> str:
    """Path of the settings that fit this dictionary; the files they name ("char.def", ...)
    resolve from its resource directory."""
    return os.path.join(_HERE, "velkari.json")
