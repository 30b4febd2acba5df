#!/usr/bin/env python3
"""Pre-tokenize a corpus through a `tokenizers` Tokenizer with Dictionary.pre_tokenizer() and
print throughput: from one thread, from two threads sharing the Tokenizer, with encode_batch,
and, for comparison, Tokenizer.tokenize reading every surface.

    python3 bench/pretokenizer_bench.py [--corpus FILE] [--lines N] [--repeat R]

Uses the "core" dictionary. The Tokenizer is a WordLevel model trained on the first lines, so
that encoding looks words up as a real model does. Each figure is the median of R runs.
"""

from __future__ import annotations

import argparse
import statistics
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]


def read_lines(path: Path, count: int) -> list[str]:
    lines = []
    with path.open(encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                lines.append(line)
            if len(lines) == count:
                break
    return lines


def median_seconds(run, repeat: int) -> float:
    times = []
    for _ in range(repeat):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--corpus", type=Path, default=REPO.parent / "shared" / "corpus" / "manpages-ja.txt")
    parser.add_argument("--lines", type=int, default=20000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    import varezuzad
    from tokenizers import Tokenizer
    from tokenizers.models import WordLevel
    from tokenizers.trainers import WordLevelTrainer

    lines = read_lines(args.corpus, args.lines)
    dictionary = varezuzad.Dictionary()
    tokenizer = Tokenizer(WordLevel(unk_token="[UNK]"))
    tokenizer.pre_tokenizer = dictionary.pre_tokenizer()
    tokenizer.train_from_iterator(lines[:2000], WordLevelTrainer(special_tokens=["[UNK]"]))
    analyser = dictionary.tokenizer()

    def one_thread() -> None:
        for line in lines:
            tokenizer.encode(line)

    def two_threads() -> None:
        halves = [lines[0::2], lines[1::2]]
        threads = [threading.Thread(target=lambda part=part: [tokenizer.encode(x) for x in part]) for part in halves]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    def batch() -> None:
        tokenizer.encode_batch(lines)

    def tokenize_only() -> None:
        for line in lines:
            for m in analyser.tokenize(line):
                m.surface()

    one_thread()  # warm-up
    chars = sum(len(line) for line in lines)
    for name, run in [("Tokenizer.tokenize + surface", tokenize_only), ("encode, 1 thread", one_thread),
                      ("encode, 2 threads", two_threads), ("encode_batch", batch)]:
        seconds = median_seconds(run, args.repeat)
        print(f"{name:30s} {len(lines) / seconds:10.0f} lines/s {chars / seconds / 1e6:7.2f} Mchar/s")


if __name__ == "__main__":
    main()
