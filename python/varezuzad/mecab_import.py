"""Converts a MeCab-format dictionary source directory into varezuzad's build inputs.

From the command line: ``varezuzad import-mecab [--encoding ENC] [--profile NAME] SRC_DIR OUT_DIR``
(``python -m varezuzad.mecab_import`` runs the same command).

SRC_DIR holds the source lexicon ``*.csv`` files, ``matrix.def``, ``char.def`` and
``unk.def``. OUT_DIR receives, all UTF-8:

- ``lexicon.csv``: the headered lexicon CSV that ``build_system_dic`` reads;
- ``matrix.def``: the connection matrix (the same text layout as the source: a header
  ``LEFT_SIZE RIGHT_SIZE``, then ``RIGHT_ID_OF_PRECEDING LEFT_ID_OF_FOLLOWING COST`` lines);
- ``char.def``: category definitions and code point ranges in the form our reader takes;
- ``unk.def``: one unknown-word template per line (category, left id, right id, cost,
  six part-of-speech fields).

Index forms are the analyzer's own input-text normalization of the surfaces (the module's
`TextNormalizer`), so a word is found wherever its surface occurs in a text.

The column layout of a source is described by a `SourceProfile`; `IPADIC` is the only
profile so far. Outputs are first written under temporary names and renamed into place
only after every file converted, so a failed run leaves no half-written output behind.
Every malformed source line fails with a `MecabSourceError` naming the file and line.
"""

from __future__ import annotations

import contextlib
import csv
import dataclasses
import os
import re
import sys
import unicodedata
from typing import Callable, Dict, Iterator, List, Mapping, Optional, Sequence, TextIO, Tuple

from .atomic_output import open_replaced_on_success
from .errors import VelkariError
from .varezuzad import TextNormalizer

Pos = Tuple[str, str, str, str, str, str]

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


class MecabSourceError(VelkariError):
    """A source file that cannot be converted; the message starts with "file:line: "."""


@dataclasses.dataclass(frozen=True)
class SourceProfile:
    """Where the fields our lexicon needs sit in one kind of MeCab-format source.

    Column numbers are 0-based positions in a source CSV row; the first four columns of
    every MeCab-format source are surface, left id, right id and cost.
    """

    name: str
    # Six columns giving POS1..POS6 (for IPAdic: four POS levels, conjugation type, form).
    pos_columns: Tuple[int, int, int, int, int, int]
    # Column of the katakana reading; rows too short to have it use the surface.
    reading_column: int
    # Column of the form the word is looked up under in a paper dictionary (the lemma).
    base_form_column: int
    # Rows need at least this many columns (the reading and anything after may be missing).
    min_fields: int
    # The POS6 value (conjugation form) carried by base-form entries of conjugating words;
    # a conjugating word is one whose POS5 (conjugation type) is not "*".
    base_conjugation_form: str
    # Leading POS fields renamed on the way: (old prefix) -> (new prefix), same length.
    pos_renames: Mapping[Tuple[str, ...], Tuple[str, ...]]
    # Columns of unk.def rows giving POS1..POS6.
    unk_pos_columns: Tuple[int, int, int, int, int, int]
    # Source encoding when none is given.
    default_encoding: str = "euc-jp"


IPADIC = SourceProfile(
    name="ipadic",
    pos_columns=(4, 5, 6, 7, 8, 9),
    reading_column=11,
    base_form_column=10,
    min_fields=11,
    base_conjugation_form="基本形",
    # Numeric joining looks for the numeral POS 名詞,数詞.
    pos_renames={("名詞", "数"): ("名詞", "数詞")},
    unk_pos_columns=(4, 5, 6, 7, 8, 9),
)

# A "full" dictionary package (velkaridict_full) would come from UniDic, Debian package
# unidic-mecab (/usr/share/mecab/dic/unidic: UTF-8 lex.csv, matrix.def, char.def, unk.def).
# The way there: add a UNIDIC profile here (POS1..POS4 in columns 4-7, conjugation type and
# form in 8-9, the lemma in 11 with its base-form conjugation form, the katakana reading in
# 9 + 1; its unk.def POS are UniDic's own), convert with
# `varezuzad import-mecab --profile unidic --encoding utf-8 SRC OUT`, compile with
# `varezuzad build-system --matrix OUT/matrix.def -o OUT/system.dic OUT/lexicon.csv`, and package
# system.dic, char.def and unk.def like dictionaries/velkaridict_core, with settings whose
# OOV and path-rewrite plugins name UniDic parts of speech and connection ids.
PROFILES: Dict[str, SourceProfile] = {IPADIC.name: IPADIC}


# ---------------------------------------------------------------------------
# Index forms.

# Rewrites a surface into the form the analyzer looks it up under.
IndexForm = Callable[[str], str]


def default_index_form() -> IndexForm:
    """The analyzer's default input-text normalization (the built-in rewrite definition).

    The dictionary's trie is searched with the analyzer's rewritten input text, byte for
    byte, so a word indexed under this form of its surface is found where the surface occurs.
    A dictionary whose settings name another rewrite definition wants that normalization:
    pass ``Dictionary(config=...).text_normalizer().normalize`` of such a dictionary instead.
    """
    return TextNormalizer().normalize


# ---------------------------------------------------------------------------
# Reading source files.


def _decode_lines(path: str, encoding: str) -> Iterator[Tuple[int, str]]:
    """Yields (1-based line number, text without the line end) for the non-blank lines."""
    with open(path, "rb") as f:
        data = f.read()
    for number, raw in enumerate(data.split(b"\n"), start=1):
        if raw.endswith(b"\r"):
            raw = raw[:-1]
        if not raw.strip():
            continue
        try:
            yield number, raw.decode(encoding)
        except UnicodeDecodeError as e:
            raise MecabSourceError(f"{path}:{number}: not valid {encoding} ({e.reason})") from None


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


def _rename_pos(pos: Sequence[str], renames: Mapping[Tuple[str, ...], Tuple[str, ...]]) -> Pos:
    for old, new in renames.items():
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


_MATRIX_LINE = re.compile(rb"[ \t]*([0-9]+)[ \t]+([0-9]+)[ \t]+([+-]?[0-9]+)[ \t\r]*")


def convert_matrix(src: str, out: TextIO) -> Tuple[int, int]:
    """Checks a MeCab matrix.def and writes it to the text stream `out`; returns the sizes.

    Both formats put the right id of the preceding word first and the left id of the
    following word second, so the lines are copied with their numbers re-printed.
    """
    with open(src, "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    header_at = next((i for i, line in enumerate(lines) if line.strip()), None)
    if header_at is None:
        raise MecabSourceError(f"{src}:1: empty matrix, expected 'LEFT_SIZE RIGHT_SIZE'")
    where = f"{src}:{header_at + 1}"
    fields = lines[header_at].decode("ascii", "replace").split()
    if len(fields) != 2:
        raise MecabSourceError(f"{where}: expected 'LEFT_SIZE RIGHT_SIZE', got {' '.join(fields)!r}")
    left_size = _parse_int(fields[0], "left size", where, 0)
    right_size = _parse_int(fields[1], "right size", where, 0)
    out.write(f"{left_size} {right_size}\n")
    write = out.write
    match = _MATRIX_LINE.fullmatch
    for i in range(header_at + 1, len(lines)):
        m = match(lines[i])
        if m is not None:
            right_id, left_id, cost = int(m[1]), int(m[2]), int(m[3])
            if right_id < left_size and left_id < right_size and I16_MIN <= cost <= I16_MAX:
                write(f"{right_id} {left_id} {cost}\n")
                continue
        if not lines[i].strip():
            continue
        where = f"{src}:{i + 1}"
        fields = lines[i].decode("ascii", "replace").split()
        if len(fields) != 3:
            raise MecabSourceError(f"{where}: expected 'RIGHT_ID LEFT_ID COST', got {' '.join(fields)!r}")
        _parse_int(fields[0], "right id of the preceding word", where, 0, left_size - 1)
        _parse_int(fields[1], "left id of the following word", where, 0, right_size - 1)
        _parse_int(fields[2], "cost", where)
        raise MecabSourceError(f"{where}: malformed line {' '.join(fields)!r}")
    return left_size, right_size


# ---------------------------------------------------------------------------
# Lexicon.


@dataclasses.dataclass
class SourceEntry:
    surface: str
    left_id: int
    right_id: int
    cost: int
    pos: Pos
    reading: str
    base_form: str
    # The form the word is looked up under; "" when that is the surface itself.
    index_form: str = ""


def read_lexicon_file(path: str, profile: SourceProfile, encoding: str, left_size: int,
                      right_size: int, pos_pool: Dict[Tuple[str, ...], Pos],
                      index_form: IndexForm, stats: ConversionStats) -> List[SourceEntry]:
    entries = []
    for number, line in _decode_lines(path, encoding):
        where = f"{path}:{number}"
        fields = _split_csv(line, where)
        if len(fields) < profile.min_fields:
            raise MecabSourceError(
                f"{where}: expected at least {profile.min_fields} fields, got {len(fields)}")
        surface = fields[0]
        if not surface:
            raise MecabSourceError(f"{where}: empty surface")
        left_id = _parse_int(fields[1], "left id", where, 0, left_size - 1)
        right_id = _parse_int(fields[2], "right id", where, 0, right_size - 1)
        cost = _parse_int(fields[3], "cost", where)
        raw_pos = tuple(fields[c] for c in profile.pos_columns)
        pos = pos_pool.get(raw_pos)
        if pos is None:
            if any(not p for p in raw_pos):
                raise MecabSourceError(f"{where}: empty part-of-speech field in {','.join(raw_pos)}")
            pos = pos_pool[raw_pos] = _rename_pos(raw_pos, profile.pos_renames)
        if pos != raw_pos:
            stats.renamed_pos_entries += 1
        reading = fields[profile.reading_column] if len(fields) > profile.reading_column else ""
        if reading in ("", "*"):
            reading = surface
            stats.readings_from_surface += 1
        base_form = fields[profile.base_form_column]
        try:
            indexed = index_form(surface)
        except VelkariError as e:
            raise MecabSourceError(f"{where}: surface cannot be normalized: {e}") from None
        if indexed == surface:
            indexed = ""
        else:
            stats.normalized_index_forms += 1
        entries.append(SourceEntry(surface, left_id, right_id, cost, pos, reading, base_form, indexed))
    return entries


def _common_prefix_length(a: str, b: str) -> int:
    n = 0
    for x, y in zip(a, b):
        if x != y:
            break
        n += 1
    return n


def choose_dictionary_forms(entries: List[SourceEntry], profile: SourceProfile,
                            stats: ConversionStats) -> List[Optional[int]]:
    """For each entry, the index of its base-form entry, or None when it is its own.

    The base-form entry has the entry's base form as surface, the same POS1..POS5 and, for
    a conjugating word, the profile's base conjugation form (otherwise "*") as POS6. Among
    several (homographs such as readings ズルイ and コスイ), the one whose reading shares the
    longest prefix with the entry's reading wins; the entry itself wins a tie, then the
    earliest.
    """
    by_key: Dict[Tuple[str, Pos], List[int]] = {}
    for i, e in enumerate(entries):
        by_key.setdefault((e.surface, e.pos), []).append(i)
    result: List[Optional[int]] = []
    for i, e in enumerate(entries):
        base = e.base_form
        if base in ("", "*"):
            result.append(None)
            continue
        form = profile.base_conjugation_form if e.pos[4] != "*" else "*"
        candidates = by_key.get((base, e.pos[:5] + (form,)))
        if not candidates:
            if base != e.surface:
                stats.missing_base_forms += 1
            result.append(None)
            continue
        best, best_score = None, -1
        for c in candidates:
            score = _common_prefix_length(entries[c].reading, e.reading)
            if score > best_score or (score == best_score and c == i):
                best, best_score = c, score
        if best == i:
            result.append(None)
        else:
            stats.dictionary_form_references += 1
            result.append(best)
    return result


def _escape_text(text: str) -> str:
    # Backslashes would start a \uXXXX escape in our lexicon reader.
    return text.replace("\\", "\\u005c") if "\\" in text else text


def _escape_reference_part(text: str) -> str:
    # Commas separate the parts of a reference.
    return _escape_text(text).replace(",", "\\u002c")


def entry_reference(entry: SourceEntry) -> str:
    """The lexicon reference "headword,POS1,...,POS6,reading" naming `entry`."""
    parts = [entry.surface, *entry.pos, entry.reading]
    return ",".join(_escape_reference_part(p) for p in parts)


def write_lexicon(entries: List[SourceEntry], dictionary_forms: List[Optional[int]], out: TextIO) -> None:
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(LEXICON_COLUMNS)
    for e, form in zip(entries, dictionary_forms):
        # The normalized form is the width-normalized (NFKC) headword, or the headword itself
        # (""). Numeric joining reads it, so full-width digits and separators of a number
        # must come out as ASCII.
        normalized = unicodedata.normalize("NFKC", e.surface)
        writer.writerow((
            _escape_text(e.index_form or e.surface), e.left_id, e.right_id, e.cost, _escape_text(e.surface),
            *(_escape_text(p) for p in e.pos), _escape_text(e.reading),
            "" if normalized == e.surface else _escape_reference_part(normalized),
            "" if form is None else entry_reference(entries[form]),
            "", "", "",
        ))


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
    for number, line in _decode_lines(path, encoding):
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
                    left_size: int, right_size: int, pos_pool: Dict[Tuple[str, ...], Pos], out: TextIO,
                    stats: ConversionStats) -> None:
    lexicon_pos = set(pos_pool.values())
    missing = []
    for number, line in _decode_lines(path, encoding):
        where = f"{path}:{number}"
        fields = _split_csv(line.strip(), where)
        needed = max(profile.unk_pos_columns) + 1
        if len(fields) < needed:
            raise MecabSourceError(f"{where}: expected at least {needed} fields, got {len(fields)}")
        category = definition.categories.get(fields[0])
        if category is None:
            raise MecabSourceError(f"{where}: category {fields[0]} is not defined in char.def")
        left_id = _parse_int(fields[1], "left id", where, 0, left_size - 1)
        right_id = _parse_int(fields[2], "right id", where, 0, right_size - 1)
        cost = _parse_int(fields[3], "cost", where)
        pos = _rename_pos(tuple(fields[c] for c in profile.unk_pos_columns), profile.pos_renames)
        for p in pos:
            if not p or "," in p or p != p.strip():
                raise MecabSourceError(f"{where}: part-of-speech field {p!r} cannot be written to unk.def")
        if pos not in lexicon_pos and ",".join(pos) not in missing:
            missing.append(",".join(pos))
        out.write(",".join((category[0], str(left_id), str(right_id), str(cost)) + pos) + "\n")
        stats.unk_templates += 1
    stats.unk_pos_not_in_lexicon = missing



# ---------------------------------------------------------------------------
# Driver.


def lexicon_source_files(src_dir: str) -> List[str]:
    names = sorted(n for n in os.listdir(src_dir) if n.endswith(".csv"))
    return [os.path.join(src_dir, n) for n in names]


def convert(src_dir: str, out_dir: str, encoding: Optional[str] = None,
            profile: SourceProfile = IPADIC, index_form: Optional[IndexForm] = None) -> ConversionStats:
    """Converts the source in `src_dir` into lexicon.csv, matrix.def, char.def and unk.def
    in `out_dir` (created when missing), indexing words under `index_form` of their surfaces
    (default: `default_index_form()`). Raises `MecabSourceError` on a malformed source; then
    no output file is replaced."""
    encoding = encoding or profile.default_encoding
    index_form = index_form or default_index_form()
    lexicon_files = lexicon_source_files(src_dir)
    if not lexicon_files:
        raise MecabSourceError(f"{src_dir}: no *.csv lexicon files")
    os.makedirs(out_dir, exist_ok=True)
    stats = ConversionStats(lexicon_files=len(lexicon_files))
    # The four outputs replace the old ones together, when all of them are complete.
    with contextlib.ExitStack() as outputs:
        def output(name: str) -> TextIO:
            return outputs.enter_context(open_replaced_on_success(os.path.join(out_dir, name)))

        left_size, right_size = convert_matrix(os.path.join(src_dir, "matrix.def"), output("matrix.def"))
        stats.matrix_left_size, stats.matrix_right_size = left_size, right_size

        pos_pool: Dict[Tuple[str, ...], Pos] = {}
        entries: List[SourceEntry] = []
        for path in lexicon_files:
            entries += read_lexicon_file(path, profile, encoding, left_size, right_size, pos_pool,
                                         index_form, stats)
        stats.entries = len(entries)
        forms = choose_dictionary_forms(entries, profile, stats)
        write_lexicon(entries, forms, output("lexicon.csv"))
        del entries, forms

        definition = read_char_def(os.path.join(src_dir, "char.def"), encoding, stats)
        stats.char_ranges = len(definition.ranges)
        write_char_def(definition, output("char.def"))
        convert_unk_def(os.path.join(src_dir, "unk.def"), encoding, profile, definition,
                        left_size, right_size, pos_pool, output("unk.def"), stats)
    return stats


if __name__ == "__main__":
    from .cli import main

    sys.exit(main(["import-mecab", *sys.argv[1:]]))
