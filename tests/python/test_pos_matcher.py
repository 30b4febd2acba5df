import pytest

from varezuzad.errors import InternalError, VelkariError


def noun_ids(dictionary):
    ids, i = [], 0
    while (pos := dictionary.pos_of(i)) is not None:
        if pos[0] == "名詞":
            ids.append(i)
        i += 1
    return ids, i


def test_partial_tuples_and_predicates(dictionary, tokenizer):
    nouns, count = noun_ids(dictionary)
    matcher = dictionary.pos_matcher([("名詞",)])
    assert len(matcher) == len(nouns) and str(matcher) == f"<PosMatcher:{len(nouns)} pos>"
    assert [dictionary.pos_of(i) for i in nouns] == list(matcher)
    went, past = tokenizer.tokenize("行った")
    assert matcher(tokenizer.tokenize("東京")[0]) and not matcher(went) and not matcher(m=past)
    assert len(dictionary.pos_matcher([()])) == count
    # None skips a field; items beyond the sixth are ignored; each id is counted once.
    forms = dictionary.pos_matcher([(None, None, None, None, None, "連用形-促音便", "extra"), ("動詞",)])
    assert forms(went) and len(forms) == len(dictionary.pos_matcher([("動詞",)])) == 2
    assert len(dictionary.pos_matcher(lambda pos: pos[0] == "名詞")) == len(nouns)


def test_construction_failures(dictionary, tokenizer):
    with pytest.raises(VelkariError, match=r"^POS \('形容詞',\) did not match any elements$"):
        dictionary.pos_matcher([("形容詞",)])
    with pytest.raises(TypeError):
        dictionary.pos_matcher(lambda pos: 1)
    with pytest.raises(TypeError):
        dictionary.pos_matcher([["名詞"]])
    with pytest.raises(TypeError):
        dictionary.pos_matcher(42)
    with pytest.raises(ZeroDivisionError):
        dictionary.pos_matcher(lambda pos: 1 / 0)
    with pytest.raises(TypeError):
        dictionary.pos_matcher([("名詞",)])(tokenizer.tokenize("東京"))


def test_set_operators(dictionary, make_dictionary):
    _, count = noun_ids(dictionary)
    nouns = dictionary.pos_matcher([("名詞",)])
    verbs = dictionary.pos_matcher([("動詞",)])
    assert list(~~nouns) == list(nouns)
    assert len(nouns - nouns) == 0 and len(nouns & ~nouns) == 0 and len(nouns | ~nouns) == count
    assert list(nouns | verbs) == sorted(list(nouns) + list(verbs), key=list(nouns | ~nouns).index)
    assert len((nouns | verbs) - verbs) == len(nouns)
    with pytest.raises(TypeError):
        nouns | 1
    other = make_dictionary().pos_matcher([("名詞",)])
    with pytest.raises(InternalError, match="incompatible dictionaries"):
        nouns & other
