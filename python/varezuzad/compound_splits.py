"""Split lists derived for the compound entries of a converted MeCab-format source.

A MeCab-format dictionary such as IPAdic lists 関西国際空港 as one word and says nothing of
its parts, so modes A, B and C would all keep it whole. Here each compound entry (a noun of a
few characters, by the profile's criteria) is analysed with the dictionary itself while no
word may span the whole headword, which excludes the entry and its homographs. When the best
path is two or more dictionary words of fitting parts of speech (nouns, prefixes, noun
suffixes; no unknown word, no particle) and their readings make up the entry's reading, the
path becomes the entry's splits:

- A: the path with every part that has an A split of its own replaced by that split, down to
  the shortest units (関西 / 国際 / 空港);
- B: the path itself, when it differs from A: a middle granularity (関西 / 国際空港).

Entries without such a path stay whole. The analysis runs at build time only: the lexicon is
built once without splits into a scratch dictionary, every candidate headword is analysed in
one call (`varezuzad._word_parts`, the GIL released), and the caller writes the splits into
the final lexicon.
"""

from __future__ import annotations

import functools
import json
import os
import re
import tempfile
from typing import Dict, List, Mapping, Optional, Sequence, Tuple

from .errors import VelkariError
from .mecab_import import ConversionStats, MecabSourceError, SourceLexicon, lexicon_text
from .mecab_profiles import SourceProfile, pos_has_prefix
from .varezuzad import Dictionary, _found_inside, _word_parts, build_system_dic

# A compound longer than this is no word worth splitting (and no headword the analyzer
# should be asked about).
MAX_COMPOUND_LENGTH = 32

Splits = Dict[int, Tuple[List[int], List[int]]]

# Readings of parts join with sound changes at their seams: the first kana of a later part
# may be voiced (rendaku: 日本 + 橋 = ニホンバシ), a final ク, キ, チ or ツ may become ッ
# (学 + 校 = ガッコウ).
_VOICED = dict(zip("カキクケコサシスセソタチツテトハヒフヘホ", "ガギグゲゴザジズゼゾダヂヅデドバビブベボ"))
_SEMI_VOICED = dict(zip("ハヒフヘホ", "パピプペポ"))
_GEMINATING = set("クキチツ")


_KANA = re.compile("[\u3041-\u309f\u30a0-\u30ff\uff66-\uff9f]+")
_KANJI = re.compile("[\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\U00020000-\U0003134f々〆]")


@functools.lru_cache(maxsize=None)
def _all_kana(text: str) -> bool:
    return _KANA.fullmatch(text) is not None


@functools.lru_cache(maxsize=None)
def _has_kanji(text: str) -> bool:
    return _KANJI.search(text) is not None


def plausible_pieces(surfaces: Sequence[str]) -> bool:
    """Whether the pieces look like words rather than fragments that happen to be spelled
    like words. One-character pieces stand at either end only (東京 / 都, 大 / 曽根), never
    in the middle (上 / 香 / 楽), at most one of them, and are no kana (はし / ご). A kana piece
    of two characters stands next to a piece with kanji (ひと / 汗, ガス / 管): between kana
    alone it is a fragment (ハン / サム, どん / ぶり, あし / らい), while アイス / クリーム are
    words."""
    # The same pieces recur in thousands of paths: their kana and kanji tests are cached.
    last = len(surfaces) - 1
    single = False
    for i, s in enumerate(surfaces):
        if len(s) == 1:
            if single or 0 < i < last or _all_kana(s):
                return False
            single = True
    for i, s in enumerate(surfaces):
        if len(s) < 3 and _all_kana(s) and not (
                (i > 0 and _has_kanji(surfaces[i - 1])) or (i < last and _has_kanji(surfaces[i + 1]))):
            return False
    return True


def readings_agree(reading: str, parts: Sequence[str]) -> bool:
    """Whether the part readings, joined with the usual sound changes, make up `reading`."""
    if sum(map(len, parts)) != len(reading):
        return False
    if "".join(parts) == reading:
        return True
    at, last = 0, len(parts) - 1
    for i, part in enumerate(parts):
        piece = reading[at:at + len(part)]
        at += len(part)
        if piece == part or not part:
            continue
        head, tail = piece[0], piece[-1]
        if not (head == part[0] or (i > 0 and head in (_VOICED.get(part[0]), _SEMI_VOICED.get(part[0])))):
            return False
        if len(part) > 1 and not (tail == part[-1] or (i < last and part[-1] in _GEMINATING and tail == "ッ")):
            return False
        if piece[1:-1] != part[1:-1]:
            return False
    return True


class _Splitter:
    def __init__(self, lexicon: SourceLexicon, profile: SourceProfile) -> None:
        self.lexicon = lexicon
        table = lexicon.pos_table
        excluded = [pos_has_prefix(pos, profile.split_excluded_pos) for pos in table]
        self.compound_pos = [pos_has_prefix(pos, profile.compound_pos) and not x
                             and not pos_has_prefix(pos, profile.compound_excluded_pos) for pos, x in zip(table, excluded)]
        self.part_pos = [pos_has_prefix(pos, profile.part_pos) and not x for pos, x in zip(table, excluded)]
        self.min_length = profile.compound_min_length
        # The text the analyzer sees for a row: its index form.
        self.texts = [x or s for x, s in zip(lexicon.index_forms, lexicon.surfaces)]
        # Homographs of the same POS a part may stand for (when its reading fits better).
        self._same_word: Dict[Tuple[str, int], List[int]] = {}

    def candidates(self) -> List[int]:
        surfaces, pos_ids = self.lexicon.surfaces, self.lexicon.pos_ids
        compound_pos, min_length = self.compound_pos, self.min_length
        return [i for i, (s, p) in enumerate(zip(surfaces, pos_ids))
                if compound_pos[p] and min_length <= len(s) <= MAX_COMPOUND_LENGTH]

    def index_homographs(self, rows: Sequence[int]) -> None:
        """Makes `homographs` know the rows among `rows` (all that parts can be)."""
        part_pos, texts, pos_ids = self.part_pos, self.texts, self.lexicon.pos_ids
        for i in rows:
            if part_pos[pos_ids[i]]:
                self._same_word.setdefault((texts[i], pos_ids[i]), []).append(i)

    def homographs(self, row: int) -> List[int]:
        return self._same_word.get((self.texts[row], self.lexicon.pos_ids[row]), [row])

    def first_level_splits(self, candidates: Sequence[int], paths: Sequence[Sequence[int]],
                           scratch_rows: Sequence[int]) -> Dict[int, List[int]]:
        """The split of each candidate row whose path (its analysis in entry numbers of the
        scratch dictionary of `scratch_rows`, -1 for an unknown word) makes one."""
        part_pos, pos_ids, surfaces = self.part_pos, self.lexicon.pos_ids, self.lexicon.surfaces
        may_be_part = [part_pos[pos_ids[row]] for row in scratch_rows]
        splits: Dict[int, List[int]] = {}
        for row, path in zip(candidates, paths):
            if len(path) < 2 or min(path) < 0 or not all([may_be_part[p] for p in path]):
                continue
            parts = [scratch_rows[p] for p in path]
            if not plausible_pieces([surfaces[p] for p in parts]):
                continue
            fitting = self.fitting_readings(row, parts)
            if fitting is not None:
                splits[row] = fitting
        return splits

    def fitting_readings(self, row: int, parts: List[int]) -> Optional[List[int]]:
        """The parts, homographs swapped in where their reading fits, when their readings make
        up the reading of `row`; else None."""
        readings = self.lexicon.readings
        if readings_agree(readings[row], [readings[p] for p in parts]):
            return parts
        # Another reading of a part may fit (日本 as ニホン rather than ニッポン).
        choices = [self.homographs(p) for p in parts]
        if all(len(c) == 1 for c in choices) or _combinations(choices) > 64:
            return None
        for combination in _product(choices):
            if readings_agree(readings[row], [readings[p] for p in combination]):
                return combination
        return None

    def scratch_rows(self, texts: Sequence[str], dictionary_forms: Sequence[int]) -> List[int]:
        """The rows the analysis of `texts` can meet: those whose text occurs inside one of
        them (and is shorter: no word spans the whole text), and the dictionary forms these
        refer to (the lexicon must resolve)."""
        rows = _found_inside(self.texts, list(texts))
        forms = {dictionary_forms[i] for i in rows} - {-1}
        return sorted(forms.union(rows))


def _combinations(choices: Sequence[Sequence[int]]) -> int:
    n = 1
    for c in choices:
        n *= len(c)
    return n


def _product(choices: Sequence[Sequence[int]]) -> List[List[int]]:
    out: List[List[int]] = [[]]
    for c in choices:
        out = [prefix + [x] for prefix in out for x in c]
    return out


def shortest_units(first_level: Mapping[int, List[int]]) -> Splits:
    """A and B splits from the first-level split of each row: A replaces every part that has
    a split of its own by that part's A split; B is the first level when it differs from A."""
    a_splits: Dict[int, List[int]] = {}

    def a_split(row: int) -> List[int]:
        done = a_splits.get(row)
        if done is None:
            done = []
            for part in first_level[row]:
                done += a_split(part) if part in first_level else [part]
            a_splits[row] = done
        return done

    splits: Splits = {}
    for row, parts in first_level.items():
        a = a_split(row)
        splits[row] = (a, list(parts) if a != parts else [])
    return splits


def _analysis_config(work: str, system_dic: str) -> str:
    """Settings for analysing index forms with the scratch dictionary: no input rewriting (the
    texts are index forms already), the converted unknown-word definitions (their POS may be
    missing from the lexicon), no path rewriting."""
    return json.dumps({
        "systemDict": system_dic,
        "characterDefinitionFile": os.path.join(work, "char.def"),
        "inputTextPlugin": [],
        "oovProviderPlugin": [{
            "class": "com.ornvale.nlp.velkari.MeCabOovPlugin", "charDef": os.path.join(work, "char.def"),
            "unkDef": os.path.join(work, "unk.def"), "userPOS": "allow",
        }],
        "pathRewritePlugin": [],
        "connectionCostPlugin": [],
    })


def derive_splits(lexicon: SourceLexicon, columns: List[List[str]], dictionary_forms: List[int], profile: SourceProfile,
                  matrix: str, char_def: str, unk_def: str, scratch_dir: str, stats: ConversionStats) -> Splits:
    """The A and B splits of the compound rows of `lexicon`, by row; `columns` are the rows'
    lexicon fields (`LexiconWriter.columns`). The analysis uses a scratch dictionary of the
    rows that can matter, built in a temporary directory below `scratch_dir` and removed
    afterwards."""
    splitter = _Splitter(lexicon, profile)
    candidates = splitter.candidates()
    stats.split_candidates = len(candidates)
    if not candidates:
        return {}
    texts = list(dict.fromkeys(splitter.texts[row] for row in candidates))
    scratch_rows = splitter.scratch_rows(texts, dictionary_forms)
    with tempfile.TemporaryDirectory(prefix=".splits-", dir=scratch_dir) as work:
        for name, text in (("char.def", char_def), ("unk.def", unk_def)):
            with open(os.path.join(work, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)
        with open(os.path.join(work, "lexicon.csv"), "wb") as f:
            f.write(lexicon_text(columns, scratch_rows))
        system_dic = os.path.join(work, "system.dic")
        try:
            build_system_dic(matrix, [os.path.join(work, "lexicon.csv")], system_dic, description="compound analysis")
        except VelkariError as e:
            # The builder is the one to check the matrix line by line.
            raise MecabSourceError(str(e)) from None
        dictionary = Dictionary(config=_analysis_config(work, system_dic))
        paths = dict(zip(texts, _word_parts(dictionary, texts)))
        dictionary.close()

    splitter.index_homographs(scratch_rows)
    first_level = splitter.first_level_splits(candidates, [paths[splitter.texts[row]] for row in candidates],
                                              scratch_rows)
    splits = shortest_units(first_level)
    stats.split_entries = len(splits)
    stats.split_b_entries = sum(1 for _, b in splits.values() if b)
    return splits
