"""Times a full system dictionary build with varezuzad.build_system_dic.

    python3 bench/build_bench.py [SOURCE_DIR [OUTPUT]]

SOURCE_DIR holds matrix.def and lexicon.csv, as written by varezuzad.mecab_import (by default
build/ipadic, which scripts/build_ipadic.sh prepares). Prints the builder's report (step, size,
seconds), the time the report leaves out and the wall-clock time of the whole call; the
dictionary goes to OUTPUT (a temporary file by default, removed afterwards).
"""
import os
import sys
import tempfile
import time

import varezuzad


def main(argv):
    source = argv[1] if len(argv) > 1 else "build/ipadic"
    matrix = os.path.join(source, "matrix.def")
    lexicon = os.path.join(source, "lexicon.csv")
    for path in (matrix, lexicon):
        if not os.path.exists(path):
            sys.exit(f"build_bench: {path} is missing (run scripts/build_ipadic.sh first)")
    keep = len(argv) > 2
    output = argv[2] if keep else os.path.join(tempfile.mkdtemp(), "system.dic")
    try:
        started = time.perf_counter()
        report = varezuzad.build_system_dic(matrix, [lexicon], output, description="build_bench")
        elapsed = time.perf_counter() - started
        for step, size, seconds in report:
            print(f"{step:>24}  {size:>12}  {seconds:8.3f}s")
        # The report times the reading, the resolution and the writing of each part; the rest
        # is mostly the string layout (beside the word index and the trie, which it outlasts)
        # and the output file.
        print(f"{'not in the report':>24}  {'':>12}  {elapsed - sum(r[2] for r in report):8.3f}s")
        print(f"{'total':>24}  {os.path.getsize(output):>12}  {elapsed:8.3f}s")
    finally:
        if not keep and os.path.exists(output):
            os.unlink(output)
            os.rmdir(os.path.dirname(output))


if __name__ == "__main__":
    main(sys.argv)
