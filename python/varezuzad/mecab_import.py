"""Converts a MeCab-format dictionary source directory into varezuzad's build inputs.

From the command line: ``varezuzad import-mecab [--encoding ENC] [--profile NAME]
[--derive-splits | --no-derive-splits] SRC_DIR OUT_DIR`` (``python -m varezuzad.mecab_import``
runs the same command).

SRC_DIR holds the source lexicon ``*.csv`` files, ``matrix.def``, ``char.def`` and
``unk.def``. OUT_DIR receives, all UTF-8:

- ``lexicon.csv``: the headered lexicon CSV that ``build_system_dic`` reads;
- ``matrix.def``: the connection matrix, a copy of the source's: both use the same text layout
  (a header ``LEFT_SIZE RIGHT_SIZE``, then ``RIGHT_ID_OF_PRECEDING LEFT_ID_OF_FOLLOWING COST``
  lines). Only its header is read here; the dictionary builder checks every line;
- ``char.def``: category definitions and code point ranges in the form our reader takes;
- ``unk.def``: one unknown-word template per line (category, left id, right id, cost,
  six part-of-speech fields).

Index forms are the analyzer's own input-text normalization of the surfaces (the module's
`TextNormalizer`), so a word is found wherever its surface occurs in a text. With split
derivation on, compound entries get A and B splits analysed with the dictionary itself
(`compound_splits`).

The column layout of a source is described by a `SourceProfile` (`mecab_profiles`). Outputs
are first written under temporary names and renamed into place only after every file
converted, so a failed run leaves no half-written output behind. Every malformed source line
fails with a `MecabSourceError` naming the file and line.
"""

from __future__ import annotations

import collections
import contextlib
import csv
import dataclasses
import gc
import io
import itertools
import os
import shutil
import sys
import unicodedata
from typing import Callable, Dict, FrozenSet, Iterator, List, Mapping, Optional, Sequence, Set, TextIO, Tuple, cast

from .atomic_output import open_binary_replaced_on_success, open_replaced_on_success, replaced_on_success
from .errors import VelkariError
from .mecab_profiles import IPADIC, PROFILES, UNIDIC, Pos, SourceProfile, pos_has_prefix
from .varezuzad import TextNormalizer, _csv_columns, _join_fields

__all__ = [
    "IPADIC", "UNIDIC", "PROFILES", "SourceProfile", "MecabSourceError", "ConversionStats", "SourceLexicon",
    "IndexForm", "default_index_form", "index_forms_of", "convert", "lexicon_source_files", "LEXICON_COLUMNS",
]

I16_MIN, I16_MAX = -32768, 32767

LEXICON_COLUMNS = (
    "INDEX_FORM", "LEFT_ID", "RIGHT_ID", "COST", "HEADWORD",
    "POS1", "POS2", "POS3", "POS4", "POS5", "POS6",
    "READING_FORM", "NORMALIZED_FORM", "DICTIONARY_FORM",
    "SPLIT_A", "SPLIT_B", "WORD_STRUCTURE",
)

# Category names our character definition reader knows, apart from the flag names
# (NOOOVBOW, NOOOVEOW, ALL), which are not categories of their own.
KNOWN_CATEGORIES = (
    "DEFAULT", "SPACE", "KANJI", "SYMBOL", "NUMERIC", "ALPHA", "HIRAGANA", "KATAKANA",
    "KANJINUMERIC", "GREEK", "CYRILLIC", "USER1", "USER2", "USER3", "USER4",
)
SPARE_CATEGORIES = ("USER1", "USER2", "USER3", "USER4")
MAX_CODE_POINT = 0x10FFFF

_is_nfkc, _nfkc = unicodedata.is_normalized, unicodedata.normalize


class MecabSourceError(VelkariError):
    """A source file that cannot be converted; the message starts with "file:line: "."""


# ---------------------------------------------------------------------------
# Index forms.

# Rewrites a surface into the form the analyzer looks it up under.
IndexForm = Callable[[str], str]

# Surfaces are normalized many at a time, joined by line ends, in pieces of this many
# surfaces and at most this many characters: well below the analyzer's input limit even
# where normalization lengthens the text.
_NORMALIZE_PIECE_SURFACES = 2000
_NORMALIZE_PIECE_CHARACTERS = 12000


def default_index_form() -> IndexForm:
    """The analyzer's default input-text normalization (the built-in rewrite definition).

    The dictionary's trie is searched with the analyzer's rewritten input text, byte for
    byte, so a word indexed under this form of its surface is found where the surface occurs.
    A dictionary whose settings name another rewrite definition wants that normalization:
    pass ``Dictionary(config=...).text_normalizer().normalize`` of such a dictionary instead.
    """
    return TextNormalizer().normalize


def index_forms_of(surfaces: Sequence[str], index_form: IndexForm) -> List[str]:
    """`index_form` of every surface, computed over many surfaces per call.

    Line ends separate the surfaces: no normalization rule joins or makes one, so a piece
    comes back with as many lines as it went in. A piece that does not (or that the normalizer
    refuses) is normalized surface by surface, which raises for the surface at fault.
    """
    out: List[str] = []
    for start in range(0, len(surfaces), _NORMALIZE_PIECE_SURFACES):
        out += _index_forms_of_piece(surfaces[start:start + _NORMALIZE_PIECE_SURFACES], index_form)
    return out


def _index_forms_of_piece(piece: Sequence[str], index_form: IndexForm) -> List[str]:
    text = "\n".join(piece)
    if len(text) > _NORMALIZE_PIECE_CHARACTERS and len(piece) > 1:
        half = len(piece) // 2
        return _index_forms_of_piece(piece[:half], index_form) + _index_forms_of_piece(piece[half:], index_form)
    try:
        forms = index_form(text).split("\n")
    except VelkariError:
        forms = []
    if len(forms) != len(piece):
        forms = [index_form(s) for s in piece]
    return forms


# ---------------------------------------------------------------------------
# Reading source files.


def _read_text(path: str, encoding: str) -> str:
    """The whole file decoded, with CR LF line ends turned into LF."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode(encoding)
    except UnicodeDecodeError as e:
        number = data.count(b"\n", 0, e.start) + 1
        raise MecabSourceError(f"{path}:{number}: not valid {encoding} ({e.reason})") from None
    return text.replace("\r\n", "\n") if "\r" in text else text


def _numbered_lines(path: str, encoding: str) -> List[Tuple[int, str]]:
    """(1-based line number, text) for the non-blank lines."""
    lines = _read_text(path, encoding).split("\n")
    return [(number, line) for number, line in enumerate(lines, start=1) if line.strip()]


def _split_csv(line: str, where: str) -> List[str]:
    if '"' not in line:
        return line.split(",")
    try:
        rows = list(csv.reader([line], strict=True))
    except csv.Error as e:
        raise MecabSourceError(f"{where}: bad CSV quoting ({e})") from None
    return rows[0] if rows else [""]


def _parse_int(text: str, what: str, where: str, low: int = I16_MIN, high: int = I16_MAX) -> int:
    body = text[1:] if text[:1] in "+-" else text
    if not body or not body.isascii() or not body.isdigit():
        raise MecabSourceError(f"{where}: {what} is not an integer: {text!r}")
    value = int(text)
    if not low <= value <= high:
        raise MecabSourceError(f"{where}: {what} {value} is outside {low}..{high}")
    return value


def _rename_pos(pos: Sequence[str], profile: SourceProfile) -> Pos:
    for old, new in profile.pos_renames.items():
        if tuple(pos[:len(old)]) == old:
            return tuple(new) + tuple(pos[len(old):])  # type: ignore[return-value]
    return tuple(pos)  # type: ignore[return-value]


@dataclasses.dataclass
class ConversionStats:
    """Counts reported after a conversion."""

    lexicon_files: int = 0
    entries: int = 0
    matrix_left_size: int = 0
    matrix_right_size: int = 0
    # Entries whose index form differs from the surface (case or width normalized).
    normalized_index_forms: int = 0
    # Entries whose POS was renamed by the profile.
    renamed_pos_entries: int = 0
    # Entries whose dictionary form refers to another entry.
    dictionary_form_references: int = 0
    # Entries whose base form names no entry: their dictionary form is the entry itself.
    missing_base_forms: int = 0
    readings_from_surface: int = 0
    # Rows without a surface, which no text can contain.
    empty_surfaces_skipped: int = 0
    # Compound entries analysed for splits, and those that received an A split.
    split_candidates: int = 0
    split_entries: int = 0
    # Of those, entries that also received a B split (a middle granularity).
    split_b_entries: int = 0
    unk_templates: int = 0
    char_ranges: int = 0
    # Category names of the source mapped onto spare categories: source -> ours.
    renamed_categories: Dict[str, str] = dataclasses.field(default_factory=dict)
    # Range ends moved off code points the character definition reader cannot take.
    adjusted_char_ranges: int = 0
    # Unknown-word POS that no lexicon entry has (they need "userPOS": "allow").
    unk_pos_not_in_lexicon: List[str] = dataclasses.field(default_factory=list)

    def summary(self) -> str:
        lines = [f"{k}: {v}" for k, v in dataclasses.asdict(self).items()]
        return "\n".join(lines)


# ---------------------------------------------------------------------------
# Matrix.


@dataclasses.dataclass(frozen=True)
class IdCounts:
    """How many left and right ids the connection matrix has. Its lines name the preceding
    word's right id first, the following word's left id second, so the header's first size
    counts right ids and its second left ids (they differ in UniDic: 15626 and 15388)."""

    left: int
    right: int


def read_matrix_sizes(path: str) -> Tuple[int, int]:
    """The LEFT_SIZE RIGHT_SIZE header of a matrix.def."""
    with open(path, "rb") as f:
        number = 0
        for number, raw in enumerate(f, start=1):
            if raw.strip():
                break
        else:
            raise MecabSourceError(f"{path}:1: empty matrix, expected 'LEFT_SIZE RIGHT_SIZE'")
    where = f"{path}:{number}"
    fields = raw.decode("ascii", "replace").split()
    if len(fields) != 2:
        raise MecabSourceError(f"{where}: expected 'LEFT_SIZE RIGHT_SIZE', got {' '.join(fields)!r}")
    return _parse_int(fields[0], "left size", where, 1), _parse_int(fields[1], "right size", where, 1)


# ---------------------------------------------------------------------------
# Lexicon.


@dataclasses.dataclass
class SourceLexicon:
    """The rows of a source's lexicon files, one list per field, in reading order."""

    surfaces: List[str] = dataclasses.field(default_factory=list)
    # LEFT_ID, RIGHT_ID and COST as written to our lexicon.
    left_ids: List[str] = dataclasses.field(default_factory=list)
    right_ids: List[str] = dataclasses.field(default_factory=list)
    costs: List[str] = dataclasses.field(default_factory=list)
    pos_ids: List[int] = dataclasses.field(default_factory=list)
    readings: List[str] = dataclasses.field(default_factory=list)
    base_forms: List[str] = dataclasses.field(default_factory=list)
    # The normalized form; "" when it is the surface itself.
    normalized_forms: List[str] = dataclasses.field(default_factory=list)
    # The form the word is looked up under; "" when that is the surface itself.
    index_forms: List[str] = dataclasses.field(default_factory=list)
    # POS by id, in order of first appearance: the order the dictionary builder numbers them.
    pos_table: List[Pos] = dataclasses.field(default_factory=list)
    # Rows whose surface, reading or base form holds a character that needs escaping or
    # quoting in our lexicon (a comma, quote, slash or backslash).
    special_rows: Set[int] = dataclasses.field(default_factory=set)

    def __len__(self) -> int:
        return len(self.surfaces)


class _LexiconReader:
    """Reads lexicon files of one profile into a `SourceLexicon`.

    A file is taken in as a whole and processed column by column (the fast path); only when
    a column check finds a fault are the rows checked one by one, to report the first faulty
    line.
    """

    def __init__(self, profile: SourceProfile, ids: IdCounts, index_form: IndexForm, stats: ConversionStats) -> None:
        self.profile = profile
        self.index_form = index_form
        self.stats = stats
        self.lexicon = SourceLexicon()
        self.ids = ids
        # The canonical texts of valid values: a column is checked by one set operation.
        self.left_ids: FrozenSet[str] = frozenset(map(str, range(ids.left)))
        self.right_ids: FrozenSet[str] = frozenset(map(str, range(ids.right)))
        self.costs: FrozenSet[str] = frozenset(map(str, range(I16_MIN, I16_MAX + 1)))
        self.pos_ids: Dict[Tuple[str, ...], int] = {}
        self.renamed_pos: Set[int] = set()

    def read(self, path: str, encoding: str) -> None:
        p = self.profile
        lexicon = self.lexicon
        text = _read_text(path, encoding)
        # Fields after the last one read stay unsplit (UniDic rows have 33).
        last = max(p.pos_column + 5, p.reading_column, p.base_form_column, p.normalized_form_column or 0)
        # Column k holds field k of every row; None where a row is too short to have it.
        columns: List[List[Optional[str]]]
        split = _csv_columns(text, max(last + 1, p.min_fields))
        numbers: Optional[List[int]] = None  # source line of each row when blank lines were left out
        lengths: Optional[List[int]] = None  # fields of each row, when some may lack fields
        if split is not None:
            columns = cast(List[List[Optional[str]]], split[0])
            for row, line in split[1]:
                # A line with quotes is read as CSV; its fields replace those split at commas.
                csv_fields = _split_quoted(line, f"{path}:{row + 1}")
                for k, column in enumerate(columns):
                    column[row] = csv_fields[k] if k < len(csv_fields) else None
                if len(csv_fields) < p.min_fields:
                    lengths = lengths or [len(columns)] * len(columns[0])
                    lengths[row] = len(csv_fields)
        else:
            rows, numbers = _split_rows(text, path, last)
            lengths = list(map(len, rows))
            columns = [list(c) for c in itertools.zip_longest(*rows)][:last + 1]
            columns += [[None] * len(rows) for _ in range(last + 1 - len(columns))]

        def where(row: int) -> str:
            return f"{path}:{numbers[row] if numbers is not None else row + 1}"

        if not columns[0]:
            return
        if ((lengths is not None and min(lengths) < p.min_fields)
                or not self.left_ids.issuperset(columns[1])
                or not self.right_ids.issuperset(columns[2])
                or not self.costs.issuperset(columns[3])):
            self._check_rows(columns, lengths, where)
        # Every row has the fields before min_fields.
        fields = cast(List[List[str]], columns)
        surfaces = fields[0]
        if "" in surfaces:
            # A word without a surface can never be found (UniDic 3.1 has one): it is left out.
            kept = [i for i, surface in enumerate(surfaces) if surface]
            self.stats.empty_surfaces_skipped += len(surfaces) - len(kept)
            columns = [[column[i] for i in kept] for column in columns]
            numbers = [numbers[i] if numbers is not None else i + 1 for i in kept]
            fields = cast(List[List[str]], columns)
            surfaces = fields[0]

        first_row = len(lexicon)
        lexicon.surfaces += surfaces
        lexicon.left_ids += fields[1]
        lexicon.right_ids += fields[2]
        lexicon.costs += fields[3]
        begin = p.pos_column
        pos_keys = list(zip(*fields[begin:begin + 6]))
        found = list(map(self.pos_ids.get, pos_keys))
        if None in found:
            for i in [i for i, pos_id in enumerate(found) if pos_id is None]:
                if pos_keys[i] not in self.pos_ids:
                    self._add_pos(pos_keys[i], where(i))
                found[i] = self.pos_ids[pos_keys[i]]
        pos_ids = cast(List[int], found)
        lexicon.pos_ids += pos_ids
        # Rows without a reading use their surface.
        given_readings = columns[p.reading_column]
        readings = [r if r and r != "*" else s for r, s in zip(given_readings, surfaces)]
        self.stats.readings_from_surface += sum(map(given_readings.count, (None, "", "*")))
        lexicon.readings += readings
        lexicon.base_forms += fields[p.base_form_column]
        lexicon.normalized_forms += self._normalized_forms(columns, surfaces, pos_ids)
        # A text needing escapes in our lexicon comes with one of these in its source line.
        if '"' in text or "\\" in text or "/" in text or "\r" in text:
            lexicon.special_rows.update(
                first_row + i for i, (surface, reading) in enumerate(zip(surfaces, readings))
                if _needs_escape(surface) or _needs_escape(reading))
        lexicon.index_forms += self._index_forms(surfaces, where)

    def _check_rows(self, columns: List[List[Optional[str]]], lengths: Optional[List[int]],
                    where: Callable[[int], str]) -> None:
        """Raises for the first faulty row; rewrites valid but unusual numbers ("+5", "007")
        into their canonical text."""
        min_fields = self.profile.min_fields
        left_ids, right_ids, costs = columns[1], columns[2], columns[3]
        for i in range(len(columns[0])):
            if lengths is not None and lengths[i] < min_fields:
                raise MecabSourceError(f"{where(i)}: expected at least {min_fields} fields, got {lengths[i]}")
            left_ids[i] = str(_parse_int(cast(str, left_ids[i]), "left id", where(i), 0, self.ids.left - 1))
            right_ids[i] = str(_parse_int(cast(str, right_ids[i]), "right id", where(i), 0, self.ids.right - 1))
            costs[i] = str(_parse_int(cast(str, costs[i]), "cost", where(i)))

    def _add_pos(self, raw_pos: Tuple[str, ...], where: str) -> None:
        if not all(raw_pos):
            raise MecabSourceError(f"{where}: empty part-of-speech field in {','.join(raw_pos)}")
        pos = _rename_pos(raw_pos, self.profile)
        table = self.lexicon.pos_table
        # Two source POS may become one after renaming.
        pos_id = table.index(pos) if pos in table else len(table)
        if pos_id == len(table):
            table.append(pos)
        if pos != raw_pos:
            self.renamed_pos.add(pos_id)
        self.pos_ids[raw_pos] = pos_id

    def _normalized_forms(self, columns: List[List[Optional[str]]], surfaces: List[str],
                          pos_ids: List[int]) -> List[str]:
        p = self.profile
        column = p.normalized_form_column
        if column is None:
            return ["" if _is_nfkc("NFKC", s) else _nfkc("NFKC", s) for s in surfaces]
        forms = [form or "" for form in columns[column]]
        # A note after "-" tells homographs or the source language apart.
        forms = [_without_note(form) if "-" in form else form for form in forms]
        table = self.lexicon.pos_table
        by_dictionary_form = {i for i, pos in enumerate(table) if pos_has_prefix(pos, p.normalized_by_dictionary_form)}
        by_surface = {i for i, pos in enumerate(table) if pos_has_prefix(pos, p.normalized_by_surface)}
        if by_dictionary_form or by_surface:
            base_forms = cast(List[str], columns[p.base_form_column])
            forms = [base if pos_id in by_dictionary_form else _nfkc("NFKC", surface) if pos_id in by_surface else form
                     for form, base, surface, pos_id in zip(forms, base_forms, surfaces, pos_ids)]
        return ["" if form == surface or form == "*" or not form else form for form, surface in zip(forms, surfaces)]

    def _index_forms(self, surfaces: List[str], where: Callable[[int], str]) -> List[str]:
        try:
            forms = index_forms_of(surfaces, self.index_form)
        except VelkariError as e:
            at = next(i for i, s in enumerate(surfaces) if not _normalizes(self.index_form, s))
            raise MecabSourceError(f"{where(at)}: surface cannot be normalized: {e}") from None
        forms = ["" if form == surface else form for form, surface in zip(forms, surfaces)]
        self.stats.normalized_index_forms += len(forms) - forms.count("")
        return forms

    def finish(self) -> SourceLexicon:
        self.stats.entries = len(self.lexicon)
        if self.renamed_pos:
            self.stats.renamed_pos_entries = sum(1 for p in self.lexicon.pos_ids if p in self.renamed_pos)
        return self.lexicon


def _split_rows(text: str, path: str, last: int) -> Tuple[List[List[str]], Optional[List[int]]]:
    """The rows of a lexicon text split up to field `last` (quotes, blank lines, short rows
    allowed), with the source line of each row when blank lines were left out."""
    lines = text.split("\n")
    if lines and not lines[-1]:
        lines.pop()
    numbers: Optional[List[int]] = None
    if not all(lines) or any(map(str.isspace, lines)):
        numbers = [n for n, line in enumerate(lines, start=1) if line.strip()]
        lines = [lines[n - 1] for n in numbers]
    rows = [line.split(",", last + 1) for line in lines]
    if '"' in text:
        for i, line in enumerate(lines):
            if '"' in line:
                rows[i] = _split_quoted(line, f"{path}:{numbers[i] if numbers is not None else i + 1}")
    return rows, numbers


def _split_quoted(line: str, where: str) -> List[str]:
    """The fields of a line with quotes. One quoted field between commas (UniDic's accent
    fields, "1,0") is split directly; anything else goes through the csv module."""
    parts = line.split('"')
    if (len(parts) == 3 and (not parts[0] or parts[0][-1] == ",") and (not parts[2] or parts[2][0] == ",")):
        head = parts[0][:-1].split(",") if parts[0] else []
        tail = parts[2][1:].split(",") if parts[2] else []
        return head + [parts[1]] + tail
    return _split_csv(line, where)


def _needs_escape(text: str) -> bool:
    """Whether a text written into our lexicon needs quoting or escapes."""
    return "," in text or '"' in text or "\\" in text or "/" in text or "\r" in text


def _without_note(form: str) -> str:
    cut = form.find("-", 1)
    return form[:cut] if cut > 0 else form


def _normalizes(index_form: IndexForm, surface: str) -> bool:
    try:
        index_form(surface)
    except VelkariError:
        return False
    return True


def read_lexicon(paths: Sequence[str], profile: SourceProfile, encoding: str, ids: IdCounts, index_form: IndexForm,
                 stats: ConversionStats) -> SourceLexicon:
    reader = _LexiconReader(profile, ids, index_form, stats)
    for path in paths:
        reader.read(path, encoding)
    return reader.finish()


def _common_prefix_length(a: str, b: str) -> int:
    n = 0
    for x, y in zip(a, b):
        if x != y:
            break
        n += 1
    return n


def choose_dictionary_forms(lexicon: SourceLexicon, profile: SourceProfile, stats: ConversionStats) -> List[int]:
    """For each row, the row of its base-form entry, or -1 when it is its own.

    The base-form entry has the row's base form as surface, the same POS1..POS5 and, for a
    conjugating word, the profile's base conjugation form (otherwise "*") as POS6. Among
    several (homographs such as readings ズルイ and コスイ), the one whose reading shares the
    longest prefix with the row's reading wins; the row itself wins a tie, then the earliest.
    """
    table = lexicon.pos_table
    ids = {pos: i for i, pos in enumerate(table)}
    # Per POS id: the POS id of its base-form entries (None when no entry has it), and
    # whether it is that POS itself.
    base_pos: List[Optional[int]] = []
    for pos in table:
        form = profile.base_conjugation_form if pos[4] != "*" else "*"
        base_pos.append(ids.get(pos[:5] + (form,)))
    is_base = [b == i for i, b in enumerate(base_pos)]

    surfaces, pos_ids, readings, base_forms = lexicon.surfaces, lexicon.pos_ids, lexicon.readings, lexicon.base_forms
    # A row among its own candidates always wins, nothing shares more of its reading: only
    # rows that are not their own base form look for one.
    seeking = [i for i, (surface, p, base) in enumerate(zip(surfaces, pos_ids, base_forms))
               if not (base == surface and is_base[p]) and base != "*" and base]
    wanted_pos = {base_pos[pos_ids[i]] for i in seeking}
    candidates: Dict[Tuple[str, Optional[int]], List[int]] = {}
    for i in [i for i, p in enumerate(pos_ids) if p in wanted_pos]:
        candidates.setdefault((surfaces[i], pos_ids[i]), []).append(i)

    result = [-1] * len(surfaces)
    for i in seeking:
        found = candidates.get((base_forms[i], base_pos[pos_ids[i]]))
        if found is None:
            if base_forms[i] != surfaces[i]:
                stats.missing_base_forms += 1
            continue
        best = found[0]
        if len(found) > 1:
            reading, best_score = readings[i], -1
            for c in found:
                score = _common_prefix_length(readings[c], reading)
                if score > best_score:
                    best, best_score = c, score
        result[i] = best
        stats.dictionary_form_references += 1
    return result


# --- Writing our lexicon.


def _escape_text(text: str) -> str:
    # Backslashes would start a \uXXXX escape in our lexicon reader.
    return text.replace("\\", "\\u005c") if "\\" in text else text


def _escape_reference_part(text: str) -> str:
    # Commas separate the parts of a reference, slashes the references of a list.
    return _escape_text(text).replace(",", "\\u002c").replace("/", "\\u002f")


def _csv_field(text: str) -> str:
    if '"' in text:
        return '"' + text.replace('"', '""') + '"'
    if "," in text or "\n" in text or "\r" in text:
        return '"' + text + '"'
    return text


class LexiconWriter:
    """Writes a `SourceLexicon` as our headered lexicon CSV, one text line per row.

    References name entries by headword, the six POS texts and reading; the first entry
    matching all three is the one meant, which is the entry itself or an equal homograph.
    """

    def __init__(self, lexicon: SourceLexicon) -> None:
        self.lexicon = lexicon
        self.pos_texts = [",".join(_csv_field(_escape_text(p)) for p in pos) for pos in lexicon.pos_table]
        self.pos_reference_texts = [",".join(_escape_reference_part(p) for p in pos) for pos in lexicon.pos_table]
        # The same parts recur in thousands of splits: each reference is made once.
        self._references: Dict[int, str] = {}

    def reference(self, row: int) -> str:
        """The reference "headword,POS1,...,POS6,reading" naming `row` (before CSV quoting)."""
        text = self._references.get(row)
        if text is None:
            lexicon = self.lexicon
            surface, reading = lexicon.surfaces[row], lexicon.readings[row]
            if row in lexicon.special_rows:
                surface, reading = _escape_reference_part(surface), _escape_reference_part(reading)
            text = self._references[row] = f"{surface},{self.pos_reference_texts[lexicon.pos_ids[row]]},{reading}"
        return text

    def references(self, rows: Sequence[int]) -> str:
        return "/".join(map(self.reference, rows))

    def columns(self, dictionary_forms: List[int]) -> List[List[str]]:
        """The fields of every row, one list per column of `LEXICON_COLUMNS` (POS1..POS6 as
        one), with no splits."""
        lexicon = self.lexicon
        surfaces, readings = list(lexicon.surfaces), list(lexicon.readings)
        for i in lexicon.special_rows:
            surfaces[i], readings[i] = _csv_field(_escape_text(surfaces[i])), _csv_field(_escape_text(readings[i]))
        # Index and normalized forms differ from the surface in a few rows only, and
        # normalization may make a comma of them.
        indexed = [_csv_field(_escape_text(x)) if x else s for x, s in zip(lexicon.index_forms, surfaces)]
        # A normalized form with commas would be read as a reference.
        normalized = [_csv_field(_escape_text(x).replace(",", "\\u002c")) if x else "" for x in lexicon.normalized_forms]
        references = {row: _quoted(self.reference(row)) for row in set(dictionary_forms) if row >= 0}
        forms = [references.get(row, "") for row in dictionary_forms]
        pos_texts = self.pos_texts
        # SPLIT_A, SPLIT_B and WORD_STRUCTURE are empty.
        empty = [""] * len(surfaces)
        return [indexed, lexicon.left_ids, lexicon.right_ids, lexicon.costs, surfaces,
                [pos_texts[p] for p in lexicon.pos_ids], readings, normalized, forms, list(empty), list(empty), empty]

    def add_splits(self, columns: List[List[str]], splits: Mapping[int, Tuple[Sequence[int], Sequence[int]]]) -> None:
        """Fills in the SPLIT_A and SPLIT_B fields of the rows in `splits` (row -> (A, B))."""
        split_a, split_b = columns[_SPLIT_A], columns[_SPLIT_B]
        for row, (a, b) in splits.items():
            split_a[row], split_b[row] = _csv_field(self.references(a)), _csv_field(self.references(b))


# The columns of `LexiconWriter.columns` that hold the splits.
_SPLIT_A, _SPLIT_B = 9, 10


def lexicon_text(columns: List[List[str]], rows: Optional[List[int]] = None) -> bytes:
    """A lexicon file (UTF-8) of the rows of `columns` (all, or those in `rows`)."""
    return (",".join(LEXICON_COLUMNS) + "\n").encode("utf-8") + _join_fields(columns, rows)


def _quoted(text: str) -> str:
    return '"' + text.replace('"', '""') + '"'


# ---------------------------------------------------------------------------
# Character definition.


@dataclasses.dataclass
class CharDefinition:
    # Source category name -> (our name, invoke, group, length), in file order.
    categories: Dict[str, Tuple[str, int, int, int]]
    # (first, last, our names) per range line, inclusive bounds, in file order.
    ranges: List[Tuple[int, int, List[str]]]


def _parse_code_point(text: str, where: str) -> int:
    digits = text[2:] if text[:2].lower() == "0x" else ""
    try:
        if not digits:
            raise ValueError
        value = int(digits, 16)
    except ValueError:
        raise MecabSourceError(f"{where}: bad code point {text!r}, expected 0x followed by hex digits") from None
    if value > MAX_CODE_POINT:
        raise MecabSourceError(f"{where}: code point {text} is beyond U+10FFFF")
    return value


def _readable_range(first: int, last: int) -> Optional[Tuple[int, int]]:
    """Moves range bounds off code points our reader refuses: a range may not begin on a
    surrogate and the code point after its end must be a scalar value. Surrogates never
    occur in text, so covering more of them loses nothing; only U+10FFFF, a noncharacter,
    is dropped. Returns None when nothing readable is left."""
    if 0xD800 <= first <= 0xDFFF:
        first = 0xE000
    if 0xD7FF <= last <= 0xDFFE:
        last = 0xDFFF
    if last == MAX_CODE_POINT:
        last -= 1
    if first > last:
        return None
    return first, last


def read_char_def(path: str, encoding: str, stats: ConversionStats) -> CharDefinition:
    categories: Dict[str, Tuple[str, int, int, int]] = {}
    ranges: List[Tuple[int, int, List[str]]] = []
    for number, line in _numbered_lines(path, encoding):
        where = f"{path}:{number}"
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        if fields[0][:2].lower() == "0x":
            bounds = fields[0].split("..")
            if len(bounds) > 2:
                raise MecabSourceError(f"{where}: bad code point range {fields[0]!r}")
            first = _parse_code_point(bounds[0], where)
            last = _parse_code_point(bounds[-1], where)
            if first > last:
                raise MecabSourceError(f"{where}: range {fields[0]} ends before it begins")
            if len(fields) < 2:
                raise MecabSourceError(f"{where}: range {fields[0]} names no category")
            names = []
            for name in fields[1:]:
                if name not in categories:
                    raise MecabSourceError(f"{where}: category {name} is not defined")
                if categories[name][0] not in names:
                    names.append(categories[name][0])
            readable = _readable_range(first, last)
            if readable != (first, last):
                stats.adjusted_char_ranges += 1
            if readable is not None:
                ranges.append((readable[0], readable[1], names))
            continue
        if len(fields) < 4:
            raise MecabSourceError(f"{where}: expected 'NAME INVOKE GROUP LENGTH', got {line.strip()!r}")
        name = fields[0]
        if name in categories:
            raise MecabSourceError(f"{where}: category {name} is defined twice")
        invoke = _parse_int(fields[1], "INVOKE", where, 0, 1)
        group = _parse_int(fields[2], "GROUP", where, 0, 1)
        length = _parse_int(fields[3], "LENGTH", where, 0, 0xFFFFFFFF)
        taken = {c[0] for c in categories.values()}
        ours = name
        if name not in KNOWN_CATEGORIES or name in taken:
            free = [c for c in SPARE_CATEGORIES if c not in taken]
            if not free:
                raise MecabSourceError(
                    f"{where}: category {name} does not fit: at most four categories beyond "
                    f"{', '.join(KNOWN_CATEGORIES[:11])} are possible")
            ours = free[0]
            stats.renamed_categories[name] = ours
        categories[name] = (ours, invoke, group, length)
    if "DEFAULT" not in categories:
        raise MecabSourceError(f"{path}: category DEFAULT is not defined")
    return CharDefinition(categories, ranges)


def write_char_def(definition: CharDefinition, out: TextIO) -> None:
    out.write("# Character categories: NAME INVOKE GROUP LENGTH\n")
    for ours, invoke, group, length in definition.categories.values():
        out.write(f"{ours} {invoke} {group} {length}\n")
    out.write("\n# Code points: FIRST[..LAST] CATEGORY...\n")
    for first, last, names in definition.ranges:
        span = f"0x{first:04X}" if first == last else f"0x{first:04X}..0x{last:04X}"
        out.write(f"{span} {' '.join(names)}\n")


# ---------------------------------------------------------------------------
# Unknown-word definitions.


def convert_unk_def(path: str, encoding: str, profile: SourceProfile, definition: CharDefinition,
                    ids: IdCounts, lexicon_pos: Sequence[Pos], out: TextIO,
                    stats: ConversionStats) -> None:
    known = set(lexicon_pos)
    missing = []
    needed = profile.unk_pos_column + 6
    for number, line in _numbered_lines(path, encoding):
        where = f"{path}:{number}"
        fields = _split_csv(line.strip(), where)
        if len(fields) < needed:
            raise MecabSourceError(f"{where}: expected at least {needed} fields, got {len(fields)}")
        category = definition.categories.get(fields[0])
        if category is None:
            raise MecabSourceError(f"{where}: category {fields[0]} is not defined in char.def")
        left_id = _parse_int(fields[1], "left id", where, 0, ids.left - 1)
        right_id = _parse_int(fields[2], "right id", where, 0, ids.right - 1)
        cost = _parse_int(fields[3], "cost", where)
        pos = _rename_pos(fields[profile.unk_pos_column:needed], profile)
        for p in pos:
            if not p or "," in p or p != p.strip():
                raise MecabSourceError(f"{where}: part-of-speech field {p!r} cannot be written to unk.def")
        if pos not in known and ",".join(pos) not in missing:
            missing.append(",".join(pos))
        out.write(",".join((category[0], str(left_id), str(right_id), str(cost)) + pos) + "\n")
        stats.unk_templates += 1
    stats.unk_pos_not_in_lexicon = missing


# ---------------------------------------------------------------------------
# Driver.


@contextlib.contextmanager
def _no_cyclic_gc() -> Iterator[None]:
    """Millions of small lists and tuples, none in a cycle: the cyclic collector would walk
    them again and again as they are made, for nothing."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if enabled:
            gc.enable()


def lexicon_source_files(src_dir: str) -> List[str]:
    names = sorted(n for n in os.listdir(src_dir) if n.endswith(".csv"))
    return [os.path.join(src_dir, n) for n in names]


def convert(src_dir: str, out_dir: str, encoding: Optional[str] = None, profile: SourceProfile = IPADIC,
            index_form: Optional[IndexForm] = None, derive_splits: Optional[bool] = None,
            copy_matrix: bool = True) -> ConversionStats:
    """Converts the source in `src_dir` into lexicon.csv, matrix.def, char.def and unk.def
    in `out_dir` (created when missing), indexing words under `index_form` of their surfaces
    (default: `default_index_form()`). With `derive_splits` (default: the profile's), compound
    entries get A and B splits (`compound_splits`). Without `copy_matrix`, no matrix.def is
    written: the builder can read the source's (UniDic's is gigabytes). Raises
    `MecabSourceError` on a malformed source; then no output file is replaced."""
    encoding = encoding or profile.default_encoding
    index_form = index_form or default_index_form()
    if derive_splits is None:
        derive_splits = profile.derive_splits
    lexicon_files = lexicon_source_files(src_dir)
    if not lexicon_files:
        raise MecabSourceError(f"{src_dir}: no *.csv lexicon files")
    os.makedirs(out_dir, exist_ok=True)
    stats = ConversionStats(lexicon_files=len(lexicon_files))
    # The four outputs replace the old ones together, when all of them are complete.
    with contextlib.ExitStack() as outputs, _no_cyclic_gc():
        def output(name: str) -> TextIO:
            return outputs.enter_context(open_replaced_on_success(os.path.join(out_dir, name)))

        matrix = os.path.join(src_dir, "matrix.def")
        left_size, right_size = read_matrix_sizes(matrix)
        stats.matrix_left_size, stats.matrix_right_size = left_size, right_size
        ids = IdCounts(left=right_size, right=left_size)
        lexicon = read_lexicon(lexicon_files, profile, encoding, ids, index_form, stats)
        definition = read_char_def(os.path.join(src_dir, "char.def"), encoding, stats)
        stats.char_ranges = len(definition.ranges)
        char_def, unk_def = io.StringIO(), io.StringIO()
        write_char_def(definition, char_def)
        convert_unk_def(os.path.join(src_dir, "unk.def"), encoding, profile, definition,
                        ids, lexicon.pos_table, unk_def, stats)
        forms = choose_dictionary_forms(lexicon, profile, stats)
        writer = LexiconWriter(lexicon)
        columns = writer.columns(forms)
        if derive_splits:
            from .compound_splits import derive_splits as derive

            splits = derive(lexicon, columns, forms, profile, matrix, char_def.getvalue(), unk_def.getvalue(),
                            out_dir, stats)
            writer.add_splits(columns, splits)

        output("char.def").write(char_def.getvalue())
        output("unk.def").write(unk_def.getvalue())
        lexicon_output = outputs.enter_context(open_binary_replaced_on_success(os.path.join(out_dir, "lexicon.csv")))
        lexicon_output.write(lexicon_text(columns))
        if copy_matrix:
            shutil.copyfile(matrix, outputs.enter_context(replaced_on_success(os.path.join(out_dir, "matrix.def"))))
    return stats


if __name__ == "__main__":
    from .cli import main

    sys.exit(main(["import-mecab", *sys.argv[1:]]))
