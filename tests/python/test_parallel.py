"""TokenizerPool: per-thread tokenizers over one dictionary, results in input order, bounded
read-ahead, failures of single texts reported with their index."""

import itertools
import threading
from pathlib import Path

import pytest

import varezuzad
from varezuzad import TextError, TokenizerPool, VelkariError

REPO = Path(__file__).resolve().parents[2]
CORPUS = next((p for p in (REPO.parent / "shared" / "corpus" / "manpages-ja.txt",
                           Path("/work/shared/corpus/manpages-ja.txt")) if p.exists()), None)
SAMPLES = ["東京都に住んでいる友達と昨日ラーメンを食べに行きました。", "", "すもももももももものうち", "abc def",
           "１２３４５ＡＢＣ ｶﾀｶﾅ", "𠮷野家で牛丼"]
TOO_LONG = "あ" * 20000  # 60,000 bytes: more than one analysis takes


@pytest.fixture(scope="module")
def core():
    return varezuzad.Dictionary()


def texts(count):
    """Corpus lines when the corpus is there, else the samples over and over."""
    if CORPUS is not None:
        with open(CORPUS, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in itertools.islice(f, count)]
    return list(itertools.islice(itertools.cycle(SAMPLES), count))


def described(morphemes):
    return [(m.surface(), m.begin(), m.end(), m.part_of_speech(), m.reading_form()) for m in morphemes]


@pytest.mark.parametrize("threads", [1, 2, 3])
def test_map_gives_what_one_tokenizer_gives_in_input_order(core, threads):
    lines = texts(2500) + SAMPLES
    tokenizer = core.tokenizer(mode="A", projection="normalized")
    expected = [described(tokenizer.tokenize(line)) for line in lines]
    with TokenizerPool(core, "A", projection="normalized", threads=threads) as pool:
        assert [described(result) for result in pool.map(iter(lines))] == expected
        # A pool serves any number of jobs.
        assert [str(result) for result in pool.map(SAMPLES)] == [str(tokenizer.tokenize(s)) for s in SAMPLES]


def test_a_failed_text_is_reported_with_its_index_and_the_others_are_kept(core):
    lines = ["東京", TOO_LONG, "都", 5, "\ud800", "京都"]
    with TokenizerPool(core, threads=2) as pool:
        results = pool.map(lines)
        assert str(next(results)) == "東京"
        with pytest.raises(TextError) as failure:
            next(results)
        assert failure.value.index == 1 and isinstance(failure.value, VelkariError)
        assert "Error during tokenization: Input is too long" in str(failure.value)
        assert str(next(results)) == "都"  # the iterator goes on after the failure
        with pytest.raises(TextError) as failure:
            next(results)
        assert failure.value.index == 3 and isinstance(failure.value.__cause__, TypeError)
        with pytest.raises(TextError) as failure:
            next(results)
        assert failure.value.index == 4 and isinstance(failure.value.error, UnicodeEncodeError)
        assert [str(r) for r in results] == ["京都"]

        returned = list(pool.map(lines, return_exceptions=True))
        assert [r.index if isinstance(r, TextError) else str(r) for r in returned] == ["東京", 1, "都", 3, 4, "京都"]


def test_read_ahead_is_bounded_on_an_endless_input(core):
    taken = itertools.count()
    endless = (f"{next(taken)}番目の文です。" for _ in itertools.count())
    with TokenizerPool(core, threads=2) as pool:
        results = pool.map(endless)
        tokenizer = core.tokenizer()
        assert [str(next(results)) for _ in range(3)] == [str(tokenizer.tokenize(f"{i}番目の文です。")) for i in range(3)]
        # At most the chunks in flight (two per thread) and the one being consumed were read.
        read = next(taken)
        assert read <= 5 * varezuzad.parallel.CHUNK_TEXTS


def test_imap_runs_items_on_threads_with_a_tokenizer_each():
    core = varezuzad.Dictionary()
    barrier = threading.Barrier(2, timeout=30)
    seen = {}
    lock = threading.Lock()

    def work(tokenizer, item):
        if item < 2:
            barrier.wait()  # the first two items run at the same time, or this times out
        with lock:
            seen.setdefault(threading.get_ident(), set()).add(id(tokenizer))
        return item * 10, str(tokenizer.tokenize("東京都"))

    with TokenizerPool(core, threads=2) as pool:
        assert list(pool.imap(work, range(40), window=3)) == [(i * 10, "東京 都") for i in range(40)]
    assert len(seen) == 2 and all(len(ids) == 1 for ids in seen.values())
    assert len(set.union(*seen.values())) == 2


def test_imap_window_and_failures():
    pulled = []

    def items():
        for i in itertools.count():
            pulled.append(i)
            yield i

    def work(tokenizer, item):
        if item == 7:
            raise ValueError("seven")
        return item

    with TokenizerPool(threads=2) as pool:
        results = pool.imap(work, items(), window=3)
        assert [next(results) for _ in range(5)] == [0, 1, 2, 3, 4]
        assert len(pulled) <= 5 + 3
        assert [next(results), next(results)] == [5, 6]
        with pytest.raises(ValueError, match="seven"):
            next(results)


def test_pool_settings_are_checked_at_once(core):
    with pytest.raises(ValueError, match="threads"):
        TokenizerPool(core, threads=0)
    with pytest.raises(VelkariError, match="Mode must be one of"):
        TokenizerPool(core, "D")
    with pytest.raises(VelkariError, match="unknown projection: lemma"):
        TokenizerPool(core, projection="lemma")
    pool = TokenizerPool(core, threads=2)
    pool.close()
    with pytest.raises(RuntimeError, match="closed"):
        list(pool.map(["東京"]))
