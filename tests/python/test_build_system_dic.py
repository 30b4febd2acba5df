import os
import pathlib
import pty
import select
import signal
import struct
import subprocess
import sys
import threading
import time

import pytest

from varezuzad import varezuzad as raw
from varezuzad.errors import VelkariError

MATRIX = "2 2\n0 0 0\n0 1 10\n1 0 -5\n1 1 3\n"
ROWS = (
    "東京,1,1,100,東京,名詞,固有名詞,地名,一般,*,*,トウキョウ,*,*,C,*,*,*,*\n"
    "京都,1,1,200,京都,名詞,固有名詞,地名,一般,*,*,キョウト,*,*,C,*,*,*,*\n"
)


def parts_of(data):
    """Part names with their (offset, size), read from the dictionary header."""
    assert data[:16] == b"VelkariBinaryDic"
    pos = 40

    def varint():
        nonlocal pos
        value = shift = 0
        while True:
            byte = data[pos]
            pos += 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                return value

    def text():
        nonlocal pos
        n = varint()
        pos += n
        return data[pos - n:pos].decode()

    description, signature, reference = text(), text(), text()
    varint(), varint()
    parts = {}
    for _ in range(varint()):
        name = text()
        parts[name] = (varint(), varint())
    return description, signature, reference, parts


@pytest.fixture
def sources(tmp_path):
    matrix = tmp_path / "matrix.def"
    matrix.write_text(MATRIX, encoding="utf-8")
    lex = tmp_path / "lex.csv"
    lex.write_text(ROWS, encoding="utf-8")
    return matrix, lex


def test_report_and_file(sources, tmp_path):
    matrix, lex = sources
    out = tmp_path / "system.dic"
    report = raw.build_system_dic(str(matrix), [str(lex), ROWS.encode()], out, description="test dic")
    assert [step for step, _, _ in report] == [
        str(matrix), str(lex), f"memory ({len(ROWS.encode())} bytes)", "resolve",
        "conn_matrix", "pos_table", "word_id table", "trie", "strings", "entries", "reference_id_table",
    ]
    assert [size for _, size, _ in report][:4] == [4, 2, 2, 0]
    assert all(isinstance(seconds, float) and seconds >= 0 for _, _, seconds in report)
    data = out.read_bytes()
    description, signature, reference, parts = parts_of(data)
    assert description == "test dic" and reference == ""
    assert len(signature) == 23 and signature[14] == "-"
    assert all(offset % 4096 == 0 for offset, _ in parts.values())
    offset, size = parts["ConnMatrix"]
    assert struct.unpack_from("<6h", data, offset) == (2, 2, 0, -5, 10, 3)
    assert [size for _, size, _ in report][4:] == [
        parts[name][1] for name in ("ConnMatrix", "POS", "WordPointers", "TrieIndex", "Strings", "Entries",
                                    "ReferenceIdTable")
    ]
    assert not list(tmp_path.glob("*.partial-*"))


def test_data_source_forms_build_the_same_dictionary(sources, tmp_path, monkeypatch):
    matrix, lex = sources
    by_path = tmp_path / "a.dic"
    by_bytes = tmp_path / "b.dic"
    raw.build_system_dic(matrix, [lex], by_path)
    raw.build_system_dic(MATRIX.encode(), [ROWS.encode()], str(by_bytes))
    strip = lambda data: data[4096:]  # the header holds the build time
    assert strip(by_path.read_bytes()) == strip(by_bytes.read_bytes())
    # A relative Path is resolved against the current directory; a str is used as written.
    monkeypatch.chdir(tmp_path)
    report = raw.build_system_dic(pathlib.Path("matrix.def"), ["lex.csv"], "c.dic")
    assert report[0][0] == str(tmp_path.resolve() / "matrix.def")
    assert report[1][0] == "lex.csv"


def test_argument_errors(sources, tmp_path):
    matrix, lex = sources
    out = tmp_path / "out.dic"
    with pytest.raises(TypeError, match="lex"):
        raw.build_system_dic(matrix, (lex,), out)
    with pytest.raises(TypeError, match="description"):
        raw.build_system_dic(matrix, [lex], out, description=5)
    with pytest.raises(TypeError):
        raw.build_system_dic(matrix, [lex])
    with pytest.raises(VelkariError) as error:
        raw.build_system_dic(matrix, [lex, 7], out)
    assert str(error.value) == "data source should be only Path, bytes or str, was 7: <class 'int'>"
    with pytest.raises(VelkariError, match="^can't use bytes for output$"):
        raw.build_system_dic(matrix, [lex], bytes(out))
    assert not out.exists()
    # description=None is the same as leaving it out.
    raw.build_system_dic(matrix, [lex], out, description=None)
    assert parts_of(out.read_bytes())[0] == ""


def test_errors_name_the_source(sources, tmp_path):
    matrix, lex = sources
    out = tmp_path / "out.dic"
    bad = tmp_path / "bad.csv"
    bad.write_text(ROWS + "大阪,1,1,x,大阪,名詞,*,*,*,*,*,オオサカ,*,*,C,*,*,*,*\n", encoding="utf-8")
    with pytest.raises(VelkariError) as error:
        raw.build_system_dic(matrix, [lex, bad], out)
    assert str(error.value) == f"{bad}: {bad}:3\tInvalid i16 literal x"
    missing = tmp_path / "missing.def"
    with pytest.raises(VelkariError) as error:
        raw.build_system_dic(str(missing), [lex], out)
    assert str(error.value) == f"{missing}: IO Error: No such file or directory"
    with pytest.raises(VelkariError) as error:
        raw.build_system_dic(b"2 2\n5 0 1\n", [lex], out)
    assert str(error.value) == "b'2 2\\n5 0 1\\n': :2\tThe actual size of left 5 was larger than expected 2"


def test_split_parts_must_cover_the_word(sources, tmp_path):
    """Analysis lays split parts end to end by their lengths: parts that end inside a character
    or do not add up to the word are refused at the row they belong to."""
    matrix, _ = sources
    out = tmp_path / "out.dic"
    head = "a,1,1,100,a,名詞,*,*,*,*,*,エー,*,*,C,*,*,*,*\n"
    cases = [
        ("あい,1,1,100,あい,名詞,*,*,*,*,*,アイ,*,*,C,0/1,*,*,*\n",
         ":2\tInvalid word split A of あい: part 1 ends inside a character"),
        ("aaa,1,1,100,aaa,名詞,*,*,*,*,*,エーエーエー,*,*,C,*,0/0,*,*\n",
         ":2\tInvalid word split B of aaa: its parts' index forms are 1 + 1 bytes long, the word's 3"),
    ]
    for row, message in cases:
        with pytest.raises(VelkariError) as error:
            raw.build_system_dic(matrix, [(head + row).encode()], out)
        assert str(error.value) == message
        assert not out.exists()
    raw.build_system_dic(matrix, [(head + "aa,1,1,100,aa,名詞,*,*,*,*,*,エーエー,*,*,C,0/0,0/0,*,*\n").encode()], out)


def test_failed_build_keeps_the_previous_dictionary(sources, tmp_path):
    matrix, lex = sources
    out = tmp_path / "out.dic"
    out.write_bytes(b"old dictionary")
    unresolved = "東京,1,1,100,東京,名詞,*,*,*,*,*,トウキョウ,*,*,C,9,*,*,*\n"
    with pytest.raises(VelkariError) as error:
        raw.build_system_dic(matrix, [unresolved.encode()], out)
    assert str(error.value) == ":1\tSplit reference 9 was incorrect"  # the row's file (in memory) and line
    assert out.read_bytes() == b"old dictionary"
    assert sorted(tmp_path.iterdir()) == sorted([matrix, lex, out])
    # An output directory that does not exist fails before anything is resolved.
    with pytest.raises(VelkariError, match="No such file or directory"):
        raw.build_system_dic(matrix, [lex], tmp_path / "no" / "out.dic")


def test_inputs_may_be_named_pipes(sources, tmp_path):
    matrix, lex = sources
    raw.build_system_dic(matrix, [lex], tmp_path / "from_files.dic")
    pipes = []
    for name, content in (("matrix.pipe", MATRIX), ("lex.pipe", ROWS)):
        pipe = tmp_path / name
        os.mkfifo(pipe)
        writer = threading.Thread(target=pipe.write_text, args=(content,), kwargs={"encoding": "utf-8"}, daemon=True)
        writer.start()
        pipes.append((pipe, writer))
    report = raw.build_system_dic(str(pipes[0][0]), [str(pipes[1][0])], tmp_path / "from_pipes.dic")
    for _, writer in pipes:
        writer.join(timeout=30)
    assert [size for _, size, _ in report][:2] == [4, 2]
    from_files = (tmp_path / "from_files.dic").read_bytes()
    from_pipes = (tmp_path / "from_pipes.dic").read_bytes()
    assert from_pipes[4096:] == from_files[4096:]  # the header differs by the build time only


def test_temporaries_left_by_a_killed_build_are_removed_by_the_next(sources, tmp_path):
    matrix, lex = sources
    gone = subprocess.run([sys.executable, "-c", "import os; print(os.getpid())"], capture_output=True, text=True)
    leftover = tmp_path / f".out.dic.{gone.stdout.strip()}-0.tmp"
    leftover.write_bytes(b"a complete dictionary, once")
    unrelated = tmp_path / ".other.dic.1-0.tmp"
    unrelated.write_bytes(b"not ours to judge")
    raw.build_system_dic(matrix, [lex], tmp_path / "out.dic")
    assert sorted(p.name for p in tmp_path.iterdir()) == [".other.dic.1-0.tmp", "lex.csv", "matrix.def", "out.dic"]


def test_a_killed_build_leaves_no_name_behind(tmp_path):
    """Killed at any moment, a build leaves the inputs and at most a complete dictionary."""
    (tmp_path / "matrix.def").write_text(
        "300 300\n" + "".join(f"{l} {r} {l - r}\n" for l in range(300) for r in range(300)), encoding="utf-8")
    rows = (f"語{i},{i % 300},{i % 300},{i % 1000},語{i},名詞,一般,*,*,*,*,ゴ{i},*,*,C,*,*,*,*\n" for i in range(60000))
    (tmp_path / "lex.csv").write_text("".join(rows), encoding="utf-8")
    script = ("import sys; from varezuzad import varezuzad as raw; "
              "raw.build_system_dic('matrix.def', ['lex.csv'], 'system.dic')")
    for delay in (0.05, 0.2, 0.4, 0.8, 1.6):
        child = subprocess.Popen([sys.executable, "-c", script], cwd=tmp_path)
        time.sleep(delay)
        child.send_signal(signal.SIGKILL)
        child.wait()
        names = sorted(p.name for p in tmp_path.iterdir())
        assert names in (["lex.csv", "matrix.def"], ["lex.csv", "matrix.def", "system.dic"]), (delay, names)
        if "system.dic" in names:  # complete: every part is there
            data = (tmp_path / "system.dic").read_bytes()
            assert all(offset + size <= len(data) for offset, size in parts_of(data)[3].values())
            (tmp_path / "system.dic").unlink()


USER_ROWS = (
    "大阪,1,1,300,大阪,名詞,固有名詞,地名,一般,*,*,オオサカ,*,*,C,*,*,*,*\n"
    "東京大阪,1,1,400,東京大阪,名詞,新語,*,*,*,*,トウキョウオオサカ,*,*,C,0/U0,*,*,*\n"
)


def test_build_user_dic(sources, tmp_path):
    matrix, lex = sources
    # The simple OOV provider used while building needs this POS in the system dictionary.
    lex.write_text(ROWS + "猫,1,1,50,猫,名詞,普通名詞,一般,*,*,*,ネコ,*,*,C,*,*,*,*\n", encoding="utf-8")
    system = tmp_path / "system.dic"
    raw.build_system_dic(matrix, [lex], system)
    user_lex = tmp_path / "user.csv"
    user_lex.write_text(USER_ROWS, encoding="utf-8")
    out = tmp_path / "user.dic"
    report = raw.build_user_dic(str(system), [user_lex], out, description="mine")
    assert [step for step, _, _ in report] == [
        str(user_lex.resolve()), "resolve", "pos_table", "word_id table", "trie", "strings", "entries",
        "reference_id_table",
    ]
    assert [size for _, size, _ in report][:2] == [2, 2]
    data = out.read_bytes()
    description, signature, reference, parts = parts_of(data)
    assert (description, signature) == ("mine", "")
    assert reference == parts_of(system.read_bytes())[1]
    assert "ConnMatrix" not in parts
    offset, _ = parts["POS"]
    assert struct.unpack_from("<h", data, offset) == (1,)  # only the POS the user lexicon added


def test_build_user_dic_over_a_system_dictionary_without_the_build_oov_pos(sources, tmp_path):
    # The unknown-word POS used while analysing headwords is missing here; it is added for the
    # build only and must not end up among the user dictionary's own POS.
    matrix, lex = sources
    system = tmp_path / "system.dic"
    raw.build_system_dic(matrix, [lex], system)
    user_lex = tmp_path / "user.csv"
    user_lex.write_text(USER_ROWS, encoding="utf-8")
    out = tmp_path / "user.dic"
    raw.build_user_dic(str(system), [user_lex], out)
    data = out.read_bytes()
    offset, _ = parts_of(data)[3]["POS"]
    assert struct.unpack_from("<h", data, offset) == (1,)


def test_build_user_dic_errors(sources, tmp_path):
    matrix, lex = sources
    with pytest.raises(VelkariError, match="^can't load system dictionary from bytes, pass path to the file$"):
        raw.build_user_dic(b"x", [], tmp_path / "u.dic")
    missing = tmp_path / "missing.dic"
    with pytest.raises(VelkariError) as error:
        raw.build_user_dic(str(missing), [], tmp_path / "u.dic")
    assert str(error.value) == f"{missing}: IO Error: No such file or directory"
    system = tmp_path / "system.dic"
    raw.build_system_dic(matrix, [lex], system)
    with pytest.raises(VelkariError, match="resolve"):
        raw.build_user_dic(str(system), [], tmp_path / "u.dic")
    assert not (tmp_path / "u.dic").exists()
    with pytest.raises(TypeError, match="lex"):
        raw.build_user_dic(str(system), "lex.csv", tmp_path / "u.dic")


def test_connection_ids_are_bounded_by_the_dimension_the_cost_lookup_uses(tmp_path):
    # "3 2": rows of 3 costs (right ids 0..2 of a preceding word) and 2 rows (left ids 0..1).
    matrix = b"3 2\n"
    row = "東京,1,2,100,東京,名詞,固有名詞,地名,一般,*,*,トウキョウ,*,*,C,*,*,*,*\n"
    system = tmp_path / "system.dic"
    raw.build_system_dic(matrix, [row.encode()], system)
    with pytest.raises(VelkariError, match="left_id 2 was larger than expected 2"):
        raw.build_system_dic(matrix, [row.replace(",1,2,", ",2,0,").encode()], tmp_path / "x.dic")
    user_row = row.replace("東京", "大阪")
    raw.build_user_dic(str(system), [user_row.encode()], tmp_path / "user.dic")
    with pytest.raises(VelkariError, match="right_id 3 was larger than expected 3"):
        raw.build_user_dic(str(system), [user_row.replace(",1,2,", ",0,3,").encode()], tmp_path / "y.dic")


def read_terminal(master):
    shown = b""
    while select.select([master], [], [], 5)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the other side is closed
            break
        if not chunk:
            break
        shown += chunk
    return shown.decode()


def test_progress_is_shown_on_a_terminal_only(sources, tmp_path):
    matrix, lex = sources
    script = ("from varezuzad import varezuzad as raw; "
              f"raw.build_system_dic({str(matrix)!r}, [{str(lex)!r}], {str(tmp_path / 'out.dic')!r})")
    master, terminal = pty.openpty()
    try:
        built = subprocess.run([sys.executable, "-c", script], stderr=terminal, stdout=subprocess.DEVNULL,
                               timeout=120)
        os.close(terminal)
        shown = read_terminal(master)
    finally:
        os.close(master)
    assert built.returncode == 0
    assert f"reading {lex}" in shown and "writing the dictionary" in shown
    assert shown.endswith("\r\x1b[K")  # the line is erased at the end

    piped = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=120)
    assert (piped.returncode, piped.stderr) == (0, b"")
