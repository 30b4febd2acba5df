#!/usr/bin/env python3
"""Builds the "core" dictionary package's resources from IPAdic and installs the package.

    python3 dictionaries/velkaridict_core/make_dictionary.py [--src DIR] [--install] [--force]

The IPAdic source (Debian package mecab-ipadic, EUC-JP) is converted by
``varezuzad.mecab_import`` and compiled by ``varezuzad.build_system_dic`` into
``velkaridict_core/resources/``: ``system.dic``, ``char.def``, ``unk.def``, ``rewrite.def`` and
``BUILD_STAMP``. The index forms are normalized by the module's built-in input-text
normalization, whose rewrite definition is varezuzad's default ``rewrite.def``; the package
ships a copy of it with everything else its settings name, so they resolve from the package
alone, whatever configuration a caller merges over them.

The stamp is a hash of everything the result depends on: the source files, the converter,
this script, the rewrite definition, what the module's normalization makes of every code
point, and the dictionary builder code under ``src/dic/build/`` plus the header layout
(``src/dic/description.*``). A build whose
stamp matches the one in ``resources/`` is skipped, and ``--install`` skips ``pip install``
when the installed package carries the same stamp, so re-running set-up costs a few hashes.

Everything is built in a temporary directory beside the resources and moved into place
only when complete; the stamp is written last, so an interrupted build is redone next time.
"""

from __future__ import annotations

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PACKAGE = "velkaridict_core"
RESOURCES = os.path.join(HERE, PACKAGE, "resources")
STAMP = "BUILD_STAMP"
OUTPUTS = ("system.dic", "char.def", "unk.def", "rewrite.def")
DEFAULT_SRC = "/usr/share/mecab/dic/ipadic"

# The package's source tree (and the egg-info a pip build leaves in it) must not pass for the
# installed package.
sys.path[:] = [p for p in sys.path if os.path.abspath(p or os.curdir) != HERE]


def _hash_file(digest, path: str) -> None:
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)


def default_rewrite_def() -> str:
    """varezuzad's default rewrite definition: the installed package's, else the source tree's."""
    import varezuzad

    installed = os.path.join(os.path.dirname(varezuzad.__file__), "resources", "rewrite.def")
    return installed if os.path.isfile(installed) else os.path.join(REPO, "src", "resources", "rewrite.def")


def normalization_fingerprint(digest) -> None:
    """Feeds `digest` with the index form of every code point: the module's normalization
    (its Unicode tables, its built-in rewrite definition) decides the index forms."""
    from varezuzad.mecab_import import default_index_form

    index_form = default_index_form()
    code_points = [c for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]
    # Pieces small enough for one analysis input even where normalization lengthens them.
    for start in range(0, len(code_points), 1024):
        text = "".join(map(chr, code_points[start:start + 1024]))
        digest.update(index_form(text).encode("utf-8") + b"\0")


def compute_stamp(src: str, converter: str, rewrite_def: str) -> str:
    """Hash of the inputs that decide the built files' content."""
    digest = hashlib.sha256()
    normalization_fingerprint(digest)
    inputs = [os.path.join(src, name) for name in sorted(os.listdir(src))]
    inputs += [converter, rewrite_def, os.path.abspath(__file__)]
    # What decides the bytes written: the builder and the header layout. Reader-only code
    # does not make a dictionary stale.
    inputs += [os.path.join(REPO, "src", "dic", n) for n in ("description.h", "description.cpp")]
    for root, dirs, files in os.walk(os.path.join(REPO, "src", "dic", "build")):
        dirs.sort()
        inputs += [os.path.join(root, n) for n in sorted(files) if n.endswith((".h", ".cpp"))]
    for path in inputs:
        if not os.path.isfile(path):
            continue
        name = os.path.relpath(path, REPO) if path.startswith(REPO + os.sep) else os.path.basename(path)
        digest.update(name.encode("utf-8") + b"\0")
        _hash_file(digest, path)
    return digest.hexdigest()


def read_stamp(directory: str) -> str | None:
    try:
        with open(os.path.join(directory, STAMP), encoding="ascii") as f:
            return f.read().strip()
    except OSError:
        return None


def build(src: str, rewrite_def: str, stamp: str) -> None:
    import varezuzad
    from varezuzad import mecab_import

    os.makedirs(RESOURCES, exist_ok=True)
    work = tempfile.mkdtemp(prefix=".build-", dir=RESOURCES)
    try:
        started = time.monotonic()
        print(f"{PACKAGE}: converting {src}", flush=True)
        mecab_import.convert(src, work, None, mecab_import.IPADIC)
        shutil.copyfile(rewrite_def, os.path.join(work, "rewrite.def"))
        print(f"{PACKAGE}: compiling system.dic ({time.monotonic() - started:.0f}s so far)", flush=True)
        varezuzad.build_system_dic(
            os.path.join(work, "matrix.def"), [os.path.join(work, "lexicon.csv")],
            os.path.join(work, "system.dic"),
            description="IPAdic (Debian mecab-ipadic) converted by varezuzad.mecab_import")
        # No stamp while files are being replaced: a stop here means "rebuild" next time.
        stamp_path = os.path.join(RESOURCES, STAMP)
        if os.path.exists(stamp_path):
            os.unlink(stamp_path)
        for name in OUTPUTS:
            os.replace(os.path.join(work, name), os.path.join(RESOURCES, name))
        with open(os.path.join(work, STAMP), "w", encoding="ascii") as f:
            f.write(stamp + "\n")
        os.replace(os.path.join(work, STAMP), stamp_path)
        print(f"{PACKAGE}: built in {time.monotonic() - started:.0f}s", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def installed_stamp() -> str | None:
    """The stamp of the installed package, or None when it is not installed."""
    from importlib import metadata

    try:
        dist = metadata.distribution(PACKAGE)
    except metadata.PackageNotFoundError:
        return None
    return read_stamp(str(dist.locate_file(os.path.join(PACKAGE, "resources"))))


def _remove_build_leftovers() -> None:
    # setuptools' build directory would keep a stale copy of the 25 MB dictionary.
    shutil.rmtree(os.path.join(HERE, "build"), ignore_errors=True)
    shutil.rmtree(os.path.join(HERE, f"{PACKAGE}.egg-info"), ignore_errors=True)


def install() -> None:
    env = dict(os.environ, PIP_ROOT_USER_ACTION="ignore", PIP_DISABLE_PIP_VERSION_CHECK="1")
    _remove_build_leftovers()
    try:
        subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-deps", "--force-reinstall", HERE],
                       check=True, env=env, cwd=REPO)
    finally:
        _remove_build_leftovers()


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--src", default=DEFAULT_SRC, help=f"IPAdic source directory (default: {DEFAULT_SRC})")
    parser.add_argument("--install", action="store_true", help="pip install the package unless it is current")
    parser.add_argument("--force", action="store_true", help="rebuild even when the stamp matches")
    args = parser.parse_args(argv)

    if not os.path.isfile(os.path.join(args.src, "matrix.def")):
        print(f"{PACKAGE}: no IPAdic source in {args.src} (install the Debian package mecab-ipadic)",
              file=sys.stderr)
        return 1
    try:
        from varezuzad import mecab_import
    except ImportError as e:
        print(f"{PACKAGE}: varezuzad is not installed ({e}); run scripts/setup.sh", file=sys.stderr)
        return 1

    rewrite_def = default_rewrite_def()
    if not os.path.isfile(rewrite_def):
        print(f"{PACKAGE}: no rewrite definition at {rewrite_def}", file=sys.stderr)
        return 1
    stamp = compute_stamp(args.src, mecab_import.__file__, rewrite_def)
    if args.force or read_stamp(RESOURCES) != stamp or not all(
            os.path.isfile(os.path.join(RESOURCES, n)) for n in OUTPUTS):
        build(args.src, rewrite_def, stamp)
    else:
        print(f"{PACKAGE}: resources are up to date")
    if args.install:
        if installed_stamp() == stamp:
            print(f"{PACKAGE}: installed package is current")
        else:
            print(f"{PACKAGE}: installing", flush=True)
            install()
    return 0


if __name__ == "__main__":
    sys.exit(main())
