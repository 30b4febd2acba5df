#!/usr/bin/env python3
"""Every speed comparison in one run, as ratios.

    python3 bench/compare_all.py [--corpus FILE] [--repeat N] [--janome] [--sections 1,2,...] [--open-runs N]

1. Python API: tokenize every line of the corpus and read every morpheme's surface and part of
   speech (Vibrato: surface() and feature(); fugashi: surface and feature). CPU seconds of the
   loop, dictionary loading excluded. varezuzad uses the "core" dictionary; Vibrato is built
   with Vibrato.from_textdict from the same IPAdic files (Debian's mecab-ipadic, converted to
   UTF-8), ignore_space=True; fugashi uses the dictionary of the `ipadic` package.
2. The binding's share: the same loop minus the analysis of the same lines through the bulk
   path (Tokenizer._analyze_lines into wakati, no Python object per morpheme), what is spent
   between the core and Python.
3. Command line: `varezuzad -j 1 FILE` against `mecab FILE` (MeCab's format) and `-O wakati`
   against `mecab -Owakati`: CPU seconds of the whole process, start-up included.
4. All cores: the wall time of `varezuzad -j N FILE` and of TokenizerPool.map over the lines
   (the consumer counting morphemes) on 1 and 2 threads (and N when there are more cores), with
   the CPU seconds, which show whether threads add work or only wait for a core; and as a
   control, hashing (no GIL, no shared data) on as many threads: the speed-up the machine
   offers at that moment. The runs are interleaved round by round and each speed-up is taken
   within a round.
5. The C++ analysis: `varezuzad_analyze --summary` against `mecab -Owakati` in CPU time
   (bench/analyze_bench.sh, which builds the Release tool).
6. Building the core dictionary from IPAdic against mecab-dict-index on the same sources
   (bench/import_bench.py).
7. Opening: `Dictionary()` to a ready tokenizer (import not counted), the first call in each of
   --open-runs fresh processes (what a user pays) and the later calls in them, against the goal
   of 5 ms (milliseconds of wall time, medians).

--sections picks some of them (default: all; 2 comes with 1).

Vibrato, fugashi, ipadic (and Janome with --janome, which is slow) are installed from PyPI into
a benchmark-only environment, build/bench-env, never into the project's own. varezuzad runs in
the Python that runs this script. Each run is a fresh process. The runs of a section are made
in --repeat rounds of one run of each, so that the figures of a round saw nearly the same load;
times are medians over the rounds, and each ratio is the median of the ratios within the rounds
(the machine may be shared and noisy, even in CPU time).
"""

from __future__ import annotations

import argparse
import functools
import glob
import json
import os
import statistics
import subprocess
import sys
import time
import venv
from pathlib import Path
from typing import Callable, Dict, List, Optional, Sequence, Tuple

from child_time import run_timed

REPO = Path(__file__).resolve().parents[1]
BENCH_ENV = REPO / "build" / "bench-env"
BENCH_DATA = REPO / "build" / "bench-data"
PEERS = ["vibrato", "fugashi", "ipadic"]
IPADIC_SOURCE = Path("/usr/share/mecab/dic/ipadic")
DEFAULT_CORPUS = next((str(p) for p in (REPO.parent / "shared" / "corpus" / "manpages-ja.txt",
                                        Path("/work/shared/corpus/manpages-ja.txt")) if p.exists()),
                      "/work/shared/corpus/manpages-ja.txt")


# ---------------------------------------------------------------------------------------------
# Workers: each measurement runs in a process of its own and prints one JSON object.


def read_lines(corpus: str) -> List[str]:
    with open(corpus, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def timed(loop: Callable[[], int]) -> Dict[str, float]:
    loop()  # warm-up: page cache, lazily built tables
    cpu, wall = time.process_time(), time.perf_counter()
    morphemes = loop()
    return {"cpu": time.process_time() - cpu, "wall": time.perf_counter() - wall, "morphemes": morphemes}


def worker_varezuzad_loop(lines: List[str]) -> Dict[str, float]:
    import varezuzad

    tokenizer = varezuzad.Dictionary().tokenizer()

    def loop() -> int:
        n = 0
        for line in lines:
            for m in tokenizer.tokenize(line):
                m.surface()
                m.part_of_speech()
                n += 1
        return n

    return timed(loop)


def worker_varezuzad_core(lines: List[str]) -> Dict[str, float]:
    """The analysis alone: the lines in blocks of a quarter megabyte, each analysed in one
    native call into wakati text (the command line's bulk path), with no Python object per
    morpheme."""
    import varezuzad

    tokenizer = varezuzad.Dictionary().tokenizer()
    blocks, block = [], []
    for line in lines:
        block.append(line)
        if len(block) == 2048:
            blocks.append(("\n".join(block) + "\n").encode("utf-8"))
            block = []
    if block:
        blocks.append(("\n".join(block) + "\n").encode("utf-8"))

    def loop() -> int:
        n = 0
        for data in blocks:
            output, _, error = tokenizer._analyze_lines(data, "wakati")
            if error is not None:
                raise error
            n += output.count(b" ") + output.count(b"\n")
        return n

    return timed(loop)


def worker_vibrato(lines: List[str]) -> Dict[str, float]:
    import vibrato  # type: ignore[import-not-found]  # the benchmark environment's

    files = [BENCH_DATA / "ipadic-utf8" / name for name in ("lex.csv", "matrix.def", "char.def", "unk.def")]
    tokenizer = vibrato.Vibrato.from_textdict(*(f.read_text(encoding="utf-8") for f in files), ignore_space=True)

    def loop() -> int:
        n = 0
        for line in lines:
            for token in tokenizer.tokenize(line):
                token.surface()
                token.feature()
                n += 1
        return n

    return timed(loop)


def worker_fugashi(lines: List[str]) -> Dict[str, float]:
    import fugashi  # type: ignore[import-not-found]  # the benchmark environment's
    import ipadic  # type: ignore[import-not-found]  # the benchmark environment's

    tagger = fugashi.GenericTagger(ipadic.MECAB_ARGS)

    def loop() -> int:
        n = 0
        for line in lines:
            for word in tagger(line):
                word.surface
                word.feature
                n += 1
        return n

    return timed(loop)


def worker_janome(lines: List[str]) -> Dict[str, float]:
    from janome.tokenizer import Tokenizer  # type: ignore[import-not-found]  # the benchmark environment's

    tokenizer = Tokenizer()

    def loop() -> int:
        n = 0
        for line in lines:
            for token in tokenizer.tokenize(line):
                token.surface
                token.part_of_speech
                n += 1
        return n

    return timed(loop)


def worker_pool(lines: List[str], threads: int) -> Dict[str, float]:
    import varezuzad

    with varezuzad.TokenizerPool(varezuzad.Dictionary(), threads=threads) as pool:
        def loop() -> int:
            return sum(len(result) for result in pool.map(lines))

        return timed(loop)


def worker_hashing(lines: List[str], threads: int) -> Dict[str, float]:
    """The machine's own speed-up at this moment: a fixed amount of hashing (which runs without
    the GIL) shared among `threads` threads. On a busy machine it stays far below the number of
    threads, and so does any other figure of this kind."""
    import hashlib
    import threading

    data = b"\0" * (1 << 20)
    rounds = 512

    def hash_share() -> None:
        digest = hashlib.sha256()
        for _ in range(rounds // threads):
            digest.update(data)

    def loop() -> int:
        workers = [threading.Thread(target=hash_share) for _ in range(threads)]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        return rounds

    return timed(loop)


WORKERS: Dict[str, Callable[..., Dict[str, float]]] = {
    "varezuzad-loop": worker_varezuzad_loop,
    "varezuzad-core": worker_varezuzad_core,
    "vibrato": worker_vibrato,
    "fugashi": worker_fugashi,
    "janome": worker_janome,
    "pool": worker_pool,
    "hashing": worker_hashing,
}


def run_worker(name: str, corpus: str, extra: Sequence[str]) -> None:
    lines = read_lines(corpus)
    result = WORKERS[name](lines, *(int(x) for x in extra))
    print(json.dumps(result))


# ---------------------------------------------------------------------------------------------
# Setting up the peers.


def bench_python() -> str:
    """The benchmark environment's Python, with the peers installed in it."""
    python = BENCH_ENV / "bin" / "python"
    if not python.exists():
        print(f"creating {BENCH_ENV} for the peers", file=sys.stderr)
        venv.create(BENCH_ENV, with_pip=True)
    missing = subprocess.run([str(python), "-c", "import vibrato, fugashi, ipadic"], capture_output=True).returncode
    if missing:
        print(f"installing {' '.join(PEERS)} into {BENCH_ENV}", file=sys.stderr)
        subprocess.run([str(python), "-m", "pip", "install", "-q", *PEERS], check=True)
    return str(python)


def prepare_ipadic_utf8() -> None:
    """Debian's IPAdic (EUC-JP) as the UTF-8 text files Vibrato.from_textdict reads: the
    lexicon CSV files concatenated into lex.csv, and matrix.def, char.def and unk.def."""
    out = BENCH_DATA / "ipadic-utf8"
    if (out / "lex.csv").exists():
        return
    out.mkdir(parents=True, exist_ok=True)
    lexicon = "".join(Path(p).read_bytes().decode("euc-jp") for p in sorted(glob.glob(str(IPADIC_SOURCE / "*.csv"))))
    (out / "lex.csv.tmp").write_text(lexicon, encoding="utf-8")
    for name in ("matrix.def", "char.def", "unk.def"):
        (out / name).write_text((IPADIC_SOURCE / name).read_bytes().decode("euc-jp"), encoding="utf-8")
    os.replace(out / "lex.csv.tmp", out / "lex.csv")


# ---------------------------------------------------------------------------------------------
# Measuring.


def run_worker_once(python: str, name: str, corpus: str, *extra: str) -> Dict[str, float]:
    """One run of a worker in a fresh process."""
    out = subprocess.run([python, __file__, "--worker", name, "--corpus", corpus, *extra], check=True,
                         capture_output=True, text=True).stdout
    result: Dict[str, float] = json.loads(out.strip().splitlines()[-1])
    return result


def run_command_once(command: Sequence[str]) -> Dict[str, float]:
    """The CPU seconds (user + system) and wall seconds of one run of a command, output discarded."""
    wall, cpu = run_timed(command)
    return {"cpu": cpu, "wall": wall}


def median_of(runs: List[Dict[str, float]]) -> Dict[str, float]:
    return {key: statistics.median(run[key] for run in runs) for key in runs[0]}


def interleaved(runs: Dict[str, Callable[[], Dict[str, float]]], repeat: int) -> Dict[str, List[Dict[str, float]]]:
    """`repeat` rounds of one run of each: figures compared within a round saw nearly the same
    load, which on a shared machine changes from one minute to the next."""
    results: Dict[str, List[Dict[str, float]]] = {name: [] for name in runs}
    for _ in range(repeat):
        for name, run in runs.items():
            results[name].append(run())
    return results


def ratio(results: Dict[str, List[Dict[str, float]]], numerator: str, denominator: str, key: str) -> float:
    """The median over the rounds of `key` of `numerator` over that of `denominator`."""
    return statistics.median(a[key] / b[key] for a, b in zip(results[numerator], results[denominator]))


def available_cores() -> int:
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)


def load_average() -> str:
    """The load average over 1, 5 and 15 minutes: wall times mean little on a busy machine."""
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def row(label: str, seconds: float, factor: Optional[float] = None, note: str = "") -> None:
    factor_text = f"{factor:6.2f}x" if factor is not None else " " * 7
    print(f"  {label:<44} {seconds:8.2f} s  {factor_text}  {note}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    parser.add_argument("--repeat", type=int, default=3, help="runs per figure; the median is shown")
    parser.add_argument("--janome", action="store_true", help="also run Janome (minutes on the whole corpus)")
    parser.add_argument("--sections", default="1,2,3,4,5,6,7", help="comma-separated section numbers to run")
    parser.add_argument("--open-runs", type=int, default=31, help="fresh processes of section 7")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    parser.add_argument("extra", nargs="*", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        run_worker(args.worker, args.corpus, args.extra)
        return 0

    sections = {int(n) for n in args.sections.split(",") if n.strip()}
    peers = ""
    if sections & {1, 2}:
        peers = bench_python()
        prepare_ipadic_utf8()
    ours = sys.executable
    lines = read_lines(args.corpus)
    size = sum(len(line.encode("utf-8")) + 1 for line in lines)
    cores = available_cores()
    print(f"corpus: {args.corpus}, {len(lines)} lines, {size / 1e6:.1f} MB; {cores} cores; "
          f"median of {args.repeat} runs; load average {load_average()}")

    if sections & {1, 2}:
        python_api(args, ours, peers)
    if 3 in sections:
        command_line(args, ours)
    if 4 in sections:
        all_cores(args, ours, cores)
    if 5 in sections:
        print("\n5. The C++ analysis against mecab -Owakati (CPU s; bench/analyze_bench.sh)", flush=True)
        subprocess.run(["bash", str(REPO / "bench" / "analyze_bench.sh"), args.corpus, str(args.repeat)], check=True)
    if 6 in sections:
        print("\n6. Building the core dictionary from IPAdic against mecab-dict-index (bench/import_bench.py)",
              flush=True)
        subprocess.run([ours, str(REPO / "bench" / "import_bench.py"), "--runs", str(args.repeat)], check=True)
    if 7 in sections:
        opening(args, ours)
    print(f"\nload average at the end: {load_average()}")
    return 0


def python_api(args: argparse.Namespace, ours: str, peers: str) -> None:
    print("\n1. Python API, tokenize + surface + part of speech of every morpheme (CPU s, median; ratio: the "
          "median over the rounds of the peer's time over varezuzad's)")
    peer_names = ["vibrato", "fugashi"] + (["janome"] if args.janome else [])
    api: Dict[str, Callable[[], Dict[str, float]]] = {
        "varezuzad": functools.partial(run_worker_once, ours, "varezuzad-loop", args.corpus),
        "analysis": functools.partial(run_worker_once, ours, "varezuzad-core", args.corpus),
        **{peer: functools.partial(run_worker_once, peers, peer, args.corpus) for peer in peer_names},
    }
    results = interleaved(api, args.repeat)
    loop = median_of(results["varezuzad"])
    row("varezuzad", loop["cpu"], note=f"{loop['morphemes']:.0f} morphemes")
    for peer in peer_names:
        figures = median_of(results[peer])
        row(peer, figures["cpu"], ratio(results, peer, "varezuzad", "cpu"), f"{figures['morphemes']:.0f} morphemes")

    print("\n2. Where varezuzad's Python loop spends its time (CPU s, median; the binding's share is the "
          "median over the rounds)")
    row("analysis of the same lines (bulk path)", median_of(results["analysis"])["cpu"])
    binding = statistics.median(a["cpu"] - b["cpu"] for a, b in zip(results["varezuzad"], results["analysis"]))
    row("binding: loop minus analysis", binding,
        note=f"{binding / loop['morphemes'] * 1e9:.0f} ns per morpheme, {binding / loop['cpu'] * 100:.0f} % of the loop")


# One process: the first Dictionary() to a ready tokenizer, then five more, in milliseconds.
OPENING = """
import json, statistics, time, varezuzad
def opening():
    start = time.perf_counter()
    varezuzad.Dictionary().tokenizer()
    return (time.perf_counter() - start) * 1e3
first = opening()
print(json.dumps({"first": first, "warm": statistics.median(opening() for _ in range(5))}))
"""

GOAL_OPENING_MS = 5.0


def opening(args: argparse.Namespace, ours: str) -> None:
    print(f"\n7. Opening: Dictionary().tokenizer(), import not counted (ms of wall time, median over "
          f"{args.open_runs} fresh processes; goal: the first call <= {GOAL_OPENING_MS:.0f} ms)")
    runs = [json.loads(subprocess.run([ours, "-c", OPENING], check=True, capture_output=True, text=True).stdout)
            for _ in range(args.open_runs)]
    first = statistics.median(run["first"] for run in runs)
    verdict = "met" if first <= GOAL_OPENING_MS else "missed"
    print(f"  {'first call in a fresh process':<44} {first:8.2f} ms  goal {verdict}")
    print(f"  {'later calls in the same process':<44} {statistics.median(run['warm'] for run in runs):8.2f} ms")


def cli_command(python: str) -> List[str]:
    return [python, "-m", "varezuzad", "--no-progress"]


def command_line(args: argparse.Namespace, ours: str) -> None:
    print("\n3. Command line on the corpus file, one thread (CPU s of the process, median; ratio: the median "
          "over the rounds of MeCab's time over varezuzad's)")
    cli = cli_command(ours)
    mecab = ["mecab", "-b", "4000000"]
    formats: List[Tuple[str, List[str], List[str]]] = [("MeCab format", [], []), ("wakati", ["-O", "wakati"], ["-Owakati"])]
    commands: Dict[str, Callable[[], Dict[str, float]]] = {}
    for label, options, mecab_options in formats:
        commands[f"varezuzad -j 1, {label}"] = functools.partial(run_command_once, [*cli, "-j", "1", *options, args.corpus])
        commands[f"mecab, {label}"] = functools.partial(run_command_once, [*mecab, *mecab_options, args.corpus])
    results = interleaved(commands, args.repeat)
    for label, _, _ in formats:
        row(f"varezuzad -j 1, {label}", median_of(results[f"varezuzad -j 1, {label}"])["cpu"])
        row(f"mecab, {label}", median_of(results[f"mecab, {label}"])["cpu"],
            ratio(results, f"mecab, {label}", f"varezuzad -j 1, {label}", "cpu"))


def all_cores(args: argparse.Namespace, ours: str, cores: int) -> None:
    print("\n4. All cores (wall s, median; ratio: the median over the rounds of the speed-up over one "
          "thread in the same round)")
    counts = sorted({1, 2, cores})
    cli = cli_command(ours)
    runs: Dict[str, Callable[[], Dict[str, float]]] = {}
    for n in counts:
        runs[f"cli {n}"] = functools.partial(run_command_once, [*cli, "-j", str(n), args.corpus])
    for n in counts:
        runs[f"pool {n}"] = functools.partial(run_worker_once, ours, "pool", args.corpus, str(n))
    for n in counts:
        runs[f"hashing {n}"] = functools.partial(run_worker_once, ours, "hashing", args.corpus, str(n))
    results = interleaved(runs, args.repeat)
    labels = {"cli": "varezuzad -j {n} FILE (MeCab format)", "pool": "TokenizerPool.map, {n} thread(s)",
              "hashing": "control: hashing on {n} thread(s)"}
    for kind, label in labels.items():
        for n in counts:
            figures = median_of(results[f"{kind} {n}"])
            speed_up = ratio(results, f"{kind} 1", f"{kind} {n}", "wall") if n > 1 else None
            row(label.format(n=n), figures["wall"], speed_up, f"{figures['cpu']:.2f} s CPU")


if __name__ == "__main__":
    sys.exit(main())
