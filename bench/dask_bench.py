#!/usr/bin/env python3
"""Throughput of one process against a Dask cluster of worker processes, on the same input:
tokenize a corpus to wakati lines and write them to files.

    python3 bench/dask_bench.py [--corpus FILE] [--lines N] [--workers 2] [--blocksize 1MiB] [--repeat 3]

One process reads the file, tokenizes it line by line and writes one output file. The cluster
(a distributed.LocalCluster of --workers processes with one thread each) runs
varezuzad.dask.read_lines -> wakati -> write_lines. Reported: lines/s and MB/s of input (median
of --repeat runs; the cluster's first run, which includes each worker opening the dictionary,
is shown apart), the dictionary load time and each worker's resident memory. Needs Dask
(`pip install 'varezuzad[dask]'`). Timings on a shared machine are noisy: compare the ratio.
"""

from __future__ import annotations

import argparse
import logging
import os
import statistics
import tempfile
import time
from typing import Callable, List, Tuple

import varezuzad
from varezuzad import dask as vd


def timed(run: Callable[[], object], repeat: int, cpu: Callable[[], float]) -> List[Tuple[float, float]]:
    """(wall seconds, CPU seconds) of each run; `cpu` reads the CPU time of the processes that work."""
    times = []
    for _ in range(repeat):
        start, start_cpu = time.perf_counter(), cpu()
        run()
        times.append((time.perf_counter() - start, cpu() - start_cpu))
    return times


def one_process(path: str, out: str) -> None:
    tokenizer = varezuzad.Dictionary().tokenizer()
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\r\n") for line in f]
    with open(out, "w", encoding="utf-8") as f:
        for text in vd.wakati_lines(lines, tokenizer):
            f.write(text)
            f.write("\n")


def report(name: str, times: List[Tuple[float, float]], lines: int, size: int) -> float:
    """Prints the median run; returns its wall seconds."""
    wall = statistics.median(t[0] for t in times)
    cpu = statistics.median(t[1] for t in times)
    print(f"{name:<32} {wall:6.2f} s  {lines / wall:8.0f} lines/s  {size / wall / 1e6:5.2f} MB/s"
          f"   CPU {cpu:6.2f} s = {size / cpu / 1e6:5.2f} MB per CPU-second")
    return wall


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", default="/work/shared/corpus/manpages-ja.txt")
    parser.add_argument("--lines", type=int, default=0, help="use the first N lines (default: all)")
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--blocksize", default="1MiB")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    from distributed import Client, LocalCluster

    work = tempfile.mkdtemp(prefix="dask_bench.")
    path = args.corpus
    if args.lines:
        path = os.path.join(work, "input.txt")
        with open(args.corpus, encoding="utf-8") as source, open(path, "w", encoding="utf-8") as sink:
            for _, line in zip(range(args.lines), source):
                sink.write(line)
    size = os.path.getsize(path)
    with open(path, encoding="utf-8") as f:
        lines = sum(1 for _ in f)
    print(f"input: {path}, {lines} lines, {size / 1e6:.1f} MB")

    start = time.perf_counter()
    varezuzad.Dictionary()
    print(f"dictionary load (first in this process): {(time.perf_counter() - start) * 1000:.0f} ms")

    single = report("one process", timed(lambda: one_process(path, os.path.join(work, "single.txt")), args.repeat,
                                         time.process_time), lines, size)

    start = time.perf_counter()
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None,
                      silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        print(f"cluster start ({args.workers} worker processes): {time.perf_counter() - start:.1f} s")
        baseline = client.run(_rss)
        tokenizer = varezuzad.Dictionary().tokenizer()

        def run() -> None:
            vd.write_lines(vd.wakati(vd.read_lines(path, blocksize=args.blocksize), tokenizer),
                           os.path.join(work, "cluster"))

        def workers_cpu() -> float:
            return sum(client.run(time.process_time).values())

        report("cluster, first run (opens dict)", timed(run, 1, workers_cpu), lines, size)
        cluster = report(f"cluster, {args.workers} workers", timed(run, args.repeat, workers_cpu), lines, size)
        print(f"speed-up over one process: {single / cluster:.2f}x (CPU: the workers' processes only)")
        after = client.run(_rss)
        for worker in sorted(after):
            print(f"worker RSS: {baseline[worker] / 2**20:.0f} MiB before, {after[worker] / 2**20:.0f} MiB after")


def _rss() -> int:
    import psutil

    return int(psutil.Process().memory_info().rss)


if __name__ == "__main__":
    main()
