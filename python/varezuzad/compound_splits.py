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
one call (`varezuzad._word_parts`, the GIL released), the paths are judged in another
(`varezuzad._compound_splits`, which holds the rules on parts, pieces and readings), and the
caller writes the splits into the final lexicon.
"""

from __future__ import annotations

import json
import os
import tempfile
from typing import Dict, List, Mapping, Sequence, Tuple

from .errors import VelkariError
from .mecab_import import ConversionStats, MecabSourceError, SourceLexicon, lexicon_text
from .mecab_profiles import SourceProfile, pos_has_prefix
from .varezuzad import Dictionary, _compound_splits, _found_inside, _word_parts, build_system_dic

# A compound longer than this is no word worth splitting (and no headword the analyzer
# should be asked about).
MAX_COMPOUND_LENGTH = 32

Splits = Dict[int, Tuple[List[int], List[int]]]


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

    def candidates(self) -> List[int]:
        surfaces, pos_ids = self.lexicon.surfaces, self.lexicon.pos_ids
        compound_pos, min_length = self.compound_pos, self.min_length
        return [i for i, (s, p) in enumerate(zip(surfaces, pos_ids))
                if compound_pos[p] and min_length <= len(s) <= MAX_COMPOUND_LENGTH]

    def first_level_splits(self, candidates: Sequence[int], paths: Sequence[Tuple[int, ...]],
                           scratch_rows: List[int]) -> Dict[int, List[int]]:
        """The split of each candidate row whose path (its analysis in entry numbers of the
        scratch dictionary of `scratch_rows`, -1 for an unknown word) makes one
        (`varezuzad._compound_splits` holds the rules)."""
        lexicon, part_pos = self.lexicon, self.part_pos
        pos_ids = [lexicon.pos_ids[row] for row in scratch_rows]
        entries = ([lexicon.surfaces[row] for row in scratch_rows], [self.texts[row] for row in scratch_rows], pos_ids,
                   [lexicon.readings[row] for row in scratch_rows], [part_pos[p] for p in pos_ids])
        readings = [lexicon.readings[row] for row in candidates]
        splits = _compound_splits(list(paths), readings, entries)
        return {row: [scratch_rows[p] for p in parts] for row, parts in zip(candidates, splits) if parts is not None}

    def scratch_rows(self, texts: Sequence[str], dictionary_forms: Sequence[int]) -> List[int]:
        """The rows the analysis of `texts` can meet: those whose text occurs inside one of
        them (and is shorter: no word spans the whole text), and the dictionary forms these
        refer to (the lexicon must resolve)."""
        rows = _found_inside(self.texts, list(texts))
        forms = {dictionary_forms[i] for i in rows} - {-1}
        return sorted(forms.union(rows))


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

    first_level = splitter.first_level_splits(candidates, [paths[splitter.texts[row]] for row in candidates],
                                              scratch_rows)
    splits = shortest_units(first_level)
    stats.split_entries = len(splits)
    stats.split_b_entries = sum(1 for _, b in splits.values() if b)
    return splits
