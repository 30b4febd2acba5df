import threading

import pytest

import varezuzad
from varezuzad.errors import VelkariError


@pytest.fixture(scope="module")
def normalizer():
    return varezuzad.TextNormalizer()


@pytest.mark.parametrize(
    "given, expected",
    [
        ("ＡＢＣ１２３", "abc123"),
        ("ｶﾞｷﾞｸﾞ", "ガギグ"),
        ("か\u3099", "が"),
        ("Ⅲ", "ⅲ"),
        ("İ", "i\u0307"),
        ("東京都に住んでいる", "東京都に住んでいる"),
        ("", ""),
        ("😀 Emoji", "😀 emoji"),
    ],
)
def test_normalize_default(normalizer, given, expected):
    assert normalizer.normalize(given) == expected


def test_class_surface():
    cls = varezuzad.TextNormalizer
    assert cls.__module__ == "varezuzad"
    assert cls.__doc__.startswith("TextNormalizer(dictionary=None) -> TextNormalizer\n--\n\n")
    assert "No morphological analysis" in cls.__doc__
    assert cls.normalize.__doc__.startswith("normalize(self, /, text: str) -> str\n--\n\n")
    with pytest.raises(TypeError):
        class Sub(cls):  # not meant to be subclassed
            pass


def test_arguments(normalizer):
    assert varezuzad.TextNormalizer(None).normalize("Ａ") == "a"
    assert varezuzad.TextNormalizer(dictionary=None).normalize(text="Ａ") == "a"
    with pytest.raises(TypeError, match="dictionary"):
        varezuzad.TextNormalizer("x")
    with pytest.raises(TypeError, match="text"):
        normalizer.normalize(b"abc")
    with pytest.raises(TypeError):
        normalizer.normalize()
    with pytest.raises(UnicodeEncodeError):
        normalizer.normalize("\ud800")


def test_too_long_input(normalizer):
    assert len(normalizer.normalize("a" * 49149)) == 49149
    with pytest.raises(VelkariError) as info:
        normalizer.normalize("a" * 49150)
    assert info.value.args == (
        "Error during text normalization: Input is too long, it can't be more than 49149 bytes, was 49150",
    )
    # Growth beyond 65535 bytes after rewriting is refused as well (㍻ -> 平成 doubles the bytes).
    with pytest.raises(VelkariError, match="can't be more than 65535 bytes"):
        normalizer.normalize("㍻" * 16383)
    assert normalizer.normalize("ａ") == "a"  # still usable after a failure


def test_threads_own_normalizers_run_in_parallel():
    text = "ＡＢＣｶﾞ東京" * 2000
    expected = "abcガ東京" * 2000
    results = []
    errors = []

    def work():
        n = varezuzad.TextNormalizer()
        for _ in range(5):
            try:
                results.append(n.normalize(text))
            except Exception as e:  # pragma: no cover - reported below
                errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    assert results == [expected] * 20


def test_shared_normalizer_never_mixes_texts():
    shared = varezuzad.TextNormalizer()
    inputs = {i: ("Ｘ" * 3000) + str(i) for i in range(4)}
    outcomes = []

    def work(i):
        for _ in range(20):
            try:
                outcomes.append(shared.normalize(inputs[i]) == "x" * 3000 + str(i))
            except RuntimeError as e:
                assert str(e) == "Already borrowed"
                outcomes.append(True)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(outcomes) == 80 and all(outcomes)
