import pathlib
import struct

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
    or do not add up to the word are refused with the entry they belong to."""
    matrix, _ = sources
    out = tmp_path / "out.dic"
    head = "a,1,1,100,a,名詞,*,*,*,*,*,エー,*,*,C,*,*,*,*\n"
    cases = [
        ("あい,1,1,100,あい,名詞,*,*,*,*,*,アイ,*,*,C,0/1,*,*,*\n",
         "<entries>:1\tInvalid word split A of あい: part 1 ends inside a character"),
        ("aaa,1,1,100,aaa,名詞,*,*,*,*,*,エーエーエー,*,*,C,*,0/0,*,*\n",
         "<entries>:1\tInvalid word split B of aaa: its parts' index forms are 1 + 1 bytes long, the word's 3"),
    ]
    for row, message in cases:
        with pytest.raises(VelkariError) as error:
            raw.build_system_dic(matrix, [(head + row).encode()], out)
        assert str(error.value) == message
        assert not out.exists()
    raw.build_system_dic(matrix, [(head + "aa,1,1,100,aa,名詞,*,*,*,*,*,エーエー,*,*,C,0/0,0/0,*,*\n").encode()], out)


def test_failed_build_leaves_no_file(sources, tmp_path):
    matrix, lex = sources
    out = tmp_path / "out.dic"
    out.write_bytes(b"old dictionary")
    unresolved = "東京,1,1,100,東京,名詞,*,*,*,*,*,トウキョウ,*,*,C,9,*,*,*\n"
    with pytest.raises(VelkariError) as error:
        raw.build_system_dic(matrix, [unresolved.encode()], out)
    assert str(error.value) == "<entries>:0\tSplit reference 9 was incorrect"
    assert sorted(tmp_path.iterdir()) == sorted([matrix, lex])
    # An output directory that does not exist fails before anything is resolved.
    with pytest.raises(VelkariError, match="No such file or directory"):
        raw.build_system_dic(matrix, [lex], tmp_path / "no" / "out.dic")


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
