#!/usr/bin/env python3
"""Builds the "full" dictionary package's resources from UniDic and installs the package.

    python3 dictionaries/velkaridict_full/make_dictionary.py [--src DIR] [--install] [--force]

An opt-in step, not part of set-up (``scripts/make_full_dictionary.sh`` installs UniDic when
missing and runs this with ``--install``): it needs Debian's ``unidic-mecab`` (about 1 GB to
download, 5 GB installed), and a build takes minutes and several GB of memory. The UniDic
source (``/usr/share/mecab/dic/unidic``, UTF-8) is converted by ``varezuzad.mecab_import``
with its UniDic profile and compiled by ``varezuzad.build_system_dic`` into
``velkaridict_full/resources/``: ``system.dic``, ``char.def``, ``unk.def``, ``rewrite.def`` and
``BUILD_STAMP``. The connection matrix (3.7 GB of text) is read from the source directory
itself, never copied.

``velkaridict_full/velkari.json`` holds the settings that fit UniDic (its unknown-word POS and
ids, numeral and katakana joining, prolonged sound marks); the build checks that the
fallback unknown word there still matches UniDic's DEFAULT template. See
``dictionaries/dictionary_package.py`` for the stamp that makes a re-run skip the build.
"""

from __future__ import annotations

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from dictionary_package import (  # noqa: E402
    DictionaryPackage, convert_and_build, default_rewrite_def, hide_source_tree, main)

hide_source_tree(HERE)

DEFAULT_SRC = "/usr/share/mecab/dic/unidic"
SETTINGS = os.path.join(HERE, "velkaridict_full", "velkari.json")
SIMPLE_OOV = "com.ornvale.nlp.velkari.SimpleOovPlugin"


def check_fallback_unknown_word(converted: str) -> None:
    """The settings' fallback unknown word must be UniDic's DEFAULT template in the converted
    unk.def: the ids are the dictionary's, and a new UniDic release may renumber them."""
    with open(SETTINGS, encoding="utf-8") as f:
        settings = json.load(f)
    fallback = next(p for p in settings["oovProviderPlugin"] if p["class"] == SIMPLE_OOV)
    expected = ",".join(["DEFAULT", str(fallback["leftId"]), str(fallback["rightId"]), str(fallback["cost"]),
                         *fallback["oovPOS"]])
    with open(os.path.join(converted, "unk.def"), encoding="utf-8") as f:
        defaults = [line.strip() for line in f if line.startswith("DEFAULT,")]
    if expected not in defaults:
        raise SystemExit(f"velkaridict_full: {SETTINGS} names the fallback unknown word {expected}, but the "
                         f"source's DEFAULT templates are {defaults}: update the settings")


def make(src: str, work: str) -> None:
    from varezuzad import mecab_import

    convert_and_build(src, work, mecab_import.UNIDIC, "full", copy_matrix=False,
                      check_converted=check_fallback_unknown_word,
                      description="UniDic (Debian unidic-mecab) converted by varezuzad.mecab_import")


PACKAGE = DictionaryPackage(
    here=HERE, name="velkaridict_full", outputs=("system.dic", "char.def", "unk.def", "rewrite.def"), make=make,
    inputs=lambda: (os.path.abspath(__file__), SETTINGS, default_rewrite_def()))

if __name__ == "__main__":
    sys.exit(main(PACKAGE, DEFAULT_SRC, "UniDic", "scripts/make_full_dictionary.sh installs it"))
