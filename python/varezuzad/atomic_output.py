"""Output files that appear only when complete.

The rule (the C++ dictionary builder's output file, ``src/dic/build/output_file.h``, follows
the same one): a file NAME is written as a temporary file in its own directory, unnamed where
the file system allows it, else named ``.NAME.PID-N.tmp``; when the writing succeeded the
finished file gets that name and is renamed over NAME. A failed, interrupted or killed run
leaves the previous file (or none) behind, never a half-written one that looks valid, and at
worst such a temporary name, which every later write of NAME removes once the process PID no
longer runs. The finished file gets the mode an ordinary new file would get (0666 minus the
umask), or keeps the mode of the file it replaces.

Targets that exist but are not regular files (a device such as /dev/null, a named pipe) are
never renamed over, which would replace the device or pipe itself: they are written in place.
A symbolic link is followed, so the link stays and the file it names is replaced.
"""

from __future__ import annotations

import contextlib
import errno
import itertools
import os
import re
import shutil
import stat
from typing import IO, Iterator, Optional, TextIO

_counter = itertools.count()


@contextlib.contextmanager
def replaced_on_success(path: str) -> Iterator[str]:
    """Yields a path to write to; when the block succeeds, its file becomes `path`.

    The yielded path names an empty temporary file beside `path` (``.NAME.PID-N.tmp``), which
    the block may also remove and create anew. Fails at once, with an OSError naming `path`,
    when `path` cannot be written: its directory is missing or unwritable, or it is a
    directory.
    """
    target, special = _target_of(path)
    tmp = _named_temporary(path, target)
    try:
        yield tmp
        if special:
            with open(tmp, "rb") as source, open(target, "wb") as sink:
                shutil.copyfileobj(source, sink)
        else:
            mode = _existing_mode(target)
            if mode is not None:
                os.chmod(tmp, mode)
            os.replace(tmp, target)
    finally:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(tmp)


@contextlib.contextmanager
def open_replaced_on_success(path: str) -> Iterator[TextIO]:
    """A UTF-8 text stream (no newline translation) whose file becomes `path` when the block
    succeeds; the file has no name until then where the file system allows it. A special file
    is written in place as it goes."""
    target, special = _target_of(path)
    if special:
        with open(target, "w", encoding="utf-8", newline="") as stream:
            yield stream
        return
    fd = _unnamed_temporary(path, target)
    if fd is None:
        with replaced_on_success(path) as tmp, open(tmp, "w", encoding="utf-8", newline="") as stream:
            yield stream
        return
    with open(fd, "w", encoding="utf-8", newline="") as stream:
        yield stream
        stream.flush()
        _link_into_place(stream, target)


def check_writable(path: str) -> None:
    """Fails, with the OSError that writing `path` would give, when it cannot be written."""
    target, special = _target_of(path)
    if special:
        if not os.access(target, os.W_OK):
            raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), path)
        return
    fd = _unnamed_temporary(path, target)
    if fd is not None:
        os.close(fd)
        return
    directory = os.path.dirname(target)
    if not os.access(directory, os.W_OK | os.X_OK):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), path)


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


def _temporary_name(target: str) -> str:
    directory, name = os.path.split(target)
    return os.path.join(directory, f".{name}.{os.getpid()}-{next(_counter)}.tmp")


def _remove_stale_temporaries(target: str) -> None:
    """Removes the temporaries of `target` left by processes that no longer run."""
    directory, name = os.path.split(target)
    pattern = re.compile(r"\." + re.escape(name) + r"\.(\d+)-\d+\.tmp")
    try:
        entries = os.listdir(directory)
    except OSError:
        return
    for entry in entries:
        match = pattern.fullmatch(entry)
        if match is None or int(match.group(1)) == os.getpid():
            continue
        try:
            os.kill(int(match.group(1)), 0)
        except ProcessLookupError:
            with contextlib.suppress(OSError):
                os.unlink(os.path.join(directory, entry))
        except (OSError, OverflowError):
            pass  # running under another user, or not a process id


def _unnamed_temporary(path: str, target: str) -> Optional[int]:
    """A descriptor of a new unnamed file in the target's directory, or None where the file
    system has no unnamed files."""
    if not hasattr(os, "O_TMPFILE"):
        return None
    _remove_stale_temporaries(target)
    try:
        return os.open(os.path.dirname(target), os.O_TMPFILE | os.O_WRONLY | os.O_CLOEXEC, 0o666)
    except OSError as e:
        if e.errno in (errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL):
            return None
        # Name the file the caller asked for, not its directory.
        raise type(e)(e.errno, e.strerror, path) from None


def _named_temporary(path: str, target: str) -> str:
    _remove_stale_temporaries(target)
    tmp = _temporary_name(target)
    try:
        os.close(os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666))
    except OSError as e:
        raise type(e)(e.errno, e.strerror, path) from None
    return tmp


def _link_into_place(stream: IO[str], target: str) -> None:
    """Gives the unnamed file behind `stream` the name `target`."""
    fd = stream.fileno()
    mode = _existing_mode(target)
    if mode is not None:
        os.fchmod(fd, mode)
    tmp = _temporary_name(target)
    # Only linkat(2) with AT_SYMLINK_FOLLOW links the file behind /proc/self/fd/N (link(2) fails
    # with EXDEV), and os.link calls linkat only when given a directory descriptor.
    proc_fds = os.open("/proc/self/fd", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        os.link(str(fd), tmp, src_dir_fd=proc_fds, follow_symlinks=True)
    finally:
        os.close(proc_fds)
    try:
        os.replace(tmp, target)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(tmp)
        raise


def _existing_mode(target: str) -> Optional[int]:
    """The mode of the file to be replaced, if there is one. A new file needs none: its
    temporary was created with 0666, which the kernel narrowed by the umask (reading the umask
    here would mean setting it, a race with other threads)."""
    try:
        return stat.S_IMODE(os.stat(target).st_mode)
    except FileNotFoundError:
        return None
