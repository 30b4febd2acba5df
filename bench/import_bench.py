#!/usr/bin/env python3
"""Building the core dictionary from IPAdic against mecab-dict-index on the same sources.

    bench/import_bench.py [--src /usr/share/mecab/dic/ipadic] [--runs 3]

Times, each in a fresh process (median of --runs, wall clock and CPU):
- mecab-dict-index -d SRC -o OUT -f euc-jp -t utf-8;
- varezuzad without split derivation: `import-mecab --no-derive-splits`, then `build-system`;
- varezuzad with split derivation (the core dictionary's build): the same with --derive-splits.
The conversion and the build are also timed on their own.
"""

from __future__ import annotations

import argparse
import os
import statistics
import sys
import tempfile
from typing import List, Tuple

from child_time import run_timed

MECAB_DICT_INDEX = "/usr/lib/mecab/mecab-dict-index"


def median_of(runs: int, commands: List[List[str]]) -> Tuple[float, float]:
    """Median wall and CPU seconds of running `commands` one after the other."""
    walls, cpus = [], []
    for _ in range(runs):
        wall = cpu = 0.0
        for command in commands:
            w, c = run_timed(command)
            wall, cpu = wall + w, cpu + c
        walls.append(wall)
        cpus.append(cpu)
    return statistics.median(walls), statistics.median(cpus)


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--src", default="/usr/share/mecab/dic/ipadic")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()

    with tempfile.TemporaryDirectory() as work:
        mecab_out = os.path.join(work, "mecab")
        os.mkdir(mecab_out)
        ours = [sys.executable, "-m", "varezuzad"]
        rows = [("mecab-dict-index", [[MECAB_DICT_INDEX, "-d", args.src, "-o", mecab_out, "-f", "euc-jp",
                                       "-t", "utf-8"]])]
        for splits in ("--no-derive-splits", "--derive-splits"):
            out = os.path.join(work, splits.strip("-"))
            convert = [*ours, "import-mecab", "--encoding", "euc-jp", splits, args.src, out]
            build = [*ours, "build-system", "--matrix", os.path.join(out, "matrix.def"), "-o",
                     os.path.join(out, "system.dic"), os.path.join(out, "lexicon.csv")]
            rows += [(f"varezuzad {splits}: convert", [convert]), (f"varezuzad {splits}: build", [build]),
                     (f"varezuzad {splits}: convert + build", [convert, build])]
        results = [(name, *median_of(args.runs, commands)) for name, commands in rows]

    base_wall, base_cpu = results[0][1], results[0][2]
    print(f"{'':44} {'wall':>8} {'CPU':>8}   (median of {args.runs}; ratio to mecab-dict-index)")
    for name, wall, cpu in results:
        print(f"{name:44} {wall:7.2f}s {cpu:7.2f}s   {wall / base_wall:5.2f}x {cpu / base_cpu:5.2f}x")


if __name__ == "__main__":
    main()
