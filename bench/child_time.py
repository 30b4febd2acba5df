"""Timing of a child command, shared by the benchmark scripts."""

from __future__ import annotations

import resource
import subprocess
import time
from typing import Sequence, Tuple


def run_timed(command: Sequence[str]) -> Tuple[float, float]:
    """(wall seconds, CPU seconds: user + system) of one run of `command`, output discarded."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
