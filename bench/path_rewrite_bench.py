#!/usr/bin/env python3
"""Time of path rewriting against path length: texts made of n and 4n repeats of a piece whose
analysis joins every repeat (numbers with digit-group commas, unknown katakana runs), tokenized
with the core dictionary's default settings. Linear rewriting takes about 4 times as long for
4n; a rewrite that moves the rest of the path at every join takes about 16 times as long.

  bench/path_rewrite_bench.py [--repeats N] [--runs 5]

N defaults to the largest count whose 4N-repeat text stays below the input limit (49149 bytes).
"""
import argparse
import statistics
import time

import varezuzad

LIMIT = 49149
PIECES = {
    "numbers": "12,345,678,",
    "katakana": "ファイル・ディスクリプター、",
    "plain (no joins)": "これはペンです",
}


def seconds(tokenizer, text, runs):
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        tokenizer.tokenize(text)
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--repeats", type=int, default=None)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    tokenizer = varezuzad.Dictionary().tokenizer()
    print(f"{'piece':<18} {'n':>6} {'bytes':>7} {'time n':>10} {'time 4n':>10} {'ratio':>7}")
    for name, piece in PIECES.items():
        n = args.repeats or LIMIT // (4 * len(piece.encode("utf-8")))
        small, large = piece * n, piece * (4 * n)
        t_small, t_large = seconds(tokenizer, small, args.runs), seconds(tokenizer, large, args.runs)
        morphemes = len(tokenizer.tokenize(large))
        print(f"{name:<18} {n:>6} {len(large.encode('utf-8')):>7} {t_small * 1e3:>8.2f}ms {t_large * 1e3:>8.2f}ms "
              f"{t_large / t_small:>7.1f}   ({morphemes} morphemes at 4n)")


if __name__ == "__main__":
    main()
