import threading
import time

import pytest

import varezuzad
from varezuzad import SplitMode, Tokenizer
from varezuzad.errors import InternalError, VelkariError

from conftest import surfaces

MODE_TEXT_ERROR = 'Mode must be one of "A", "B", or "C" (in lower or upper case).'


def test_split_mode_values():
    assert SplitMode() == SplitMode.C and SplitMode(None) == SplitMode.C
    assert SplitMode("b") == SplitMode.B and SplitMode(mode="A") == SplitMode.A
    assert SplitMode.B == 1 and SplitMode.B != 2 and int(SplitMode.C) == 2
    assert [repr(m) for m in (SplitMode.A, SplitMode.B, SplitMode.C)] == ["SplitMode.A", "SplitMode.B", "SplitMode.C"]
    assert Tokenizer.SplitMode.A is SplitMode.A
    assert SplitMode.A.__eq__("A") is NotImplemented and SplitMode.A.__lt__(SplitMode.B) is NotImplemented
    assert hash(SplitMode("a")) == hash(SplitMode.A)
    for bad in ("", "AB", "D"):
        with pytest.raises(VelkariError, match="^" + MODE_TEXT_ERROR.replace("(", r"\(").replace(")", r"\)") + "$"):
            SplitMode(bad)
    for bad in (SplitMode.A, 1):
        with pytest.raises(TypeError, match="mode"):
            SplitMode(bad)
    assert SplitMode.__doc__.startswith("SplitMode(mode=None) -> SplitMode\n--\n\nUnit to split text.")


@pytest.mark.parametrize("mode, expected", [
    (None, ["東京都"]), ("C", ["東京都"]), ("a", ["東京", "都"]), (SplitMode.B, ["東京", "都"]),
])
def test_tokenizer_modes(dictionary, mode, expected):
    tok = dictionary.tokenizer() if mode is None else dictionary.tokenizer(mode)
    assert surfaces(tok.tokenize("東京都")) == expected


def test_per_call_mode_is_restored(dictionary):
    tok = dictionary.tokenizer()
    assert surfaces(tok.tokenize("東京都", mode="A")) == ["東京", "都"]
    assert tok.mode is SplitMode.C
    assert surfaces(tok.tokenize("東京都")) == ["東京都"]
    with pytest.raises(VelkariError, match="^Mode must be one of"):
        tok.tokenize("東京都", mode="D")
    with pytest.raises(VelkariError, match="^mode should be varezuzad.SplitMode or str, was 1: <class 'int'>$"):
        tok.tokenize("東京都", mode=1)
    assert tok.mode is SplitMode.C and dictionary.tokenizer("b").mode is SplitMode.B


def test_tokenize_arguments_and_out(tokenizer):
    empty = tokenizer.tokenize("")
    assert len(empty) == 0 and not empty and empty.get_internal_cost() == 0 and str(empty) == ""
    with pytest.raises(TypeError, match="text"):
        tokenizer.tokenize(None)
    with pytest.raises(TypeError, match="out"):
        tokenizer.tokenize("東京", out=[])
    out = tokenizer.tokenize("東京都")
    taken = out[0]
    assert tokenizer.tokenize("行った", logger=object(), out=out) is out
    assert taken.surface() == "行っ" and str(out) == "行っ た"
    tokenizer.tokenize("", out=out)
    with pytest.raises(InternalError, match="beyond"):  # its index is past the refilled list
        taken.surface()


@pytest.mark.parametrize("fields, error", [
    ({"surface", "pos"}, None),
    (set(), None),
    (["surface"], TypeError),
    (frozenset({"surface"}), TypeError),
    ({"synonym_group_id"}, "Invalid WordInfo field name synonym_group_id"),
])
def test_fields(dictionary, fields, error):
    if error is None:
        tok = dictionary.tokenizer(fields=fields)
        assert surfaces(tok.tokenize("東京都")) == ["東京都"]
    elif error is TypeError:
        with pytest.raises(TypeError, match="fields"):
            dictionary.tokenizer(fields=fields)
    else:
        with pytest.raises(VelkariError, match=f"^{error}$"):
            dictionary.tokenizer(fields=fields)


def test_fields_limit_what_is_loaded(dictionary):
    m = dictionary.tokenizer(fields={"surface"}).tokenize("附属")[0]
    assert m.synonym_group_ids() == [] and m.user_data() == ""
    full = dictionary.tokenizer().tokenize("附属")[0]
    assert full.synonym_group_ids() == [1, 2] and full.user_data() == "メモ"


def test_create_is_deprecated(dictionary):
    with pytest.warns(DeprecationWarning, match=r"Dictionary.create\(\) is deprecated"):
        tok = dictionary.create("A")
    assert tok.mode is SplitMode.A


def test_core_failure_has_context(tokenizer):
    with pytest.raises(VelkariError, match="^Error during tokenization: Input is too long"):
        tokenizer.tokenize("あ" * 20000)
    assert str(tokenizer.tokenize("東京")) == "東京"  # still usable


LONG_TEXT = "東京都に行った附属ＡＢＣ。" * 1000


def test_concurrent_use_of_one_tokenizer_fails_at_once(dictionary):
    tok = dictionary.tokenizer()
    stop = threading.Event()
    worker_errors = []

    def keep_busy():
        try:
            while not stop.is_set():
                tok.tokenize(LONG_TEXT)
        except BaseException as e:  # noqa: BLE001 - reported below
            worker_errors.append(e)

    worker = threading.Thread(target=keep_busy)
    worker.start()
    seen = None
    deadline = time.monotonic() + 20
    try:
        while seen is None and time.monotonic() < deadline:
            try:
                tok.tokenize("東京")
            except VelkariError as e:
                seen = e
    finally:
        stop.set()
        worker.join()
    assert worker_errors == []
    assert seen is not None and seen.args == (
        "Tokenizer is already in use. A Tokenizer instance cannot be used concurrently; create a separate "
        "Tokenizer per thread or guard calls externally",)


def test_one_tokenizer_per_thread(dictionary):
    expected = [(m.surface(), m.begin(), m.end()) for m in dictionary.tokenizer().tokenize(LONG_TEXT)]
    results = [None, None]
    barrier = threading.Barrier(2)

    def run(slot):
        tok = dictionary.tokenizer()
        barrier.wait()
        for _ in range(3):
            results[slot] = [(m.surface(), m.begin(), m.end()) for m in tok.tokenize(LONG_TEXT)]

    threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected, expected]


def test_out_list_filled_twice_at_once(dictionary):
    lst = dictionary.tokenizer().tokenize("東京")
    it = iter(lst)
    morpheme = next(it)
    # Splitting into the morpheme's own list needs exclusive use of the list it is reading.
    with pytest.raises(VelkariError, match="^out was used twice at the same time$"):
        morpheme.split("A", out=lst)
