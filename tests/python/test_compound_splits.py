"""Split lists derived for compound entries while converting a MeCab-format source."""

import csv
import json

import pytest

import varezuzad
from varezuzad.compound_splits import shortest_units
from varezuzad.mecab_import import convert

from conftest import RESOURCES
from test_mecab_import import CHAR_DEF, UNK_DEF


def noun(surface, reading, cost=100, pos="一般,*,*"):
    return f"{surface},1,1,{cost},名詞,{pos},*,*,{surface},{reading},{reading}"


ROWS = [
    noun("関西", "カンサイ"), noun("国際", "コクサイ"), noun("空港", "クウコウ"),
    noun("国際空港", "コクサイクウコウ"),
    noun("関西国際空港", "カンサイコクサイクウコウ", -2000, "固有名詞,組織,*"),
    # Rendaku at the seam: ハシ is read バシ.
    noun("日本", "ニホン"), noun("橋", "ハシ"), noun("日本橋", "ニホンバシ", -2000, "固有名詞,地域,一般"),
    # The only split passes through the unknown word ビル.
    noun("空港ビル", "クウコウビル", -2000),
    # A particle among the parts.
    noun("海", "ウミ"), noun("日", "ヒ"), noun("海の日", "ウミノヒ", -2000),
    "の,2,2,0,助詞,連体化,*,*,*,*,の,ノ,ノ",
    # The parts' readings do not make up the word's: 今日中 is no 今日 + 中 (ナカ).
    noun("今日", "キョウ"), noun("中", "ナカ"), noun("今日中", "キョウジュウ", -2000),
]
MATRIX = "3 3\n" + "".join(f"{r} {l} 0\n" for r in range(3) for l in range(3))


@pytest.fixture(scope="module")
def converted(tmp_path_factory):
    src = tmp_path_factory.mktemp("src")
    for name, text in {"Noun.csv": "\n".join(ROWS) + "\n", "matrix.def": MATRIX, "char.def": CHAR_DEF,
                       "unk.def": UNK_DEF}.items():
        (src / name).write_text(text, encoding="utf-8")
    out = tmp_path_factory.mktemp("out")
    stats = convert(str(src), str(out), "utf-8", derive_splits=True)
    with open(out / "lexicon.csv", encoding="utf-8", newline="") as f:
        lexicon = {r["HEADWORD"]: r for r in csv.DictReader(f)}
    return out, stats, lexicon


def headwords(references):
    return [r.split(",")[0] for r in references.split("/")] if references else []


def test_compounds_get_a_and_b_splits_and_others_stay_whole(converted):
    _, stats, lexicon = converted
    splits = {h: (headwords(r["SPLIT_A"]), headwords(r["SPLIT_B"])) for h, r in lexicon.items() if r["SPLIT_A"]}
    assert splits == {
        "関西国際空港": (["関西", "国際", "空港"], ["関西", "国際空港"]),
        "国際空港": (["国際", "空港"], []),
        "日本橋": (["日本", "橋"], []),
    }
    # Candidates are the nouns of three characters or more.
    assert (stats.split_candidates, stats.split_entries, stats.split_b_entries) == (6, 3, 1)
    # References name the parts fully: headword, six POS fields, reading.
    assert lexicon["日本橋"]["SPLIT_A"] == "日本,名詞,一般,*,*,*,*,ニホン/橋,名詞,一般,*,*,*,*,ハシ"


def test_split_modes_through_the_python_api(converted, tmp_path):
    out, _, _ = converted
    system = tmp_path / "system.dic"
    varezuzad.build_system_dic(str(out / "matrix.def"), [str(out / "lexicon.csv")], str(system))
    dictionary = varezuzad.Dictionary(config=json.dumps({
        "systemDict": str(system), "characterDefinitionFile": str(out / "char.def"),
        "inputTextPlugin": [{"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}],
        "oovProviderPlugin": [{"class": "com.ornvale.nlp.velkari.MeCabOovPlugin", "charDef": str(out / "char.def"),
                               "unkDef": str(out / "unk.def"), "userPOS": "allow"}],
        "pathRewritePlugin": [],
    }), resource_dir=RESOURCES)
    text = "関西国際空港と日本橋と空港ビル"

    def surfaces(mode):
        return [m.surface() for m in dictionary.tokenizer(mode=mode).tokenize(text)]

    assert surfaces("C") == ["関西国際空港", "と", "日本橋", "と", "空港ビル"]
    assert surfaces("B") == ["関西", "国際空港", "と", "日本橋", "と", "空港ビル"]
    assert surfaces("A") == ["関西", "国際", "空港", "と", "日本", "橋", "と", "空港ビル"]
    part = dictionary.tokenizer(mode="A").tokenize("日本橋")[1]
    assert (part.surface(), part.reading_form(), part.begin(), part.end()) == ("橋", "ハシ", 2, 3)


def test_no_splits_unless_asked(tmp_path, converted):
    out, _, _ = converted
    src = tmp_path / "src"
    src.mkdir()
    for name, text in {"Noun.csv": "\n".join(ROWS) + "\n", "matrix.def": MATRIX, "char.def": CHAR_DEF,
                       "unk.def": UNK_DEF}.items():
        (src / name).write_text(text, encoding="utf-8")
    stats = convert(str(src), str(tmp_path / "out"), "utf-8", derive_splits=False)
    assert stats.split_candidates == 0
    with open(tmp_path / "out" / "lexicon.csv", encoding="utf-8", newline="") as f:
        assert not any(r["SPLIT_A"] or r["SPLIT_B"] for r in csv.DictReader(f))


@pytest.mark.parametrize("reading, parts, agree", [
    ("カンサイコクサイクウコウ", ["カンサイ", "コクサイ", "クウコウ"], True),
    ("ニホンバシ", ["ニホン", "ハシ"], True),      # voiced
    ("ハッポウ", ["ハチ", "ホウ"], True),          # geminated and semi-voiced
    ("ガッコウ", ["ガク", "コウ"], True),
    ("バシニホン", ["ハシ", "ニホン"], False),      # the first part keeps its sound
    ("キョウジュウ", ["キョウ", "ナカ"], False),
    ("ニホンハシ", ["ニホン", "ハシ", ""], True),
    ("ニホン", ["ニホ"], False),
])
def test_readings_agree(reading, parts, agree):
    # Parts spelled like words, so that only their readings decide.
    surfaces = ["語" * (i + 2) for i in range(len(parts))]
    assert (split_of(reading, surfaces, parts) is not None) is agree


@pytest.mark.parametrize("pieces, plausible", [
    (["東京", "都"], True),
    (["大", "曽根"], True),
    (["上", "香", "楽"], False),       # one-character pieces in the middle
    (["東", "京都", "府"], False),     # two of them
    (["はし", "ご"], False),           # a lone kana
    (["アイス", "クリーム"], True),
    (["ハン", "サム"], False),         # kana fragments
    (["あし", "らい"], False),
    (["ミス", "キャスト"], False),
    (["ひと", "汗"], True),            # short kana next to kanji
    (["ガス", "管"], True),
])
def test_plausible_pieces(pieces, plausible):
    readings = [f"ア{i}" for i in range(len(pieces))]
    assert (split_of("".join(readings), pieces, readings) is not None) is plausible


def split_of(reading, surfaces, readings, pos_ids=None, may_be_part=None, path=None):
    """The split `_compound_splits` makes of a headword read `reading` whose analysis is the
    entries of `surfaces` (with `readings`), one after the other unless `path` says otherwise."""
    pos_ids = pos_ids or [0] * len(surfaces)
    may_be_part = may_be_part or [True] * len(surfaces)
    path = tuple(range(len(surfaces))) if path is None else path
    entries = (surfaces, surfaces, pos_ids, readings, may_be_part)
    return varezuzad.varezuzad._compound_splits([path], [reading], entries)[0]


@pytest.mark.parametrize("path, pos_ids, may_be_part, split", [
    ((0, 1), None, None, [0, 1]),
    # 日本 read ニッポン on the path: its homograph read ニホン (same text and POS) fits.
    ((2, 1), None, None, [0, 1]),
    ((2, 1), [0, 0, 1], None, None),           # a homograph of another POS does not count
    ((0, 1), None, [True, False, True], None),  # a part of a POS that may not be one
    ((0, -1), None, None, None),               # an unknown word
    ((0,), None, None, None),                  # one part is no split
])
def test_split_parts_and_homographs(path, pos_ids, may_be_part, split):
    surfaces, readings = ["日本", "橋", "日本"], ["ニホン", "ハシ", "ニッポン"]
    assert split_of("ニホンバシ", surfaces, readings, pos_ids, may_be_part, path) == split


def test_shortest_units_expand_parts_that_split_themselves():
    # 0 = 3 + 4, 4 = 5 + 6, 5 = 7 + 8
    first_level = {0: [3, 4], 4: [5, 6], 5: [7, 8], 9: [1, 2]}
    assert shortest_units(first_level) == {
        0: ([3, 7, 8, 6], [3, 4]), 4: ([7, 8, 6], [5, 6]), 5: ([7, 8], []), 9: ([1, 2], []),
    }


def test_word_parts_entry_point(converted, tmp_path):
    out, _, lexicon = converted
    system = tmp_path / "system.dic"
    varezuzad.build_system_dic(str(out / "matrix.def"), [str(out / "lexicon.csv")], str(system))
    dictionary = varezuzad.Dictionary(config=json.dumps({
        "systemDict": str(system), "characterDefinitionFile": str(out / "char.def"), "inputTextPlugin": [],
        "oovProviderPlugin": [{"class": "com.ornvale.nlp.velkari.MeCabOovPlugin", "charDef": str(out / "char.def"),
                               "unkDef": str(out / "unk.def"), "userPOS": "allow"}],
        "pathRewritePlugin": [],
    }))
    rows = list(lexicon)
    parts = varezuzad.varezuzad._word_parts(dictionary, ["国際空港", "空港ビル", "空", ""])
    assert parts[0] == (rows.index("国際"), rows.index("空港"))
    assert parts[1][0] == rows.index("空港") and parts[1][1] == -1   # ビル is unknown
    assert parts[2:] == [(), ()]                                      # no path of two parts
    # The headwords are analysed in two halves at once: the first failure in order is raised.
    for headwords, failing in ((["国際空港", "a" * 70000, "空", "b" * 80000], "a"),
                               (["国際空港", "空", "空", "b" * 80000], "b")):
        with pytest.raises(varezuzad.VelkariError, match=f"^{failing}+"):
            varezuzad.varezuzad._word_parts(dictionary, headwords)
    with pytest.raises(TypeError):
        varezuzad.varezuzad._word_parts(dictionary, ("国際空港",))
    with pytest.raises(TypeError):
        varezuzad.varezuzad._word_parts(dictionary, [b"x"])
    with pytest.raises(TypeError):
        varezuzad.varezuzad._word_parts("dictionary", [])


@pytest.mark.parametrize("keys, texts, found", [
    # Inside and shorter only: a text is not inside itself.
    (["東京", "東京都", "京都", "都", "x", ""], ["東京都"], [0, 2, 3]),
    # A key that is one text whole and inside another.
    (["東京", "大阪"], ["東京都", "東京", "大阪"], [0]),
    (["𠮷野", "野"], ["𠮷野家"], [0, 1]),
    (["a"], [], []),
])
def test_found_inside(keys, texts, found):
    assert varezuzad.varezuzad._found_inside(keys, texts) == found
