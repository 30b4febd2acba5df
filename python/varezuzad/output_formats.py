"""The command line's output formats: the text written for one analysed input line."""

from __future__ import annotations

import json
from typing import Callable, Dict, Iterable, Protocol, Tuple

from .varezuzad import Morpheme

# Each morpheme of a line with the offset, in characters, of the piece of the line it was
# analysed in (long lines are analysed in pieces; morpheme offsets are within the piece).
PlacedMorphemes = Iterable[Tuple[Morpheme, int]]


class Formatter(Protocol):
    def format(self, line: str, morphemes: PlacedMorphemes) -> str:
        """The output for `line`, ending with a line end."""
        ...


class MecabFormatter:
    """surface<TAB>POS1..POS6,dictionary form,reading per morpheme, then "EOS"."""

    def __init__(self) -> None:
        # Features by (word id, surface): a dictionary word's features depend on nothing else.
        self._cache: Dict[Tuple[int, str], str] = {}

    def format(self, line: str, morphemes: PlacedMorphemes) -> str:
        cache = self._cache
        parts = []
        for m, _ in morphemes:
            surface = m.surface()
            if not surface.strip():
                continue  # white space between words is not a morpheme of this output
            key = (m.word_id(), surface)
            features = cache.get(key)
            if features is None:
                features = ",".join(m.part_of_speech()) + "," + m.dictionary_form() + "," + m.reading_form()
                if len(cache) < 1_000_000:
                    cache[key] = features
            parts.append(surface + "\t" + features + "\n")
        parts.append("EOS\n")
        return "".join(parts)


class WakatiFormatter:
    """The surfaces of a line separated by spaces."""

    def format(self, line: str, morphemes: PlacedMorphemes) -> str:
        return " ".join(s for s in (m.surface() for m, _ in morphemes) if s.strip()) + "\n"


class JsonFormatter:
    """One JSON object per line: the text and its morphemes with character offsets."""

    def format(self, line: str, morphemes: PlacedMorphemes) -> str:
        tokens = [{
            "surface": m.surface(),
            "begin": m.begin() + offset,
            "end": m.end() + offset,
            "pos": list(m.part_of_speech()),
            "dictionary_form": m.dictionary_form(),
            "normalized_form": m.normalized_form(),
            "reading_form": m.reading_form(),
            "is_oov": m.is_oov(),
        } for m, offset in morphemes]
        return json.dumps({"text": line, "morphemes": tokens}, ensure_ascii=False) + "\n"


FORMATTERS: Dict[str, Callable[[], Formatter]] = {
    "mecab": MecabFormatter,
    "wakati": WakatiFormatter,
    "json": JsonFormatter,
}
