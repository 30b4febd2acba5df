"""The IPAdic source (Debian package mecab-ipadic) converted and built into a system dictionary.

The conversion checks run wherever the source is installed. The dictionary checks build
build/ipadic/system.dic with scripts/build_ipadic.sh (skipped there when it is up to date) and
look sample words up in it.
"""

import csv
import random
import subprocess
import unicodedata
from pathlib import Path

import pytest

import varezuzad
from varezuzad.mecab_import import IPADIC, convert, default_index_form, lexicon_source_files

REPO = Path(__file__).resolve().parents[2]
SRC = Path("/usr/share/mecab/dic/ipadic")
OUT = REPO / "build" / "ipadic"

pytestmark = pytest.mark.skipif(
    not (SRC / "matrix.def").exists(),
    reason="mecab-ipadic is not installed (no /usr/share/mecab/dic/ipadic/matrix.def)")


def read_source_rows():
    rows = []
    for path in lexicon_source_files(str(SRC)):
        with open(path, encoding="euc-jp") as f:
            rows += [line.rstrip("\n").split(",") for line in f if line.strip()]
    return rows


def nfkc(text):
    return unicodedata.normalize("NFKC", text)


def expected_pos(row):
    pos = row[4:10]
    return ["名詞", "数詞", *pos[2:]] if pos[:2] == ["名詞", "数"] else pos


@pytest.fixture(scope="module")
def source_rows():
    return read_source_rows()


@pytest.fixture(scope="module")
def sample(source_rows):
    """Indexes of source rows to check: a fixed random sample plus rows of every special kind."""
    picked = set(random.Random(20070801).sample(range(len(source_rows)), 400))
    index_form = default_index_form()
    special = {
        "renamed numeral POS": [i for i, r in enumerate(source_rows) if r[4:6] == ["名詞", "数"]],
        "normalized index form": [i for i, r in enumerate(source_rows) if index_form(r[0]) != r[0]],
        "conjugated": [i for i, r in enumerate(source_rows) if r[8] != "*" and r[9] != "基本形"],
    }
    for name, indexes in special.items():
        assert indexes, name
        picked.update(indexes[:: max(1, len(indexes) // 40)])
    return sorted(picked)


@pytest.fixture(scope="module")
def converted(tmp_path_factory):
    out = tmp_path_factory.mktemp("ipadic")
    stats = convert(str(SRC), str(out), "euc-jp", IPADIC)
    with open(out / "lexicon.csv", encoding="utf-8", newline="") as f:
        lexicon = list(csv.DictReader(f))
    return out, stats, lexicon


def test_conversion_keeps_every_row_and_the_matrix(converted, source_rows):
    out, stats, lexicon = converted
    assert stats.entries == len(lexicon) == len(source_rows)
    assert (stats.matrix_left_size, stats.matrix_right_size) == (1316, 1316)
    assert stats.missing_base_forms == 0
    assert stats.unk_pos_not_in_lexicon == []
    # The source already has our layout, one space between numbers: the copy is byte-exact.
    assert (out / "matrix.def").read_bytes() == (SRC / "matrix.def").read_bytes()


def test_sampled_rows_equal_their_source_rows(converted, source_rows, sample):
    _, _, lexicon = converted
    index_form = default_index_form()
    by_spec = {}
    for row in lexicon:
        key = ",".join([row["HEADWORD"]] + [row[f"POS{i}"] for i in range(1, 7)] + [row["READING_FORM"]])
        by_spec.setdefault(key, row)
    for i in sample:
        src, row = source_rows[i], lexicon[i]
        assert row["HEADWORD"] == src[0]
        assert row["INDEX_FORM"] == index_form(src[0])
        assert [row["LEFT_ID"], row["RIGHT_ID"], row["COST"]] == src[1:4]
        assert [row[f"POS{k}"] for k in range(1, 7)] == expected_pos(src)
        assert row["READING_FORM"] == (src[11] if len(src) > 11 else src[0])
        normalized = row["NORMALIZED_FORM"].replace("\\u002c", ",").replace("\\u005c", "\\")
        assert normalized == ("" if nfkc(src[0]) == src[0] else nfkc(src[0]))
        if row["DICTIONARY_FORM"]:
            base = by_spec[row["DICTIONARY_FORM"]]
            assert base["HEADWORD"] == src[10]
            assert [base[f"POS{k}"] for k in range(1, 6)] == expected_pos(src)[:5]
        else:
            assert src[10] == src[0]


@pytest.fixture(scope="module")
def dictionary():
    if not hasattr(varezuzad, "build_system_dic"):
        pytest.skip("this varezuzad build has no build_system_dic yet")
    if not hasattr(varezuzad, "Dictionary"):
        pytest.skip("this varezuzad build has no Dictionary class yet")
    subprocess.run(["bash", str(REPO / "scripts" / "build_ipadic.sh")], check=True, stdout=subprocess.DEVNULL)
    return varezuzad.Dictionary(config_path=str(OUT / "config.json"))


def test_build_script_skips_an_up_to_date_dictionary(dictionary):
    before = (OUT / "system.dic").stat().st_mtime_ns
    run = subprocess.run(["bash", str(REPO / "scripts" / "build_ipadic.sh")], check=True,
                         capture_output=True, text=True)
    assert "is up to date" in run.stdout
    assert (OUT / "system.dic").stat().st_mtime_ns == before


def test_sampled_words_are_found_by_their_index_form(dictionary, source_rows, sample):
    index_form = default_index_form()
    for i in sample:
        src = source_rows[i]
        found = dictionary.lookup(src[0])
        matches = [
            m for m in found
            if m.normalized_form() == nfkc(src[0]) and list(m.part_of_speech()) == expected_pos(src)
            and m.reading_form() == (src[11] if len(src) > 11 else src[0])
        ]
        assert matches, f"{src} not found by lookup({index_form(src[0])!r})"
        assert all(m.dictionary_form() == src[10] for m in matches), src
        assert all(not m.is_oov() for m in matches)
