"""The type stubs name what the native module has, with the parameters its signatures show."""

import ast
import inspect
import subprocess
import sys
from pathlib import Path

import pytest

import varezuzad
from varezuzad import varezuzad as raw

STUB = Path(varezuzad.__file__).with_name("varezuzad.pyi")


def stub_definitions():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    classes, functions = {}, {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            classes[node.name] = {
                item.name: item for item in node.body if isinstance(item, ast.FunctionDef)
            }
        elif isinstance(node, ast.FunctionDef):
            functions[node.name] = node
    return classes, functions


def parameter_names(function):
    args = function.args
    names = [a.arg for a in args.posonlyargs + args.args + args.kwonlyargs]
    return [name for name in names if name not in ("self", "cls")]


def test_stub_names_match_the_module():
    classes, functions = stub_definitions()
    public = {name for name in vars(raw) if not name.startswith("_")}
    assert {name for name in set(classes) | set(functions) if not name.startswith("_")} == public
    assert (STUB.parent / "py.typed").exists()
    for name, methods in classes.items():
        real = {attr for attr in vars(getattr(raw, name)) if not attr.startswith("_")}
        stubbed = {m for m in methods if not m.startswith("_")}
        stub_attributes = {
            target.id
            for node in ast.parse(STUB.read_text(encoding="utf-8")).body
            if isinstance(node, ast.ClassDef) and node.name == name
            for item in node.body if isinstance(item, ast.AnnAssign)
            for target in [item.target]
        }
        assert stubbed | stub_attributes == real, name


def signature_names(obj):
    """Parameter names of the signature text: the first docstring line, "name(params) -> result"."""
    if getattr(obj, "__text_signature__", None) is not None:
        # CPython moves a text ending in ")" (close's "-> ()") out of __doc__.
        first_line = obj.__text_signature__
    else:
        first_line, marker = obj.__doc__.split("\n", 2)[:2]
        assert marker == "--", obj
    params = first_line[first_line.index("(") + 1:first_line.rindex(")")].replace("$self", "self")
    definition = ast.parse(f"def f({params}): pass").body[0]
    return parameter_names(definition)


def test_stub_parameters_match_the_signature_texts():
    classes, functions = stub_definitions()
    for name, function in functions.items():
        assert parameter_names(function) == signature_names(getattr(raw, name)), name
    for class_name, methods in classes.items():
        cls = getattr(raw, class_name)
        for method_name, function in methods.items():
            if method_name == "__new__":
                assert parameter_names(function) == signature_names(cls), class_name
            elif not method_name.startswith("_") and not inspect.isdatadescriptor(inspect.getattr_static(cls, method_name)):
                assert parameter_names(function) == signature_names(getattr(cls, method_name)), method_name


def test_stubtest_agrees(tmp_path):
    """mypy's stub checker, where mypy is installed (it is not a dependency of the package)."""
    pytest.importorskip("mypy.stubtest")
    run = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "--ignore-disjoint-bases", "varezuzad.varezuzad"],
        cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
