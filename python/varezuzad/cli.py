"""The ``varezuzad`` command: tokenize text, build dictionaries, import MeCab-format sources.

    varezuzad [-m A|B|C] [-d DICT] [-c CONFIG] [-p PROJECTION] [-O mecab|wakati|json] [-o OUT] [FILE ...]
    varezuzad build-system -m MATRIX -o OUT [-d DESCRIPTION] LEXICON [LEXICON ...]
    varezuzad build-user -s SYSTEM -o OUT [-d DESCRIPTION] LEXICON [LEXICON ...]
    varezuzad import-mecab [--encoding ENC] [--profile NAME] SRC_DIR OUT_DIR

Tokenizing reads the files (or standard input) line by line and writes, per line, either
MeCab-like "surface<TAB>features" lines and "EOS", one line of space-separated surfaces
(wakati), or one JSON object (json). Lines longer than the analyzer's input limit are cut at
sentence ends. Every output file is written under a temporary name and renamed into place
only on success, so a failed run leaves nothing half-written.
"""

from __future__ import annotations

import argparse
import contextlib
import io
import json
import os
import sys
import tempfile
import threading
import time
from typing import Callable, Iterable, Iterator, List, Optional, Sequence, TextIO, Tuple

PROG = "varezuzad"
SUBCOMMANDS = ("tokenize", "build-system", "build-user", "import-mecab")
FORMATS = ("mecab", "wakati", "json")
PROJECTIONS = ("surface", "normalized", "reading", "dictionary", "dictionary_and_surface",
               "normalized_and_surface", "normalized_nouns")

# The analyzer takes at most 49149 UTF-8 bytes at once, and its input-text rewriting may
# lengthen a text; pieces of a long line stay well below that.
MAX_PIECE_BYTES = 16384
SENTENCE_ENDS = "。．.！!？?\n"


class CliError(Exception):
    """A failure reported as "varezuzad: error: <message>" with exit status 1."""


# ---------------------------------------------------------------------------
# Output through temporary files.


@contextlib.contextmanager
def atomic_output(path: Optional[str], binary: bool = False) -> Iterator[TextIO]:
    """Yields a stream for `path` ("-" or None: standard output). A file is written under a
    temporary name in its directory and renamed to `path` only when the block succeeds."""
    if path is None or path == "-":
        if binary:
            yield sys.stdout.buffer
            return
        sys.stdout.flush()
        # UTF-8 whatever the locale says.
        out = io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8", newline="\n")
        try:
            yield out
            out.flush()
        finally:
            out.detach()
        return
    directory = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=f".{os.path.basename(path)}.", suffix=".tmp", dir=directory)
    try:
        with (os.fdopen(fd, "wb") if binary else os.fdopen(fd, "w", encoding="utf-8", newline="\n")) as f:
            yield f
        os.replace(tmp, path)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(tmp)
        raise


def temporary_path_for(path: str) -> str:
    """A fresh temporary file name beside `path` (the file is created empty)."""
    directory = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=f".{os.path.basename(path)}.", suffix=".tmp", dir=directory)
    os.close(fd)
    return tmp


# ---------------------------------------------------------------------------
# Progress on standard error.


class Progress:
    """A one-line progress bar on standard error, drawn only when it is a terminal."""

    def __init__(self, total: int, label: str, stream: TextIO = sys.stderr, enabled: Optional[bool] = None):
        self.total = max(total, 1)
        self.label = label
        self.stream = stream
        self.done = 0
        self.enabled = stream.isatty() if enabled is None else enabled
        self._last = 0.0
        self._started = time.monotonic()

    def advance(self, amount: int) -> None:
        self.done += amount
        now = time.monotonic()
        if self.enabled and now - self._last >= 0.2:
            self._last = now
            self._draw()

    def _draw(self) -> None:
        share = min(self.done / self.total, 1.0)
        width = 30
        filled = int(share * width)
        rate = self.done / max(time.monotonic() - self._started, 1e-9) / 1e6
        self.stream.write(f"\r{self.label} [{'#' * filled}{'.' * (width - filled)}] "
                          f"{share * 100:5.1f}% {rate:6.2f} MB/s")
        self.stream.flush()

    def close(self) -> None:
        if self.enabled:
            self._draw()
            self.stream.write("\n")
            self.stream.flush()


class Spinner:
    """Shows the elapsed time of a long step on a terminal's standard error until closed."""

    def __init__(self, label: str, stream: TextIO = sys.stderr):
        self.label = label
        self.stream = stream
        self._stop = threading.Event()
        self._thread = None
        if stream.isatty():
            self._thread = threading.Thread(target=self._run, daemon=True)
            self._thread.start()

    def _run(self) -> None:
        started = time.monotonic()
        frames = "|/-\\"
        i = 0
        while not self._stop.wait(0.25):
            self.stream.write(f"\r{self.label} {frames[i % 4]} {time.monotonic() - started:5.0f}s")
            self.stream.flush()
            i += 1

    def close(self) -> None:
        if self._thread is not None:
            self._stop.set()
            self._thread.join()
            self.stream.write("\r" + " " * (len(self.label) + 10) + "\r")
            self.stream.flush()


# ---------------------------------------------------------------------------
# Tokenizing.


def split_long_line(line: str, limit: int = MAX_PIECE_BYTES) -> List[str]:
    """Cuts `line` into pieces of at most `limit` UTF-8 bytes, after a sentence end where
    there is one in a piece, else after a space, else at a character boundary."""
    if len(line) * 4 <= limit or len(line.encode("utf-8")) <= limit:
        return [line]
    pieces = []
    rest = line
    while len(rest.encode("utf-8")) > limit:
        # The longest prefix within the byte limit.
        low, high = 1, min(len(rest), limit)
        while low < high:
            mid = (low + high + 1) // 2
            if len(rest[:mid].encode("utf-8")) <= limit:
                low = mid
            else:
                high = mid - 1
        window = rest[:low]
        cut = max(window.rfind(c) for c in SENTENCE_ENDS) + 1
        if cut <= 0:
            cut = max(window.rfind(" "), window.rfind("\u3000")) + 1
        if cut <= 0:
            cut = low
        pieces.append(rest[:cut])
        rest = rest[cut:]
    if rest:
        pieces.append(rest)
    return pieces


class LineTokenizer:
    """Tokenizes one line at a time, cutting long lines into pieces; yields for each
    morpheme (morpheme, offset of its piece in the line, in characters)."""

    def __init__(self, tokenizer):
        self.tokenizer = tokenizer
        self.out = None

    def morphemes(self, line: str) -> Iterator[Tuple[object, int]]:
        offset = 0
        for piece in split_long_line(line):
            self.out = self.tokenizer.tokenize(piece, out=self.out) if self.out is not None \
                else self.tokenizer.tokenize(piece)
            for m in self.out:
                yield m, offset
            offset += len(piece)


class MecabFormatter:
    """surface<TAB>POS1..POS6,dictionary form,reading per morpheme, then "EOS"."""

    def __init__(self):
        # Features by (word id, surface): a dictionary word's features depend on nothing else.
        self._cache = {}

    def format(self, line: str, morphemes: Iterable[Tuple[object, int]]) -> str:
        cache = self._cache
        parts = []
        for m, _ in morphemes:
            surface = m.surface()
            if not surface.strip():
                continue  # white space between words is not a morpheme of this output
            key = (m.word_id(), surface)
            features = cache.get(key)
            if features is None:
                features = ",".join(m.part_of_speech()) + "," + m.dictionary_form() + "," + m.reading_form()
                if len(cache) < 1_000_000:
                    cache[key] = features
            parts.append(surface + "\t" + features + "\n")
        parts.append("EOS\n")
        return "".join(parts)


class WakatiFormatter:
    def format(self, line: str, morphemes: Iterable[Tuple[object, int]]) -> str:
        return " ".join(s for s in (m.surface() for m, _ in morphemes) if s.strip()) + "\n"


class JsonFormatter:
    """One JSON object per line: the text and its morphemes with character offsets."""

    def format(self, line: str, morphemes: Iterable[Tuple[object, int]]) -> str:
        tokens = [{
            "surface": m.surface(),
            "begin": m.begin() + offset,
            "end": m.end() + offset,
            "pos": list(m.part_of_speech()),
            "dictionary_form": m.dictionary_form(),
            "normalized_form": m.normalized_form(),
            "reading_form": m.reading_form(),
            "is_oov": m.is_oov(),
        } for m, offset in morphemes]
        return json.dumps({"text": line, "morphemes": tokens}, ensure_ascii=False) + "\n"


FORMATTERS = {"mecab": MecabFormatter, "wakati": WakatiFormatter, "json": JsonFormatter}


def read_lines(stream) -> Iterator[Tuple[str, int]]:
    """(line without its end, bytes consumed) for a binary stream of UTF-8 text."""
    for number, raw in enumerate(stream, start=1):
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            raise CliError(f"{getattr(stream, 'name', '<stdin>')}:{number}: not valid UTF-8 ({e.reason})") from None
        yield text.rstrip("\r\n"), len(raw)


def open_dictionary(args):
    import varezuzad

    kwargs = {}
    if args.dict is not None:
        kwargs["dict"] = args.dict
    if args.config is not None:
        config = args.config.strip()
        if not (config.startswith("{") and config.endswith("}")) and not os.path.isfile(args.config):
            raise CliError(f"configuration file {args.config} does not exist")
        kwargs["config"] = config if config.startswith("{") else args.config
    if args.resource_dir is not None:
        kwargs["resource_dir"] = args.resource_dir
    if args.dict is not None and args.dict not in ("core", "full", "small") and not os.path.isfile(args.dict):
        raise CliError(f"dictionary {args.dict} is neither a dictionary type (core, full, small) nor a file")
    try:
        return varezuzad.Dictionary(**kwargs)
    except (varezuzad.VelkariError, ImportError, OSError) as e:
        raise CliError(str(e)) from None


def tokenize_command(args) -> int:
    import varezuzad

    for path in args.files:
        if path != "-" and not os.path.isfile(path):
            raise CliError(f"{path}: no such file")
    dictionary = open_dictionary(args)
    try:
        tokenizer = dictionary.tokenizer(mode=args.mode, projection=args.projection)
    except varezuzad.VelkariError as e:
        raise CliError(str(e)) from None
    lines = LineTokenizer(tokenizer)
    formatter = FORMATTERS[args.output_format]()
    inputs = args.files or ["-"]
    file_sizes = [os.path.getsize(p) for p in inputs if p != "-"]
    progress = Progress(sum(file_sizes), "tokenizing", enabled=None if not args.no_progress else False) \
        if file_sizes else None
    with atomic_output(args.output) as out:
        write = out.write
        for path in inputs:
            with (contextlib.nullcontext(sys.stdin.buffer) if path == "-" else open(path, "rb")) as stream:
                interactive = path == "-" and stream.isatty()
                for line, size in read_lines(stream):
                    try:
                        write(formatter.format(line, lines.morphemes(line)))
                    except varezuzad.VelkariError as e:
                        raise CliError(f"{path if path != '-' else '<stdin>'}: {e}") from None
                    if interactive:
                        out.flush()
                    if progress is not None and path != "-":
                        progress.advance(size)
    if progress is not None:
        progress.close()
    return 0


# ---------------------------------------------------------------------------
# Building dictionaries.


def _check_inputs(paths: Sequence[str]) -> None:
    for path in paths:
        if not os.path.isfile(path):
            raise CliError(f"{path}: no such file")


def _run_build(build: Callable[[str], list], output: str, label: str) -> None:
    """Runs `build(tmp)` into a temporary file beside `output`, then renames it into place."""
    import varezuzad

    out_dir = os.path.dirname(os.path.abspath(output))
    if not os.path.isdir(out_dir):
        raise CliError(f"{output}: directory {out_dir} does not exist")
    tmp = temporary_path_for(output)
    spinner = Spinner(label)
    try:
        report = build(tmp)
        os.replace(tmp, output)
    except varezuzad.VelkariError as e:
        raise CliError(str(e)) from None
    finally:
        spinner.close()
        with contextlib.suppress(FileNotFoundError):
            os.unlink(tmp)
    for step, size, seconds in report:
        print(f"{step}\t{size}\t{seconds:.3f}s", file=sys.stderr)
    print(f"{PROG}: wrote {output}", file=sys.stderr)


def build_system_command(args) -> int:
    import varezuzad

    _check_inputs([args.matrix, *args.lexicons])
    _run_build(lambda tmp: varezuzad.build_system_dic(args.matrix, list(args.lexicons), tmp,
                                                      description=args.description),
               args.output, "building system dictionary")
    return 0


def build_user_command(args) -> int:
    import varezuzad

    _check_inputs([args.system, *args.lexicons])
    _run_build(lambda tmp: varezuzad.build_user_dic(args.system, list(args.lexicons), tmp,
                                                    description=args.description),
               args.output, "building user dictionary")
    return 0


def import_mecab_command(args) -> int:
    from . import mecab_import

    if not os.path.isdir(args.src_dir):
        raise CliError(f"{args.src_dir}: no such directory")
    if args.encoding:
        try:
            "".encode(args.encoding)
        except LookupError:
            raise CliError(f"unknown encoding {args.encoding}") from None
    spinner = Spinner("converting")
    try:
        stats = mecab_import.convert(args.src_dir, args.out_dir, args.encoding,
                                     mecab_import.PROFILES[args.profile])
    except (mecab_import.MecabSourceError, OSError) as e:
        raise CliError(str(e)) from None
    finally:
        spinner.close()
    print(stats.summary(), file=sys.stderr)
    print(f"{PROG}: wrote lexicon.csv, matrix.def, char.def and unk.def into {args.out_dir}", file=sys.stderr)
    return 0


# ---------------------------------------------------------------------------
# Arguments.


def _mode(text: str) -> str:
    if text.upper() not in ("A", "B", "C") or len(text) != 1:
        raise argparse.ArgumentTypeError(f"invalid mode {text!r} (choose from A, B, C)")
    return text.upper()


def tokenize_parser(prog: str = PROG) -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Tokenize Japanese text line by line with varezuzad.",
        epilog="other commands: varezuzad build-system | build-user | import-mecab (each with --help)")
    parser.add_argument("files", nargs="*", metavar="FILE", help="input files, UTF-8 (default: standard input; - too)")
    parser.add_argument("-m", "--mode", type=_mode, default="C", help="split mode A, B or C (default: C)")
    parser.add_argument("-d", "--dict", default=None,
                        help="system dictionary: a type (core, full, small) or a .dic file (default: core)")
    parser.add_argument("-c", "--config", default=None, help="configuration: a JSON file or a JSON object text")
    parser.add_argument("-r", "--resource-dir", default=None, help="directory searched first for resources")
    parser.add_argument("-p", "--projection", default=None, choices=PROJECTIONS, help="surface projection")
    parser.add_argument("-O", "--output-format", default="mecab", choices=FORMATS,
                        help="mecab: surface<TAB>POS1-6,dictionary form,reading and EOS (default); "
                             "wakati: space-separated surfaces; json: one object per line")
    parser.add_argument("-o", "--output", default=None, help="output file (default: standard output)")
    parser.add_argument("--no-progress", action="store_true", help="no progress bar on standard error")
    return parser


def build_system_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=f"{PROG} build-system",
                                     description="Build a system dictionary from a matrix and lexicon CSV files.")
    parser.add_argument("lexicons", nargs="+", metavar="LEXICON", help="lexicon CSV files")
    parser.add_argument("-m", "--matrix", required=True, help="connection matrix file (matrix.def)")
    parser.add_argument("-o", "--output", required=True, help="dictionary file to write")
    parser.add_argument("-d", "--description", default=None, help="description stored in the dictionary")
    return parser


def build_user_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=f"{PROG} build-user",
                                     description="Build a user dictionary from lexicon CSV files "
                                                 "against a system dictionary.")
    parser.add_argument("lexicons", nargs="+", metavar="LEXICON", help="lexicon CSV files")
    parser.add_argument("-s", "--system", default=None,
                        help="system dictionary file (default: the installed core dictionary)")
    parser.add_argument("-o", "--output", required=True, help="dictionary file to write")
    parser.add_argument("-d", "--description", default=None, help="description stored in the dictionary")
    return parser


def import_mecab_parser() -> argparse.ArgumentParser:
    from .mecab_import import IPADIC, PROFILES

    parser = argparse.ArgumentParser(
        prog=f"{PROG} import-mecab",
        description="Convert a MeCab-format dictionary source directory (*.csv, matrix.def, char.def, "
                    "unk.def) into lexicon.csv, matrix.def, char.def and unk.def for build-system.")
    parser.add_argument("src_dir", metavar="SRC_DIR")
    parser.add_argument("out_dir", metavar="OUT_DIR")
    parser.add_argument("--encoding", default=None, help="encoding of the source (default: the profile's)")
    parser.add_argument("--profile", default=IPADIC.name, choices=sorted(PROFILES),
                        help="column layout of the source (default: ipadic)")
    return parser


def main(argv: Optional[Sequence[str]] = None) -> int:
    argv = list(sys.argv[1:] if argv is None else argv)
    command = argv[0] if argv and argv[0] in SUBCOMMANDS else "tokenize"
    if argv and argv[0] in SUBCOMMANDS:
        argv = argv[1:]
    parsers = {"tokenize": tokenize_parser, "build-system": build_system_parser,
               "build-user": build_user_parser, "import-mecab": import_mecab_parser}
    commands = {"tokenize": tokenize_command, "build-system": build_system_command,
                "build-user": build_user_command, "import-mecab": import_mecab_command}
    args = parsers[command]().parse_args(argv)
    if command == "build-user" and args.system is None:
        import varezuzad
        try:
            args.system = varezuzad._find_dict_path("core")
        except (ImportError, OSError) as e:
            print(f"{PROG}: error: {e}", file=sys.stderr)
            return 1
    try:
        return commands[command](args)
    except CliError as e:
        print(f"{PROG}: error: {e}", file=sys.stderr)
        return 1
    except BrokenPipeError:
        # The reader went away (e.g. `| head`): stop quietly, without a second error at exit.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return 141
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
