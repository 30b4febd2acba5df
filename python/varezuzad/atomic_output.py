"""Output files that appear only when complete.

A file is written under a temporary name in its own directory and renamed over its final
name only when the writing succeeded, so a failed or interrupted run leaves the previous file
(or none) behind, never a half-written one that looks valid. The finished file gets the mode
an ordinary new file would get (0666 minus the umask), or keeps the mode of the file it
replaces.

Targets that exist but are not regular files (a device such as /dev/null, a named pipe) are
never renamed over, which would replace the device or pipe itself: they are written in place.
A symbolic link is followed, so the link stays and the file it names is replaced.
"""

from __future__ import annotations

import contextlib
import errno
import os
import shutil
import stat
import tempfile
from typing import Iterator, Optional, TextIO


@contextlib.contextmanager
def replaced_on_success(path: str) -> Iterator[str]:
    """Yields a path to write to; when the block succeeds, its file becomes `path`.

    The yielded path names an empty temporary file beside `path`, which the block may also
    remove and create anew (as the dictionary builders do). Fails at once, with an OSError
    naming `path`, when `path` cannot be written: its directory is missing or unwritable,
    or it is a directory.
    """
    target, special = _target_of(path)
    tmp = _create_temporary(path, target)
    try:
        yield tmp
        if special:
            with open(tmp, "rb") as source, open(target, "wb") as sink:
                shutil.copyfileobj(source, sink)
        else:
            os.chmod(tmp, _final_mode(target))
            os.replace(tmp, target)
    finally:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(tmp)


@contextlib.contextmanager
def open_replaced_on_success(path: str) -> Iterator[TextIO]:
    """A UTF-8 text stream (no newline translation) whose file becomes `path` when the block
    succeeds, as `replaced_on_success`; a special file is written in place as it goes."""
    target, special = _target_of(path)
    if special:
        with open(target, "w", encoding="utf-8", newline="") as stream:
            yield stream
        return
    with replaced_on_success(path) as tmp, open(tmp, "w", encoding="utf-8", newline="") as stream:
        yield stream


def _target_of(path: str) -> tuple[str, bool]:
    """The file to replace (symbolic links followed) and whether it exists but is no regular
    file. A directory is refused here, before any work is done."""
    target = os.path.realpath(path)
    try:
        mode: Optional[int] = os.stat(target).st_mode
    except FileNotFoundError:
        mode = None
    except OSError as e:
        raise type(e)(e.errno, e.strerror, path) from None
    if mode is not None and stat.S_ISDIR(mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
    return target, mode is not None and not stat.S_ISREG(mode)


def _create_temporary(path: str, target: str) -> str:
    directory, name = os.path.split(target)
    try:
        fd, tmp = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp", dir=directory)
    except OSError as e:
        # Name the file the caller asked for, not the temporary one.
        raise type(e)(e.errno, e.strerror, path) from None
    os.close(fd)
    return tmp


def _final_mode(target: str) -> int:
    try:
        return stat.S_IMODE(os.stat(target).st_mode)
    except FileNotFoundError:
        umask = os.umask(0o022)
        os.umask(umask)
        return 0o666 & ~umask
