"""What the dictionary packages' make_dictionary.py scripts share.

A dictionary package directory (``dictionaries/velkaridict_<type>``) holds a pyproject.toml and
the Python package ``velkaridict_<type>`` whose ``resources/`` receives the built files (never
committed): the compiled ``system.dic`` and the files its settings name. A build converts a
MeCab-format source with ``varezuzad.mecab_import`` and compiles it with
``varezuzad.build_system_dic`` in a temporary directory beside ``resources/``; the files are
moved into place only when all are complete, and the stamp ``BUILD_STAMP`` is written last, so
an interrupted build is redone next time.

The stamp is a hash of everything the result depends on: the source files, the converter (with
the module's units it calls, under ``python/src/``), the package's script and settings, what
the module's normalization makes of every code point, the dictionary builder code under
``src/dic/build/`` with the format definition (``src/dic/format/``), and the analysis that
derives split lists (``src/analysis/``).
A build whose stamp matches the one in ``resources/`` is skipped, and ``--install`` skips
``pip install`` when the installed package carries the same stamp.
"""

from __future__ import annotations

import argparse
import dataclasses
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
from typing import Any, Callable, Iterable, List, Optional, Sequence

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STAMP = "BUILD_STAMP"


def _hash_file(digest: Any, path: str) -> None:
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)


def default_rewrite_def() -> str:
    """varezuzad's default rewrite definition, the one compiled into the module."""
    return os.path.join(REPO, "src", "resources", "rewrite.def")


def convert_and_build(src: str, work: str, profile: Any, name: str, description: str, copy_matrix: bool = True,
                      check_converted: Optional[Callable[[str], None]] = None) -> None:
    """Converts the MeCab-format source `src` with `profile` into `work`, where the default
    rewrite definition joins the converted files, and compiles `work`/system.dic from it. The
    matrix is read from `src` itself unless `copy_matrix`. `check_converted` looks at the
    converted files first."""
    import varezuzad
    from varezuzad import mecab_import

    stats = mecab_import.convert(src, work, None, profile, copy_matrix=copy_matrix)
    print(f"{name}: {stats.entries} entries, {stats.split_entries} with derived splits", flush=True)
    if check_converted is not None:
        check_converted(work)
    shutil.copyfile(default_rewrite_def(), os.path.join(work, "rewrite.def"))
    varezuzad.build_system_dic(
        os.path.join(work if copy_matrix else src, "matrix.def"), [os.path.join(work, "lexicon.csv")],
        os.path.join(work, "system.dic"), description=description)


def normalization_fingerprint(digest: Any) -> None:
    """Feeds `digest` with the index form of every code point: the module's normalization
    (its Unicode tables, its built-in rewrite definition) decides the index forms."""
    from varezuzad.mecab_import import default_index_form, index_forms_of

    code_points = [chr(c) for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]
    for form in index_forms_of(code_points, default_index_form()):
        digest.update(form.encode("utf-8") + b"\0")


# The module's units that the converter calls for its bulk work (splitting source columns,
# writing the lexicon, picking and judging split candidates).
_CONVERTER_BINDING_UNITS = ("csv_columns.cpp", "join_fields.cpp", "found_inside.cpp", "compound_splits.cpp",
                            "word_parts.cpp", "distinct_texts.h", "side_by_side.h")


def _code_inputs() -> List[str]:
    """The code that decides the bytes written: the converter with the module's units it
    calls, the builder, the format definition it shares with the reader and the
    little-endian codec under both, and the analysis behind derived splits. Reader-only code
    makes no dictionary stale."""
    import varezuzad

    package = os.path.dirname(varezuzad.__file__)
    inputs = [os.path.join(package, n) for n in ("mecab_import.py", "mecab_profiles.py", "compound_splits.py")]
    inputs += [os.path.join(REPO, "python", "src", n) for n in _CONVERTER_BINDING_UNITS]
    inputs.append(os.path.join(REPO, "src", "util", "little_endian.h"))
    for directory in [os.path.join(REPO, "src", "dic", part) for part in ("format", "build")] + [
            os.path.join(REPO, "src", "analysis")]:
        for root, dirs, files in os.walk(directory):
            dirs.sort()
            inputs += [os.path.join(root, n) for n in sorted(files) if n.endswith((".h", ".cpp"))]
    return inputs


@dataclasses.dataclass
class DictionaryPackage:
    """One dictionary package and how its resources are made."""

    # The package directory (beside its pyproject.toml) and the package name.
    here: str
    name: str
    # The files of resources/ a build makes (system.dic first), BUILD_STAMP aside.
    outputs: Sequence[str]
    # Writes `outputs` into the given directory from the source directory.
    make: Callable[[str, str], None]
    # Files besides the source and the shared code that the result depends on (asked for
    # once varezuzad is known to be installed).
    inputs: Callable[[], Sequence[str]] = tuple

    @property
    def resources(self) -> str:
        return os.path.join(self.here, self.name, "resources")

    def compute_stamp(self, src: str) -> str:
        digest = hashlib.sha256()
        normalization_fingerprint(digest)
        paths = [os.path.join(src, name) for name in sorted(os.listdir(src))]
        paths += [*self.inputs(), *_code_inputs()]
        for path in paths:
            if not os.path.isfile(path):
                continue
            name = os.path.relpath(path, REPO) if path.startswith(REPO + os.sep) else os.path.basename(path)
            digest.update(name.encode("utf-8") + b"\0")
            _hash_file(digest, path)
        return digest.hexdigest()

    def is_built(self, stamp: str) -> bool:
        return read_stamp(self.resources) == stamp and all(
            os.path.isfile(os.path.join(self.resources, n)) for n in self.outputs)

    def build(self, src: str, stamp: str) -> None:
        os.makedirs(self.resources, exist_ok=True)
        work = tempfile.mkdtemp(prefix=".build-", dir=self.resources)
        try:
            started = time.monotonic()
            self.make(src, work)
            # No stamp while files are being replaced: a stop here means "rebuild" next time.
            stamp_path = os.path.join(self.resources, STAMP)
            if os.path.exists(stamp_path):
                os.unlink(stamp_path)
            for name in self.outputs:
                os.replace(os.path.join(work, name), os.path.join(self.resources, name))
            with open(os.path.join(work, STAMP), "w", encoding="ascii") as f:
                f.write(stamp + "\n")
            os.replace(os.path.join(work, STAMP), stamp_path)
            print(f"{self.name}: built in {time.monotonic() - started:.0f}s", flush=True)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def installed_stamp(self) -> Optional[str]:
        """The stamp of the installed package, or None when it is not installed."""
        from importlib import metadata

        try:
            dist = metadata.distribution(self.name)
        except metadata.PackageNotFoundError:
            return None
        return read_stamp(str(dist.locate_file(os.path.join(self.name, "resources"))))

    def _remove_build_leftovers(self) -> None:
        # setuptools' build directory would keep a stale copy of the dictionary.
        shutil.rmtree(os.path.join(self.here, "build"), ignore_errors=True)
        shutil.rmtree(os.path.join(self.here, f"{self.name}.egg-info"), ignore_errors=True)

    def install(self) -> None:
        env = dict(os.environ, PIP_ROOT_USER_ACTION="ignore", PIP_DISABLE_PIP_VERSION_CHECK="1")
        self._remove_build_leftovers()
        try:
            subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-deps", "--force-reinstall", self.here],
                           check=True, env=env, cwd=REPO)
        finally:
            self._remove_build_leftovers()


def read_stamp(directory: str) -> Optional[str]:
    try:
        with open(os.path.join(directory, STAMP), encoding="ascii") as f:
            return f.read().strip()
    except OSError:
        return None


def hide_source_tree(here: str) -> None:
    """The package's source tree (and the egg-info a pip build leaves in it) must not pass for
    the installed package."""
    sys.path[:] = [p for p in sys.path if os.path.abspath(p or os.curdir) != here]


def main(package: DictionaryPackage, default_src: str, what: str, hint: str,
         argv: Optional[Iterable[str]] = None) -> int:
    """The command line of a make_dictionary.py script: builds from `what` in `default_src`
    (`hint` says how to get it)."""
    parser = argparse.ArgumentParser(description=f"Builds the {package.name} package's resources from {what}.")
    parser.add_argument("--src", default=default_src, help=f"source directory (default: {default_src})")
    parser.add_argument("--install", action="store_true", help="pip install the package unless it is current")
    parser.add_argument("--force", action="store_true", help="rebuild even when the stamp matches")
    args = parser.parse_args(None if argv is None else list(argv))

    if not os.path.isfile(os.path.join(args.src, "matrix.def")):
        print(f"{package.name}: no {what} source in {args.src} ({hint})", file=sys.stderr)
        return 1
    try:
        import varezuzad.mecab_import  # noqa: F401
    except ImportError as e:
        print(f"{package.name}: varezuzad is not installed ({e}); run scripts/setup.sh", file=sys.stderr)
        return 1
    stamp = package.compute_stamp(args.src)
    if args.force or not package.is_built(stamp):
        print(f"{package.name}: building from {args.src}", flush=True)
        package.build(args.src, stamp)
    else:
        print(f"{package.name}: resources are up to date")
    if args.install:
        if package.installed_stamp() == stamp:
            print(f"{package.name}: installed package is current")
        else:
            print(f"{package.name}: installing", flush=True)
            package.install()
    return 0
