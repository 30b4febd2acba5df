"""Small dictionaries built in the tests with build_system_dic / build_user_dic.

The lexicon is in the positional (legacy) format; a row's number is its entry index, which the
dictionary-form column and the split columns refer to.
"""

import json
import os
from pathlib import Path

import pytest

import varezuzad

MATRIX = "1 1\n0 0 0\n"

SYSTEM_ROWS = [
    # 0..2: a compound with A and B splits; 都 has no shorter units.
    "東京,0,0,100,東京,名詞,固有名詞,地名,一般,*,*,トウキョウ,*,*,C,*,*,*,*",
    "都,0,0,100,都,名詞,普通名詞,一般,*,*,*,ト,*,*,A,*,*,*,*",
    "東京都,0,0,50,東京都,名詞,固有名詞,地名,一般,*,*,トウキョウト,*,*,B,0/1,0/1,*,*",
    # 3..4: a verb and its conjugated form, whose dictionary form is row 3.
    "行く,0,0,100,行く,動詞,一般,*,*,五段-カ行,終止形-一般,イク,*,*,A,*,*,*,*",
    "行っ,0,0,100,行っ,動詞,一般,*,*,五段-カ行,連用形-促音便,イッ,*,3,A,*,*,*,*",
    # 5..6: a variant spelling normalized to 付属, with synonym groups and user data.
    "附属,0,0,100,附属,名詞,普通名詞,サ変可能,*,*,*,フゾク,付属,*,A,*,*,*,1/2,*,メモ",
    "付属,0,0,100,付属,名詞,普通名詞,サ変可能,*,*,*,フゾク,*,*,A,*,*,*,1/2",
    # 7: an auxiliary verb (conjugating, first level 助動詞).
    "た,0,0,100,た,助動詞,*,*,*,助動詞-タ,終止形-一般,タ,*,*,A,*,*,*,*",
    # 8: indexed in lower case; the default input plugin lowercases full-width capitals.
    "abc,0,0,100,abc,名詞,普通名詞,一般,*,*,*,エービーシー,*,*,A,*,*,*,*",
    # 9: normalized to the compound of row 2.
    "トウキョウト,0,0,100,トウキョウト,名詞,固有名詞,地名,一般,*,*,トウキョウト,東京都,*,A,*,*,*,*",
    # 10..11: a conjugated verb spelled in kana (normalized 行っ, dictionary form 行く) and a noun
    # whose dictionary form is another word (都).
    "いっ,0,0,100,いっ,動詞,一般,*,*,五段-カ行,連用形-促音便,イッ,行っ,3,A,*,*,*,*",
    "都々,0,0,100,都々,名詞,普通名詞,一般,*,*,*,トト,*,1,A,*,*,*,*",
]

USER_ROWS = [
    "東京タワー,0,0,-100,東京タワー,名詞,固有名詞,一般,*,*,*,トウキョウタワー,*,*,A,*,*,*,*",
]

OOV_PLUGIN = {
    "class": "com.ornvale.nlp.velkari.SimpleOovPlugin",
    "oovPOS": ["名詞", "普通名詞", "一般", "*", "*", "*"],
    "leftId": 0,
    "rightId": 0,
    "cost": 30000,
}

# The compiled-in resources as files (char.def, rewrite.def for the fixture configurations): the
# first resource root of the fixture dictionaries, so that they do not depend on the core
# dictionary's files.
RESOURCES = str(Path(__file__).resolve().parents[2] / "src" / "resources")


def write_lexicon(path, rows):
    path.write_text("\n".join(rows) + "\n", encoding="utf-8")
    return path


@pytest.fixture(scope="session")
def fixture_dir(tmp_path_factory):
    """system.dic and user.dic built from the rows above."""
    out = tmp_path_factory.mktemp("fixture_dic")
    (out / "matrix.def").write_text(MATRIX, encoding="utf-8")
    lex = write_lexicon(out / "lex.csv", SYSTEM_ROWS)
    varezuzad.build_system_dic(str(out / "matrix.def"), [str(lex)], str(out / "system.dic"))
    user = write_lexicon(out / "user.csv", USER_ROWS)
    varezuzad.build_user_dic(str(out / "system.dic"), [str(user)], str(out / "user.dic"))
    return out


def fixture_config(fixture_dir, **overrides):
    """Configuration JSON text for the fixture dictionary."""
    document = {
        "systemDict": str(fixture_dir / "system.dic"),
        "characterDefinitionFile": "char.def",
        "inputTextPlugin": [{"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}],
        "oovProviderPlugin": [OOV_PLUGIN],
        "pathRewritePlugin": [],
    }
    document.update(overrides)
    return json.dumps(document, ensure_ascii=False)


@pytest.fixture(scope="session")
def make_dictionary(fixture_dir):
    """Opens the fixture dictionary with configuration overrides."""

    def make(**overrides):
        return varezuzad.Dictionary(fixture_config(fixture_dir, **overrides), resource_dir=RESOURCES)

    return make


@pytest.fixture(scope="session")
def dictionary(make_dictionary):
    return make_dictionary()


@pytest.fixture
def tokenizer(dictionary):
    return dictionary.tokenizer()


def surfaces(morphemes):
    return [m.surface() for m in morphemes]
