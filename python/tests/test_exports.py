"""The six exports over arrays: every answer is the shared library's own,
bit for bit, and wrong arguments are refused naming the argument."""

import hashlib
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import tarnvex


def _doubles(fields):
    return np.array([int(f, 16) for f in fields], dtype=np.uint64).view(np.float64)


def _int32(fields):
    return np.array([int(f, 16) for f in fields], dtype=np.uint32).view(np.int32)


def _answer(value):
    """A double answer as the golden answers write it: its bits, or "nan"."""
    return "nan" if np.isnan(value) else format(int(np.float64(value).view(np.uint64)), "016x")


@pytest.fixture(scope="module")
def cases(answers_tool, tmp_path_factory):
    """The generated inputs of the golden answers, per export: flags,
    params, snapshots and current times as arrays."""
    path = tmp_path_factory.mktemp("answers") / "answers.txt"
    # It loads the library by its name, as a host does: the build's.
    library = answers_tool.parents[2] / "src"
    subprocess.run([str(answers_tool), str(path), "100000", "--with-inputs"], check=True,
                   capture_output=True, env={**os.environ, "LD_LIBRARY_PATH": str(library)})
    sections = {}
    name = None
    for line in path.read_text().splitlines()[1:]:
        if line.startswith("# "):
            name = line.split()[1]
            sections[name] = {"header": line, "inputs": []}
            continue
        sections[name]["inputs"].append(line.split(" : ")[0].split())
    for section in sections.values():
        fields = np.array(section["inputs"])
        section["flags"] = _int32(fields[:, 0:4].ravel()).reshape(-1, 4)
        section["params"] = _doubles(fields[:, 4:15].ravel()).reshape(-1, 11)
        section["snapshots"] = _doubles(fields[:, 15:24].ravel()).reshape(-1, 9)
        section["times"] = _int32(fields[:, 24])
    return sections


def _digest(header, lines):
    return hashlib.sha256((header + "\n" + "".join(line + "\n" for line in lines)).encode())\
        .hexdigest()


def test_every_answer_is_the_golden_one(cases, golden):
    expected = {}
    for line in golden.read_text().splitlines():
        parts = line.split()
        if len(parts) == 3 and not line.startswith("#"):
            expected[parts[0]] = parts[2]
    answers = {}
    c = cases["OrderPrice"]
    answers["OrderPrice"] = [_answer(v) for v in tarnvex.order_price(c["snapshots"])]
    c = cases["CalcProfit"]
    answers["CalcProfit"] = [_answer(v) for v in tarnvex.calc_profit(c["params"], c["snapshots"])]
    c = cases["IsSafe"]
    answers["IsSafe"] = [format(int(v) & 0xFFFFFFFF, "08x") for v in tarnvex.is_safe(c["snapshots"])]
    for name, decide in (("ManageProfit", tarnvex.manage_profit),
                         ("StealthMode", tarnvex.stealth_mode)):
        c = cases[name]
        actions, stops, targets = decide(c["flags"], c["params"], c["snapshots"])
        answers[name] = [f"{int(a) & 0xFFFFFFFF:08x} {_answer(s)} {_answer(t)}"
                         for a, s, t in zip(actions, stops, targets)]
    c = cases["SafeMode"]
    answers["SafeMode"] = [format(int(v) & 0xFFFFFFFF, "08x") for v in
                           tarnvex.safe_mode(c["flags"], c["params"], c["snapshots"], c["times"])]
    for name, lines in answers.items():
        assert _digest(cases[name]["header"], lines) == expected[name], name


def test_one_row_of_settings_serves_every_snapshot(cases):
    c = cases["ManageProfit"]
    flags, params, snapshots = c["flags"][:500], c["params"][:500], c["snapshots"][:500]
    for i in (0, 7, 499):
        one = tarnvex.manage_profit(flags[i], params[i], snapshots[i:i + 1])
        each = tarnvex.manage_profit(flags, params, snapshots)
        for got, all_rows in zip(one, each):
            assert got[0].tobytes() == all_rows[i].tobytes()
    times = c["times"][:500]
    per_row = tarnvex.safe_mode(flags, params, snapshots, times)
    assert per_row[3] == tarnvex.safe_mode(flags[3], params[3], snapshots[3], int(times[3]))[0]


def test_a_dataframe_of_named_slots_is_the_array():
    snapshots = np.array([[0, 0, 1.10530, 1.10545, 1.10000, 1000.0, 0, 0, 53.0],
                          [0, 1, 1.09470, 1.09485, 1.10000, 1000.0, 0, 0, 51.5]])
    frame = pd.DataFrame(snapshots[:, 1:], columns=[s for s in tarnvex.SNAPSHOT_SLOTS if s])
    params = np.zeros(11)
    params[[0, 1, 3, 9, 10]] = [20, 1, 100, 0.0001, 10]
    assert tarnvex.order_price(frame).tobytes() == tarnvex.order_price(snapshots).tobytes()
    assert tarnvex.order_price(snapshots).tolist() == [1.10530, 1.09485]
    flags = np.array([0, 1, 0, 0], dtype=np.int32)
    got = tarnvex.manage_profit(flags, params, frame)
    assert [a.tobytes() for a in got] == \
        [a.tobytes() for a in tarnvex.manage_profit(flags, params, snapshots)]
    assert got[0].tolist() == [tarnvex.ACTION_MODIFY, tarnvex.ACTION_MODIFY]
    # Switches as floats that hold whole numbers, one row or a row each.
    for floats in (flags.astype(np.float64), [0.0, 1.0, 0.0, 0.0], np.tile(flags, (2, 1)) * 1.0):
        assert [a.tobytes() for a in tarnvex.manage_profit(floats, params, frame)] == \
            [a.tobytes() for a in got]


@pytest.mark.parametrize("call, error, argument", [
    (lambda: tarnvex.order_price(np.zeros((3, 8))), ValueError, "snapshots"),
    (lambda: tarnvex.order_price(np.zeros(9, dtype=complex)), TypeError, "snapshots"),
    (lambda: tarnvex.order_price("nine"), TypeError, "snapshots"),
    (lambda: tarnvex.calc_profit(np.zeros((2, 11)), np.zeros((3, 9))), ValueError, "params"),
    (lambda: tarnvex.calc_profit(np.zeros(10), np.zeros((3, 9))), ValueError, "params"),
    (lambda: tarnvex.manage_profit(np.zeros(4, dtype=complex), np.zeros(11), np.zeros((1, 9))),
     TypeError, "flags"),
    # Floats are switches when they hold whole numbers only.
    (lambda: tarnvex.manage_profit(np.array([0, 1.5, 0, 0]), np.zeros(11), np.zeros((1, 9))),
     ValueError, "flags"),
    (lambda: tarnvex.manage_profit([[0, 0, 0, np.nan]], np.zeros(11), np.zeros((1, 9))),
     ValueError, "flags"),
    (lambda: tarnvex.manage_profit(np.zeros(5, np.int32), np.zeros(11), np.zeros((1, 9))),
     ValueError, "flags"),
    (lambda: tarnvex.stealth_mode(np.array([2 ** 40, 0, 0, 0]), np.zeros(11), np.zeros((1, 9))),
     ValueError, "flags"),
    (lambda: tarnvex.safe_mode(np.zeros(4, np.int32), np.zeros(11), np.zeros((2, 9)), [1, 2, 3]),
     ValueError, "current_time"),
    (lambda: tarnvex.safe_mode(np.zeros(4, np.int32), np.zeros(11), np.zeros((2, 9)), 1.5),
     ValueError, "current_time"),
    (lambda: tarnvex.safe_mode(np.zeros(4, np.int32), np.zeros(11), np.zeros((2, 9)), 2 ** 31),
     ValueError, "current_time"),
])
def test_wrong_arguments_are_refused_by_name(call, error, argument):
    with pytest.raises(error, match=f"^{argument}: "):
        call()


def test_the_constants_are_the_headers(sample):
    """Every slot, code and constant of the package is the public header's
    (the package reads them from the module, which reads them from it)."""
    import re

    header = (sample.parents[2] / "include" / "tarnvex.h").read_text()
    values = {name: int(value) for name, value in
              re.findall(r"\bTarnvex(\w+) = (-?\d+)\s*,?", header)}
    for slots, length in ((tarnvex.SNAPSHOT_SLOTS, "OrderSnapshotLength"),
                          (tarnvex.FLAG_SLOTS, "ModeFlagsLength"),
                          (tarnvex.PARAM_SLOTS, "TradeParamsLength")):
        assert len(slots) == values[length]
        named = {name: slot for slot, name in enumerate(slots) if name is not None}
        assert named == {name: values[name] for name in named}
    assert (tarnvex.ACTION_NONE, tarnvex.ACTION_MODIFY, tarnvex.ACTION_CLOSE) == \
        (values["ActionNone"], values["ActionModify"], values["ActionClose"])
    constants = dict(re.findall(r"double Tarnvex(\w+) = ([-0-9.e]+);", header))
    assert tarnvex.NO_PRICE == float(constants["NoPrice"])
    assert tarnvex.EPSILON == float(constants["Epsilon"])
    assert tarnvex.SETTINGS == tarnvex.FLAG_SLOTS + tuple(p for p in tarnvex.PARAM_SLOTS if p)
    assert tarnvex.PATHS == ("ohlc", "olhc", "pessimistic", "optimistic", "close")
