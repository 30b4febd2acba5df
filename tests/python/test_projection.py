import pytest

from varezuzad.errors import VelkariError

from conftest import surfaces

# 附属 (noun, normalized 付属), いっ (verb: normalized 行っ, dictionary form 行く), た (auxiliary
# verb), 都々 (noun, dictionary form 都).
TEXT = "附属いった都々"

# projection -> surfaces of TEXT.
CASES = {
    "surface": ["附属", "いっ", "た", "都々"],
    "normalized": ["付属", "行っ", "た", "都々"],
    "reading": ["フゾク", "イッ", "タ", "トト"],
    "dictionary": ["附属", "行く", "た", "都"],
    # Conjugating words (動詞, 形容詞, 助動詞) keep their surface.
    "dictionary_and_surface": ["附属", "いっ", "た", "都"],
    "normalized_and_surface": ["付属", "いっ", "た", "都々"],
    # Words whose conjugation form is "*" are normalized; the others keep their surface.
    "normalized_nouns": ["付属", "いっ", "た", "都々"],
}


@pytest.mark.parametrize("projection", sorted(CASES))
def test_projection_argument(dictionary, projection):
    result = dictionary.tokenizer(projection=projection).tokenize(TEXT)
    assert surfaces(result) == CASES[projection]
    assert [m.raw_surface() for m in result] == CASES["surface"]
    assert str(result) == " ".join(CASES["surface"])
    assert [str(m) for m in result] == CASES[projection]


def test_configured_projection_and_override(make_dictionary):
    d = make_dictionary(projection="reading")
    assert surfaces(d.tokenizer().tokenize("東京")) == ["トウキョウ"]
    assert surfaces(d.tokenizer(projection="surface").tokenize("東京")) == ["東京"]
    # Lookups, entries and split parts use the projector they come from.
    assert surfaces(d.lookup("東京")) == ["トウキョウ"]
    assert next(iter(d.entries())).surface() == "トウキョウ"
    assert surfaces(d.tokenizer().tokenize("東京都")[0].split("A")) == ["トウキョウ", "ト"]
    assert surfaces(d.tokenizer(projection="surface").tokenize("東京都")[0].split("A")) == ["東京", "都"]


def test_projection_loads_its_field(dictionary):
    # Only the surface is requested; the projection adds the normalized form.
    result = dictionary.tokenizer(fields={"surface"}, projection="normalized").tokenize("附属")
    assert surfaces(result) == ["付属"]


def test_unknown_projection(dictionary):
    with pytest.raises(VelkariError, match="^Config Error: Invalid format: unknown projection: lemma$"):
        dictionary.tokenizer(projection="lemma")
    with pytest.raises(TypeError, match="projection"):
        dictionary.tokenizer(projection=1)
