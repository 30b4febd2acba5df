#!/usr/bin/env python3
"""Compares varezuzad_analyze with MeCab on the same text, over non-space tokens.

Reports the share of MeCab's non-space tokens whose boundaries varezuzad reproduces, the share
whose boundaries and six POS fields both agree, and the most frequent kinds of difference
(segmentation regions where the two disagree, and POS differences on equal spans).

  bench/compare_mecab.py [--analyze build/release/tools/varezuzad_analyze]
                         [--config build/ipadic/config.json] [--top 25] [TEXT]
  bench/compare_mecab.py --cli varezuzad [TEXT]   (the command-line tokenizer, default settings)

The converter renames IPAdic's numeral POS 名詞,数 to 名詞,数詞; POS are compared with that
rename undone.
"""
import argparse
import collections
import subprocess
import sys
import time

DEFAULT_TEXT = "/work/shared/corpus/manpages-ja.txt"


def read_sentences(output):
    """Lists of (surface, pos6) per input line from "surface\\tfeatures" / "EOS" output."""
    sentences, current = [], []
    for line in output.split("\n"):
        if line == "EOS":
            sentences.append(current)
            current = []
        elif line:
            surface, _, features = line.partition("\t")
            pos = features.split(",")[:6]
            if pos[:2] == ["名詞", "数詞"]:
                pos[1] = "数"
            current.append((surface, tuple(pos)))
    return sentences


def spans(text, tokens):
    """(begin, end, pos) character spans of the non-space tokens, found in order in `text`."""
    out, at = [], 0
    for surface, pos in tokens:
        if not surface.strip():
            at += len(surface) if text.startswith(surface, at) else 0
            continue
        found = text.find(surface, at)
        if found < 0:
            continue  # the analyzer changed the text; skip the token rather than misplace it
        out.append((found, found + len(surface), pos))
        at = found + len(surface)
    return out


def regions(text, ours, theirs):
    """Minimal stretches where the two segmentations disagree, as (theirs, ours) strings."""
    a = {b for b, _, _ in theirs} | {e for _, e, _ in theirs}
    b = {s for s, _, _ in ours} | {e for _, e, _ in ours}
    common = sorted(a & b)
    out = []
    for lo, hi in zip(common, common[1:]):
        t = [x for x in theirs if lo <= x[0] and x[1] <= hi]
        o = [x for x in ours if lo <= x[0] and x[1] <= hi]
        if [(x[0], x[1]) for x in t] != [(x[0], x[1]) for x in o] and t and o:
            out.append(("|".join(text[x[0]:x[1]] for x in t), "|".join(text[x[0]:x[1]] for x in o)))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("text", nargs="?", default=DEFAULT_TEXT)
    ap.add_argument("--analyze", default="build/release/tools/varezuzad_analyze")
    ap.add_argument("--config", default="build/ipadic/config.json")
    ap.add_argument("--cli", default=None,
                    help="run this command-line tokenizer (e.g. varezuzad) instead of --analyze")
    ap.add_argument("--mecab", default="mecab")
    ap.add_argument("--top", type=int, default=25)
    args = ap.parse_args()

    with open(args.text, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    # MeCab gets the lines as they are; a large input buffer keeps long lines whole.
    ours_cmd = [args.cli, "--no-progress", args.text] if args.cli else \
        [args.analyze, "--config", args.config, args.text]
    started = time.monotonic()
    ours_out = subprocess.run(ours_cmd, check=True, capture_output=True).stdout.decode("utf-8")
    ours_seconds = time.monotonic() - started
    started = time.monotonic()
    theirs_out = subprocess.run([args.mecab, "-b", "4000000", args.text], check=True,
                                capture_output=True).stdout.decode("utf-8")
    theirs_seconds = time.monotonic() - started
    ours_s, theirs_s = read_sentences(ours_out), read_sentences(theirs_out)
    if len(ours_s) != len(lines) or len(theirs_s) != len(lines):
        sys.exit(f"line counts differ: text {len(lines)}, varezuzad {len(ours_s)}, mecab {len(theirs_s)}")

    total_theirs = total_ours = same_span = same_pos = 0
    kinds = collections.Counter()
    pos_kinds = collections.Counter()
    for text, o_tokens, t_tokens in zip(lines, ours_s, theirs_s):
        o, t = spans(text, o_tokens), spans(text, t_tokens)
        total_theirs += len(t)
        total_ours += len(o)
        o_by_span = {(b, e): p for b, e, p in o}
        for b, e, p in t:
            if (b, e) in o_by_span:
                same_span += 1
                if o_by_span[(b, e)] == p:
                    same_pos += 1
                else:
                    pos_kinds[(",".join(p[:2]), ",".join(o_by_span[(b, e)][:2]))] += 1
        for region in regions(text, o, t):
            kinds[region] += 1

    size = sum(len(line.encode("utf-8")) + 1 for line in lines) / 1e6
    print(f"lines                     {len(lines)}")
    print(f"time (full output)        varezuzad {ours_seconds:.2f} s ({size / ours_seconds:.2f} MB/s), "
          f"mecab {theirs_seconds:.2f} s ({size / theirs_seconds:.2f} MB/s)")
    print(f"non-space tokens          mecab {total_theirs}, varezuzad {total_ours}")
    print(f"boundaries agree          {100.0 * same_span / max(total_theirs, 1):.2f} %")
    print(f"boundaries + POS agree    {100.0 * same_pos / max(total_theirs, 1):.2f} %")
    print(f"\nmost frequent segmentation differences (mecab -> varezuzad), of {sum(kinds.values())}:")
    for (t, o), n in kinds.most_common(args.top):
        print(f"  {n:6d}  {t}  ->  {o}")
    print(f"\nmost frequent POS differences on equal spans (mecab -> varezuzad), of {sum(pos_kinds.values())}:")
    for (t, o), n in pos_kinds.most_common(args.top):
        print(f"  {n:6d}  {t}  ->  {o}")


if __name__ == "__main__":
    main()
