"""Unpickling Dictionary and Tokenizer objects.

A `Dictionary` pickles as its recipe: the tuple (config, resource_dir, dict, base_dir) of the
arguments it was opened with, relative paths made absolute and a `Config` recorded as its JSON
text; `base_dir` is the working directory of the opening process, searched last for relative
names in the configuration. A `Tokenizer` pickles as its dictionary's recipe with its mode,
fields and projection. Nothing of their memory travels.

The unpickling process opens each recipe's dictionary once and keeps it for the life of the
process, so that a worker that receives many pickled tokenizers loads its dictionary once.
The dictionary files must be at the recorded paths there (dictionary types such as "core"
are found among the dictionary packages installed there).
"""

from __future__ import annotations

import copy
import threading
from typing import Dict, Optional, Tuple

from .varezuzad import Dictionary, Tokenizer

Recipe = Tuple[Optional[str], Optional[str], Optional[str], Optional[str]]

_opened: Dict[Recipe, Dictionary] = {}
# Held while opening, so that threads unpickling the same recipe at once open it once.
_opening = threading.Lock()


def shared_dictionary(recipe: Recipe) -> Dictionary:
    """The dictionary of `recipe`, opened on first use in this process. It is private to this
    module: callers get copies or tokenizers, so that nobody can close it."""
    with _opening:
        dictionary = _opened.get(recipe)
        if dictionary is None:
            dictionary = Dictionary._from_recipe(recipe)
            _opened[recipe] = dictionary
        return dictionary


def restore_dictionary(recipe: Recipe) -> Dictionary:
    return copy.copy(shared_dictionary(recipe))


def restore_tokenizer(recipe: Recipe, mode: str, fields: Optional[Tuple[str, ...]], projection: str) -> Tokenizer:
    return shared_dictionary(recipe).tokenizer(mode, None if fields is None else set(fields), projection=projection)
