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
