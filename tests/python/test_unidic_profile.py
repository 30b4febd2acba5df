"""The UniDic column profile on a small UniDic-shaped source, and the "full" dictionary type,
which brings settings of its own."""

import csv
import importlib
import json
import shutil
import sys

import pytest

import varezuzad
from varezuzad import cli
from varezuzad.mecab_import import UNIDIC, MecabSourceError, convert

from conftest import RESOURCES


def unidic_row(surface, left, right, cost, pos, conjugation=("*", "*"), lemma=None, base=None, kana=None,
               accent="*"):
    """A 33-column UniDic row: surface, ids, cost, POS1..4, conjugation type and form, lForm,
    lemma, orth, pron, orthBase, pronBase, goshu, 6 x "*", type, kana, kanaBase, form,
    formBase, aType, aConType, aModType, lid, lemma_id."""
    kana = kana or "*"
    features = [*pos, *conjugation, kana, lemma or surface, surface, kana, base or surface, kana, "和",
                *["*"] * 6, "体", kana, kana, kana, kana, accent, "*", "*", "1", "2"]
    return ",".join([surface, str(left), str(right), str(cost), *features])


NOUN = ("名詞", "普通名詞", "一般", "*")
ROWS = [
    unidic_row("東京", 1, 1, 100, ("名詞", "固有名詞", "地名", "一般"), lemma="トウキョウ", kana="トウキョウ"),
    unidic_row("コンピューター", 1, 1, 100, NOUN, lemma="コンピューター-computer", kana="コンピューター",
               accent='"3,0"'),
    unidic_row("附属", 1, 1, 100, NOUN, lemma="付属", kana="フゾク"),
    unidic_row("書く", 2, 2, 100, ("動詞", "一般", "*", "*"), ("五段-カ行", "終止形-一般"), kana="カク"),
    unidic_row("書い", 2, 2, 100, ("動詞", "一般", "*", "*"), ("五段-カ行", "連用形-イ音便"), lemma="書く",
               base="書く", kana="カイ"),
    unidic_row("。", 2, 2, 0, ("補助記号", "句点", "*", "*"), lemma="。"),
    unidic_row("一", 1, 1, 100, ("名詞", "数詞", "*", "*"), kana="イチ"),
    unidic_row("１", 1, 1, 100, ("名詞", "数詞", "*", "*"), lemma="一", kana="イチ"),
    unidic_row("，", 2, 2, 0, ("補助記号", "読点", "*", "*"), lemma="，"),
]
# Three right ids (the first size) and four left ids (the second): not square.
MATRIX = "3 4\n"
CHAR_DEF = "DEFAULT 0 1 0\nKANJI 0 0 2\n0x4E00..0x9FFF KANJI\n"
UNK_DEF = "DEFAULT,0,0,1000,補助記号,一般,*,*,*,*\nKANJI,1,1,2000,名詞,普通名詞,一般,*,*,*\n"


def write_unidic(directory, rows=ROWS, matrix=MATRIX):
    directory.mkdir(exist_ok=True)
    files = {"lex.csv": "\n".join(rows) + "\n", "matrix.def": matrix, "char.def": CHAR_DEF, "unk.def": UNK_DEF}
    for name, text in files.items():
        (directory / name).write_text(text, encoding="utf-8")
    return directory


@pytest.fixture(scope="module")
def converted(tmp_path_factory):
    out = tmp_path_factory.mktemp("out")
    stats = convert(str(write_unidic(tmp_path_factory.mktemp("src"))), str(out), profile=UNIDIC)
    with open(out / "lexicon.csv", encoding="utf-8", newline="") as f:
        lexicon = {r["HEADWORD"]: r for r in csv.DictReader(f)}
    return out, stats, lexicon


@pytest.mark.parametrize("headword, pos, reading, normalized, dictionary_form", [
    # Proper nouns have their reading as lemma: their normalized form is their spelling.
    ("東京", "名詞,固有名詞,地名,一般,*,*", "トウキョウ", "", ""),
    # The note after "-" of a lemma goes; the accent field in quotes is read past.
    ("コンピューター", "名詞,普通名詞,一般,*,*,*", "コンピューター", "", ""),
    ("附属", "名詞,普通名詞,一般,*,*,*", "フゾク", "付属", ""),
    ("書い", "動詞,一般,*,*,五段-カ行,連用形-イ音便", "カイ", "書く", "書く,動詞,一般,*,*,五段-カ行,終止形-一般,カク"),
    ("書く", "動詞,一般,*,*,五段-カ行,終止形-一般", "カク", "", ""),
    # No kana: the reading is the surface.
    ("。", "補助記号,句点,*,*,*,*", "。", "", ""),
    # Numerals and symbols keep the width-normalized surface, which numeric joining parses.
    ("１", "名詞,数詞,*,*,*,*", "イチ", "1", ""),
    ("，", "補助記号,読点,*,*,*,*", "，", "\\u002c", ""),
])
def test_unidic_columns(converted, headword, pos, reading, normalized, dictionary_form):
    _, _, lexicon = converted
    row = lexicon[headword]
    assert ",".join(row[f"POS{i}"] for i in range(1, 7)) == pos
    assert (row["READING_FORM"], row["NORMALIZED_FORM"], row["DICTIONARY_FORM"]) == (reading, normalized,
                                                                                      dictionary_form)


def test_unidic_defaults_utf8_no_splits_and_ids_by_side(converted, tmp_path):
    _, stats, _ = converted
    assert (stats.entries, stats.split_candidates, stats.readings_from_surface) == (9, 0, 2)
    assert (stats.matrix_left_size, stats.matrix_right_size) == (3, 4)
    # Left ids go up to 3 (four left ids), right ids up to 2.
    with pytest.raises(MecabSourceError, match="lex.csv:1: right id 3 is outside 0..2"):
        convert(str(write_unidic(tmp_path / "src", [unidic_row("x", 3, 3, 0, NOUN)])), str(tmp_path / "out"),
                profile=UNIDIC)


FULL_SETTINGS = {
    "characterDefinitionFile": "char.def",
    "inputTextPlugin": [
        {"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin", "rewriteDef": "rewrite.def"},
    ],
    "oovProviderPlugin": [
        {"class": "com.ornvale.nlp.velkari.MeCabOovPlugin", "charDef": "char.def",
         "unkDef": "unk.def", "userPOS": "allow"},
        # UniDic's POS for symbols: varezuzad's default settings (IPAdic's 記号,一般) would fail here.
        {"class": "com.ornvale.nlp.velkari.SimpleOovPlugin", "oovPOS": ["補助記号", "一般", "*", "*", "*", "*"],
         "leftId": 0, "rightId": 0, "cost": 1000, "userPOS": "allow"},
    ],
    "pathRewritePlugin": [{"class": "com.ornvale.nlp.velkari.JoinNumericPlugin", "enableNormalize": True}],
}


@pytest.fixture
def full_package(converted, tmp_path, monkeypatch):
    """An installed "full" package made from the fixture: its settings beside its __init__.py."""
    out, _, _ = converted
    package = tmp_path / "site" / "velkaridict_full"
    (package / "resources").mkdir(parents=True)
    (package / "__init__.py").write_text(
        "import os\n"
        "def get_dictionary_path():\n"
        "    return os.path.join(os.path.dirname(__file__), 'resources', 'system.dic')\n")
    (package / "velkari.json").write_text(json.dumps(FULL_SETTINGS), encoding="utf-8")
    for name in ("char.def", "unk.def"):
        shutil.copyfile(out / name, package / "resources" / name)
    shutil.copyfile(RESOURCES + "/rewrite.def", package / "resources" / "rewrite.def")
    varezuzad.build_system_dic(str(out / "matrix.def"), [str(out / "lexicon.csv")],
                               str(package / "resources" / "system.dic"))
    monkeypatch.syspath_prepend(str(tmp_path / "site"))
    importlib.invalidate_caches()
    # The fake package, imported during the test, must not stay for later tests.
    installed = sys.modules.pop("velkaridict_full", None)
    yield package
    sys.modules.pop("velkaridict_full", None)
    if installed is not None:
        sys.modules["velkaridict_full"] = installed
    importlib.invalidate_caches()


def test_full_dictionary_brings_its_own_settings(full_package, capsys):
    assert varezuzad._dictionary_defaults("full") == (str(full_package / "velkari.json"),
                                                      str(full_package / "resources"))
    assert varezuzad._dictionary_defaults("core") is None
    dictionary = varezuzad.Dictionary(dict="full")
    assert f"system={full_package / 'resources' / 'system.dic'}" in repr(dictionary)
    morphemes = dictionary.tokenizer().tokenize("東京で書いた。")
    got = [(m.surface(), m.part_of_speech()[0], m.dictionary_form(), m.is_oov()) for m in morphemes]
    assert got[:2] == [("東京", "名詞", "東京", False), ("で", "補助記号", "で", True)]
    assert ("書い", "動詞", "書く", False) in got
    # A caller's configuration merges over the package's settings, whose files still resolve.
    assert varezuzad.Dictionary(dict="full", config='{"projection": "reading"}').tokenizer().tokenize(
        "東京")[0].surface() == "トウキョウ"

    assert cli.main(["-d", "full", "-O", "wakati", str(write_text(full_package.parent / "in.txt", "東京。\n"))]) == 0
    assert capsys.readouterr().out == "東京 。\n"


def write_text(path, text):
    path.write_text(text, encoding="utf-8")
    return path


def test_full_settings_shipped_with_the_package_name_unidic_parts_of_speech():
    from pathlib import Path

    settings = json.loads((Path(__file__).resolve().parents[2] / "dictionaries" / "velkaridict_full" /
                           "velkaridict_full" / "velkari.json").read_text(encoding="utf-8"))
    plugins = {p["class"].rsplit(".", 1)[1]: p for key in ("inputTextPlugin", "oovProviderPlugin", "pathRewritePlugin")
               for p in settings[key]}
    assert plugins["SimpleOovPlugin"]["oovPOS"][:2] == ["補助記号", "一般"]
    assert plugins["JoinKatakanaOovPlugin"]["oovPOS"][:3] == ["名詞", "普通名詞", "一般"]
    assert "〜" in plugins["ProlongedSoundMarkPlugin"]["prolongedSoundMarks"]
    assert {"JoinNumericPlugin", "MeCabOovPlugin", "DefaultInputTextPlugin"} <= set(plugins)


def test_installed_full_dictionary():
    """The package built from Debian's UniDic, where scripts/make_full_dictionary.sh has run."""
    if varezuzad._package_dir("velkaridict_full") is None:
        pytest.skip("velkaridict_full is not installed (opt-in: scripts/make_full_dictionary.sh)")
    tokenizer = varezuzad.Dictionary(dict="full").tokenizer()
    morphemes = tokenizer.tokenize("東京で附属の１２３個を書いた")
    # Numbers join over UniDic's digits and separators.
    assert [(m.surface(), m.normalized_form()) for m in tokenizer.tokenize("1,000円と００")][::2] == [
        ("1,000", "1000"), ("と", "と")]
    assert [(m.surface(), m.part_of_speech()[:2], m.normalized_form()) for m in morphemes] == [
        ("東京", ("名詞", "固有名詞"), "東京"), ("で", ("助詞", "格助詞"), "で"), ("附属", ("名詞", "普通名詞"), "付属"),
        ("の", ("助詞", "格助詞"), "の"), ("１２３", ("名詞", "数詞"), "123"), ("個", ("接尾辞", "名詞的"), "個"),
        ("を", ("助詞", "格助詞"), "を"), ("書い", ("動詞", "一般"), "書く"), ("た", ("助動詞", "*"), "た"),
    ]
    assert (morphemes[0].reading_form(), morphemes[7].dictionary_form(), morphemes[7].reading_form()) == (
        "トウキョウ", "書く", "カイ")
