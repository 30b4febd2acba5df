import csv
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import varezuzad
from varezuzad import cli, mecab_import
from varezuzad.mecab_import import MecabSourceError, convert, default_index_form

from conftest import OOV_PLUGIN, RESOURCES

VERB_ROWS = [
    "書く,1,1,100,動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク",
    "書か,1,1,110,動詞,自立,*,*,五段・カ行イ音便,未然形,書く,カカ,カカ",
    # Two base forms with different readings: 行か (ユカ) belongs to 行く (ユク).
    "行く,1,1,120,動詞,自立,*,*,五段・カ行促音便,基本形,行く,イク,イク",
    "行く,1,1,121,動詞,自立,*,*,五段・カ行促音便,基本形,行く,ユク,ユク",
    "行か,1,1,122,動詞,自立,*,*,五段・カ行促音便,未然形,行く,ユカ,ユカ",
    # Its base form 走る has no entry.
    "走ら,1,1,130,動詞,自立,*,*,五段・ラ行,未然形,走る,ハシラ,ハシラ",
]
NOUN_ROWS = [
    "ＡＢＣ,2,2,50,名詞,固有名詞,組織,*,*,*,ＡＢＣ,エービーシー,エービーシー",
    "Tokyo,2,2,-60,名詞,固有名詞,地域,一般,*,*,Tokyo",  # no reading
    "ｶﾞｽ,2,2,70,名詞,一般,*,*,*,*,ｶﾞｽ,ガス,ガス",
    '"a,b",2,2,80,名詞,一般,*,*,*,*,"a,b",エービー,エービー',
]
NUMBER_ROWS = ["三,0,0,10,名詞,数,*,*,*,*,三,サン,サン"]
MATRIX = "3 3\n0 0 5\n1 0 -7\n\n2 1 300\n0 2 -32768\n"
CHAR_DEF = """\
# comment line
DEFAULT 0 1 0  # mandatory
KANJI   0 0 2
HANGUL  1 1 0
0x0041..0x005A DEFAULT
0x4E00..0x9FA5 KANJI # CJK
0x3007  KANJI HANGUL
0xD7B0..0xD7FF HANGUL
"""
UNK_DEF = """\
DEFAULT,0,0,1000,記号,一般,*,*,*,*,*
KANJI,2,2,2000,名詞,数,*,*,*,*,*
HANGUL,2,1,3000,名詞,固有名詞,組織,*,*,*,*
"""


# The unknown-word POS of a fixture dictionary: every fixture has nouns 名詞,一般.
OOV_PLUGIN_NOUN = dict(OOV_PLUGIN, oovPOS=["名詞", "一般", "*", "*", "*", "*"])


def write_source(directory, files=None, encoding="euc-jp"):
    files = {
        "Verb.csv": "\n".join(VERB_ROWS) + "\n",
        "Noun.csv": "\n".join(NOUN_ROWS) + "\n",
        "Noun.number.csv": "\n".join(NUMBER_ROWS) + "\n",
        "matrix.def": MATRIX,
        "char.def": CHAR_DEF,
        "unk.def": UNK_DEF,
        **(files or {}),
    }
    directory.mkdir(exist_ok=True)
    for name, text in files.items():
        data = text if isinstance(text, bytes) else text.encode(encoding)
        (directory / name).write_bytes(data)
    return directory


@pytest.fixture(scope="module")
def converted(tmp_path_factory):
    src = write_source(tmp_path_factory.mktemp("src"))
    out = tmp_path_factory.mktemp("out")
    stats = convert(str(src), str(out))
    with open(out / "lexicon.csv", encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    return out, stats, rows


def rows_by(rows, headword, reading=None):
    found = [r for r in rows if r["HEADWORD"] == headword and reading in (None, r["READING_FORM"])]
    assert len(found) == 1, (headword, reading, found)
    return found[0]


def test_lexicon_rows_carry_ids_pos_reading_and_index_form(converted):
    _, stats, rows = converted
    assert list(rows[0].keys()) == list(mecab_import.LEXICON_COLUMNS)
    # Files are read in name order: Noun.csv, Noun.number.csv, Verb.csv.
    assert [r["HEADWORD"] for r in rows][:5] == ["ＡＢＣ", "Tokyo", "ｶﾞｽ", "a,b", "三"]
    assert stats.entries == len(rows) == 11

    abc = rows_by(rows, "ＡＢＣ")
    assert (abc["INDEX_FORM"], abc["LEFT_ID"], abc["RIGHT_ID"], abc["COST"]) == ("abc", "2", "2", "50")
    assert [abc[f"POS{i}"] for i in range(1, 7)] == ["名詞", "固有名詞", "組織", "*", "*", "*"]
    assert abc["READING_FORM"] == "エービーシー"
    assert abc["NORMALIZED_FORM"] == "ABC" and abc["DICTIONARY_FORM"] == ""
    assert abc["SPLIT_A"] == abc["SPLIT_B"] == abc["WORD_STRUCTURE"] == ""

    tokyo = rows_by(rows, "Tokyo")
    assert (tokyo["INDEX_FORM"], tokyo["COST"], tokyo["READING_FORM"]) == ("tokyo", "-60", "Tokyo")
    assert stats.readings_from_surface == 1
    assert rows_by(rows, "ｶﾞｽ")["INDEX_FORM"] == "ガス"
    assert rows_by(rows, "a,b")["INDEX_FORM"] == "a,b"

    number = rows_by(rows, "三")
    assert [number[f"POS{i}"] for i in range(1, 7)] == ["名詞", "数詞", "*", "*", "*", "*"]
    assert stats.renamed_pos_entries == 1
    assert stats.normalized_index_forms == 3


def test_dictionary_forms_reference_the_base_form_entry(converted):
    _, stats, rows = converted
    assert rows_by(rows, "書か")["DICTIONARY_FORM"] == "書く,動詞,自立,*,*,五段・カ行イ音便,基本形,カク"
    # The homograph with the matching reading, not the first 行く.
    assert rows_by(rows, "行か")["DICTIONARY_FORM"] == "行く,動詞,自立,*,*,五段・カ行促音便,基本形,ユク"
    # Base-form entries are their own dictionary form, even with a homograph before them.
    assert rows_by(rows, "行く", "イク")["DICTIONARY_FORM"] == ""
    assert rows_by(rows, "行く", "ユク")["DICTIONARY_FORM"] == ""
    assert rows_by(rows, "書く")["DICTIONARY_FORM"] == ""
    # No entry for 走る: the row is its own dictionary form, and that is counted.
    assert rows_by(rows, "走ら")["DICTIONARY_FORM"] == ""
    assert stats.missing_base_forms == 1
    assert stats.dictionary_form_references == 2


def test_references_and_fields_escape_commas_quotes_slashes_and_backslashes(tmp_path):
    rows = [
        '"a,b\\u3042",2,2,50,名詞,一般,*,*,*,*,"a,b\\u3042",エー,エー',
        'x/y,2,2,50,名詞,一般,*,*,*,*,x/y,"エ""ー",エー',
        "書け,1,1,110,動詞,自立,*,*,五段・カ行イ音便,命令ｅ,a/b,カケ,カケ",
        "a/b,1,1,100,動詞,自立,*,*,五段・カ行イ音便,基本形,a/b,カ,カ",
    ]
    src = write_source(tmp_path / "src", {"Noun.csv": "\n".join(rows) + "\n"}, encoding="utf-8")
    convert(str(src), str(tmp_path / "out"), "utf-8")
    with open(tmp_path / "out" / "lexicon.csv", encoding="utf-8", newline="") as f:
        lexicon = {r["HEADWORD"]: r for r in csv.DictReader(f)}
    # Fields keep their text (backslashes escaped, so that the builder reads them back as written).
    assert lexicon["a,b\\u005cu3042"]["INDEX_FORM"] == "a,b\\u005cu3042"
    assert lexicon["x/y"]["READING_FORM"] == 'エ"ー'
    # Inside references, commas and slashes separate parts and list items: they are escaped.
    assert lexicon["書け"]["DICTIONARY_FORM"] == "a\\u002fb,動詞,自立,*,*,五段・カ行イ音便,基本形,カ"

    varezuzad.build_system_dic(str(tmp_path / "out" / "matrix.def"), [str(tmp_path / "out" / "lexicon.csv")],
                               str(tmp_path / "system.dic"))
    dictionary = varezuzad.Dictionary(json.dumps({"systemDict": str(tmp_path / "system.dic"),
                                                  "characterDefinitionFile": "char.def",
                                                  "oovProviderPlugin": [OOV_PLUGIN_NOUN],
                                                  "pathRewritePlugin": []}),
                                      resource_dir=RESOURCES)
    found = {m.surface(): m for m in dictionary.entries()}
    assert {"a,b\\u3042", "a/b", "x/y", "書け"} <= set(found)
    assert found["x/y"].reading_form() == 'エ"ー'
    assert found["書け"].dictionary_form() == "a/b"


def test_matrix_char_def_and_unk_def(converted):
    out, stats, _ = converted
    # The same text layout: the matrix is copied as it is, and checked line by line by the builder.
    assert (out / "matrix.def").read_text() == MATRIX
    assert (stats.matrix_left_size, stats.matrix_right_size) == (3, 3)

    char_lines = [l for l in (out / "char.def").read_text(encoding="utf-8").splitlines()
                  if l and not l.startswith("#")]
    # HANGUL is no category of ours: it becomes a spare one. A range may not end just
    # below the surrogates, so 0xD7FF is widened over them.
    assert char_lines == [
        "DEFAULT 0 1 0", "KANJI 0 0 2", "USER1 1 1 0",
        "0x0041..0x005A DEFAULT", "0x4E00..0x9FA5 KANJI", "0x3007 KANJI USER1",
        "0xD7B0..0xDFFF USER1",
    ]
    assert stats.renamed_categories == {"HANGUL": "USER1"}
    assert stats.adjusted_char_ranges == 1

    assert (out / "unk.def").read_text(encoding="utf-8").splitlines() == [
        "DEFAULT,0,0,1000,記号,一般,*,*,*,*",
        "KANJI,2,2,2000,名詞,数詞,*,*,*,*",
        "USER1,2,1,3000,名詞,固有名詞,組織,*,*,*",
    ]
    # No lexicon entry has 記号,一般: the dictionary loads only with "userPOS": "allow".
    assert stats.unk_pos_not_in_lexicon == ["記号,一般,*,*,*,*"]


@pytest.mark.parametrize("surface, expected", [
    ("ＡＢＣ", "abc"),          # full width, upper case
    ("ABC", "abc"),
    ("ｶﾞｽ", "ガス"),            # half-width kana with a separate voiced mark: one replacement
    ("ﾊﾟﾝ", "パン"),
    ("か\u3099", "が"),          # combining mark joined only through the replacement table
    ("ウ゛", "ヴ"),
    ("Ⅲ", "ⅲ"),                # exempt from NFKC, still lower-cased
    ("ⅲ", "ⅲ"),
    ("\u309b", "\u309b"),       # a lone spacing mark stays
    ("İ", "i\u0307"),           # full lowercase mapping
    ("①", "1"),
    ("東京", "東京"),
])
def test_index_form_normalization(surface, expected):
    assert default_index_form()(surface) == expected


def replacement_keys(rewrite_def):
    """The multi-character keys of a rewrite definition."""
    keys = []
    for line in rewrite_def.read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if len(fields) == 2 and not fields[0].startswith("#"):
            keys.append(fields[0])
    return keys


def test_index_forms_agree_with_the_analyzers_input_for_every_code_point():
    # The trie is searched with the UTF-8 bytes of the analyzer's rewritten input, so a word
    # is found only when its index form is, byte for byte, what the analyzer makes of its
    # surface. Every code point alone covers the per-character rules (lower-casing, NFKC and
    # its exemptions); the replacement keys cover the rules across characters. Python's own
    # Unicode tables are of another version than the analyzer's and differ on some code points.
    analyzer = varezuzad.Dictionary().text_normalizer().normalize
    index_form = default_index_form()
    keys = replacement_keys(Path(RESOURCES) / "rewrite.def")
    assert len(keys) == 182
    surfaces = [chr(c) for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF] + keys
    disagreeing = [f"U+{ord(s[0]):04X}" for s in surfaces if index_form(s) != analyzer(s)]
    assert disagreeing == []


def test_converted_words_are_found_under_their_surfaces(tmp_path):
    surfaces = ["ＡＢＣ", "ｶﾞｽ", "か\u3099ぎ", "Ⅲ", "\U0001e030\U0001e031"]  # the last two: Unicode 15 letters
    rows = [f"{s},2,2,70,名詞,一般,*,*,*,*,{s},カ,カ" for s in surfaces]
    src = write_source(tmp_path / "src", {"Noun.csv": "\n".join(rows) + "\n"}, encoding="utf-8")
    out = tmp_path / "out"
    convert(str(src), str(out), "utf-8")
    varezuzad.build_system_dic(str(out / "matrix.def"), [str(out / "lexicon.csv")], str(out / "system.dic"))
    config = {
        "systemDict": str(out / "system.dic"), "characterDefinitionFile": "char.def",
        "inputTextPlugin": [{"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}],
        "oovProviderPlugin": [OOV_PLUGIN_NOUN],
        "pathRewritePlugin": [],
    }
    dictionary = varezuzad.Dictionary(json.dumps(config), resource_dir=RESOURCES)
    for surface in surfaces:
        assert [m.part_of_speech()[:2] for m in dictionary.lookup(surface)] == [("名詞", "一般")], surface
        tokens = dictionary.tokenizer().tokenize(surface)
        assert [(m.raw_surface(), m.is_oov()) for m in tokens] == [(surface, False)]


@pytest.mark.parametrize("name, text, message", [
    ("Verb.csv", "書く,1,1,100,動詞,自立,*,*,五段,基本形,書く\n書か,1,1,x,動詞\n",
     "Verb.csv:2: expected at least 11 fields, got 5"),
    ("Verb.csv", "\n書か,1,1,x,動詞,自立,*,*,五段,未然形,書く\n", "Verb.csv:2: cost is not an integer: 'x'"),
    ("Verb.csv", "書く,1,1,0,動詞,自立,*,*,五段,基本形,書く,カク\n書か,1,1,0,動詞,自立,*,*,五段,未然形,書く,\"カ\"カ\n",
     "Verb.csv:2: bad CSV quoting"),
    # Split at every comma the line has fields enough; read as CSV it has not.
    ("Verb.csv", "書く,1,1,0,動詞,自立,*,*,五段,基本形,書く,カク\n\"a,b,c,d,e,f,g,h\",1,1,0,動詞\n",
     "Verb.csv:2: expected at least 11 fields, got 5"),
    ("Verb.csv", "書か,3,1,0,動詞,自立,*,*,五段,未然形,書く\n", "Verb.csv:1: left id 3 is outside 0..2"),
    ("Verb.csv", "書か,1,1,40000,動詞,自立,*,*,五段,未然形,書く\n", "Verb.csv:1: cost 40000 is outside"),
    ("Verb.csv", "ok,1,1,0,名詞,一般,*,*,*,*,ok\n".encode("euc-jp") + b"\xff\xfe,1,1,0\n", "Verb.csv:2: not valid euc-jp"),
    ("matrix.def", "\n\n", "empty matrix"),
    ("matrix.def", "\n3\n0 0 5\n", "matrix.def:2: expected 'LEFT_SIZE RIGHT_SIZE', got '3'"),
    ("matrix.def", "3 0\n", "matrix.def:1: right size 0 is outside"),
    ("char.def", "DEFAULT 0 1 0\n0x0041 LATIN\n", "char.def:2: category LATIN is not defined"),
    ("char.def", "DEFAULT 0 1 0\n0x0042..0x0041 DEFAULT\n", "char.def:2: range 0x0042..0x0041 ends before"),
    ("char.def", "DEFAULT 0 1\n", "char.def:1: expected 'NAME INVOKE GROUP LENGTH'"),
    ("char.def", "DEFAULT 0 1 0\nDEFAULT 1 1 0\n", "char.def:2: category DEFAULT is defined twice"),
    ("char.def", "DEFAULT 0 1 0\n" + "".join(f"C{i} 0 1 0\n" for i in range(5)), "char.def:6: category C4 does not fit"),
    ("unk.def", "DEFAULT,0,0,1\n", "unk.def:1: expected at least 10 fields, got 4"),
    ("unk.def", "SPACE,0,0,1,名詞,一般,*,*,*,*\n", "unk.def:1: category SPACE is not defined"),
])
def test_malformed_source_fails_with_file_and_line_and_keeps_old_outputs(tmp_path, name, text, message):
    out = tmp_path / "out"
    convert(str(write_source(tmp_path / "good")), str(out))
    before = {p.name: p.read_bytes() for p in out.iterdir()}

    src = write_source(tmp_path / "bad", {name: text})
    with pytest.raises(MecabSourceError) as info:
        convert(str(src), str(out))
    assert message in str(info.value)
    assert str(info.value).startswith(str(src))
    # Nothing half-written: the earlier outputs are untouched and no temporary file remains.
    assert {p.name: p.read_bytes() for p in out.iterdir()} == before


@pytest.mark.parametrize("matrix, message", [
    ("3 3\n0 0 5\n3 0 1\n", ":3\tThe actual size of left 3 was larger than expected 3"),
    ("3 3\n0 0\n", ":2\tInvalid word split format - field cost did not exist in 0 0"),
])
def test_faulty_matrix_lines_are_reported_by_the_builder_at_their_source_line(tmp_path, matrix, message):
    src = write_source(tmp_path / "src", {"matrix.def": matrix})
    # Deriving splits builds a scratch dictionary: the fault is met during the conversion.
    with pytest.raises(MecabSourceError, match=f"{src / 'matrix.def'}{message}"):
        convert(str(src), str(tmp_path / "out"))
    assert not (tmp_path / "out" / "lexicon.csv").exists()
    convert(str(src), str(tmp_path / "out"), derive_splits=False)
    with pytest.raises(varezuzad.VelkariError, match=message):
        varezuzad.build_system_dic(str(tmp_path / "out" / "matrix.def"), [str(tmp_path / "out" / "lexicon.csv")],
                                   str(tmp_path / "system.dic"))


def test_ids_are_checked_against_their_own_side_of_a_matrix_that_is_not_square(tmp_path):
    # "2 3": matrix lines name a right id below 2 first and a left id below 3 second.
    files = {"matrix.def": "2 3\n1 2 5\n", "Verb.csv": "書く,2,1,0,動詞,自立,*,*,*,*,書く,カク\n",
             "Noun.csv": "", "Noun.number.csv": "", "unk.def": "DEFAULT,2,1,1000,記号,一般,*,*,*,*\n"}
    stats = convert(str(write_source(tmp_path / "good", files)), str(tmp_path / "out"))
    assert (stats.matrix_left_size, stats.matrix_right_size, stats.entries) == (2, 3, 1)
    files["Verb.csv"] = "書く,1,2,0,動詞,自立,*,*,*,*,書く,カク\n"
    with pytest.raises(MecabSourceError, match="Verb.csv:1: right id 2 is outside 0..1"):
        convert(str(write_source(tmp_path / "bad", files)), str(tmp_path / "out"))


@pytest.mark.parametrize("quoted", [True, False])
def test_unusual_numbers_are_written_in_canonical_form_and_quoted_fields_split(tmp_path, quoted):
    rows = [
        "+5,+1,02,-0,名詞,一般,*,*,*,*,+5,ゴ,ゴ",
        # No surface: no text can contain the word, it is left out.
        ",1,1,0,名詞,一般,*,*,*,*,,ゴ,ゴ",
        "x,1,1,x,名詞,一般,*,*,*,*,x,ゴ,ゴ",
    ]
    if quoted:
        # A quoted field after the ones we read (UniDic's accent fields), and one among them;
        # without quotes the file takes the converter's fast reader.
        rows += ['あ,1,1,7,名詞,一般,*,*,*,*,あ,ア,ア,"1,0",*', '"か,き",1,1,7,名詞,一般,*,*,*,*,"か,き",カキ,カキ']
    src = write_source(tmp_path / "src", {"Noun.csv": "\n".join(rows) + "\n"})
    # Line numbers count the left-out row: the fault is on line 3.
    with pytest.raises(MecabSourceError, match="Noun.csv:3: cost is not an integer: 'x'"):
        convert(str(src), str(tmp_path / "out"))
    del rows[2]
    src = write_source(tmp_path / "src", {"Noun.csv": "\n".join(rows) + "\n"})
    stats = convert(str(src), str(tmp_path / "out"))
    assert stats.empty_surfaces_skipped == 1
    with open(tmp_path / "out" / "lexicon.csv", encoding="utf-8", newline="") as f:
        lexicon = {r["HEADWORD"]: r for r in csv.DictReader(f)}
    assert "" not in lexicon
    assert [lexicon["+5"][k] for k in ("LEFT_ID", "RIGHT_ID", "COST")] == ["1", "2", "0"]
    if quoted:
        assert lexicon["あ"]["READING_FORM"] == "ア" and lexicon["か,き"]["READING_FORM"] == "カキ"


@pytest.mark.parametrize("no_reading", [
    "x,2,2,10,名詞,一般,*,*,*,*,x,*,*",  # a plain file
    "x,2,2,10,名詞,一般,*,*,*,*,x",      # a row too short for the plain reader
])
def test_rows_without_a_reading_are_counted(tmp_path, no_reading):
    # ¨ reads as itself: it has a reading, whatever Python makes of one-character texts.
    rows = ["¨,2,2,10,記号,一般,*,*,*,*,¨,¨,¨", no_reading]
    stats = convert(str(write_source(tmp_path / "src", {"Noun.csv": "\n".join(rows) + "\n"})), str(tmp_path / "out"))
    assert stats.readings_from_surface == 1


@pytest.mark.parametrize("text, count, split", [
    ("a,b,c\nd,e\n", 2, ([["a", "d"], ["b", "e"]], [])),
    ("東京,トウキョウ,x\n,,", 3, ([["東京", ""], ["トウキョウ", ""], ["x", ""]], [])),  # no final line end
    # Every kind of str: Latin-1, beyond the BMP, mixed.
    ("é,𠮷,aé東\n", 3, ([["é"], ["𠮷"], ["aé東"]], [])),
    ("", 2, ([[], []], [])),
    # Lines with quotes come back whole for the caller to read as CSV.
    ('a,b\nc,"d,e"\n', 2, ([["a", "c"], ["b", '"d']], [(1, 'c,"d,e"')])),
    # For the general reader: a blank line, a line with too few fields.
    ("a,b\n\nc,d\n", 2, None),
    ("a,b\nc\n", 2, None),
])
def test_csv_columns_splits_lines_and_leaves_quotes_and_short_lines_to_the_caller(text, count, split):
    assert varezuzad.varezuzad._csv_columns(text, count) == split


def test_csv_columns_makes_one_object_per_distinct_value_of_a_column_of_few_values():
    (surfaces, ids), _ = varezuzad.varezuzad._csv_columns("あ,1\nい,1\nあ,2\n", 2)
    assert surfaces[0] is surfaces[2] and ids[0] is ids[1] and ids[0] is not ids[2]
    # Past a sample of rows, a column of mostly distinct values gets an object per row.
    lines = [f"語{i % 9000},{i % 7}" for i in range(10000)]
    (surfaces, ids), _ = varezuzad.varezuzad._csv_columns("\n".join(lines), 2)
    assert [f"{s},{i}" for s, i in zip(surfaces, ids)] == lines
    assert ids[0] is ids[7] and surfaces[0] is not surfaces[9000]


def test_join_fields_writes_utf8_lines_of_all_or_chosen_rows():
    join = varezuzad.varezuzad._join_fields
    columns = [["a", "東京", "é"], ["", "𠮷,", "x"]]
    assert join(columns) == "a,\n東京,𠮷,\né,x\n".encode("utf-8")
    assert join(columns, [2, 0]) == "é,x\na,\n".encode("utf-8")
    assert join([[], []]) == b""
    with pytest.raises(ValueError, match="differ in length"):
        join([["a"], []])
    with pytest.raises(IndexError):
        join(columns, [3])
    with pytest.raises(UnicodeEncodeError):
        join([["\ud800"]])
    with pytest.raises(TypeError):
        join([[1]])
