#!/usr/bin/env python3
"""Agreement of varezuzad with MeCab on any text, over non-space tokens.

Tokenizes every line of TEXT with varezuzad (the core dictionary and its default settings, or
--config) and with `mecab` (its default dictionary, Debian's IPAdic), then prints, separately
for lines that contain white space and lines that do not:

- boundaries agree: the share of MeCab's non-space tokens whose span varezuzad also has;
- boundaries + POS agree: the share whose span and six POS fields both agree;
- numbers aside: the boundary share leaving out MeCab's tokens inside a number varezuzad joins
  on purpose (one numeral of its own over several of MeCab's tokens, such as 2.6 or 1,000);
- POS, ASCII aside: the boundaries + POS share leaving out MeCab's tokens made of ASCII
  characters only, which varezuzad finds on purpose as the dictionary's full-width words
  ("(" as 記号,括弧開 where MeCab has an unknown 名詞,サ変接続);

and the most frequent kinds of difference: segmentation regions where the two disagree, and
POS differences on equal spans. Tokens made only of white space (varezuzad's space morphemes,
full-width spaces) are left out on both sides.

  bench/compare_mecab.py [TEXT] [--config CONFIG] [--lines A:B] [--top 25] [--mecab mecab]

--lines takes a slice of the text's lines (Python slice bounds, e.g. ":32000" or "32000:"), so
that one half can be studied and the other kept for a held-out check.

The converter renames IPAdic's numeral POS 名詞,数 to 名詞,数詞; POS are compared with that
rename undone.
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile
import time

from mecab_tokens import mecab_spans as spans_of_output, regions

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_TEXT = os.path.join(os.path.dirname(REPO), "shared", "corpus", "manpages-ja.txt")


def mecab_pos(pos):
    pos = list(pos[:6]) + ["*"] * (6 - len(pos))
    if pos[:2] == ["名詞", "数詞"]:
        pos[1] = "数"
    return tuple(pos)


def our_spans(tokenizer, line):
    """(begin, end, pos6) of varezuzad's non-space tokens of one line."""
    return [(m.begin(), m.end(), mecab_pos(m.part_of_speech()))
            for m in tokenizer.tokenize(line) if not m.surface().isspace()]


def mecab_spans(lines, mecab):
    """(begin, end, pos6) of MeCab's non-space tokens, per line, found in order in the line."""
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as f:
        f.write("".join(line + "\n" for line in lines))
        path = f.name
    try:
        out = subprocess.run([mecab, "-b", "4000000", path], check=True, capture_output=True).stdout
    finally:
        os.unlink(path)
    return spans_of_output(lines, out.decode("utf-8"), lambda features: mecab_pos(features.split(",")))


NUMERAL = ("名詞", "数")


class Tally:
    def __init__(self):
        self.lines = self.theirs = self.ours = self.same_span = self.same_pos = self.in_numbers = 0
        self.ascii = self.same_pos_ascii = 0

    def add(self, line, ours, theirs):
        self.lines += 1
        self.theirs += len(theirs)
        self.ours += len(ours)
        by_span = {(b, e): p for b, e, p in ours}
        for b, e, p in theirs:
            is_ascii = line[b:e].isascii()
            self.ascii += is_ascii
            if (b, e) in by_span:
                self.same_span += 1
                self.same_pos += by_span[(b, e)] == p
                self.same_pos_ascii += is_ascii and by_span[(b, e)] == p
        for b, e, p in ours:
            if p[:2] == NUMERAL:
                inside = sum(1 for tb, te, _ in theirs if b <= tb and te <= e)
                self.in_numbers += inside if inside > 1 else 0

    def row(self, name):
        n = max(self.theirs, 1)
        return (f"{name:<22} {self.lines:>8} {self.theirs:>10} {self.ours:>10} "
                f"{100.0 * self.same_span / n:>11.2f} % {100.0 * self.same_pos / n:>11.2f} % "
                f"{100.0 * self.same_span / max(self.theirs - self.in_numbers, 1):>11.2f} % "
                f"{100.0 * (self.same_pos - self.same_pos_ascii) / max(self.theirs - self.ascii, 1):>11.2f} %")


def line_slice(text):
    lo, _, hi = text.partition(":")
    return slice(int(lo) if lo else None, int(hi) if hi else None)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("text", nargs="?", default=DEFAULT_TEXT)
    ap.add_argument("--config", default=None, help="configuration merged over the default settings")
    ap.add_argument("--lines", type=line_slice, default=slice(None), help="a slice of the lines, e.g. 0:32000")
    ap.add_argument("--mecab", default="mecab")
    ap.add_argument("--top", type=int, default=25)
    args = ap.parse_args()

    import varezuzad

    with open(args.text, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    lines = [line.rstrip("\r") for line in lines[args.lines]]

    tokenizer = (varezuzad.Dictionary(config=args.config) if args.config else varezuzad.Dictionary()).tokenizer()
    started = time.monotonic()
    ours = [our_spans(tokenizer, line) for line in lines]
    ours_seconds = time.monotonic() - started
    started = time.monotonic()
    theirs = mecab_spans(lines, args.mecab)
    theirs_seconds = time.monotonic() - started

    with_space, without_space, everything = Tally(), Tally(), Tally()
    kinds = collections.Counter()
    pos_kinds = collections.Counter()
    for line, o, t in zip(lines, ours, theirs):
        (with_space if any(c.isspace() for c in line) else without_space).add(line, o, t)
        everything.add(line, o, t)
        o_by_span = {(b, e): p for b, e, p in o}
        for b, e, p in t:
            if (b, e) in o_by_span and o_by_span[(b, e)] != p:
                pos_kinds[(line[b:e], ",".join(p[:4]).rstrip(",*"), ",".join(o_by_span[(b, e)][:4]).rstrip(",*"))] += 1
        for region in regions(line, o, t):
            kinds[region] += 1

    print(f"text: {args.text}, {len(lines)} lines")
    print(f"time (Python API, surfaces and POS): varezuzad {ours_seconds:.2f} s; mecab (full output) "
          f"{theirs_seconds:.2f} s")
    print(f"{'lines':<22} {'count':>8} {'mecab tok':>10} {'ours tok':>10} {'boundaries':>13} {'+ POS':>13} "
          f"{'numbers aside':>13} {'POS, ASCII aside':>16}")
    print(with_space.row("with white space"))
    print(without_space.row("without white space"))
    print(everything.row("all"))
    print(f"\nmost frequent segmentation differences (mecab -> varezuzad), of {sum(kinds.values())}:")
    for (t, o), n in kinds.most_common(args.top):
        print(f"  {n:6d}  {t}  ->  {o}")
    sys.stdout.flush()
    print(f"\nmost frequent POS differences on equal spans (surface: mecab -> varezuzad), "
          f"of {sum(pos_kinds.values())}:")
    for (s, t, o), n in pos_kinds.most_common(args.top):
        print(f"  {n:6d}  {s}: {t}  ->  {o}")


if __name__ == "__main__":
    main()
