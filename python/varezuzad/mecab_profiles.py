"""Column layouts of MeCab-format dictionary sources, one `SourceProfile` per kind of source.

Every MeCab-format lexicon row begins with surface, left id, right id and cost; what follows
(the features) differs between dictionaries. A profile says where the fields our lexicon
needs sit, which parts of speech the converter renames, and which entries are compounds whose
shorter units the converter may derive (see `compound_splits`).
"""

from __future__ import annotations

import dataclasses
from typing import Dict, Mapping, Optional, Tuple

Pos = Tuple[str, str, str, str, str, str]
# A leading part of a POS: ("名詞",) covers every noun, ("名詞", "数") the numerals.
PosPrefix = Tuple[str, ...]


@dataclasses.dataclass(frozen=True)
class SourceProfile:
    """Where the fields our lexicon needs sit in one kind of MeCab-format source.

    Column numbers are 0-based positions in a source CSV row.
    """

    name: str
    # First of the six columns giving POS1..POS6 (the POS levels, conjugation type and form).
    pos_column: int
    # Column of the katakana reading; rows too short to have it, or with "*", use the surface.
    reading_column: int
    # Column of the word's dictionary form (the conjugation base form as written).
    base_form_column: int
    # Column of the normalized form, or None for the width-normalized (NFKC) surface.
    normalized_form_column: Optional[int]
    # POS whose normalized-form column holds no spelling (UniDic gives proper nouns their
    # reading as lemma: トウキョウ for 東京): their normalized form is their dictionary form.
    normalized_by_dictionary_form: Tuple[PosPrefix, ...]
    # POS whose normalized form is the width-normalized surface all the same: numeric joining
    # parses the normalized forms of numerals and separators (UniDic's lemma of 1 is 一, of 0
    # 零, of "," a full-width comma).
    normalized_by_surface: Tuple[PosPrefix, ...]
    # Rows need at least this many columns (the reading and anything after may be missing).
    min_fields: int
    # The POS6 value (conjugation form) carried by base-form entries of conjugating words;
    # a conjugating word is one whose POS5 (conjugation type) is not "*".
    base_conjugation_form: str
    # Leading POS fields renamed on the way: (old prefix) -> (new prefix), same length.
    pos_renames: Mapping[PosPrefix, PosPrefix]
    # First of the six columns of unk.def rows giving POS1..POS6.
    unk_pos_column: int
    # Source encoding when none is given.
    default_encoding: str
    # Whether A and B splits are derived unless the caller says otherwise.
    derive_splits: bool
    # Entries that may be split into shorter units: these POS, at least `compound_min_length`
    # characters long.
    compound_pos: Tuple[PosPrefix, ...]
    # POS that parts of a derived split may have.
    part_pos: Tuple[PosPrefix, ...]
    # Exceptions to both: entries with these POS are neither split nor parts of splits.
    split_excluded_pos: Tuple[PosPrefix, ...] = ()
    # Exceptions to `compound_pos` only.
    compound_excluded_pos: Tuple[PosPrefix, ...] = ()
    compound_min_length: int = 3


def pos_has_prefix(pos: Tuple[str, ...], prefixes: Tuple[PosPrefix, ...]) -> bool:
    return any(pos[:len(p)] == p for p in prefixes)


IPADIC = SourceProfile(
    name="ipadic",
    pos_column=4,
    reading_column=11,
    base_form_column=10,
    normalized_form_column=None,
    normalized_by_dictionary_form=(),
    normalized_by_surface=(),
    min_fields=11,
    base_conjugation_form="基本形",
    # Numeric joining looks for the numeral POS 名詞,数詞.
    pos_renames={("名詞", "数"): ("名詞", "数詞")},
    unk_pos_column=4,
    default_encoding="euc-jp",
    derive_splits=True,
    compound_pos=(("名詞",),),
    part_pos=(("名詞",), ("接頭詞", "名詞接続")),
    # Numerals, pronouns and dependent nouns (こと, もの) neither make nor take part in
    # compounds worth splitting.
    split_excluded_pos=(("名詞", "数詞"), ("名詞", "代名詞"), ("名詞", "非自立"), ("名詞", "接続詞的"),
                        ("名詞", "特殊"), ("名詞", "動詞非自立的"), ("名詞", "引用文字列")),
    # Personal names are single names (佐々木, ジャコブ): their pieces are no words.
    compound_excluded_pos=(("名詞", "固有名詞", "人名"),),
)

# UniDic (Debian package unidic-mecab, 3.1): 29 features after the ids and cost. POS1..POS4,
# conjugation type and form in 4-9; the lemma (語彙素, the normalized form: 附属 -> 付属,
# かい -> 書く) in 11, written with a note after "-" for foreign words and homographs
# ("コンピューター-computer"); the dictionary form as written (orthBase) in 14; the kana
# spelling of the surface (kana) in 24.
UNIDIC = SourceProfile(
    name="unidic",
    pos_column=4,
    reading_column=24,
    base_form_column=14,
    normalized_form_column=11,
    normalized_by_dictionary_form=(("名詞", "固有名詞"),),
    normalized_by_surface=(("名詞", "数詞"), ("補助記号",)),
    min_fields=25,
    base_conjugation_form="終止形-一般",
    pos_renames={},
    unk_pos_column=4,
    default_encoding="utf-8",
    # UniDic's entries are short units already: its long proper nouns and compounds are few.
    derive_splits=False,
    compound_pos=(("名詞",),),
    part_pos=(("名詞",), ("接頭辞",), ("接尾辞", "名詞的")),
    split_excluded_pos=(("名詞", "数詞"), ("名詞", "助動詞語幹")),
    compound_excluded_pos=(("名詞", "固有名詞", "人名"),),
)

PROFILES: Dict[str, SourceProfile] = {p.name: p for p in (IPADIC, UNIDIC)}
