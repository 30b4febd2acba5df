"""Cutting text that is too long for one analysis into pieces.

The analyzer takes at most 49149 UTF-8 bytes at once, and its input-text rewriting may
lengthen a text (up to 65535 bytes); pieces stay well below both limits. A cut falls after a
sentence end where a piece has one, so that no sentence is analysed in two halves.
"""

from __future__ import annotations

from typing import List

MAX_PIECE_BYTES = 16384
SENTENCE_ENDS = "。．.！!？?\n"
SPACES = " \u3000"


def split_long_text(text: str, limit: int = MAX_PIECE_BYTES) -> List[str]:
    """Cuts `text` into pieces of at most `limit` UTF-8 bytes whose concatenation is `text`:
    after the last sentence end within a piece, else after the last space, else at the last
    character boundary. Text within the limit is the only piece."""
    if len(text) * 4 <= limit or len(text.encode("utf-8")) <= limit:
        return [text]
    pieces = []
    rest = text
    while len(rest.encode("utf-8")) > limit:
        fitting = _longest_prefix_within(rest, limit)
        window = rest[:fitting]
        cut = max(window.rfind(c) for c in SENTENCE_ENDS) + 1
        if cut <= 0:
            cut = max(window.rfind(c) for c in SPACES) + 1
        if cut <= 0:
            cut = fitting
        pieces.append(rest[:cut])
        rest = rest[cut:]
    if rest:
        pieces.append(rest)
    return pieces


def _longest_prefix_within(text: str, limit: int) -> int:
    """The number of leading characters of `text` that fit in `limit` UTF-8 bytes (at least 1)."""
    low, high = 1, min(len(text), limit)
    while low < high:
        middle = (low + high + 1) // 2
        if len(text[:middle].encode("utf-8")) <= limit:
            low = middle
        else:
            high = middle - 1
    return low
