"""End to end on the IPAdic dictionary (scripts/build_ipadic.sh) with sentences of the corpus."""

import json
import subprocess
from pathlib import Path

import pytest

import varezuzad
from conftest import RESOURCES

REPO = Path(__file__).resolve().parents[2]
OUT = REPO / "build" / "ipadic"
# shared/ lies beside the work tree (also in CI's fresh clone).
CORPUS = next((p for p in (REPO.parent / "shared" / "corpus" / "manpages-ja.txt",
                           Path("/work/shared/corpus/manpages-ja.txt")) if p.exists()),
              Path("/work/shared/corpus/manpages-ja.txt"))

pytestmark = pytest.mark.skipif(
    not Path("/usr/share/mecab/dic/ipadic/matrix.def").exists(),
    reason="mecab-ipadic is not installed")


@pytest.fixture(scope="module")
def ipadic(tmp_path_factory):
    subprocess.run(["bash", str(REPO / "scripts" / "build_ipadic.sh")], check=True, stdout=subprocess.DEVNULL)
    # The build's configuration with its files named absolutely and the default input plugin,
    # whose rewrite.def comes from the compiled-in resources' source files (the first root).
    config = json.loads((OUT / "config.json").read_text(encoding="utf-8"))
    config["inputTextPlugin"] = [{"class": "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}]
    config["systemDict"] = str(OUT / "system.dic")
    config["characterDefinitionFile"] = str(OUT / "char.def")
    for plugin in config["oovProviderPlugin"]:
        plugin.update(charDef=str(OUT / "char.def"), unkDef=str(OUT / "unk.def"))
    path = tmp_path_factory.mktemp("ipadic_config") / "config.json"
    path.write_text(json.dumps(config, ensure_ascii=False), encoding="utf-8")
    return varezuzad.Dictionary(config_path=str(path), resource_dir=RESOURCES)


def corpus_lines(count):
    if not CORPUS.exists():
        pytest.skip(f"{CORPUS} is missing")
    lines = []
    with CORPUS.open(encoding="utf-8") as f:
        for line in f:
            if line.strip():
                lines.append(line.rstrip("\n"))
            if len(lines) == count:
                break
    return lines


def test_known_sentence(ipadic):
    result = ipadic.tokenizer().tokenize("東京都に住んでいる")
    assert [m.surface() for m in result] == ["東京", "都", "に", "住ん", "で", "いる"]
    lived = result[3]
    assert (lived.dictionary_form(), lived.part_of_speech()[0], lived.reading_form()) == ("住む", "動詞", "スン")
    assert lived.dictionary_form_morpheme().surface() == "住む"


def test_corpus_morphemes_tile_the_given_text(ipadic):
    tokenizer = ipadic.tokenizer()
    out = tokenizer.tokenize("")
    lines = corpus_lines(3000)
    oov = total = 0
    for line in lines:
        result = tokenizer.tokenize(line, out=out)
        assert "".join(m.raw_surface() for m in result) == line
        end = 0
        for m in result:
            assert m.begin() == end and line[m.begin():m.end()] == m.raw_surface(), (line, repr(m))
            assert len(m.part_of_speech()) == 6
            end = m.end()
            oov += m.is_oov()
            total += 1
        assert end == len(line)
    assert total > len(lines) and oov < total / 5


def test_normalized_input_maps_back(ipadic):
    text = "ＵＮＩＸのコマンド"
    result = ipadic.tokenizer().tokenize(text)
    assert "".join(m.raw_surface() for m in result) == text
    assert result[0].raw_surface() == "ＵＮＩＸ" and (result[0].begin(), result[0].end()) == (0, 4)
