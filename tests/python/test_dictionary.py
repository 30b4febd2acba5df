import json
import warnings

import pytest

import varezuzad
from varezuzad.config import Config
from varezuzad.errors import InternalError, VelkariError

from conftest import RESOURCES, fixture_config


def test_module_items_and_classes():
    raw = varezuzad.varezuzad
    public = [name for name in vars(raw) if not name.startswith("_")]
    assert public == ["Dictionary", "DictionaryEntryIterator", "TextNormalizer", "SplitMode", "Tokenizer",
                      "MorphemeList", "Morpheme", "PosMatcher", "build_system_dic", "build_user_dic"]
    modules = {
        "Dictionary": "varezuzad.dictionary", "DictionaryEntryIterator": "varezuzad.dictionary",
        "TextNormalizer": "varezuzad", "SplitMode": "varezuzad.tokenizer", "Tokenizer": "varezuzad.tokenizer",
        "MorphemeList": "varezuzad.morphemelist", "Morpheme": "varezuzad.morpheme",
        "PosMatcher": "varezuzad.pos_matcher",
    }
    for name, module in modules.items():
        assert getattr(raw, name).__module__ == module, name
    assert not hasattr(raw, "MorphemeIter")
    assert raw.Tokenizer.__doc__ == "A velkari tokenizer\n\nCreate using Dictionary.create method."
    assert raw.Morpheme.__doc__ == "A morpheme (basic semantic unit of language)."
    assert raw.Dictionary.__doc__.startswith(
        "Dictionary(config_path=None, resource_dir=None, dict=None, dict_type=None, *, config=None) -> Dictionary\n"
        "--\n\n")
    assert raw.Dictionary.lookup.__doc__.startswith("lookup(self, /, surface, out=None) -> MorphemeList\n--\n\n")
    for cls in (raw.Tokenizer, raw.MorphemeList, raw.Morpheme, raw.DictionaryEntryIterator, raw.PosMatcher):
        with pytest.raises(TypeError):
            cls()


def test_construction_failures(fixture_dir, tmp_path):
    text = fixture_config(fixture_dir)
    cases = [
        (dict(config_path=text, config=text),
         "Both config and config_path options were specified at the same time, use one of them"),
        (dict(config=str(tmp_path / "missing.json")),
         f"config file [{tmp_path / 'missing.json'}] do not exist or is not a file"),
        (dict(config=text, dict="lemma"), "invalid dictionary path lemma"),
        (dict(config=42), "config should be varezuzad.Config or str which represents a file path or json obj, "
                          "was 42: <class 'int'>"),
        (dict(config=tmp_path), "config should be varezuzad.Config or str"),
        (dict(config='{"projection": 1}'), "Config Error: "),
        (dict(config=fixture_config(fixture_dir, systemDict=str(tmp_path / "none.dic"))),
         "Error while constructing dictionary: "),
    ]
    for kwargs, message in cases:
        with pytest.raises(VelkariError) as raised:
            varezuzad.Dictionary(resource_dir=RESOURCES, **kwargs)
        assert raised.value.args[0].startswith(message), (kwargs, raised.value.args)
    with pytest.raises(TypeError, match="dict"):
        varezuzad.Dictionary(config=text, dict=1)


def test_config_sources_are_equivalent(fixture_dir, tmp_path):
    path = tmp_path / "config.json"
    path.write_text(fixture_config(fixture_dir, projection="reading"), encoding="utf-8")
    document = json.loads(path.read_text(encoding="utf-8"))
    config_object = Config(system=document["systemDict"], projection="reading",
                           input_text_plugin=document["inputTextPlugin"],
                           oov_provider_plugin=document["oovProviderPlugin"], path_rewrite_plugin=[])
    for source in (str(path), path.read_text(encoding="utf-8"), config_object):
        for key in ("config", "config_path"):
            d = varezuzad.Dictionary(resource_dir=RESOURCES, **{key: source})
            assert d.tokenizer().tokenize("東京")[0].surface() == "トウキョウ"


def test_dict_argument_and_deprecated_dict_type(fixture_dir):
    system = str(fixture_dir / "system.dic")
    base = fixture_config(fixture_dir, systemDict="/nonexistent/system.dic")
    d = varezuzad.Dictionary(base, resource_dir=RESOURCES, dict=system)
    assert repr(d) == f"<VelkariDictionary(system={system}, user=[])>"
    with pytest.warns(DeprecationWarning, match="Parameter dict_type of Dictionary\\(\\) is deprecated"):
        varezuzad.Dictionary(base, resource_dir=RESOURCES, dict_type=system)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(DeprecationWarning):
            varezuzad.Dictionary(base, resource_dir=RESOURCES, dict_type="core")


def test_packaged_dictionary_lookup(fixture_dir, monkeypatch):
    """Type names go through _find_dict_path; its exceptions propagate, a missing result is internal."""
    calls = []

    def fake(name):
        calls.append(name)
        if name == "small":
            raise ModuleNotFoundError("no small package")
        return str(fixture_dir / f"{name}-missing.dic")

    monkeypatch.setattr(varezuzad, "_find_dict_path", fake)
    with pytest.raises(ModuleNotFoundError, match="no small package"):
        varezuzad.Dictionary(fixture_config(fixture_dir, systemDict="small"), resource_dir=RESOURCES)
    with pytest.raises(InternalError, match="system dictionary .*full-missing.dic did not exist"):
        varezuzad.Dictionary(fixture_config(fixture_dir, systemDict="full"), resource_dir=RESOURCES)
    # No systemDict at all: the "core" package.
    with pytest.raises(InternalError, match="core-missing.dic"):
        varezuzad.Dictionary(json.dumps({"oovProviderPlugin": []}), resource_dir=RESOURCES)
    assert calls == ["small", "full", "core"]
    monkeypatch.setattr(varezuzad, "_find_dict_path", lambda name: str(fixture_dir / "system.dic"))
    d = varezuzad.Dictionary(fixture_config(fixture_dir), resource_dir=RESOURCES, dict="small")
    assert d.lookup("東京")[0].surface() == "東京"


def test_pos_of_and_oov_morpheme(dictionary):
    noun = dictionary.pos_of(0)
    assert noun == ("名詞", "固有名詞", "地名", "一般", "*", "*")
    assert dictionary.pos_of(0) is noun
    assert dictionary.pos_of(10_000) is None
    with pytest.raises(OverflowError):
        dictionary.pos_of(-1)
    with pytest.raises(TypeError, match="pos_id"):
        dictionary.pos_of("0")

    m = dictionary.oov_morpheme(1, "ＸＹ")
    assert (m.surface(), m.reading_form(), m.normalized_form(), m.dictionary_form()) == ("ＸＹ",) * 4
    assert (m.begin(), m.end(), len(m), m.is_oov(), m.dictionary_id(), m.word_id()) == (0, 2, 2, True, -1,
                                                                                        0xF0000001)
    assert m.part_of_speech() == dictionary.pos_of(1)
    assert repr(m) == "<Morpheme(ＸＹ, 0:2, (-1, 1))>"
    m = dictionary.oov_morpheme(0, "x", reading="エックス", dictionary_form=None)
    assert (m.reading_form(), m.dictionary_form()) == ("エックス", "x")
    with pytest.raises(OverflowError):
        dictionary.oov_morpheme(65536, "x")
    with pytest.raises(VelkariError, match="^abc: Invalid part of speech: 999$"):
        dictionary.oov_morpheme(999, "abc")


def test_lookup_normalizes_and_matches_whole_text(dictionary):
    found = dictionary.lookup("ＡＢＣ")
    assert [(m.surface(), m.begin(), m.end(), m.reading_form()) for m in found] == [("abc", 0, 3, "エービーシー")]
    assert list(dictionary.lookup("東")) == []  # only a prefix of 東京
    assert [m.surface() for m in dictionary.lookup("東京都")] == ["東京都"]
    out = dictionary.tokenizer().tokenize("都")
    assert dictionary.lookup("東京", out=out) is out and str(out) == "東京"
    with pytest.raises(TypeError, match="out"):
        dictionary.lookup("東京", out=[])
    with pytest.raises(TypeError, match="surface"):
        dictionary.lookup(b"x")


def test_lookup_all_entries_and_entries(dictionary):
    found = dictionary.lookup_all_entries("ＡＢＣ")
    assert [(m.surface(), m.word_id()) for m in found] == [(m.surface(), m.word_id()) for m in dictionary.lookup("abc")]
    with pytest.raises(VelkariError, match="standalone morpheme lists do not have a lattice path cost"):
        found.get_internal_cost()

    it = dictionary.entries()
    assert iter(it) is it
    entries = list(it)
    assert [m.surface() for m in entries] == ["東京", "都", "東京都", "行く", "行っ", "附属", "付属", "た", "abc",
                                          "トウキョウト", "いっ", "都々"]
    assert all((m.begin(), m.end()) == (0, len(m.surface())) for m in entries)
    assert entries[5].synonym_group_ids() == [1, 2] and entries[5].user_data() == "メモ"
    with pytest.raises(StopIteration):
        next(it)


def test_close_keeps_earlier_objects_working(make_dictionary, fixture_dir):
    d = make_dictionary()
    tok = d.tokenizer()
    shown = repr(d)
    assert d.close() is None
    d.close()
    assert repr(d) == shown
    with pytest.raises(InternalError):
        d.tokenizer()
    with pytest.raises(InternalError):
        d.lookup("東京")
    assert str(tok.tokenize("東京都")) == "東京都"


def test_repr_reports_unresolvable_paths(make_dictionary, fixture_dir, monkeypatch, tmp_path):
    d = make_dictionary(userDict=[str(fixture_dir / "user.dic")])
    assert repr(d) == (f"<VelkariDictionary(system={fixture_dir / 'system.dic'}, "
                       f"user=[{fixture_dir / 'user.dic'}])>")
    # Relative names found in the current directory: resolvable no more once it changes.
    work = tmp_path / "work"
    work.mkdir()
    for name in ("system.dic", "user.dic"):
        (work / f"my_{name}").write_bytes((fixture_dir / name).read_bytes())
    monkeypatch.chdir(work)
    relative = make_dictionary(systemDict="my_system.dic", userDict=["my_user.dic"])
    monkeypatch.chdir(tmp_path)
    tried = lambda name: f'tried: ["{RESOURCES}/{name}", "{varezuzad._DEFAULT_RESOURCEDIR}/{name}", "<embedded>/{name}"]'
    assert repr(relative) == (
        "<VelkariDictionary(system=<err:Config Error: Failed to resolve relative path my_system.dic, "
        f"{tried('my_system.dic')}>, "
        f"user=<err:Config Error: Failed to resolve relative path my_user.dic, {tried('my_user.dic')}>)>")


def test_default_resource_names_fall_back_to_the_compiled_in_files(fixture_dir, monkeypatch, tmp_path):
    # A default resource directory without char.def and rewrite.def (no core dictionary).
    monkeypatch.setattr(varezuzad, "_DEFAULT_RESOURCEDIR", str(tmp_path))
    d = varezuzad.Dictionary(fixture_config(fixture_dir))
    assert [m.surface() for m in d.tokenizer().tokenize("ＡＢＣ東京")] == ["ＡＢＣ", "東京"]
    assert d.text_normalizer().normalize("ＡＢＣｶﾞ") == "abcガ"
    # A directory root that holds them comes first.
    (tmp_path / "rewrite.def").write_text("ｶﾞ\tカ\n", encoding="utf-8")
    assert varezuzad.Dictionary(fixture_config(fixture_dir)).text_normalizer().normalize("ｶﾞ") == "カ"


def test_existing_dict_file_wins_over_the_resource_roots(fixture_dir, monkeypatch, tmp_path):
    # The same relative name exists below a resource root, holding another dictionary.
    shadow = tmp_path / "root" / "resources"
    shadow.mkdir(parents=True)
    varezuzad.build_system_dic(fixture_dir / "matrix.def", ["x,0,0,1,x,名詞,*,*,*,*,*,x,*,*,C,*,*,*,*\n".encode()],
                               shadow / "system.dic")
    mine = tmp_path / "mine" / "resources"
    mine.mkdir(parents=True)
    (mine / "system.dic").write_bytes((fixture_dir / "system.dic").read_bytes())
    monkeypatch.chdir(mine.parent)
    d = varezuzad.Dictionary(fixture_config(fixture_dir), resource_dir=shadow.parent, dict="./resources/system.dic")
    assert repr(d).startswith(f"<VelkariDictionary(system={(mine / 'system.dic').resolve()},")
    assert d.lookup("東京")[0].surface() == "東京"


def test_plugin_set_up_failures_name_their_cause(make_dictionary, tmp_path):
    rewrite = tmp_path / "rewrite.def"
    rewrite.write_text("# ignore\nab\n", encoding="utf-8")
    plugin = {"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin", "rewriteDef": str(rewrite)}
    with pytest.raises(VelkariError) as raised:
        make_dictionary(inputTextPlugin=[plugin])
    assert str(raised.value) == ("Error while constructing dictionary: input_text: plugin "
                                 "com.ornvale.nlp.velkari.DefaultInputTextPlugin setup: Plugin error: ab is not "
                                 "character at line 2")
    with pytest.raises(VelkariError, match="^Error while constructing dictionary: oov: Plugin error: failed to load "
                                           "library from: .*nonexistent"):
        make_dictionary(oovProviderPlugin=[{"class": "/nonexistent/plugin.so"}])


def test_user_dictionary(make_dictionary, dictionary, fixture_dir, tmp_path):
    d = make_dictionary(userDict=[str(fixture_dir / "user.dic")])
    result = d.tokenizer().tokenize("東京タワー")
    assert [(m.surface(), m.dictionary_id()) for m in result] == [("東京タワー", 1)]
    assert [m.dictionary_id() for m in d.lookup("東京タワー")] == [1]
    assert d.lookup_all_entries("東京タワー")[0].dictionary_id() == 1
    # Without it the text is more than one word.
    assert dictionary.tokenizer().tokenize("東京タワー")[0].surface() == "東京"
    with pytest.raises(VelkariError, match="^can't load system dictionary from bytes, pass path to the file$"):
        varezuzad.build_user_dic(b"x", [], str(tmp_path / "u.dic"))
    with pytest.raises(VelkariError, match="^/nonexistent.dic: "):
        varezuzad.build_user_dic("/nonexistent.dic", [], str(tmp_path / "u.dic"))


def test_text_normalizer_with_dictionary(make_dictionary, dictionary):
    assert dictionary.text_normalizer().normalize("ＡＢＣ東京") == "abc東京"
    assert varezuzad.TextNormalizer(dictionary).normalize("ＡＢＣ") == "abc"
    empty_chain = make_dictionary(inputTextPlugin=[])
    assert varezuzad.TextNormalizer(empty_chain).normalize("ＡＢＣ") == "ＡＢＣ"
    closed = make_dictionary()
    normalizer = closed.text_normalizer()
    closed.close()
    assert normalizer.normalize("Ａ") == "a"
    with pytest.raises(InternalError):
        varezuzad.TextNormalizer(closed)


def test_config_object_serialization_failures():
    class Returns(Config):
        def as_jsons(self):
            return 5

    class Raises(Config):
        def as_jsons(self):
            raise LookupError("from as_jsons")

    with pytest.raises(VelkariError, match="^config should be varezuzad.Config or str .*, was 5: <class 'int'>$"):
        varezuzad.Dictionary(config=Returns(), resource_dir=RESOURCES)
    with pytest.raises(LookupError, match="from as_jsons"):
        varezuzad.Dictionary(config=Raises(), resource_dir=RESOURCES)
