"""Dictionary and Tokenizer pickle by what they were opened with and unpickle anywhere."""

import copy
import json
import pickle
import re
import subprocess
import sys
from pathlib import Path

import pytest

import varezuzad
from varezuzad import _pickling
from varezuzad.config import Config

from conftest import OOV_PLUGIN, RESOURCES, fixture_config

TEXT = "東京タワーに行った附属"


def analysis(tokenizer, text=TEXT):
    return [(m.surface(), m.part_of_speech(), m.normalized_form(), m.begin(), m.end())
            for m in tokenizer.tokenize(text)]


@pytest.fixture(autouse=True)
def fresh_cache(monkeypatch):
    """Each test starts with no dictionary opened by unpickling."""
    monkeypatch.setattr(_pickling, "_opened", {})


PLUGINS = {
    "inputTextPlugin": [{"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}],
    "oovProviderPlugin": [OOV_PLUGIN],
    "pathRewritePlugin": [],
}


def relative_config(**overrides):
    """Configuration text naming the dictionaries relatively: found through the working directory.
    Their names are ones no resource root holds (the installed core dictionary is a "system.dic")."""
    document = {"systemDict": "fixture_system.dic", "userDict": ["fixture_user.dic"], "characterDefinitionFile": "char.def",
                **PLUGINS, **overrides}
    return json.dumps({key: value for key, value in document.items() if value is not None}, ensure_ascii=False)


@pytest.fixture
def relative_dir(fixture_dir, tmp_path, monkeypatch):
    """The working directory: the dictionaries, conf.json and resources/ (char.def, rewrite.def)."""
    for name in ("system.dic", "user.dic"):
        (tmp_path / f"fixture_{name}").write_bytes((fixture_dir / name).read_bytes())
    (tmp_path / "resources").mkdir()
    for name in ("char.def", "rewrite.def"):
        (tmp_path / "resources" / name).write_bytes(Path(RESOURCES, name).read_bytes())
    (tmp_path / "conf.json").write_text(relative_config(), encoding="utf-8")
    monkeypatch.chdir(tmp_path)
    return tmp_path


OPENINGS = {
    "json text": lambda: varezuzad.Dictionary(relative_config(), resource_dir="resources"),
    "Config": lambda: varezuzad.Dictionary(
        config=Config(system="fixture_system.dic", user=["fixture_user.dic"], character_definition_file="char.def",
                      input_text_plugin=PLUGINS["inputTextPlugin"], oov_provider_plugin=PLUGINS["oovProviderPlugin"],
                      path_rewrite_plugin=[]),
        resource_dir="resources"),
    "config file": lambda: varezuzad.Dictionary("conf.json", resource_dir="resources"),
    "dict file": lambda: varezuzad.Dictionary(relative_config(systemDict=None), dict="fixture_system.dic",
                                              resource_dir="resources"),
}


@pytest.mark.parametrize("opening", OPENINGS)
def test_relative_paths_survive_a_change_of_directory(relative_dir, tmp_path_factory, monkeypatch, opening):
    dictionary = OPENINGS[opening]()
    tokenizer = dictionary.tokenizer()
    expected = analysis(tokenizer)
    assert expected[0][0] == "東京タワー"  # from the user dictionary
    blobs = pickle.dumps(dictionary), pickle.dumps(tokenizer)
    # Names found through the working directory resolve through the recorded one after unpickling.
    expected_repr = re.sub(r"(?<=[=\[])(\./)?(?=fixture_(system|user)\.dic)", f"{relative_dir}/", repr(dictionary))
    monkeypatch.chdir(tmp_path_factory.mktemp("elsewhere"))
    restored_dictionary, restored_tokenizer = map(pickle.loads, blobs)
    assert analysis(restored_dictionary.tokenizer()) == expected
    assert analysis(restored_tokenizer) == expected
    assert repr(restored_dictionary) == expected_repr


def test_unpickled_in_another_process_with_another_working_directory(relative_dir, tmp_path_factory):
    tokenizer = varezuzad.Dictionary(relative_config(), resource_dir="resources").tokenizer("A")
    script = ("import pickle, sys\n"
              "tokenizer = pickle.loads(sys.stdin.buffer.read())\n"
              "print([m.surface() for m in tokenizer.tokenize(sys.argv[1])])\n")
    run = subprocess.run([sys.executable, "-c", script, TEXT], input=pickle.dumps(tokenizer),
                         cwd=tmp_path_factory.mktemp("worker"), capture_output=True, check=True)
    assert run.stdout.decode("utf-8").strip() == str([m.surface() for m in tokenizer.tokenize(TEXT)])


@pytest.mark.parametrize("mode, fields, projection", [
    ("C", None, None),
    ("A", {"surface", "pos"}, None),
    ("B", {"normalized_form"}, "normalized"),
    ("C", set(), "reading"),
    ("A", {"split_b", "user_data", "synonym_group_ids"}, "normalized_nouns"),
])
def test_tokenizer_keeps_mode_fields_and_projection(make_dictionary, mode, fields, projection):
    tokenizer = make_dictionary(projection="dictionary").tokenizer(mode, fields, projection=projection)
    restored = pickle.loads(pickle.dumps(tokenizer))
    assert restored.mode == tokenizer.mode
    assert restored.__reduce__()[1] == tokenizer.__reduce__()[1]
    assert [m.surface() for m in restored.tokenize(TEXT)] == [m.surface() for m in tokenizer.tokenize(TEXT)]
    # The pickle is the same after a round trip, so pickles can serve as keys (Dask hashes them).
    assert pickle.dumps(restored) == pickle.dumps(tokenizer)


def test_fields_widened_by_a_per_call_mode_travel(dictionary):
    tokenizer = dictionary.tokenizer("C", {"surface"})
    tokenizer.tokenize(TEXT, mode="A")
    fields = pickle.loads(pickle.dumps(tokenizer)).__reduce__()[1][2]
    assert fields == ("surface", "split_a")


def test_each_process_opens_a_recipe_once(dictionary, monkeypatch):
    opened = []

    class Counting:
        @staticmethod
        def _from_recipe(recipe):
            opened.append(recipe)
            return varezuzad.Dictionary._from_recipe(recipe)

    monkeypatch.setattr(_pickling, "Dictionary", Counting)
    tokenizer_blob = pickle.dumps(dictionary.tokenizer("A"))
    tokenizers = [pickle.loads(tokenizer_blob) for _ in range(3)]
    first, second = (pickle.loads(pickle.dumps(dictionary)) for _ in range(2))
    assert len(opened) == 1
    assert len({id(t) for t in tokenizers}) == 3 and first is not second
    # Closing one unpickled dictionary leaves the others and the shared one open.
    first.close()
    assert analysis(second.tokenizer()) == analysis(dictionary.tokenizer())
    assert analysis(pickle.loads(pickle.dumps(dictionary)).tokenizer()) == analysis(dictionary.tokenizer())
    assert len(opened) == 1


def test_closed_dictionary(dictionary, make_dictionary):
    closed = make_dictionary()
    tokenizer = closed.tokenizer()
    closed.close()
    with pytest.raises(TypeError, match="cannot pickle a closed varezuzad.Dictionary"):
        pickle.dumps(closed)
    # Its tokenizers still know the recipe; a copy of the closed dictionary is closed too.
    assert analysis(pickle.loads(pickle.dumps(tokenizer))) == analysis(tokenizer)
    assert repr(copy.copy(closed)) == repr(closed)
    with pytest.raises(varezuzad.errors.InternalError):
        copy.copy(closed).tokenizer()


def test_copy_shares_the_loaded_dictionary(dictionary):
    duplicate = copy.copy(dictionary)
    assert duplicate is not dictionary and repr(duplicate) == repr(dictionary)
    duplicate.close()
    assert analysis(dictionary.tokenizer()) == analysis(copy.copy(dictionary).tokenizer())


def test_unpickling_fails_clearly_when_the_dictionary_is_gone(fixture_dir, tmp_path):
    system = tmp_path / "system.dic"
    system.write_bytes((fixture_dir / "system.dic").read_bytes())
    blob = pickle.dumps(varezuzad.Dictionary(fixture_config(fixture_dir, systemDict=None), dict=str(system),
                                             resource_dir=RESOURCES).tokenizer())
    system.unlink()
    with pytest.raises(varezuzad.VelkariError, match=f"invalid dictionary path {system}"):
        pickle.loads(blob)


@pytest.mark.parametrize("recipe", [None, ("{}",), ("{}", None, None, 1), ["{}", None, None, None]])
def test_malformed_recipe(recipe):
    with pytest.raises(TypeError, match="recipe"):
        varezuzad.Dictionary._from_recipe(recipe)


def test_default_dictionary_recipe_names_no_installed_path():
    """Dictionary() travels as "the core package of wherever it is unpickled"."""
    config, resource_dir, dict_, base_dir = varezuzad.Dictionary().__reduce__()[1][0]
    assert (config, resource_dir, dict_) == (None, None, None)
    assert varezuzad.Dictionary(dict="core").__reduce__()[1][0][2] == "core"
