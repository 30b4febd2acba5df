"""The varezuzad command: output formats, options, inputs, failures, build subcommands."""

import json
import os
import shutil
import stat
import subprocess
import sys
import threading

import pytest

import varezuzad
from varezuzad import cli
from varezuzad.long_text import split_long_text

SAMPLE = "東京都に住んでいる友達と昨日ラーメンを食べに行きました。"


def run(*args, stdin=b"", cwd=None, prefix=()):
    return subprocess.run([*prefix, sys.executable, "-m", "varezuzad", *args], input=stdin, capture_output=True,
                          cwd=cwd, timeout=120)


def run_without_file_privileges(*args, **kwargs):
    """Runs the command so that file permissions apply to it, also when the tests run as root."""
    if os.geteuid() != 0:
        return run(*args, **kwargs)
    if shutil.which("setpriv") is None:
        pytest.skip("running as root without setpriv to drop the file capabilities")
    return run(*args, prefix=("setpriv", "--bounding-set", "-dac_override,-dac_read_search"), **kwargs)


def files_in(directory):
    return sorted(os.listdir(directory))


def test_mecab_format_from_standard_input():
    result = run(stdin=(SAMPLE + "\n\nabc def\n").encode())
    assert result.returncode == 0, result.stderr
    lines = result.stdout.decode().split("\n")
    assert lines[0] == "東京\t名詞,固有名詞,地域,一般,*,*,東京,トウキョウ"
    assert lines[3] == "住ん\t動詞,自立,*,*,五段・マ行,連用タ接続,住む,スン"
    first_eos = lines.index("EOS")
    assert [line.split("\t")[0] for line in lines[:first_eos]] == [
        "東京", "都", "に", "住ん", "で", "いる", "友達", "と", "昨日", "ラーメン", "を", "食べ", "に", "行き",
        "まし", "た", "。"]
    # The empty line gives an empty sentence; spaces are not printed as morphemes.
    assert lines[first_eos + 1] == "EOS"
    assert [line.split("\t")[0] for line in lines[first_eos + 2:]] == ["abc", "def", "EOS", ""]


def test_wakati_and_json_over_files_and_stdin(tmp_path):
    one = tmp_path / "one.txt"
    one.write_text("東京都\n", encoding="utf-8")
    two = tmp_path / "two.txt"
    two.write_text("すもももももももものうち", encoding="utf-8")  # no final newline
    wakati = run("-O", "wakati", str(one), "-", str(two), stdin="友達と\n".encode())
    assert wakati.returncode == 0, wakati.stderr
    assert wakati.stdout.decode() == "東京 都\n友達 と\nすもも も もも も もも の うち\n"

    result = run("-O", "json", str(one), stdin=b"")
    records = [json.loads(line) for line in result.stdout.decode().splitlines()]
    assert records == [{"text": "東京都", "morphemes": [
        {"surface": "東京", "begin": 0, "end": 2, "pos": ["名詞", "固有名詞", "地域", "一般", "*", "*"],
         "dictionary_form": "東京", "normalized_form": "東京", "reading_form": "トウキョウ", "is_oov": False},
        {"surface": "都", "begin": 2, "end": 3, "pos": ["名詞", "接尾", "地域", "*", "*", "*"],
         "dictionary_form": "都", "normalized_form": "都", "reading_form": "ト", "is_oov": False}]}]


@pytest.mark.parametrize("options, expected", [
    (["-p", "reading"], "トウキョウ ト"),
    (["-c", '{"projection": "reading"}'], "トウキョウ ト"),
    (["-d", "core", "-m", "a"], "東京 都"),
    (["--dict", "@core", "--mode", "B"], "東京 都"),  # @core: the core file path, filled in below
])
def test_options(options, expected):
    options = [varezuzad._find_dict_path("core") if o == "@core" else o for o in options]
    result = run("-O", "wakati", *options, stdin="東京都\n".encode())
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == expected + "\n"


def test_long_lines_are_cut_at_sentence_ends():
    line = "今日は晴れです。" * 6000  # 144,000 bytes, three times the analyzer's input limit
    result = run("-O", "wakati", stdin=(line + "\n").encode())
    assert result.returncode == 0, result.stderr
    words = result.stdout.decode().rstrip("\n").split(" ")
    assert result.stdout.decode().count("\n") == 1
    assert words == ["今日", "は", "晴れ", "です", "。"] * 6000


@pytest.mark.parametrize("line, limit", [
    ("あいう。えお。かきくけこ。", 12),      # cut after the last sentence end that fits
    ("abc def ghi jkl", 8),                  # no sentence end: after a space
    ("あいうえおかきくけこさしすせそ", 10),  # neither: at a character boundary
    ("𠮷" * 7, 9),
])
def test_split_long_text(line, limit):
    pieces = split_long_text(line, limit)
    assert "".join(pieces) == line
    assert all(0 < len(p.encode()) <= limit for p in pieces)
    if "。" in line:
        assert pieces[0] == "あいう。"
    if " " in line:
        assert pieces[0] == "abc def "


@pytest.mark.parametrize("args, stdin, status, message", [
    (["missing.txt"], b"", 1, "varezuzad: error: missing.txt: no such file"),
    (["."], b"", 1, "varezuzad: error: .: is a directory"),
    (["-m", "D"], b"", 2, "invalid mode 'D'"),
    (["-O", "xml"], b"", 2, "invalid choice: 'xml'"),
    (["-d", "nonsense"], b"x\n", 1, "dictionary nonsense is neither a dictionary type"),
    (["-d", "small"], b"x\n", 1, "velkaridict_small"),  # a type whose package is not installed
    (["-c", "missing.json"], b"x\n", 1, "configuration file missing.json does not exist"),
    (["-c", '{"projection": "sideways"}'], b"x\n", 1, "varezuzad: error:"),
    ([], "東京\n".encode() + b"\xff\xfe\n", 1, "<stdin>:2: not valid UTF-8"),
])
def test_failures_give_a_status_and_a_message(tmp_path, args, stdin, status, message):
    result = run(*args, stdin=stdin, cwd=tmp_path)
    assert result.returncode == status
    assert message in result.stderr.decode()
    assert "Traceback" not in result.stderr.decode()


@pytest.mark.parametrize("args, message", [
    (["-o", "missing/out.txt", "in.txt"], "missing/out.txt: No such file or directory"),
    (["-o", ".", "in.txt"], ".: Is a directory"),
    (["-o", "in.txt/out.txt", "in.txt"], "in.txt/out.txt: Not a directory"),
    (["-o", "locked/out.txt", "in.txt"], "locked/out.txt: Permission denied"),
    (["build-system", "--matrix", "in.txt", "-o", "locked/system.dic", "in.txt"], "locked/system.dic: Permission denied"),
    (["secret.txt"], "secret.txt: permission denied, the file is not readable"),
])
def test_unusable_files_give_a_one_line_error(tmp_path, args, message):
    (tmp_path / "in.txt").write_text("東京\n", encoding="utf-8")
    (tmp_path / "locked").mkdir(mode=0o555)
    (tmp_path / "secret.txt").write_text("東京\n", encoding="utf-8")
    (tmp_path / "secret.txt").chmod(0)
    result = run_without_file_privileges(*args, cwd=tmp_path)
    assert (result.returncode, result.stderr.decode()) == (1, f"varezuzad: error: {message}\n")
    assert files_in(tmp_path) == ["in.txt", "locked", "secret.txt"] and files_in(tmp_path / "locked") == []


def test_named_pipes_and_process_substitutions_are_read_like_files(tmp_path):
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    writer = threading.Thread(target=lambda: fifo.write_bytes("東京都\n".encode()), daemon=True)
    writer.start()
    result = run("-O", "wakati", str(fifo))
    writer.join(timeout=30)
    assert (result.returncode, result.stdout.decode()) == (0, "東京 都\n"), result.stderr

    script = f'"{sys.executable}" -m varezuzad -O wakati <(printf "友達と\\n") <(printf "東京都\\n")'
    result = subprocess.run(["bash", "-c", script], capture_output=True, timeout=120)
    assert (result.returncode, result.stdout.decode()) == (0, "友達 と\n東京 都\n"), result.stderr


def test_output_to_a_named_pipe_keeps_the_pipe(tmp_path):
    fifo = tmp_path / "out"
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(fifo.read_bytes()), daemon=True)
    reader.start()
    result = run("-O", "wakati", "-o", str(fifo), stdin="東京都\n".encode())
    reader.join(timeout=30)
    assert result.returncode == 0, result.stderr
    assert received == ["東京 都\n".encode()]
    assert stat.S_ISFIFO(os.stat(fifo).st_mode) and files_in(tmp_path) == ["out"]


@pytest.mark.parametrize("args", [["tokenize", "build-user"], ["--", "build-user"]])
def test_a_file_named_like_a_command_can_be_tokenized(tmp_path, args):
    (tmp_path / "build-user").write_text("東京都\n", encoding="utf-8")
    result = run(*args, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert [line.split("\t")[0] for line in result.stdout.decode().split("\n")] == ["東京", "都", "EOS", ""]


def test_failed_run_leaves_no_output_file(tmp_path):
    source = tmp_path / "in.txt"
    source.write_bytes("東京\n".encode() + b"\xff\n")
    out = tmp_path / "out.txt"
    result = run("-o", str(out), str(source))
    assert result.returncode == 1 and "in.txt:2: not valid UTF-8" in result.stderr.decode()
    assert files_in(tmp_path) == ["in.txt"]
    # The same run on good input writes the file.
    source.write_text("東京\n", encoding="utf-8")
    assert run("-o", str(out), "-O", "wakati", str(source)).returncode == 0
    assert out.read_text(encoding="utf-8") == "東京\n"
    assert files_in(tmp_path) == ["in.txt", "out.txt"]


MATRIX = "2 2\n0 0 0\n0 1 10\n1 0 -5\n1 1 3\n"
SYSTEM_ROWS = (
    "東京,1,1,100,東京,名詞,固有名詞,地名,一般,*,*,トウキョウ,*,*,C,*,*,*,*\n"
    "を,0,0,50,を,名詞,普通名詞,一般,*,*,*,ヲ,*,*,C,*,*,*,*\n"
)
USER_ROWS = "ヴァレズザド,1,1,100,ヴァレズザド,名詞,固有名詞,地名,一般,*,*,ヴァレズザド,*,*,C,*,*,*,*\n"
# Settings for the tiny system dictionary: its own POS and ids for unknown words.
TINY_SETTINGS = {
    "oovProviderPlugin": [{"class": "com.ornvale.nlp.velkari.SimpleOovPlugin",
                           "oovPOS": ["名詞", "普通名詞", "一般", "*", "*", "*"],
                           "leftId": 0, "rightId": 0, "cost": 5000}],
    "pathRewritePlugin": [],
}


def test_build_system_and_user_dictionaries(tmp_path):
    (tmp_path / "matrix.def").write_text(MATRIX, encoding="utf-8")
    (tmp_path / "lex.csv").write_text(SYSTEM_ROWS, encoding="utf-8")
    built = run("build-system", "--matrix", "matrix.def", "-o", "system.dic", "--description", "tiny", "lex.csv",
                cwd=tmp_path)
    assert built.returncode == 0, built.stderr
    assert "wrote system.dic" in built.stderr.decode()

    (tmp_path / "user.csv").write_text(USER_ROWS, encoding="utf-8")
    built = run("build-user", "-d", "system.dic", "-o", "user.dic", "user.csv", cwd=tmp_path)
    assert built.returncode == 0, built.stderr
    settings = dict(TINY_SETTINGS, userDict=[str(tmp_path / "user.dic")])
    tokens = run("-d", str(tmp_path / "system.dic"), "-c", json.dumps(settings), "-O", "wakati",
                 stdin="東京をヴァレズザドを\n".encode())
    assert tokens.returncode == 0, tokens.stderr
    assert tokens.stdout.decode() == "東京 を ヴァレズザド を\n"
    assert files_in(tmp_path) == ["lex.csv", "matrix.def", "system.dic", "user.csv", "user.dic"]


def test_builder_inputs_may_be_process_substitutions(tmp_path):
    (tmp_path / "matrix.def").write_text(MATRIX, encoding="utf-8")
    (tmp_path / "lex.csv").write_text(SYSTEM_ROWS, encoding="utf-8")
    (tmp_path / "bad.csv").write_text("東京,1,1,notanumber,東京\n", encoding="utf-8")
    command = f'"{sys.executable}" -m varezuzad build-system --matrix <(cat matrix.def) -o system.dic'
    built = subprocess.run(["bash", "-c", command + " <(cat lex.csv)"], cwd=tmp_path, capture_output=True,
                           timeout=120)
    assert built.returncode == 0, built.stderr
    tokens = run("-d", str(tmp_path / "system.dic"), "-c", json.dumps(TINY_SETTINGS), "-O", "wakati",
                 stdin="東京を\n".encode())
    assert tokens.stdout.decode() == "東京 を\n", tokens.stderr

    failed = subprocess.run(["bash", "-c", command + " <(cat bad.csv)"], cwd=tmp_path, capture_output=True,
                            timeout=120)
    # The failing input is named by its path, not by its content.
    assert failed.returncode == 1
    assert failed.stderr.decode().startswith("varezuzad: error: /dev/fd/")
    assert "notanumber" in failed.stderr.decode() and "b'" not in failed.stderr.decode()


def test_build_user_dictionary_over_the_core_dictionary(tmp_path):
    (tmp_path / "user.csv").write_text(
        "ヴァレズザド,1292,1292,2000,ヴァレズザド,名詞,固有名詞,組織,*,*,*,ヴァレズザド,*,*,C,*,*,*,*\n",
        encoding="utf-8")
    built = run("build-user", "-o", "user.dic", "user.csv", cwd=tmp_path)
    assert built.returncode == 0, built.stderr
    tokens = run("-c", json.dumps({"userDict": [str(tmp_path / "user.dic")]}), stdin="ヴァレズザドを使う\n".encode())
    assert tokens.stdout.decode().startswith("ヴァレズザド\t名詞,固有名詞,組織,*,*,*,ヴァレズザド,ヴァレズザド\n")


def test_failed_build_keeps_the_previous_output_and_leaves_nothing_behind(tmp_path):
    (tmp_path / "matrix.def").write_text(MATRIX, encoding="utf-8")
    (tmp_path / "bad.csv").write_text("東京,1,1,notanumber,東京\n", encoding="utf-8")
    (tmp_path / "system.dic").write_bytes(b"previous")
    built = run("build-system", "--matrix", "matrix.def", "-o", "system.dic", "bad.csv", cwd=tmp_path)
    assert built.returncode == 1
    assert built.stderr.decode().startswith("varezuzad: error: bad.csv")
    assert (tmp_path / "system.dic").read_bytes() == b"previous"
    assert files_in(tmp_path) == ["bad.csv", "matrix.def", "system.dic"]

    missing = run("build-user", "-d", "nowhere.dic", "-o", "user.dic", "bad.csv", cwd=tmp_path)
    assert missing.returncode == 1
    assert "dictionary nowhere.dic is neither a dictionary type" in missing.stderr.decode()
    assert files_in(tmp_path) == ["bad.csv", "matrix.def", "system.dic"]


def test_import_mecab(tmp_path):
    src = tmp_path / "src"
    src.mkdir()
    (src / "Noun.csv").write_text("東京,1,1,100,名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー\n",
                                  encoding="utf-8")
    (src / "matrix.def").write_text(MATRIX, encoding="utf-8")
    (src / "char.def").write_text("DEFAULT 0 1 0\nKANJI 0 0 2\n0x4E00..0x9FFF KANJI\n", encoding="utf-8")
    (src / "unk.def").write_text("DEFAULT,0,0,100,名詞,固有名詞,地域,一般,*,*\n", encoding="utf-8")
    out = tmp_path / "out"
    result = run("import-mecab", "--encoding", "utf-8", str(src), str(out))
    assert result.returncode == 0, result.stderr
    assert files_in(out) == ["char.def", "lexicon.csv", "matrix.def", "unk.def"]
    built = run("build-system", "--matrix", str(out / "matrix.def"), "-o", str(out / "system.dic"),
                str(out / "lexicon.csv"))
    assert built.returncode == 0, built.stderr

    (src / "unk.def").write_text("DEFAULT,0,0\n", encoding="utf-8")
    failed = run("import-mecab", "--encoding", "utf-8", str(src), str(tmp_path / "out2"))
    assert failed.returncode == 1 and "unk.def:1" in failed.stderr.decode()
    assert not (tmp_path / "out2").exists() or files_in(tmp_path / "out2") == []
    assert run("import-mecab", "--encoding", "klingon", str(src), str(out)).returncode == 1
