"""The "core" system dictionary of varezuzad: IPAdic converted and compiled.

``resources/`` holds the compiled ``system.dic`` and the character and unknown-word
definitions that belong to it (``char.def``, ``unk.def``) and the rewrite definition its
index forms were normalized with (``rewrite.def``). They are build artifacts, made by
``make_dictionary.py`` beside this package's pyproject (run by the project's set-up script).
"""

import os

_RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "resources")


def get_resource_dir() -> str:
    """Directory holding system.dic, char.def and unk.def."""
    return _RESOURCES


def get_dictionary_path() -> str:
    """Path of the compiled system dictionary."""
    return os.path.join(_RESOURCES, "system.dic")
