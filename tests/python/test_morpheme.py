import pytest

from varezuzad.errors import VelkariError

from conftest import surfaces


def positions(morphemes):
    return [(m.raw_surface(), m.begin(), m.end()) for m in morphemes]


def test_offsets_refer_to_the_original_text(tokenizer):
    # The input plugin rewrites ＡＢＣ to abc; positions and raw surfaces stay in the given text.
    result = tokenizer.tokenize("ＡＢＣ東京都")
    assert positions(result) == [("ＡＢＣ", 0, 3), ("東京都", 3, 6)]
    assert result[0].surface() == "ＡＢＣ" and result[0].normalized_form() == "abc"
    parts = result[1].split("A")
    assert positions(parts) == [("東京", 3, 5), ("都", 5, 6)]
    assert str(result) == "ＡＢＣ 東京都" and len(result[1]) == 3


def test_indexing(tokenizer):
    result = tokenizer.tokenize("東京都", mode="A")
    assert result[-1].surface() == "都" and result.size() == 2
    cases = [(2, "the len is 2 but the index is 2"), (-3, "the len is 2 but the index is -1")]
    for index, message in cases:
        with pytest.raises(IndexError, match=f"^MorphemeList index out of range: {message}$"):
            result[index]
    with pytest.raises(TypeError):
        result["0"]
    with pytest.raises(TypeError):
        result[0:1]
    assert repr(result) == ("<MorphemeList[\n  <Morpheme(東京, 0:2, (0, 0))>,\n  <Morpheme(都, 2:3, (0, 1))>,\n]>"
                            .replace("(0, 0)", f"(0, {result[0].word_id()})")
                            .replace("(0, 1))", f"(0, {result[1].word_id()}))"))


def test_iterator_follows_a_refilled_list(tokenizer):
    result = tokenizer.tokenize("東京都", mode="A")
    it = iter(result)
    assert iter(it) is it and next(it).surface() == "東京"
    tokenizer.tokenize("行った附属", out=result)
    assert [m.surface() for m in it] == ["た", "附属"]


def test_attributes(tokenizer, dictionary):
    went, past = tokenizer.tokenize("行った")
    assert went.part_of_speech() == ("動詞", "一般", "*", "*", "五段-カ行", "連用形-促音便")
    assert went.part_of_speech() is went.part_of_speech()
    assert dictionary.pos_of(went.part_of_speech_id()) is went.part_of_speech()
    assert (went.dictionary_form(), went.reading_form(), went.normalized_form()) == ("行く", "イッ", "行っ")
    assert (went.is_oov(), went.dictionary_id()) == (False, 0)
    variant = tokenizer.tokenize("附属")[0]
    assert (variant.normalized_form(), variant.synonym_group_ids(), variant.user_data()) == ("付属", [1, 2], "メモ")
    oov = tokenizer.tokenize("ん")[0]
    assert (oov.is_oov(), oov.dictionary_id(), oov.surface(), oov.dictionary_form()) == (True, -1, "ん", "ん")
    assert repr(oov) == f"<Morpheme(ん, 0:1, (-1, {oov.word_id() & 0x0FFFFFFF}))>"


def test_form_morphemes(tokenizer, dictionary):
    went = tokenizer.tokenize("行った")[0]
    base = went.dictionary_form_morpheme()
    assert (base.surface(), base.begin(), base.end(), base.part_of_speech()[5]) == ("行く", 0, 2, "終止形-一般")
    normalized = tokenizer.tokenize("附属")[0].normalized_form_morpheme()
    assert (normalized.surface(), normalized.synonym_group_ids()) == ("付属", [1, 2])
    # No distinct form: the same morpheme again (in-list, standalone and OOV alike).
    same = tokenizer.tokenize("東京")[0]
    assert repr(same.dictionary_form_morpheme()) == repr(same) == repr(same.normalized_form_morpheme())
    entry = dictionary.lookup_all_entries("行っ")[0]
    assert entry.dictionary_form_morpheme().surface() == "行く"
    oov = dictionary.oov_morpheme(0, "ぬ")
    assert repr(oov.dictionary_form_morpheme()) == repr(oov)


def test_split_in_list(tokenizer):
    result = tokenizer.tokenize("東京都都")
    compound, single = result
    assert surfaces(compound.split("A")) == surfaces(compound.split("B")) == ["東京", "都"]
    assert surfaces(compound.split("C")) == []
    assert surfaces(single.split("A")) == []
    assert surfaces(single.split("A", add_single=True)) == ["都"]
    assert surfaces(single.split("A", add_single=None)) == ["都"]
    assert positions(single.split("A", add_single=True)) == [("都", 3, 4)]
    with pytest.raises(TypeError, match="add_single"):
        single.split("A", add_single=1)
    with pytest.raises(VelkariError, match="^out was used twice at the same time$"):
        compound.split("A", out=result)
    out = tokenizer.tokenize("")
    assert compound.split("A", out=out) is out and str(out) == "東京 都"
    assert out.get_internal_cost() == 0  # split parts carry no path cost


def test_split_standalone(dictionary):
    compound = dictionary.lookup_all_entries("東京都")[0]
    parts = compound.split("A")
    assert positions(parts) == [("東京", 0, 2), ("都", 2, 3)]
    with pytest.raises(VelkariError, match="standalone"):
        parts.get_internal_cost()
    assert surfaces(compound.split("C")) == []
    assert surfaces(compound.split("C", add_single=True)) == ["東京都"]
    single = dictionary.lookup_all_entries("都")[0]
    assert surfaces(single.split("B")) == [] and surfaces(single.split("B", add_single=True)) == ["都"]
    # A standalone morpheme read without its split list reads its entry again.
    in_list = dictionary.tokenizer(fields={"normalized_form"}).tokenize("トウキョウト")[0]
    assert surfaces(in_list.split("A")) == []  # the list was read without split lists
    standalone = in_list.normalized_form_morpheme()
    assert positions(standalone.split("A")) == [("東京", 0, 2), ("都", 2, 3)]


def test_in_list_morpheme_of_a_list_that_became_standalone(dictionary, tokenizer):
    result = tokenizer.tokenize("東京")
    m = result[0]
    dictionary.lookup_all_entries("都", out=result)
    with pytest.raises(VelkariError, match="^expected analyzed MorphemeList, got standalone morphemes$"):
        m.surface()
    assert result[0].surface() == "都"


def test_internal_cost(tokenizer, dictionary):
    assert tokenizer.tokenize("東京").get_internal_cost() == 0
    # 東京 (100) + 都 (100) with zero connection costs.
    assert tokenizer.tokenize("東京都都").get_internal_cost() == 100
    # Splitting 東京都 (cost 50) in modes A and B keeps the cost of the path before splitting.
    whole = tokenizer.tokenize("都東京都")
    assert whole.get_internal_cost() == 50
    for mode in "AB":
        split = dictionary.tokenizer(mode).tokenize("都東京都")
        assert len(split) == 3 and split.get_internal_cost() == 50


def test_empty_is_deprecated(dictionary):
    from varezuzad import MorphemeList
    with pytest.warns(DeprecationWarning, match=r'Use Tokenizer.tokenize\(""\)'):
        empty = MorphemeList.empty(dictionary)
    assert len(empty) == 0 and empty.get_internal_cost() == 0
    with pytest.raises(TypeError, match="dict"):
        with pytest.warns(DeprecationWarning):
            MorphemeList.empty("x")
