#!/usr/bin/env python3
"""Tokenize a corpus from Python with varezuzad, fugashi and Janome, reading every morpheme's
surface, part of speech and dictionary form, and print throughput for each.

    python3 bench/python_tokenize_bench.py [--corpus FILE] [--lines N] [--config CONFIG.json]

varezuzad uses the IPAdic dictionary built by scripts/build_ipadic.sh (build/ipadic/config.json);
fugashi uses GenericTagger with the dictionary of the `ipadic` package. The peers are optional:
install them with `pip install fugashi ipadic janome` to include them (this script installs
nothing). Every system gets the same lines, after one warm-up pass over the first 200.
"""

from __future__ import annotations

import argparse
import os
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]


def varezuzad_tokenizer(config):
    import varezuzad

    return varezuzad.Dictionary(config_path=config).tokenizer()


def varezuzad_loop(config):
    tokenizer = varezuzad_tokenizer(config)

    def run(lines):
        n = 0
        for line in lines:
            for m in tokenizer.tokenize(line):
                m.surface()
                m.part_of_speech()
                m.dictionary_form()
                n += 1
        return n

    return run


def varezuzad_out_loop(config):
    """The same, refilling one result list (the `out` argument) instead of making one per line."""
    tokenizer = varezuzad_tokenizer(config)
    out = tokenizer.tokenize("")

    def run(lines):
        n = 0
        for line in lines:
            for m in tokenizer.tokenize(line, out=out):
                m.surface()
                m.part_of_speech()
                m.dictionary_form()
                n += 1
        return n

    return run


def fugashi_loop():
    import fugashi
    import ipadic

    tagger = fugashi.GenericTagger(ipadic.MECAB_ARGS)

    def run(lines):
        n = 0
        for line in lines:
            for word in tagger(line):
                word.surface
                feature = word.feature
                feature[:6]
                feature[6]
                n += 1
        return n

    return run


def janome_loop():
    from janome.tokenizer import Tokenizer

    tokenizer = Tokenizer()

    def run(lines):
        n = 0
        for line in lines:
            for token in tokenizer.tokenize(line):
                token.surface
                token.part_of_speech
                token.base_form
                n += 1
        return n

    return run


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus", default="/work/shared/corpus/manpages-ja.txt")
    parser.add_argument("--lines", type=int, default=20000, help="number of non-empty lines (0: all)")
    parser.add_argument("--config", default=str(REPO / "build" / "ipadic" / "config.json"))
    parser.add_argument("--skip", action="append", default=[], help="a system to leave out (repeatable)")
    args = parser.parse_args()

    with open(args.corpus, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip()]
    if args.lines:
        lines = lines[: args.lines]
    size = sum(len(line.encode("utf-8")) for line in lines)
    print(f"corpus: {args.corpus}, {len(lines)} lines, {size / 1e6:.2f} MB")

    systems = [
        ("varezuzad", lambda: varezuzad_loop(args.config)),
        ("varezuzad (out=)", lambda: varezuzad_out_loop(args.config)),
        ("fugashi", fugashi_loop),
        ("janome", janome_loop),
    ]
    print(f"{'system':<18} {'seconds':>8} {'lines/s':>10} {'MB/s':>7} {'morphemes':>10}")
    for name, make in systems:
        if name.split()[0] in args.skip:
            continue
        try:
            run = make()
        except ImportError as e:
            print(f"{name:<18} skipped ({e.name} is not installed: pip install fugashi ipadic janome)")
            continue
        run(lines[:200])
        start = time.perf_counter()
        count = run(lines)
        seconds = time.perf_counter() - start
        print(f"{name:<18} {seconds:8.2f} {len(lines) / seconds:10.0f} {size / 1e6 / seconds:7.2f} {count:10d}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
