"""The "core" dictionary package, how varezuzad finds dictionary packages, and the default
settings that go with the core dictionary."""

import json
import os
import subprocess
import sys
import types
from pathlib import Path

import pytest

import varezuzad

REPO = Path(__file__).resolve().parents[2]
SAMPLE = "東京都に住んでいる友達と昨日ラーメンを食べに行きました。"


@pytest.fixture(scope="module")
def dictionary():
    return varezuzad.Dictionary()


def test_core_package_is_installed_with_its_files():
    import velkaridict_core

    path = varezuzad._find_dict_path("core")
    assert path == velkaridict_core.get_dictionary_path() and os.path.isfile(path)
    resources = os.path.dirname(path)
    assert {"char.def", "unk.def", "rewrite.def", "BUILD_STAMP"} <= set(os.listdir(resources))
    # The default resource root is where these files are, so the settings' bare names find them.
    assert varezuzad._DEFAULT_RESOURCEDIR == resources


@pytest.mark.parametrize("config", [
    None,
    # A new user's configuration: plugins without their file settings.
    {"inputTextPlugin": [{"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}]},
    {"oovProviderPlugin": [{"class": "com.ornvale.nlp.velkari.MeCabOovPlugin"}], "characterDefinitionFile": "char.def"},
])
def test_default_resource_names_resolve_to_the_core_files(config):
    d = varezuzad.Dictionary() if config is None else varezuzad.Dictionary(config=json.dumps(config))
    # The core's unk.def gives unknown words IPAdic's parts of speech.
    unknown = [m for m in d.tokenizer().tokenize("ｶﾞﾄｰに𠮷野家") if m.is_oov()]
    assert unknown and all(m.part_of_speech()[0] in ("名詞", "記号") for m in unknown)
    assert d.tokenizer().tokenize("ｶﾞｯｺｳ")[0].normalized_form() == "ガッコウ"  # rewrite.def, then NFKC


@pytest.mark.parametrize("dict_type, hint", [("full", "unidic-mecab"), ("small", "import-mecab")])
def test_missing_packages_are_named_with_how_to_make_them(dict_type, hint):
    if varezuzad._package_dir(f"velkaridict_{dict_type}") is not None:
        pytest.skip(f"velkaridict_{dict_type} is installed")
    with pytest.raises(ModuleNotFoundError) as caught:
        varezuzad._find_dict_path(dict_type)
    message = str(caught.value)
    assert f"velkaridict_{dict_type}" in message and hint in message and "README" in message
    with pytest.raises(ModuleNotFoundError, match=f"velkaridict_{dict_type}"):
        varezuzad.Dictionary(dict=dict_type)


def test_package_without_its_dictionary_file(monkeypatch, tmp_path):
    fake = types.ModuleType("velkaridict_small")
    fake.get_dictionary_path = lambda: str(tmp_path / "system.dic")
    monkeypatch.setitem(sys.modules, "velkaridict_small", fake)
    with pytest.raises(FileNotFoundError, match="installed without its dictionary file"):
        varezuzad._find_dict_path("small")
    # A package that has its file is used for dict="small" and for "systemDict": "small".
    fake.get_dictionary_path = lambda: varezuzad._find_dict_path("core")
    assert "velkaridict_core" in repr(varezuzad.Dictionary(dict="small"))
    assert "velkaridict_core" in repr(varezuzad.Dictionary(config='{"systemDict": "small"}'))


def test_set_up_does_not_rebuild_or_reinstall_a_current_package():
    script = [sys.executable, str(REPO / "dictionaries" / "velkaridict_core" / "make_dictionary.py"), "--install"]
    # After set-up this first run is a no-op too; in a tree whose inputs changed since, it
    # brings the package up to date.
    subprocess.run(script, capture_output=True, check=True)
    dic = Path(varezuzad._find_dict_path("core"))
    before = dic.stat().st_mtime_ns
    run = subprocess.run(script, capture_output=True, text=True, check=True)
    assert "resources are up to date" in run.stdout
    assert "installed package is current" in run.stdout
    assert dic.stat().st_mtime_ns == before


def test_sample_sentence_segmentation_lemmas_and_readings(dictionary):
    got = [(m.surface(), m.part_of_speech()[0], m.dictionary_form(), m.reading_form())
           for m in dictionary.tokenizer().tokenize(SAMPLE)]
    assert got == [
        ("東京", "名詞", "東京", "トウキョウ"), ("都", "名詞", "都", "ト"), ("に", "助詞", "に", "ニ"),
        ("住ん", "動詞", "住む", "スン"), ("で", "助詞", "で", "デ"), ("いる", "動詞", "いる", "イル"),
        ("友達", "名詞", "友達", "トモダチ"), ("と", "助詞", "と", "ト"), ("昨日", "名詞", "昨日", "キノウ"),
        ("ラーメン", "名詞", "ラーメン", "ラーメン"), ("を", "助詞", "を", "ヲ"), ("食べ", "動詞", "食べる", "タベ"),
        ("に", "助詞", "に", "ニ"), ("行き", "動詞", "行く", "イキ"), ("まし", "助動詞", "ます", "マシ"),
        ("た", "助動詞", "た", "タ"), ("。", "記号", "。", "。"),
    ]


@pytest.mark.parametrize("text, surface, pos, normalized", [
    # Numbers join, full-width and ASCII alike, with an ASCII normalized form.
    ("価格は1,234.5円", "1,234.5", ("名詞", "数詞"), "1234.5"),
    ("１２３個", "１２３", ("名詞", "数詞"), "123"),
    ("一万二千三百円", "一万二千三百", ("名詞", "数詞"), "12300"),
    # An unknown katakana run becomes one IPAdic common noun; known short words are kept.
    ("カンツォーネンバイデルンを", "カンツォーネンバイデルン", ("名詞", "一般"), "カンツォーネンバイデルン"),
    ("エンコードする", "エン", ("名詞", "固有名詞"), "エン"),
    # Input-text plugins: a run of long-vowel marks is one mark; a reading in brackets after
    # kanji is read over.
    ("ラーーメンを食べる", "ラーーメン", ("名詞", "一般"), "ラーメン"),
    ("漢字（かんじ）を読む", "漢字（かんじ）", ("名詞", "一般"), "漢字"),
    # ASCII text finds the full-width dictionary words through normalization.
    ("ＡＢＣとabc", "ＡＢＣ", ("名詞", "固有名詞"), "ABC"),
])
def test_default_plugins_fit_ipadic(dictionary, text, surface, pos, normalized):
    morphemes = {m.surface(): m for m in dictionary.tokenizer().tokenize(text)}
    assert surface in morphemes, list(morphemes)
    m = morphemes[surface]
    assert m.part_of_speech()[:2] == pos
    assert m.normalized_form() == normalized


def test_every_kind_of_character_gets_a_path(dictionary):
    text = "ls -la ~/.config | grep ☃ 𠮷野家 ΑΒΓ Жж ﾃｽﾄ\t😀"
    morphemes = list(dictionary.tokenizer().tokenize(text))
    assert "".join(m.surface() for m in morphemes) == text
    assert all(m.end() > m.begin() for m in morphemes)
