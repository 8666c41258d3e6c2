"""Exits by time, a most orders open, and orders made from signals, through
the installed package: the tick fixture of the command line's own test,
each expected price worked out by hand."""

import datetime

import numpy as np
import pandas as pd
import pytest

import tarnvex

# A point is 0.01, the ask 2 points above the bid; the day turns between
# t2 and t3. Nothing in the settings acts on moves this small.
TIMES = pd.DatetimeIndex(["2024-03-07T23:00:00", "2024-03-07T23:30:00", "2024-03-07T23:59:59",
                          "2024-03-08T00:00:00", "2024-03-08T00:30:00", "2024-03-08T01:00:00",
                          "2024-03-08T02:00:00"], tz="UTC")
BIDS = [100.00, 100.05, 100.03, 100.08, 100.01, 100.06, 100.04]
SETTINGS = {"UseFibonacci": 0, "UseTrailing": 0, "UseStealth": 0, "UseSafe": 0,
            "StepPoints": 20, "TrailAfterSteps": 1, "MaxLossPoints": 20,
            "TakeProfitPoints": 100, "StopLossPoints": 30, "StallExitHours": 10,
            "LossExitHours": 10, "LossExitPoints": 20, "PointSize": 0.01, "StopGapPoints": 10}


@pytest.fixture(scope="module")
def ticks():
    return pd.DataFrame({"bid": BIDS, "ask": [b + 0.02 for b in BIDS]}, index=TIMES)


def orders_frame():
    # 1 a buy with its own close time after midnight, 2 a sell open beside
    # it, 3 due while both are open, 4 due after both closed, 5 after the
    # data.
    return pd.DataFrame({
        "time": pd.to_datetime(["2024-03-07T23:00", "2024-03-07T23:20", "2024-03-07T23:45",
                                "2024-03-08T00:40", "2024-03-08T03:00"], utc=True),
        "type": ["buy", "sell", "buy", "buy", "sell"],
        "close_time": pd.to_datetime(["2024-03-08T00:10", None, None, None, None], utc=True)})


def outcome(result):
    """Each order as (close time, close price, reason, profit) or its
    reason for not opening."""
    rows = []
    for _, o in result.orders.iterrows():
        if not o["opened"]:
            assert pd.isna(o["reason"])
            rows.append(o["not_opened_reason"])
        else:
            assert o["not_opened_reason"] is None
            rows.append((o["close_time"].strftime("%H:%M"), round(o["close_price"], 6),
                         o["reason"], round(o["profit_points"], 6)))
    return rows


NONE = "no price at or after its time"


@pytest.mark.parametrize("options, expected, max_open_count", [
    # 1 opens at t0's ask 100.02 and closes by its own time (00:10) at t4's
    # bid 100.01: -1. 2 (t1, bid 100.05) runs to t6's ask 100.06: -1; 3 (t2,
    # ask 100.05) to t6's bid 100.04: -1; 4 (t5, ask 100.08) to 100.04: -4.
    ({}, [("00:30", 100.01, "close time", -1.0), ("02:00", 100.06, "end of data", -1.0),
          ("02:00", 100.04, "end of data", -1.0), ("02:00", 100.04, "end of data", -4.0), NONE],
     0),
    # An hour each: 1 to 00:00 (before its own close time), t3's bid
    # 100.08: +6; 2 to 00:30, t4's ask 100.03: +2; 3 to 00:59:59, t5's bid
    # 100.06: +1; 4 to 02:00, t6 itself: -4.
    ({"max_hold": pd.Timedelta(hours=1)},
     [("00:00", 100.08, "max hold", 6.0), ("00:30", 100.03, "max hold", 2.0),
      ("01:00", 100.06, "max hold", 1.0), ("02:00", 100.04, "max hold", -4.0), NONE], 0),
    # The same with 3 due at t2 while 1 and 2 are open.
    ({"max_hold": datetime.timedelta(minutes=60), "max_open": 2},
     [("00:00", 100.08, "max hold", 6.0), ("00:30", 100.03, "max hold", 2.0), "max open",
      ("02:00", 100.04, "max hold", -4.0), NONE], 1),
    # One at a time: 2 and 3 come while 1 is open; 4 after it closed at t4.
    ({"max_open": 1},
     [("00:30", 100.01, "close time", -1.0), "max open", "max open",
      ("02:00", 100.04, "end of data", -4.0), NONE], 2),
])
def test_exits_close_at_the_first_price_at_or_after_their_time(ticks, options, expected,
                                                                 max_open_count):
    result = tarnvex.replay(ticks, SETTINGS, orders_frame(), **options)
    assert outcome(result) == expected
    assert result.stats["not_opened_max_open"] == max_open_count
    assert result.stats["not_opened"] == 1 + max_open_count


def test_a_list_of_orders_may_carry_close_times(ticks):
    frame = orders_frame()
    rows = [(t, side, c) for t, side, c in zip(frame["time"], frame["type"], frame["close_time"])]
    rows[1] = (rows[1][0], "sell", None)
    assert outcome(tarnvex.replay(ticks, SETTINGS, rows)) == \
        outcome(tarnvex.replay(ticks, SETTINGS, frame))
    # Pairs and triples may be mixed: a pair has no close time.
    rows[1] = rows[1][:2]
    assert outcome(tarnvex.replay(ticks, SETTINGS, rows))[0][2] == "close time"


def test_the_reasons_by_exit_list_the_exits_by_time_once_there_are_some(ticks):
    with_them = tarnvex.replay(ticks, SETTINGS, orders_frame(), max_hold="1h").by_exit_reason
    assert with_them.loc["max hold", "orders"] == 4
    assert "close time" not in with_them.index
    without = tarnvex.replay(ticks, SETTINGS, orders_frame().drop(columns="close_time"))
    assert not {"max hold", "close time"} & set(without.by_exit_reason.index)


def test_a_most_open_is_the_same_on_any_number_of_threads(sample):
    times = pd.date_range("2024-03-07", "2024-03-11T23:00", freq="20min", tz="UTC")
    orders = pd.DataFrame({"time": times, "type": np.where(np.arange(len(times)) % 2, "sell",
                                                           "buy")})
    runs = [tarnvex.replay(sample / "ticks.csv", sample / "step.toml", orders, max_open=3,
                           max_hold="4h", jobs=jobs).orders for jobs in (1, 3, 8)]
    assert (runs[0]["not_opened_reason"] == "max open").sum() > 100
    for other in runs[1:]:
        pd.testing.assert_frame_equal(other, runs[0])


def test_a_sweep_and_a_walk_forward_take_the_exits(ticks, sample):
    frame = tarnvex.sweep(ticks, SETTINGS, {"StepPoints": [20, 30]}, orders_frame(),
                          max_open=2, max_hold="1h")
    # 6 + 2 - 4 on every row, as read above.
    assert frame["total_points"].round(6).tolist() == [4.0, 4.0]
    # Orders every two hours, each held 30 minutes at most.
    times = pd.date_range("2024-03-07", "2024-03-11T22:00", freq="2h", tz="UTC")
    orders = pd.DataFrame({"time": times, "type": "buy"})
    held = tarnvex.walk_forward(sample / "ticks.csv", sample / "step.toml",
                                {"StepPoints": [40, 60]}, orders, train="2d", test="1d",
                                max_hold="30m")
    free = tarnvex.walk_forward(sample / "ticks.csv", sample / "step.toml",
                                {"StepPoints": [40, 60]}, orders, train="2d", test="1d")
    assert held.stats["longest_in_trade_seconds"] <= 30 * 60 + 60
    assert free.stats["longest_in_trade_seconds"] > 30 * 60 + 60


@pytest.mark.parametrize("options, error, words", [
    ({"max_hold": "90"}, tarnvex.UsageError, "max_hold='90': give a whole number above 0"),
    ({"max_hold": pd.Timedelta(seconds=1.5)}, ValueError, "not a whole number of seconds"),
    ({"max_hold": pd.Timedelta(0)}, ValueError, "not a whole number of seconds above 0"),
    ({"max_hold": 3600}, TypeError, "a string such as '4h' or a Timedelta"),
    ({"max_open": 0}, tarnvex.UsageError, "max_open=0: the most orders open at once is 1"),
    ({"max_open": 1.0}, TypeError, "max_open: a whole number is needed"),
])
def test_bad_exits_are_refused_in_pythons_words(ticks, options, error, words):
    with pytest.raises(error, match=words):
        tarnvex.replay(ticks, SETTINGS, orders_frame(), **options)


def test_a_close_time_before_its_order_names_the_row(ticks):
    frame = orders_frame()
    frame.loc[3, "close_time"] = pd.Timestamp("2024-03-08T00:39", tz="UTC")
    with pytest.raises(tarnvex.UsageError, match=r"order 4: the close time "
                       r"2024-03-08T00:39:00.000Z is before the order's time") as caught:
        tarnvex.replay(ticks, SETTINGS, frame)
    assert caught.value.option == "orders"
    frame.loc[3, "close_time"] = "soon"
    with pytest.raises(ValueError, match="close time that is no time"):
        tarnvex.replay(ticks, SETTINGS, frame)


# ---- Signals to orders ---------------------------------------------------

HOURS = pd.date_range("2024-03-07T20:00", periods=10, freq="h", tz="UTC")


def _series(text):
    return pd.Series([c == "1" for c in text], index=HOURS)


def _hours(values):
    return [None if pd.isna(v) else v.hour for v in values]


# Rows 0..9 are 20:00..05:00. A run of True opens once, at its first row;
# an exit closes at the row after it; an exit on the entry's own row does
# not count; while open, further runs are ignored.
@pytest.mark.parametrize("entries, exits, at, opens, closes", [
    # Runs at rows 1-2, 4-5, 8; exits at 1 (the entry's own row) and 3.
    # next: opens at 2 (22:00); first exit after row 1 is row 3, closes at
    # row 4 (00:00); the run at 4 opens at 5 (01:00) and finds no exit.
    ("0110110010", "0101000000", "next", [22, 1], [0, None]),
    # same: opens at row 1 (21:00), closes at row 4 (00:00); the run at row
    # 4 opens then too, at the close; no exit after it.
    ("0110110010", "0101000000", "same", [21, 0], [0, None]),
    # Without exits every run is an order (a change on the last row makes
    # none at the next time: there is none).
    ("0110110001", None, "next", [22, 1], [None, None]),
    ("1000000001", None, "same", [20, 5], [None, None]),
    # The run at rows 2-3 comes while the first order is open: ignored.
    # The exit at row 6 closes it at row 7 (03:00), where the run that
    # began at row 6 opens; that one closes after row 8's exit, at row 9.
    ("1011001100", "0000001010", "next", [21, 3], [3, 5]),
    # An exit on the last row has no time after it.
    ("1000000000", "0000000001", "next", [21], [None]),
])
def test_orders_from_signals_on_a_hand_table(entries, exits, at, opens, closes):
    orders = tarnvex.orders_from_signals(_series(entries),
                                         None if exits is None else _series(exits), at=at)
    assert list(orders.columns) == ["time", "type", "close_time"]
    assert _hours(orders["time"]) == opens
    assert _hours(orders["close_time"]) == closes
    assert (orders["type"] == "buy").all()
    assert str(orders["time"].dtype) == str(orders["close_time"].dtype) == "datetime64[ns, UTC]"


def test_the_side_may_be_a_series_of_sides():
    sides = pd.Series(["buy", "sell"] * 5, index=HOURS)
    orders = tarnvex.orders_from_signals(_series("0100100000"), side=sides)
    # The side of each change's row: 1 sell, 4 buy.
    assert orders["type"].tolist() == ["sell", "buy"]
    assert tarnvex.orders_from_signals(_series("1"*10), side="sell")["type"].tolist() == ["sell"]


@pytest.mark.parametrize("call, error, words", [
    (lambda: tarnvex.orders_from_signals(pd.Series(range(10), index=HOURS)), TypeError,
     "entries: a boolean Series is needed, not one of int64"),
    (lambda: tarnvex.orders_from_signals([True, False]), TypeError,
     "entries: a boolean Series is needed, not list"),
    (lambda: tarnvex.orders_from_signals(pd.Series([False, True])), TypeError,
     "indexed by the prices' times"),
    (lambda: tarnvex.orders_from_signals(
        _series("0100100000"), pd.Series([False] * 10, index=HOURS + pd.Timedelta("1min"))),
     ValueError, "exits: its index is not the entries' index"),
    (lambda: tarnvex.orders_from_signals(_series("0100100000"),
                                         pd.Series([None] * 10, index=HOURS, dtype="boolean")),
     ValueError, "exits: row 1 holds no value"),
    (lambda: tarnvex.orders_from_signals(_series("0100100000"), side="long"), ValueError,
     "side: 'long' is neither 'buy' nor 'sell'"),
    (lambda: tarnvex.orders_from_signals(_series("0100100000"),
                                         side=pd.Series(["buy"] * 9 + ["hold"], index=HOURS)),
     ValueError, "side: row 10 is 'hold'"),
    (lambda: tarnvex.orders_from_signals(_series("0100100000"), side=1), TypeError,
     "side: 'buy', 'sell' or a Series"),
    (lambda: tarnvex.orders_from_signals(_series("0100100000"), at="later"), ValueError,
     "at: 'later' is neither 'next' nor 'same'"),
])
def test_bad_signals_are_refused_in_pythons_words(call, error, words):
    with pytest.raises(error, match=words):
        call()


def test_from_signals_to_a_replay(ticks):
    # Enter on t0 and t3, leave on t1: next is t1 (bid 100.05, ask 100.07),
    # closing at the time after t1, t2, at its bid 100.03: -4. The run at t3
    # opens at t4 (ask 100.03) with no exit: the end of the data, t6's bid
    # 100.04: +1.
    entries = pd.Series([True, False, False, True, True, False, False], index=ticks.index)
    exits = pd.Series([False, True, False, False, False, False, False], index=ticks.index)
    orders = tarnvex.orders_from_signals(entries, exits)
    result = tarnvex.replay(ticks, SETTINGS, orders)
    assert outcome(result) == [("23:59", 100.03, "close time", -4.0),
                               ("02:00", 100.04, "end of data", 1.0)]
