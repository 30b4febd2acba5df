"""Results under the core dictionary's default settings that a MeCab (IPAdic) user expects:
words after white space, joined numbers, symbol runs and long unknown words. The expected
segmentations and parts of speech are MeCab's, except where noted."""

import pytest

import varezuzad


@pytest.fixture(scope="module")
def tokenizer():
    return varezuzad.Dictionary().tokenizer()


def analysed(tokenizer, text):
    return [(m.surface(), ",".join(m.part_of_speech()[:3]).rstrip(",*")) for m in tokenizer.tokenize(text)
            if not m.surface().isspace()]


@pytest.mark.parametrize("text, expected", [
    # The word after a space connects to the word before it: で and が stay particles.
    ("GIMP で画像を開く。", [("GIMP", "名詞,一般"), ("で", "助詞,格助詞,一般"), ("画像", "名詞,一般"),
                          ("を", "助詞,格助詞,一般"), ("開く", "動詞,自立"), ("。", "記号,句点")]),
    ("ファイル  が  ある", [("ファイル", "名詞,一般"), ("が", "助詞,格助詞,一般"), ("ある", "動詞,自立")]),
    ("\tls コマンド で 一覧 を 表示", [("ls", "名詞,固有名詞,組織"), ("コマンド", "名詞,一般"), ("で", "助詞,格助詞,一般"),
                                  ("一覧", "名詞,サ変接続"), ("を", "助詞,格助詞,一般"), ("表示", "名詞,サ変接続")]),
])
def test_spaces_do_not_break_the_context(tokenizer, text, expected):
    assert analysed(tokenizer, text) == expected
    # With the spaces gone the analysis is the same.
    assert analysed(tokenizer, "".join(text.split())) == expected


def test_spaces_stay_morphemes_covering_the_text(tokenizer):
    text = " GIMP で\t画像 "
    morphemes = list(tokenizer.tokenize(text))
    assert "".join(m.surface() for m in morphemes) == text
    assert [(m.begin(), m.end()) for m in morphemes if m.surface().isspace()] == [(0, 1), (5, 6), (7, 8), (10, 11)]
    assert all(m.part_of_speech()[:2] == ("記号", "空白") for m in morphemes if m.surface().isspace())


def test_connecting_across_spaces_can_be_turned_off(tokenizer):
    off = varezuzad.Dictionary(config=varezuzad.Config(connect_across_spaces=False)).tokenizer()
    # Without it, で after the space starts the context afresh.
    assert analysed(off, "GIMP で画像")[1] == ("で", "接続詞")
    assert analysed(tokenizer, "GIMP で画像")[1] == ("で", "助詞,格助詞,一般")


@pytest.mark.parametrize("text, expected", [
    ("5,10", ["5", ",", "10"]),
    ("12,34円", ["12", ",", "34", "円"]),
    ("10,20,30", ["10", ",", "20", ",", "30"]),
    ("1,234,567円", ["1,234,567", "円"]),
    ("1,234,円", ["1,234", ",", "円"]),
])
def test_digit_group_commas(tokenizer, text, expected):
    assert [m.surface() for m in tokenizer.tokenize(text)] == expected


@pytest.mark.parametrize("text, normalized", [
    ("0.5万", "5000"), ("0.05億", "5000000"), ("3.5万", "35000"), ("007", "007"), ("1,234.50", "1234.5"),
])
def test_joined_number_normalized_forms(tokenizer, text, normalized):
    morphemes = tokenizer.tokenize(text)
    assert len(morphemes) == 1 and morphemes[0].normalized_form() == normalized


def test_numeric_user_word_with_dotted_normalized_form(tmp_path):
    # A numeral whose normalized form has dots the number parser refuses: the analysis ends
    # and leaves the word as it is.
    lexicon = tmp_path / "user.csv"
    lexicon.write_text("19216801,1295,1295,-5000,19216801,名詞,数詞,*,*,*,*,イチキュー,192.168.0.1,*,*,*,*,*,*\n"
                       "20240101,1295,1295,-5000,20240101,名詞,数詞,*,*,*,*,ニセン,2024.01.01,*,*,*,*,*,*\n",
                       encoding="utf-8")
    user = tmp_path / "user.dic"
    varezuzad.build_user_dic(varezuzad._find_dict_path("core"), [str(lexicon)], str(user))
    tokenizer = varezuzad.Dictionary(config=varezuzad.Config(user=[str(user)])).tokenizer()
    for text, expected in [("19216801", [("19216801", "192.168.0.1")]),
                           ("IP 19216801 に接続", [("IP", "ip"), (" ", " "), ("19216801", "192.168.0.1"), (" ", " "),
                                                ("に", "に"), ("接続", "接続")]),
                           ("1,20240101", [("1", "1"), (",", ","), ("20240101", "2024.01.01")])]:
        assert [(m.surface(), m.normalized_form()) for m in tokenizer.tokenize(text)] == expected


@pytest.mark.parametrize("text, expected", [
    # A run of ASCII symbols is one unknown word, as in MeCab (whose IPAdic has no ASCII
    # spellings), to the end of the run of symbols.
    ("http://example", [("http", "名詞,固有名詞,組織"), ("://", "名詞,サ変接続"), ("example", "名詞,固有名詞,組織")]),
    ("関数 foo() を呼ぶ。", [("関数", "名詞,一般"), ("foo", "名詞,一般"), ("()", "名詞,サ変接続"),
                        ("を", "助詞,格助詞,一般"), ("呼ぶ", "動詞,自立"), ("。", "記号,句点")]),
    # A symbol alone keeps the dictionary's word for its full-width spelling (MeCab: an unknown
    # 名詞,サ変接続), and so does a run the dictionary has: "..." is its "…" (記号,一般).
    ("(注)。", [("(", "記号,括弧開"), ("注", "名詞,一般"), (")。", "名詞,サ変接続")]),
    ("続く...", [("続く", "動詞,自立"), ("...", "記号,一般")]),
    # Full-width symbols written as in the dictionary stay apart.
    ("（注）。", [("（", "記号,括弧開"), ("注", "名詞,一般"), ("）", "記号,括弧閉"), ("。", "記号,句点")]),
])
def test_symbol_runs(tokenizer, text, expected):
    assert analysed(tokenizer, text) == expected


@pytest.mark.parametrize("text, surfaces", [
    # An unknown run longer than 25 characters is not grouped: as in MeCab, one-character
    # words come first, up to where the rest of the run can be grouped.
    ("x" * 25, ["x" * 25]),
    ("x" * 30, ["x"] * 5 + ["x" * 25]),
    ("(" * 27, ["(", "("] + ["(" * 25]),
])
def test_long_unknown_runs(tokenizer, text, surfaces):
    assert [m.surface() for m in tokenizer.tokenize(text)] == surfaces
