"""Output files that appear only when complete: replacement, modes, links, special files."""

import os
import stat
import threading

import pytest

from varezuzad.atomic_output import open_replaced_on_success, replaced_on_success


def umask():
    mask = os.umask(0o022)
    os.umask(mask)
    return mask


def test_file_appears_only_when_the_block_succeeds(tmp_path):
    target = tmp_path / "out.txt"
    target.write_text("previous")
    with pytest.raises(RuntimeError):
        with open_replaced_on_success(str(target)) as out:
            out.write("half")
            raise RuntimeError("stop")
    assert target.read_text() == "previous"
    assert os.listdir(tmp_path) == ["out.txt"]

    with open_replaced_on_success(str(target)) as out:
        out.write("東京\n")
        assert target.read_text() == "previous"
    assert target.read_text(encoding="utf-8") == "東京\n"
    assert os.listdir(tmp_path) == ["out.txt"]


def test_new_files_get_the_usual_mode_and_replaced_files_keep_theirs(tmp_path):
    fresh = tmp_path / "fresh.dic"
    with replaced_on_success(str(fresh)) as tmp:
        # A builder removes the temporary file and creates it anew.
        os.unlink(tmp)
        with open(tmp, "wb") as f:
            f.write(b"dic")
    assert stat.S_IMODE(fresh.stat().st_mode) == 0o666 & ~umask()

    kept = tmp_path / "kept.txt"
    kept.write_text("old")
    kept.chmod(0o640)
    with open_replaced_on_success(str(kept)) as out:
        out.write("new")
    assert stat.S_IMODE(kept.stat().st_mode) == 0o640 and kept.read_text() == "new"


def test_links_are_followed_and_special_files_written_in_place(tmp_path):
    real = tmp_path / "real.txt"
    real.write_text("old")
    link = tmp_path / "link.txt"
    link.symlink_to(real)
    with open_replaced_on_success(str(link)) as out:
        out.write("new")
    assert link.is_symlink() and real.read_text() == "new"

    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(fifo.read_bytes()), daemon=True)
    reader.start()
    with replaced_on_success(str(fifo)) as tmp:
        with open(tmp, "wb") as f:
            f.write(b"through the pipe")
    reader.join(timeout=30)
    assert received == [b"through the pipe"]
    assert stat.S_ISFIFO(os.stat(fifo).st_mode)
    assert sorted(os.listdir(tmp_path)) == ["link.txt", "pipe", "real.txt"]


@pytest.mark.parametrize("name, error", [
    ("missing/out.txt", FileNotFoundError),
    (".", IsADirectoryError),
    ("file.txt/out.txt", NotADirectoryError),
])
def test_an_unwritable_place_fails_before_the_block_and_names_the_path(tmp_path, name, error):
    (tmp_path / "file.txt").write_text("x")
    path = str(tmp_path / name)
    with pytest.raises(error) as info:
        with replaced_on_success(path):
            pytest.fail("the block must not run")
    assert info.value.filename == path
    assert os.listdir(tmp_path) == ["file.txt"]
