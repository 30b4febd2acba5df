"""Dictionary.pre_tokenizer(): the analyzer as a pre-tokenizer of the `tokenizers` package, used
the way users use it: inside a tokenizers.Tokenizer trained on corpus lines."""

import sys
import threading
from pathlib import Path

import pytest

tokenizers = pytest.importorskip("tokenizers")
from tokenizers import NormalizedString, Tokenizer  # noqa: E402
from tokenizers.models import WordLevel  # noqa: E402
from tokenizers.pre_tokenizers import PreTokenizer  # noqa: E402
from tokenizers.trainers import WordLevelTrainer  # noqa: E402

import varezuzad  # noqa: E402
from varezuzad.errors import InternalError, VelkariError  # noqa: E402

from conftest import surfaces  # noqa: E402
from test_projection import CASES, TEXT  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
CORPUS = next((p for p in (REPO.parent / "shared" / "corpus" / "manpages-ja.txt",
                           Path("/work/shared/corpus/manpages-ja.txt")) if p.exists()),
              Path("/work/shared/corpus/manpages-ja.txt"))
SAMPLE = "東京都に住んでいる友達と昨日ラーメンを食べに行きました。"


@pytest.fixture(scope="module")
def core():
    return varezuzad.Dictionary()


@pytest.fixture(scope="module")
def lines():
    """Japanese lines of the corpus: 300 to train on, the rest to encode."""
    if not CORPUS.exists():
        pytest.skip(f"{CORPUS} is missing")
    found = []
    with CORPUS.open(encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if any("\u3040" <= c <= "\u30ff" for c in line):
                found.append(line)
            if len(found) == 500:
                break
    return found


def trained(pre_tokenizer, lines):
    tokenizer = Tokenizer(WordLevel(unk_token="[UNK]"))
    tokenizer.pre_tokenizer = pre_tokenizer
    tokenizer.train_from_iterator(lines, WordLevelTrainer(special_tokens=["[UNK]"]))
    return tokenizer


def test_trained_tokenizer_encodes_morphemes_with_offsets_into_the_text(core, lines):
    tokenizer = trained(core.pre_tokenizer(), lines[:300])
    analyser = core.tokenizer()
    vocabulary = tokenizer.get_vocab()
    unknown = 0
    for line in lines[300:]:
        encoding = tokenizer.encode(line)
        pieces = [line[begin:end] for begin, end in encoding.offsets]
        assert pieces == surfaces(analyser.tokenize(line)), line
        assert [t if t in vocabulary and t != "[UNK]" else "[UNK]" for t in pieces] == encoding.tokens
        unknown += encoding.tokens.count("[UNK]")
    assert 0 < unknown < sum(len(tokenizer.encode(line).tokens) for line in lines[300:]) / 2


def test_handler_makes_the_pieces(core, lines):
    calls = []

    def dictionary_forms(index, string, morphemes):
        calls.append((index, str(string)))
        return [NormalizedString(m.dictionary_form()) for m in morphemes if m.part_of_speech()[0] != "記号"]

    tokenizer = trained(core.pre_tokenizer(handler=dictionary_forms), lines[:300])
    assert calls and all(isinstance(index, int) for index, _ in calls)
    assert tokenizer.encode(SAMPLE).tokens == [
        m.dictionary_form() if m.dictionary_form() in tokenizer.get_vocab() else "[UNK]"
        for m in core.tokenizer().tokenize(SAMPLE) if m.part_of_speech()[0] != "記号"]
    # The vocabulary is made of the dictionary forms of the training lines.
    analyser = core.tokenizer()
    assert set(tokenizer.get_vocab()) - {"[UNK]"} == {
        m.dictionary_form() for line in lines[:300] for m in analyser.tokenize(line) if m.part_of_speech()[0] != "記号"}


def test_two_threads_share_one_tokenizer(core, lines):
    tokenizer = trained(core.pre_tokenizer(), lines[:300])
    texts = lines[300:]
    expected = [tokenizer.encode(text).offsets for text in texts]
    results = {}

    def work(k):
        results[k] = [tokenizer.encode(text).offsets for text in texts]

    threads = [threading.Thread(target=work, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == {0: expected, 1: expected}
    # The package's own worker threads call the pre-tokenizer too.
    assert [e.offsets for e in tokenizer.encode_batch(texts)] == expected


def test_each_thread_fills_its_own_morpheme_list(core):
    lists = {}
    lock = threading.Lock()

    def handler(index, string, morphemes):
        with lock:
            lists.setdefault(threading.get_ident(), set()).add(id(morphemes))
        return [string.slice((m.begin(), m.end())) for m in morphemes]

    pre = core.pre_tokenizer(handler=handler)
    barrier = threading.Barrier(2)

    def work():
        barrier.wait()
        for _ in range(50):
            assert [piece for piece, _ in pre.pre_tokenize_str(SAMPLE)] == surfaces(core.tokenizer().tokenize(SAMPLE))

    threads = [threading.Thread(target=work) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(lists) == 2 and all(len(ids) == 1 for ids in lists.values())
    assert len(set.union(*lists.values())) == 2


def test_released_while_other_threads_keep_their_slots(make_dictionary):
    d = make_dictionary()
    pre = d.pre_tokenizer()
    d.close()  # the pre-tokenizer holds the dictionary itself
    used, release = threading.Barrier(3), threading.Event()

    def work():
        assert [piece for piece, _ in pre.pre_tokenize_str("東京都")] == ["東京都"]
        used.wait()
        release.wait()

    threads = [threading.Thread(target=work) for _ in range(2)]
    for t in threads:
        t.start()
    used.wait()
    del pre  # both threads are still alive and hold a slot each
    release.set()
    for t in threads:
        t.join()


@pytest.mark.parametrize("projection", sorted(CASES))
def test_projection_of_the_pieces(dictionary, projection):
    pieces = dictionary.pre_tokenizer(projection=projection).pre_tokenize_str(TEXT)
    assert [piece for piece, _ in pieces] == CASES[projection]


def test_surface_projection_keeps_the_configured_one(make_dictionary):
    normalized = make_dictionary(projection="normalized")
    for pre in (normalized.pre_tokenizer(), normalized.pre_tokenizer(projection="surface")):
        assert [piece for piece, _ in pre.pre_tokenize_str(TEXT)] == CASES["normalized"]
    # Without a projection the pieces are slices of the given string, with its offsets.
    plain = make_dictionary()
    assert plain.pre_tokenizer().pre_tokenize_str(TEXT) == [("附属", (0, 2)), ("いっ", (2, 4)), ("た", (4, 5)),
                                                            ("都々", (5, 7))]
    assert plain.pre_tokenizer(mode="A").pre_tokenize_str("東京都") == [("東京", (0, 2)), ("都", (2, 3))]


def test_handler_sees_the_fields_and_projection_of_the_dictionary(make_dictionary):
    seen = []

    def handler(index, string, morphemes):
        seen.append([(m.surface(), m.reading_form(), m.user_data()) for m in morphemes])
        return []

    normalized = make_dictionary(projection="normalized")
    normalized.pre_tokenizer(fields={"reading_form"}, handler=handler, projection="surface").pre_tokenize_str("附属")
    # The configured projection still reports the normalized form; user data was not loaded.
    assert seen == [[("付属", "フゾク", "")]]


def test_arguments_and_failures(dictionary, monkeypatch):
    assert isinstance(dictionary.pre_tokenizer(), PreTokenizer)
    assert dictionary.pre_tokenizer.__doc__.startswith(
        "pre_tokenizer(self, /, mode=None, fields=None, handler=None, *, projection=None) -> tokenizers.PreTokenizer\n"
        "--\n\n")
    with pytest.raises(VelkariError, match="^handler must be callable$"):
        dictionary.pre_tokenizer(handler=42)
    with pytest.raises(TypeError, match="fields"):
        dictionary.pre_tokenizer(fields=frozenset({"surface"}), handler=print)
    with pytest.raises(TypeError, match="projection"):
        dictionary.pre_tokenizer(projection=1)
    with pytest.raises(VelkariError, match="^Config Error: Invalid format: unknown projection: lemma$"):
        dictionary.pre_tokenizer(projection="lemma")
    with pytest.raises(VelkariError, match="^Mode must be one of"):
        dictionary.pre_tokenizer(mode="D")
    # Field names count only with a handler.
    dictionary.pre_tokenizer(fields={"nonsense"})
    with pytest.raises(VelkariError, match="^Invalid WordInfo field name nonsense$"):
        dictionary.pre_tokenizer(fields={"nonsense"}, handler=print)
    # Without the package the import error propagates.
    monkeypatch.setitem(sys.modules, "tokenizers.pre_tokenizers", None)
    with pytest.raises(ImportError):
        dictionary.pre_tokenizer()


def test_handler_calling_its_own_pre_tokenizer_fails(dictionary):
    holder = {}

    def handler(index, string, morphemes):
        holder["pre"].pre_tokenize_str("都")
        return []

    holder["pre"] = dictionary.pre_tokenizer(handler=handler)
    with pytest.raises(BaseException) as raised:
        holder["pre"].pre_tokenize_str("東京")
    assert "already in use on this thread" in str(raised.value)
    # The thread's slot is free again afterwards.
    holder["pre"] = dictionary.pre_tokenizer(handler=lambda i, s, m: [s])
    assert holder["pre"].pre_tokenize_str("東京") == [("東京", (0, 2))]


def test_analysis_failure_is_a_velkari_error(dictionary):
    with pytest.raises(Exception, match="VelkariError: Input is too long"):
        dictionary.pre_tokenizer().pre_tokenize_str("あ" * 20000)
