#!/usr/bin/env python3
"""Builds the "core" dictionary package's resources from IPAdic and installs the package.

    python3 dictionaries/velkaridict_core/make_dictionary.py [--src DIR] [--install] [--force]

The IPAdic source (Debian package mecab-ipadic, EUC-JP) is converted by
``varezuzad.mecab_import`` (with A and B splits derived for compound nouns) and compiled by
``varezuzad.build_system_dic`` into ``velkaridict_core/resources/``: ``system.dic``,
``char.def``, ``unk.def``, ``rewrite.def`` and ``BUILD_STAMP``. The index forms are normalized
by the module's built-in input-text normalization, whose rewrite definition is varezuzad's
default ``rewrite.def``; the package ships a copy of it with everything else its settings
(varezuzad's default settings) name, so they resolve from the package alone, whatever
configuration a caller merges over them. See ``dictionaries/dictionary_package.py`` for the
stamp that makes a re-run with the same inputs skip the build and the install.
"""

from __future__ import annotations

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from dictionary_package import (  # noqa: E402
    DictionaryPackage, convert_and_build, default_rewrite_def, hide_source_tree, main)

hide_source_tree(HERE)

DEFAULT_SRC = "/usr/share/mecab/dic/ipadic"


def make(src: str, work: str) -> None:
    from varezuzad import mecab_import

    convert_and_build(src, work, mecab_import.IPADIC, "core",
                      description="IPAdic (Debian mecab-ipadic) converted by varezuzad.mecab_import")


PACKAGE = DictionaryPackage(
    here=HERE, name="velkaridict_core", outputs=("system.dic", "char.def", "unk.def", "rewrite.def"), make=make,
    inputs=lambda: (os.path.abspath(__file__), default_rewrite_def()))

if __name__ == "__main__":
    sys.exit(main(PACKAGE, DEFAULT_SRC, "IPAdic", "install the Debian package mecab-ipadic"))
