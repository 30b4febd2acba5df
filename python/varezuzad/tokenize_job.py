"""The command line's tokenizing job: inputs read in blocks of whole lines, each block analysed
and formatted in one native call on a TokenizerPool thread, outputs written in input order.

Every input gives at least one block (an empty one for an empty input), so that every input
gets its output, if only an empty one. Output goes either to one stream for all inputs or to
one file per input; each output file appears only when its input is complete.
"""

from __future__ import annotations

import contextlib
import dataclasses
import glob
import os
import sys
from typing import BinaryIO, Callable, Dict, Iterator, List, Optional, Sequence, Tuple

from .atomic_output import open_binary_replaced_on_success
from .errors import VelkariError
from .parallel import TokenizerPool
from .progress import Progress
from .varezuzad import Tokenizer

STDIN = "-"
OUTPUT_FORMATS = ("mecab", "wakati", "json")
# Large enough that a block costs one native call per quarter megabyte, small enough that the
# blocks in flight hold little memory.
BLOCK_BYTES = 1 << 18


class JobError(Exception):
    """A failure of the job at a place in an input ("name:line: message")."""


def input_name(path: str) -> str:
    return "<stdin>" if path == STDIN else path


@contextlib.contextmanager
def open_input(path: str) -> Iterator[BinaryIO]:
    if path == STDIN:
        yield sys.stdin.buffer
        return
    with open(path, "rb") as stream:
        yield stream


def expand_inputs(arguments: Sequence[str]) -> List[str]:
    """The input files named by the arguments: a glob pattern that names no existing file
    ("corpus/**/*.txt", quoted so that the shell leaves it alone) stands for the files it
    matches, in sorted order. A pattern that matches nothing fails."""
    inputs: List[str] = []
    for argument in arguments:
        if argument == STDIN or os.path.exists(argument) or not any(c in argument for c in "*?["):
            inputs.append(argument)
            continue
        matches = sorted(p for p in glob.glob(argument, recursive=True) if not os.path.isdir(p))
        if not matches:
            raise JobError(f"{argument}: no file matches")
        inputs.extend(matches)
    return inputs


@dataclasses.dataclass(frozen=True)
class Block:
    input: int       # index of the input it comes from
    data: bytes      # whole lines; only the last block of an input may end without a line end
    first_line: int  # number of its first line in the input, counted from 1


def read_blocks(inputs: Sequence[str], line_by_line: bool = False) -> Iterator[Block]:
    """The blocks of the inputs, in order. A block is what one read returns (a pipe gives what
    is there, without waiting for a full block), cut after its last line end; `line_by_line`
    makes every line a block of its own (for a terminal)."""
    for index, path in enumerate(inputs):
        with open_input(path) as stream:
            try:
                yield from _blocks_of(stream, index, line_by_line)
            except OSError as e:
                e.filename = e.filename or input_name(path)
                raise


def _blocks_of(stream: BinaryIO, index: int, line_by_line: bool) -> Iterator[Block]:
    read: Callable[[], bytes] = stream.readline if line_by_line else lambda: stream.read1(BLOCK_BYTES)  # type: ignore[attr-defined]
    pending = bytearray()  # the start of a line whose end has not been read yet
    line = 1
    produced = False
    while data := read():
        searched = len(pending)
        pending += data
        cut = pending.rfind(b"\n", searched) + 1
        if cut == 0:
            continue
        block = bytes(pending[:cut])
        del pending[:cut]
        yield Block(index, block, line)
        line += block.count(b"\n")
        produced = True
    if pending or not produced:
        yield Block(index, bytes(pending), line)


AnalysedBlock = Tuple[Block, Tuple[bytes, int, Optional[VelkariError]]]


def analyse_blocks(pool: TokenizerPool, blocks: Iterator[Block], output_format: str) -> Iterator[AnalysedBlock]:
    """Each block with (its output, the number of lines written, the error of the line after
    them or None), in input order."""
    def analyse(tokenizer: Tokenizer, block: Block) -> AnalysedBlock:
        return block, tokenizer._analyze_lines(block.data, output_format)

    return pool.imap(analyse, blocks)


def failure_at(block: Block, lines_done: int, error: VelkariError, name: str) -> JobError:
    """The error of the line after the first `lines_done` lines of `block`, named by its input
    and line number. A line that is not UTF-8 is described as Python's decoder sees it."""
    start = 0
    for _ in range(lines_done):
        start = block.data.index(b"\n", start) + 1
    end = block.data.find(b"\n", start)
    raw = block.data[start:] if end < 0 else block.data[start:end + 1]
    where = f"{name}:{block.first_line + lines_done}"
    try:
        raw.decode("utf-8")
    except UnicodeDecodeError as e:
        return JobError(f"{where}: not valid UTF-8 ({e.reason})")
    return JobError(f"{where}: {error}")


class Outputs:
    """Where the output of each input goes: one stream for all, or one file per input in a
    directory (opened when the input's first block arrives, complete when the next input's
    does or the job ends)."""

    def __init__(self, files: contextlib.ExitStack, combined: Optional[BinaryIO] = None,
                 paths: Optional[Sequence[str]] = None):
        self._files = files
        self._combined = combined
        self._paths = paths
        self._current: Optional[Tuple[int, contextlib.ExitStack, BinaryIO]] = None

    def stream_for(self, input_index: int) -> BinaryIO:
        if self._combined is not None:
            return self._combined
        assert self._paths is not None
        if self._current is not None and self._current[0] == input_index:
            return self._current[2]
        self.finish()
        file = self._files.enter_context(contextlib.ExitStack())
        stream = file.enter_context(open_binary_replaced_on_success(self._paths[input_index]))
        self._current = (input_index, file, stream)
        return stream

    def finish(self) -> None:
        """Completes the output file being written (if any)."""
        if self._current is not None:
            self._current[1].close()
            self._current = None


def output_paths(inputs: Sequence[str], directory: str) -> List[str]:
    """One output file per input in `directory`, named like the input. Fails for standard
    input, for two inputs of the same name, and for an output that would replace its input."""
    paths = []
    seen: Dict[str, str] = {}
    for path in inputs:
        if path == STDIN:
            raise JobError("standard input has no name to write its output under: use -o instead of --output-dir")
        name = os.path.basename(path)
        if name in seen:
            raise JobError(f"{seen[name]} and {path} would both be written to {os.path.join(directory, name)}")
        seen[name] = path
        out = os.path.join(directory, name)
        if os.path.exists(out) and os.path.samefile(out, path):
            raise JobError(f"{path}: the output would replace the input")
        paths.append(out)
    return paths


def run(pool: TokenizerPool, inputs: Sequence[str], output_format: str, outputs: Outputs,
        progress: Progress, sized: Sequence[bool], interactive: bool = False) -> None:
    """Tokenizes the inputs into `outputs`. `sized[i]` tells whether input i counts in the
    progress (regular files); `interactive` reads line by line and flushes every line."""
    for block, (output, lines_done, error) in analyse_blocks(pool, read_blocks(inputs, interactive), output_format):
        stream = outputs.stream_for(block.input)
        stream.write(output)
        if error is not None:
            raise failure_at(block, lines_done, error, input_name(inputs[block.input]))
        if interactive:
            stream.flush()
        if sized[block.input]:
            progress.advance(len(block.data))
    outputs.finish()
