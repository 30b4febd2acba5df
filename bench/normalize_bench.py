"""Throughput of TextNormalizer().normalize (default normalization, no dictionary).

Runs over a corpus (default: /work/shared/corpus/manpages-ja.txt) in three ways and reports
MB/s of UTF-8 input:
  lines       one call per line
  chunks      the text in pieces as large as one call accepts (up to 49149 bytes, cut at lines)
  normalized  the already-normalized output again, in the same pieces (the fast path)

    python3 bench/normalize_bench.py [corpus] [--repeat N]
"""

import argparse
import time

import varezuzad

LIMIT = 49149


def chunks_of(lines):
    out, current, size = [], [], 0
    for line in lines:
        n = len(line.encode("utf-8")) + 1
        if current and size + n > LIMIT:
            out.append("\n".join(current))
            current, size = [], 0
        current.append(line)
        size += n
    if current:
        out.append("\n".join(current))
    return out


def measure(normalize, texts, repeat):
    total = sum(len(t.encode("utf-8")) for t in texts)
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        for t in texts:
            normalize(t)
        best = min(best, time.perf_counter() - start)
    return total / best / 1e6, total, best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("corpus", nargs="?", default="/work/shared/corpus/manpages-ja.txt")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    with open(args.corpus, encoding="utf-8") as f:
        lines = [line for line in f.read().split("\n") if line]
    lines = [line for line in lines if len(line.encode("utf-8")) <= LIMIT]
    normalizer = varezuzad.TextNormalizer()
    normalize = normalizer.normalize

    chunks = chunks_of(lines)
    normalized = [normalize(c) for c in chunks]
    for name, texts in (("lines", lines), ("chunks", chunks), ("normalized", normalized)):
        rate, total, seconds = measure(normalize, texts, args.repeat)
        print(f"{name:<11} {len(texts):>7} calls {total / 1e6:8.2f} MB {seconds:7.3f} s {rate:8.1f} MB/s")


if __name__ == "__main__":
    main()
