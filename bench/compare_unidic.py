#!/usr/bin/env python3
"""varezuzad's "full" dictionary (UniDic) against MeCab with the same UniDic: agreement and speed.

    bench/compare_unidic.py [TEXT] [--dict full] [--mecab-dict /var/lib/mecab/dic/unidic] [--runs 3] [--top 20]

Tokenizes every line of TEXT (default: ../shared/corpus/manpages-ja.txt from the repository)
with varezuzad (`--dict`, a dictionary type or a .dic file, with the settings its package
ships) and with `mecab -d MECAB_DICT` (always passed explicitly: the system's default MeCab
dictionary is IPAdic), and prints:

- boundaries agree: the share of MeCab's non-space tokens whose span varezuzad also has;
- boundaries + POS agree: the share whose span and POS (UniDic's four levels, conjugation
  type and form: six fields on both sides) agree too;
- throughput of both, median of --runs: MeCab writing its full output to /dev/null, and
  varezuzad tokenizing line by line through the Python API (reading every morpheme's surface
  and POS) and through the command line (`varezuzad -d DICT -o /dev/null`, the same work as
  MeCab's);
- the most frequent segmentation and POS differences.

Needs the velkaridict_full package (scripts/make_full_dictionary.sh) and Debian's unidic-mecab.
Not part of the tests: it takes minutes.
"""

from __future__ import annotations

import argparse
import collections
import os
import statistics
import subprocess
import sys
import time
from typing import Dict, List, Tuple

import varezuzad
from mecab_tokens import Span, mecab_spans, regions

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_TEXT = os.path.join(os.path.dirname(REPO), "shared", "corpus", "manpages-ja.txt")



def mecab_output(text_path: str, mecab_dict: str) -> str:
    return subprocess.run(["mecab", "-d", mecab_dict, "-b", "4000000", text_path], check=True,
                          capture_output=True).stdout.decode("utf-8")


def unidic_pos(features: str) -> Tuple[str, ...]:
    # UniDic's output format writes the "*" of an empty field as nothing.
    return tuple(f or "*" for f in features.split(",")[:6])


def our_spans(tokenizer: varezuzad.Tokenizer, line: str) -> List[Span]:
    return [(m.begin(), m.end(), tuple(m.part_of_speech())) for m in tokenizer.tokenize(line)
            if not m.surface().isspace()]


def median_seconds(run: "collections.abc.Callable[[], object]", runs: int) -> float:
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("text", nargs="?", default=DEFAULT_TEXT)
    ap.add_argument("--dict", default="full", help="varezuzad dictionary: a type or a .dic file (default: full)")
    ap.add_argument("--mecab-dict", default="/var/lib/mecab/dic/unidic", help="MeCab's compiled dictionary")
    ap.add_argument("--runs", type=int, default=3, help="timed runs of each, the median is reported")
    ap.add_argument("--top", type=int, default=20)
    args = ap.parse_args()

    with open(args.text, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    size = sum(len(line.encode("utf-8")) + 1 for line in lines) / 1e6

    theirs_all = mecab_spans(lines, mecab_output(args.text, args.mecab_dict), unidic_pos)
    tokenizer = varezuzad.Dictionary(dict=args.dict).tokenizer()
    total = same_span = same_pos = 0
    kinds: Dict[Tuple[str, str], int] = collections.Counter()
    pos_kinds: Dict[Tuple[str, str], int] = collections.Counter()
    for line, theirs in zip(lines, theirs_all):
        ours = our_spans(tokenizer, line)
        by_span = {(b, e): p for b, e, p in ours}
        total += len(theirs)
        for b, e, p in theirs:
            if (b, e) in by_span:
                same_span += 1
                if by_span[(b, e)] == p:
                    same_pos += 1
                else:
                    pos_kinds[(",".join(p[:3]), ",".join(by_span[(b, e)][:3]))] += 1
        for region in regions(line, ours, theirs):
            kinds[region] += 1

    mecab_time = median_seconds(lambda: subprocess.run(
        ["mecab", "-d", args.mecab_dict, "-b", "4000000", "-o", os.devnull, args.text], check=True), args.runs)
    api_time = median_seconds(lambda: [our_spans(tokenizer, line) for line in lines], args.runs)
    cli = [sys.executable, "-m", "varezuzad", "-d", args.dict, "--no-progress", "-o", os.devnull, args.text]
    cli_time = median_seconds(lambda: subprocess.run(cli, check=True), args.runs)

    print(f"text                      {args.text}: {len(lines)} lines, {size:.1f} MB")
    print(f"dictionaries              varezuzad {args.dict}, mecab -d {args.mecab_dict}")
    print(f"non-space tokens (mecab)  {total}")
    print(f"boundaries agree          {100.0 * same_span / max(total, 1):.2f} %")
    print(f"boundaries + POS agree    {100.0 * same_pos / max(total, 1):.2f} %")
    print(f"mecab, full output        {mecab_time:.2f} s  {size / mecab_time:.2f} MB/s")
    print(f"varezuzad command line    {cli_time:.2f} s  {size / cli_time:.2f} MB/s")
    print(f"varezuzad Python API      {api_time:.2f} s  {size / api_time:.2f} MB/s")
    print(f"\nmost frequent segmentation differences (mecab -> varezuzad), of {sum(kinds.values())}:")
    for (t, o), n in collections.Counter(kinds).most_common(args.top):
        print(f"  {n:6d}  {t}  ->  {o}")
    print(f"\nmost frequent POS differences on equal spans (mecab -> varezuzad), of {sum(pos_kinds.values())}:")
    for (t, o), n in collections.Counter(pos_kinds).most_common(args.top):
        print(f"  {n:6d}  {t}  ->  {o}")


if __name__ == "__main__":
    main()
