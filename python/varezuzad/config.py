"""Analyzer configuration as a Python object.

A ``Config`` holds the same settings as a configuration JSON document; fields left as None
are not written, so the defaults of the settings file apply to them.
"""

from __future__ import annotations

import dataclasses
import json
from typing import Any, Dict, List, Optional

# Python field name -> key in the configuration document.
_KEYS = {
    "system": "systemDict",
    "user": "userDict",
    "character_definition_file": "characterDefinitionFile",
    "connection_cost_plugin": "connectionCostPlugin",
    "input_text_plugin": "inputTextPlugin",
    "oov_provider_plugin": "oovProviderPlugin",
    "path_rewrite_plugin": "pathRewritePlugin",
    "projection": "projection",
    "connect_across_spaces": "connectAcrossSpaces",
    "path": "path",
}

# The surface projections a configuration or a tokenizer may name.
PROJECTIONS = (
    "surface",
    "normalized",
    "reading",
    "dictionary",
    "dictionary_and_surface",
    "normalized_and_surface",
    "normalized_nouns",
)


def is_json_object_text(text: str) -> bool:
    """Whether `Dictionary(config=text)` reads `text` as a JSON document rather than as the
    path of a configuration file."""
    return text.startswith("{") and text.endswith("}")


@dataclasses.dataclass
class Config:
    """Settings for ``Dictionary(config=...)``.

    ``system``: path of the system dictionary file; ``user``: paths of user dictionaries;
    ``projection``: one of ``PROJECTIONS``; the plugin lists are lists of settings objects
    (dicts with a "class" member); ``connect_across_spaces``: whether the word after a run of
    white space connects to the words before it; ``path``: an extra directory to look for
    resources in.
    """

    system: Optional[str] = None
    user: Optional[List[str]] = None
    character_definition_file: Optional[str] = None
    connection_cost_plugin: Optional[List[Dict[str, Any]]] = None
    input_text_plugin: Optional[List[Dict[str, Any]]] = None
    oov_provider_plugin: Optional[List[Dict[str, Any]]] = None
    path_rewrite_plugin: Optional[List[Dict[str, Any]]] = None
    projection: Optional[str] = None
    connect_across_spaces: Optional[bool] = None
    path: Optional[str] = None

    def __post_init__(self) -> None:
        if self.projection is not None and self.projection not in PROJECTIONS:
            raise ValueError(f"unknown projection: {self.projection!r}, expected one of {PROJECTIONS}")
        if isinstance(self.user, str):
            self.user = [self.user]

    def as_jsons(self) -> str:
        """The configuration as a JSON object text, with only the fields that are set."""
        document: Dict[str, Any] = {}
        for field, key in _KEYS.items():
            value = getattr(self, field)
            if value is None:
                continue
            if field in ("system", "path"):
                value = str(value)
            elif field == "user":
                value = [str(v) for v in value]
            document[key] = value
        return json.dumps(document, ensure_ascii=False)

    def update(self, **changes: Any) -> Config:
        """A copy with the given fields replaced."""
        return dataclasses.replace(self, **changes)
