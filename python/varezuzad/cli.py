"""The ``varezuzad`` command: tokenize text, build dictionaries, import MeCab-format sources.

    varezuzad [tokenize] [-m A|B|C] [-d DICT] [-c CONFIG] [-r DIR] [-p PROJECTION] [-O FORMAT]
              [-o OUT | --output-dir DIR] [-j N] [FILE|GLOB ...]
    varezuzad build-system --matrix MATRIX -o OUT [--description TEXT] LEXICON [LEXICON ...]
    varezuzad build-user [-d DICT] -o OUT [--description TEXT] LEXICON [LEXICON ...]
    varezuzad import-mecab [--encoding ENC] [--profile NAME] [--[no-]derive-splits] SRC_DIR OUT_DIR

Without a command name the arguments are those of ``tokenize``, so ``varezuzad FILE`` tokenizes
FILE; a file named like a command is tokenized with ``varezuzad tokenize NAME``. A short option
means the same in every command: -d the system dictionary, -o the output.

Tokenizing reads the files (or standard input) line by line and writes, per line, either
MeCab-like "surface<TAB>features" lines and "EOS", one line of space-separated surfaces
(wakati), or one JSON object (json): into one stream, or into one file per input with
--output-dir. The lines are analysed and formatted in blocks on -j threads (default: every
core), the output in input order (see `tokenize_job`). Every output file appears only when
complete (see `atomic_output`; the dictionary builders follow the same rule). Failures are
reported as one line, "varezuzad: error: <message>", with exit status 1 (2 for bad arguments).
"""

from __future__ import annotations

import argparse
import codecs
import contextlib
import dataclasses
import io
import os
import pathlib
import stat
import sys
from typing import Any, BinaryIO, Callable, ClassVar, Dict, Iterator, List, Optional, Protocol, Sequence, Tuple, \
    TypeVar, Union

from . import _DICTIONARY_TYPES, _find_dict_path
from .atomic_output import check_writable, open_binary_replaced_on_success
from .config import PROJECTIONS, is_json_object_text
from .errors import VelkariError
from .parallel import TokenizerPool
from .progress import Progress, Spinner
from .tokenize_job import OUTPUT_FORMATS, STDIN, JobError, Outputs, expand_inputs, output_paths
from .varezuzad import Dictionary, build_system_dic, build_user_dic
from . import tokenize_job

PROG = "varezuzad"
DEFAULT_COMMAND = "tokenize"


class CliError(Exception):
    """A failure reported as "varezuzad: error: <message>" with exit status 1."""


# ---------------------------------------------------------------------------
# Options of each command, as parsed.


class _Options(Protocol):
    __dataclass_fields__: ClassVar[Dict[str, Any]]


OptionsT = TypeVar("OptionsT", bound=_Options)


def options_from(kind: type[OptionsT], args: argparse.Namespace) -> OptionsT:
    return kind(**{field.name: getattr(args, field.name) for field in dataclasses.fields(kind)})


@dataclasses.dataclass(frozen=True)
class TokenizeOptions:
    files: List[str]
    mode: str
    dict: Optional[str]
    config: Optional[str]
    resource_dir: Optional[str]
    projection: Optional[str]
    output_format: str
    output: Optional[str]
    output_dir: Optional[str]
    jobs: Optional[int]
    no_progress: bool


@dataclasses.dataclass(frozen=True)
class BuildSystemOptions:
    lexicons: List[str]
    matrix: str
    output: str
    description: Optional[str]


@dataclasses.dataclass(frozen=True)
class BuildUserOptions:
    lexicons: List[str]
    dict: str
    output: str
    description: Optional[str]


@dataclasses.dataclass(frozen=True)
class ImportMecabOptions:
    src_dir: str
    out_dir: str
    encoding: Optional[str]
    profile: str
    derive_splits: Optional[bool]


# ---------------------------------------------------------------------------
# Inputs.


def check_input(path: str) -> None:
    """Fails unless `path` can be read as an input file: a regular file, a named pipe or a
    process substitution (``<(...)``), or standard input as "-"."""
    if path == STDIN:
        return
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        raise CliError(f"{path}: no such file") from None
    if stat.S_ISDIR(mode):
        raise CliError(f"{path}: is a directory")
    if not os.access(path, os.R_OK):
        raise CliError(f"{path}: permission denied, the file is not readable")


def system_dictionary_path(value: str) -> str:
    """The system dictionary file named by a -d value: a dictionary type or a file."""
    if value in _DICTIONARY_TYPES:
        try:
            return _find_dict_path(value)
        except ImportError as e:
            raise CliError(str(e)) from None
    if not os.path.isfile(value):
        raise CliError(f"dictionary {value} is neither a dictionary type ({', '.join(_DICTIONARY_TYPES)}) "
                       f"nor a file")
    return value


def configuration_argument(value: str) -> str:
    """What `Dictionary(config=...)` takes for a -c value: JSON object text as it is, a
    configuration file by its path, a named pipe by its content."""
    text = value.strip()
    if is_json_object_text(text):
        return text
    if os.path.isfile(value):
        return value
    if not os.path.exists(value):
        raise CliError(f"configuration file {value} does not exist")
    check_input(value)
    with open(value, "rb") as f:
        content = f.read().decode("utf-8", errors="replace").strip()
    if not is_json_object_text(content):
        raise CliError(f"configuration {value} is not a JSON object")
    return content


# ---------------------------------------------------------------------------
# Tokenizing.


@contextlib.contextmanager
def open_output(path: Optional[str]) -> Iterator[BinaryIO]:
    """The output stream (UTF-8 bytes): standard output for None or "-", else a file that
    appears only when the run succeeds."""
    if path is not None and path != STDIN:
        with open_binary_replaced_on_success(path) as stream:
            yield stream
        return
    sys.stdout.flush()
    yield sys.stdout.buffer
    sys.stdout.buffer.flush()


def open_pool(options: TokenizeOptions, threads: Optional[int]) -> TokenizerPool:
    settings: Dict[str, str] = {}
    if options.dict is not None:
        path = system_dictionary_path(options.dict)
        # A type by its name: its package may bring settings of its own ("full").
        settings["dict"] = options.dict if options.dict in _DICTIONARY_TYPES else path
    if options.config is not None:
        settings["config"] = configuration_argument(options.config)
    if options.resource_dir is not None:
        settings["resource_dir"] = options.resource_dir
    try:
        # No entry fields beyond what the output format reads (the bulk path adds those).
        return TokenizerPool(Dictionary(**settings), options.mode, fields=set(), projection=options.projection,
                             threads=threads)
    except (VelkariError, ImportError) as e:
        raise CliError(str(e)) from None


def tokenize_command(options: TokenizeOptions) -> None:
    try:
        inputs = expand_inputs(options.files) or [STDIN]
        for path in inputs:
            check_input(path)
        paths = output_paths(inputs, options.output_dir) if options.output_dir is not None else None
    except JobError as e:
        raise CliError(str(e)) from None
    # Progress is measured in bytes of the regular files; pipes have no known size.
    sized = [path != STDIN and os.path.isfile(path) for path in inputs]
    total = sum(os.path.getsize(path) for path, known in zip(inputs, sized) if known)
    progress = Progress(total, "tokenizing", enabled=False if options.no_progress or not any(sized) else None)
    # A terminal gets every line's output as soon as the line is typed.
    interactive = STDIN in inputs and sys.stdin.isatty()
    pool = open_pool(options, 1 if interactive else options.jobs)
    try:
        with pool, contextlib.ExitStack() as files:
            if paths is None:
                outputs = Outputs(files, combined=files.enter_context(open_output(options.output)))
            else:
                assert options.output_dir is not None
                os.makedirs(options.output_dir, exist_ok=True)
                outputs = Outputs(files, paths=paths)
            tokenize_job.run(pool, inputs, options.output_format, outputs, progress, sized, interactive)
    except JobError as e:
        raise CliError(str(e)) from None
    except OSError as e:
        # Reading errors name their input; the others are writing errors.
        e.filename = e.filename or (options.output if options.output not in (None, STDIN) else "<stdout>")
        raise
    progress.close()


# ---------------------------------------------------------------------------
# Building dictionaries.


def run_build(build: Callable[[], List[Tuple[str, int, float]]], inputs: Sequence[str], output: str) -> None:
    """Runs `build()`, which writes `output` (the builder makes it appear only when complete
    and shows its progress on a terminal), then reports the build steps. Unreadable inputs and
    an unwritable output fail before any work."""
    for path in inputs:
        check_input(path)
    check_writable(output)
    try:
        report = build()
    except VelkariError as e:
        raise CliError(str(e)) from None
    for step, size, seconds in report:
        print(f"{step}\t{size}\t{seconds:.3f}s", file=sys.stderr)
    print(f"{PROG}: wrote {output}", file=sys.stderr)


def build_system_command(options: BuildSystemOptions) -> None:
    lexicons: List[Union[pathlib.Path, str, bytes]] = list(options.lexicons)
    run_build(lambda: build_system_dic(options.matrix, lexicons, options.output, description=options.description),
              [options.matrix, *options.lexicons], options.output)


def build_user_command(options: BuildUserOptions) -> None:
    system = system_dictionary_path(options.dict)
    lexicons: List[Union[pathlib.Path, str, bytes]] = list(options.lexicons)
    run_build(lambda: build_user_dic(system, lexicons, options.output, description=options.description),
              options.lexicons, options.output)


def import_mecab_command(options: ImportMecabOptions) -> None:
    from . import mecab_import

    if not os.path.isdir(options.src_dir):
        raise CliError(f"{options.src_dir}: no such directory")
    if options.encoding is not None:
        try:
            codecs.lookup(options.encoding)
        except LookupError:
            raise CliError(f"unknown encoding {options.encoding}") from None
    with Spinner("converting"):
        try:
            stats = mecab_import.convert(options.src_dir, options.out_dir, options.encoding,
                                         mecab_import.PROFILES[options.profile], derive_splits=options.derive_splits)
        except mecab_import.MecabSourceError as e:
            raise CliError(str(e)) from None
    print(stats.summary(), file=sys.stderr)
    if stats.unk_pos_not_in_lexicon:
        print(f"{PROG}: warning: unk.def POS without a lexicon entry (loading needs \"userPOS\": \"allow\"): "
              + "; ".join(stats.unk_pos_not_in_lexicon), file=sys.stderr)
    print(f"{PROG}: wrote lexicon.csv, matrix.def, char.def and unk.def into {options.out_dir}", file=sys.stderr)


# ---------------------------------------------------------------------------
# Arguments.


def _mode(text: str) -> str:
    if len(text) != 1 or text.upper() not in ("A", "B", "C"):
        raise argparse.ArgumentTypeError(f"invalid mode {text!r} (choose from A, B, C)")
    return text.upper()


def _add_dictionary(parser: argparse.ArgumentParser, default: Optional[str], help: str) -> None:
    parser.add_argument("-d", "--dict", default=default, metavar="DICT",
                        help=f"{help}: a type ({', '.join(_DICTIONARY_TYPES)}) or a .dic file")


def _add_output(parser: Union[argparse.ArgumentParser, argparse._MutuallyExclusiveGroup], required: bool,
                help: str) -> None:
    parser.add_argument("-o", "--output", required=required, metavar="OUT", help=help)


def _jobs(text: str) -> int:
    try:
        jobs = int(text)
    except ValueError:
        jobs = 0
    if jobs < 1:
        raise argparse.ArgumentTypeError(f"invalid number of jobs {text!r} (a whole number, at least 1)")
    return jobs


def _add_tokenize_arguments(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("files", nargs="*", metavar="FILE",
                        help="input files, UTF-8; named pipes too; a quoted glob pattern (\"corpus/**/*.txt\") "
                             "stands for the files it matches (default: standard input; - too)")
    parser.add_argument("-m", "--mode", type=_mode, default="C", help="split mode A, B or C (default: C)")
    _add_dictionary(parser, None, "system dictionary (default: core)")
    parser.add_argument("-c", "--config", default=None, help="configuration: a JSON file or a JSON object text")
    parser.add_argument("-r", "--resource-dir", default=None, help="directory searched first for resources")
    parser.add_argument("-p", "--projection", default=None, choices=PROJECTIONS, help="surface projection")
    parser.add_argument("-O", "--output-format", default="mecab", choices=OUTPUT_FORMATS,
                        help="mecab: surface<TAB>POS1-6,dictionary form,reading and EOS (default); "
                             "wakati: space-separated surfaces; json: one object per line")
    outputs = parser.add_mutually_exclusive_group()
    _add_output(outputs, False, "output file for all inputs (default: standard output)")
    outputs.add_argument("--output-dir", default=None, metavar="DIR",
                         help="write one output per input, DIR/<name of the input> (made if missing)")
    parser.add_argument("-j", "--jobs", type=_jobs, default=None, metavar="N",
                        help="threads that tokenize (default: every core); the output stays in input order")
    parser.add_argument("--no-progress", action="store_true", help="no progress bar on standard error")


def _add_build_system_arguments(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("lexicons", nargs="+", metavar="LEXICON", help="lexicon CSV files")
    parser.add_argument("--matrix", required=True, help="connection matrix file (matrix.def)")
    _add_output(parser, True, "dictionary file to write")
    parser.add_argument("--description", default=None, help="description stored in the dictionary")


def _add_build_user_arguments(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("lexicons", nargs="+", metavar="LEXICON", help="lexicon CSV files")
    _add_dictionary(parser, "core", "system dictionary the user dictionary extends (default: core)")
    _add_output(parser, True, "dictionary file to write")
    parser.add_argument("--description", default=None, help="description stored in the dictionary")


def _add_import_mecab_arguments(parser: argparse.ArgumentParser) -> None:
    from .mecab_profiles import IPADIC, PROFILES

    parser.add_argument("src_dir", metavar="SRC_DIR", help="source directory (*.csv, matrix.def, char.def, unk.def)")
    parser.add_argument("out_dir", metavar="OUT_DIR", help="directory receiving the converted files")
    parser.add_argument("--encoding", default=None, help="encoding of the source (default: the profile's)")
    parser.add_argument("--profile", default=IPADIC.name, choices=sorted(PROFILES),
                        help="column layout of the source (default: ipadic)")
    parser.add_argument("--derive-splits", action=argparse.BooleanOptionalAction, default=None,
                        help="give compound entries A and B splits analysed with the dictionary itself "
                             "(default: on for ipadic, off for unidic)")


@dataclasses.dataclass(frozen=True)
class Command:
    summary: str
    add_arguments: Callable[[argparse.ArgumentParser], None]
    run: Callable[[argparse.Namespace], None]


def _command(options: type[OptionsT], run: Callable[[OptionsT], None]) -> Callable[[argparse.Namespace], None]:
    return lambda args: run(options_from(options, args))


COMMANDS: Dict[str, Command] = {
    "tokenize": Command("tokenize Japanese text line by line (the default command)",
                        _add_tokenize_arguments, _command(TokenizeOptions, tokenize_command)),
    "build-system": Command("build a system dictionary from a matrix and lexicon CSV files",
                            _add_build_system_arguments, _command(BuildSystemOptions, build_system_command)),
    "build-user": Command("build a user dictionary from lexicon CSV files against a system dictionary",
                          _add_build_user_arguments, _command(BuildUserOptions, build_user_command)),
    "import-mecab": Command("convert a MeCab-format dictionary source (*.csv, matrix.def, char.def, unk.def) "
                            "into lexicon.csv, matrix.def, char.def and unk.def for build-system",
                            _add_import_mecab_arguments, _command(ImportMecabOptions, import_mecab_command)),
}


def argument_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=PROG, description="A Japanese morphological analyzer.",
        epilog=f"Without a command, the arguments are those of {DEFAULT_COMMAND}: `{PROG} FILE` tokenizes FILE.")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)
    for name, command in COMMANDS.items():
        sub = commands.add_parser(name, help=command.summary, description=command.summary[0].upper() + command.summary[1:] + ".")
        command.add_arguments(sub)
        sub.set_defaults(run=command.run)
    return parser


def with_command(argv: Sequence[str]) -> List[str]:
    """`argv` with the default command put in front when it names no command."""
    if argv and (argv[0] in COMMANDS or argv[0] in ("-h", "--help")):
        return list(argv)
    return [DEFAULT_COMMAND, *argv]


def describe_os_error(e: OSError) -> str:
    if e.filename is None:
        return e.strerror or str(e)
    return f"{e.filename}: {e.strerror}"


def main(argv: Optional[Sequence[str]] = None) -> int:
    args = argument_parser().parse_args(with_command(sys.argv[1:] if argv is None else argv))
    try:
        args.run(args)
        return 0
    except CliError as e:
        message = str(e)
    except BrokenPipeError:
        # The reader went away (e.g. `| head`): stop quietly, without a second error at exit.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return 141
    except OSError as e:
        message = describe_os_error(e)
    except KeyboardInterrupt:
        return 130
    print(f"{PROG}: error: {message}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
