"""Tokenizing a corpus with Dask, on the cores of one machine or on a cluster.

Needs Dask (``pip install 'varezuzad[dask]'``)::

    from dask.distributed import Client
    import varezuzad
    from varezuzad import dask as vd

    client = Client(n_workers=4, threads_per_worker=1)       # or Client("scheduler:8786")
    lines = vd.read_lines("corpus/*.txt", blocksize="16MiB")
    vd.write_lines(vd.wakati(lines), "out/")                  # out/part-00000.txt, ...
    records = vd.records(lines).take(3)                       # per line, a list of dicts

The tokenizer travels to the workers pickled (its dictionary's recipe, mode, fields and
projection); each worker process opens the dictionary once, whatever number of tasks it runs,
and makes a tokenizer of its own for every task, so workers may run several threads. The
dictionary files must be at the same paths on every machine (dictionary types such as
"core" are found among the packages installed there).

Long lines are analysed in pieces as the command line does; offsets in records are
characters within the line.
"""

from __future__ import annotations

import copy
import json
import os
import re
from typing import Any, Dict, Iterable, List, Optional, Sequence, Union

import dask.bag
from dask.base import compute
from dask.delayed import delayed

from .atomic_output import open_replaced_on_success
from .varezuzad import Dictionary, Tokenizer

Record = Dict[str, Any]


def read_lines(paths: Union[str, Sequence[str]], blocksize: Union[None, int, str] = None) -> dask.bag.Bag:
    """The lines of UTF-8 text files without their line ends: one partition per file, or per
    `blocksize` bytes of each file (an int or a text such as "16MiB")."""
    return dask.bag.read_text(paths, blocksize=blocksize, encoding="utf-8").map(_without_line_end)


def wakati(lines: dask.bag.Bag, tokenizer: Optional[Tokenizer] = None) -> dask.bag.Bag:
    """Each line as its surfaces separated by spaces (white space between words left out)."""
    return lines.map_partitions(_wakati_partition, _or_default(tokenizer))


def records(lines: dask.bag.Bag, tokenizer: Optional[Tokenizer] = None) -> dask.bag.Bag:
    """Each line as a list of morpheme records: dicts with "surface", "pos" (six str),
    "normalized_form", "begin" and "end" (character offsets in the line)."""
    return lines.map_partitions(_records_partition, _or_default(tokenizer))


_PART_NAME = "part-{:05d}.txt"
_PART_PATTERN = re.compile(r"part-\d{5,}\.txt")


def write_lines(lines: dask.bag.Bag, directory: str) -> List[str]:
    """Writes the bag's str elements, one per line, to ``directory/part-NNNNN.txt`` (one file
    per partition, in order; the directory is created) and returns the paths. Runs the
    computation; each file appears only when complete. Part files of an earlier run with more
    partitions are removed once every part is written, so the directory holds this output only."""
    os.makedirs(directory, exist_ok=True)
    paths = [os.path.join(directory, _PART_NAME.format(i)) for i in range(lines.npartitions)]
    writes = [delayed(_write_partition)(part, path) for part, path in zip(lines.to_delayed(), paths)]
    compute(*writes)
    written = {os.path.basename(path) for path in paths}
    for name in os.listdir(directory):
        if _PART_PATTERN.fullmatch(name) and name not in written:
            os.unlink(os.path.join(directory, name))
    return paths


# ---------------------------------------------------------------------------
# What runs on the workers.


def wakati_lines(lines: Iterable[str], tokenizer: Tokenizer) -> List[str]:
    """`wakati` for lines in this process (the same text, line for line)."""
    return _formatted(lines, tokenizer, "wakati")


def record_lines(lines: Iterable[str], tokenizer: Tokenizer) -> List[List[Record]]:
    """`records` for lines in this process."""
    return [[{
        "surface": m["surface"],
        "pos": tuple(m["pos"]),
        "normalized_form": m["normalized_form"],
        "begin": m["begin"],
        "end": m["end"],
    } for m in json.loads(line)["morphemes"]] for line in _formatted(lines, tokenizer, "json")]


def _formatted(lines: Iterable[str], tokenizer: Tokenizer, output_format: str) -> List[str]:
    """The output of every line in an output format of the command line, without its line end:
    all lines in one call of the bulk path. A line end inside a line is analysed as the space
    it is to the analyzer (both are white space)."""
    block = "".join(line.replace("\n", " ") + "\n" for line in lines).encode("utf-8")
    output, _, error = tokenizer._analyze_lines(block, output_format)
    if error is not None:
        raise error
    return output.decode("utf-8").split("\n")[:-1]


def _wakati_partition(lines: Iterable[str], tokenizer: Tokenizer) -> List[str]:
    return wakati_lines(lines, _own(tokenizer))


def _records_partition(lines: Iterable[str], tokenizer: Tokenizer) -> List[List[Record]]:
    return record_lines(lines, _own(tokenizer))


def _own(tokenizer: Tokenizer) -> Tokenizer:
    """A tokenizer for this task alone: tasks on other threads of a worker may have been handed
    the same object, and a tokenizer serves one call at a time. The copy shares the dictionary
    (opened once per process)."""
    return copy.copy(tokenizer)


def _or_default(tokenizer: Optional[Tokenizer]) -> Tokenizer:
    return tokenizer if tokenizer is not None else Dictionary().tokenizer()


def _without_line_end(line: str) -> str:
    return line.rstrip("\r\n")


def _write_partition(lines: Iterable[str], path: str) -> None:
    with open_replaced_on_success(path) as stream:
        for line in lines:
            stream.write(line)
            stream.write("\n")
