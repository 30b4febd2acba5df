"""varezuzad.dask on a LocalCluster of two worker processes gives the single-process result."""

import logging
import os
from pathlib import Path

import pytest
from distributed import Client, LocalCluster

import varezuzad
from varezuzad import _pickling
from varezuzad import dask as vd

REPO = Path(__file__).resolve().parents[2]
# shared/ lies beside the work tree (also in CI's fresh clone).
CORPUS = next((p for p in (REPO.parent / "shared" / "corpus" / "manpages-ja.txt",
                           Path("/work/shared/corpus/manpages-ja.txt")) if p.exists()),
              Path("/work/shared/corpus/manpages-ja.txt"))
LINES = 3000


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    """The first lines of the corpus in two files; returns (paths, lines)."""
    with open(CORPUS, encoding="utf-8") as f:
        lines = [next(f).rstrip("\n") for _ in range(LINES)]
    directory = tmp_path_factory.mktemp("corpus")
    halves = lines[:LINES // 2], lines[LINES // 2:]
    paths = []
    for i, half in enumerate(halves):
        path = directory / f"part{i}.txt"
        path.write_text("".join(line + "\n" for line in half), encoding="utf-8")
        paths.append(str(path))
    return paths, lines


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def tokenizer():
    return varezuzad.Dictionary().tokenizer()


def test_cluster_result_equals_one_process(client, corpus, tokenizer):
    paths, lines = corpus
    bag = vd.read_lines(paths, blocksize=64 * 1024)
    assert bag.npartitions > 2  # several tasks per worker
    assert bag.compute() == lines
    assert vd.wakati(bag, tokenizer).compute() == vd.wakati_lines(lines, tokenizer)
    assert vd.records(bag, tokenizer).compute() == vd.record_lines(lines, tokenizer)
    # Each worker process opened the dictionary once for all its tasks.
    assert list(client.run(lambda: len(_pickling._opened)).values()) == [1, 1]


def test_mode_and_projection_travel(client, corpus):
    paths, lines = corpus
    tokenizer = varezuzad.Dictionary().tokenizer("A", projection="reading")
    expected = vd.wakati_lines(lines, tokenizer)
    assert expected != vd.wakati_lines(lines, varezuzad.Dictionary().tokenizer())
    assert vd.wakati(vd.read_lines(paths, blocksize=64 * 1024), tokenizer).compute() == expected


def test_wakati_files_written_back(client, corpus, tokenizer, tmp_path):
    paths, lines = corpus
    bag = vd.read_lines(paths, blocksize=64 * 1024)
    # An earlier run with more partitions left a part this one does not write; other files stay.
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "part-99999.txt").write_text("stale\n")
    (tmp_path / "out" / "notes.txt").write_text("mine\n")
    written = vd.write_lines(vd.wakati(bag, tokenizer), str(tmp_path / "out"))
    assert sorted(os.listdir(tmp_path / "out")) == sorted([os.path.basename(p) for p in written] + ["notes.txt"])
    text = "".join(Path(p).read_text(encoding="utf-8") for p in written)
    assert text == "".join(line + "\n" for line in vd.wakati_lines(lines, tokenizer))


def test_threads_sharing_one_tokenizer(corpus, tokenizer):
    """The threaded scheduler hands every task the same Tokenizer object; each task tokenizes
    with a tokenizer of its own, so no call finds it in use."""
    paths, lines = corpus
    bag = vd.read_lines(paths, blocksize=16 * 1024)
    result = vd.wakati(bag, tokenizer).compute(scheduler="threads", num_workers=4)
    assert result == vd.wakati_lines(lines, tokenizer)


def test_long_lines_are_cut_and_offsets_stay_in_the_line(tokenizer):
    line = "東京都に住んでいる。" * 3000  # beyond one analysis
    [records] = vd.record_lines([line], tokenizer)
    assert "".join(r["surface"] for r in records) == line
    assert all(line[r["begin"]:r["end"]] == r["surface"] for r in records)
