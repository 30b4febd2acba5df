#!/usr/bin/env python3
"""Per-call cost of the module's small methods (the accessors a tokenizing loop calls once per
morpheme), in nanoseconds per call, as the median of several timeit runs.

    python3 bench/python_call_bench.py [--config CONFIG] [--number N] [--repeat R]

The figures include CPython's own call overhead; compare them between builds on one machine,
in one session, rather than as absolute values.
"""

from __future__ import annotations

import argparse
import statistics
import sys
import timeit


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", default="{}", help="configuration for Dictionary() (default: the core dictionary)")
    parser.add_argument("--number", type=int, default=200_000, help="calls per timing run")
    parser.add_argument("--repeat", type=int, default=9, help="timing runs per method")
    args = parser.parse_args()

    import varezuzad

    dictionary = varezuzad.Dictionary(config=args.config)
    tokenizer = dictionary.tokenizer()
    morphemes = tokenizer.tokenize("東京都に住んでいる友達と昨日ラーメンを食べに行きました。")
    m = morphemes[2]
    standalone = dictionary.oov_morpheme(0, "東京")
    cases = {
        "baseline (len of a tuple)": ("len(t)", {"t": ()}),
        "Morpheme.begin()": ("m.begin()", {"m": m}),
        "Morpheme.surface()": ("m.surface()", {"m": m}),
        "Morpheme.part_of_speech()": ("m.part_of_speech()", {"m": m}),
        "Morpheme.word_id()": ("m.word_id()", {"m": m}),
        "standalone surface()": ("m.surface()", {"m": standalone}),
        "len(MorphemeList)": ("len(l)", {"l": morphemes}),
        "MorphemeList[3]": ("l[3]", {"l": morphemes}),
        "tokenize(short text)": ("t.tokenize('東京都')", {"t": tokenizer}),
    }
    print(f"{'call':<28} {'ns/call':>8}")
    for name, (statement, names) in cases.items():
        timer = timeit.Timer(statement, globals=names)
        number = args.number if "tokenize" not in statement else args.number // 20
        runs = timer.repeat(repeat=args.repeat, number=number)
        print(f"{name:<28} {statistics.median(runs) / number * 1e9:8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
