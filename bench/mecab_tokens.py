"""MeCab's output placed back on the text, and where two segmentations disagree; shared by the
scripts that compare varezuzad with MeCab."""

from __future__ import annotations

import sys
from typing import Callable, List, Sequence, Tuple

Span = Tuple[int, int, Tuple[str, ...]]


def mecab_spans(lines: Sequence[str], output: str, pos_of: Callable[[str], Tuple[str, ...]]) -> List[List[Span]]:
    """(begin, end, POS) of MeCab's non-space tokens, per line, found in order in the line;
    `pos_of` makes the POS of a token's feature text."""
    result: List[List[Span]] = []
    current: List[Span] = []
    at = 0
    for row in output.split("\n"):
        if row == "EOS":
            result.append(current)
            current, at = [], 0
            continue
        if not row:
            continue
        surface, _, features = row.partition("\t")
        line = lines[len(result)]
        found = line.find(surface, at)
        if found < 0:
            sys.exit(f"mecab token {surface!r} not found in line {len(result) + 1}")
        at = found + len(surface)
        if not surface.isspace():
            current.append((found, at, pos_of(features)))
    if len(result) != len(lines):
        sys.exit(f"line counts differ: text {len(lines)}, mecab {len(result)}")
    return result


def regions(line: str, ours: Sequence[Span], theirs: Sequence[Span]) -> List[Tuple[str, str]]:
    """Minimal stretches where the two segmentations disagree, as (theirs, ours) strings."""
    common = sorted(({b for b, _, _ in theirs} | {e for _, e, _ in theirs})
                    & ({b for b, _, _ in ours} | {e for _, e, _ in ours}))
    out = []
    for lo, hi in zip(common, common[1:]):
        t = [x for x in theirs if lo <= x[0] and x[1] <= hi]
        o = [x for x in ours if lo <= x[0] and x[1] <= hi]
        if t and o and [x[:2] for x in t] != [x[:2] for x in o]:
            out.append(("|".join(line[x[0]:x[1]] for x in t), "|".join(line[x[0]:x[1]] for x in o)))
    return out
