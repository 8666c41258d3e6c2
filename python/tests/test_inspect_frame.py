"""inspect() of a DataFrame: what it says of a file, said of the same prices
held in memory, and the problems a replay of the frame would meet."""

import numpy as np
import pandas as pd
import pytest

import tarnvex

# The facts that belong to the prices, not to the file that held them.
SHARED = ("kind", "ask_bars", "spread_column", "rows", "first", "last", "gaps", "some_gaps",
          "median_spread", "suggested_point_size", "decimals", "point_size_fits", "refusal")


def _frame(path):
    """The file read exactly by pandas, its times the index."""
    frame = pd.read_csv(path, float_precision="round_trip")
    frame.index = pd.DatetimeIndex(pd.to_datetime(frame.pop("time"), utc=True))
    return frame


# Every shape replay takes in memory; two days apart in the ticks for a gap.
SHAPES = {
    "ticks": "time,bid,ask\n2024-03-07T00:00:00Z,1.08493,1.08509\n"
             "2024-03-07T00:00:01.250Z,1.08495,1.0851\n2024-03-09T00:00:02Z,1.085,1.0852\n",
    "trades": "time,price\n2024-03-07T00:00:00Z,100.5\n2024-03-07T00:00:01Z,100.25\n",
    "bars with a spread": "time,open,high,low,close,spread\n"
                          "2024-03-07T00:00:00Z,20840.5,20841,20840,20841,1.5\n"
                          "2024-03-07T00:01:00Z,20841,20842.25,20840.75,20842,2.5\n"
                          "2024-03-07T00:02:00Z,20842,20842,20841,20841.5,3.5\n",
    "ask bars": "time,open,high,low,close,ask_open,ask_high,ask_low,ask_close\n"
                "2024-03-07T00:00:00Z,1.1,1.2,1.0,1.15,1.11,1.21,1.01,1.17\n",
}


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("point_size", [None, 0.01])
def test_a_frame_says_what_its_file_says(shape, point_size, tmp_path):
    path = tmp_path / "prices.csv"
    path.write_text(SHAPES[shape])
    of_file = tarnvex.inspect(path, point_size=point_size)
    of_frame = tarnvex.inspect(_frame(path), point_size=point_size)
    assert of_file["refusal"] is None
    assert {key: of_frame[key] for key in SHARED} == {key: of_file[key] for key in SHARED}
    assert of_frame["file"] == "DataFrame" and of_frame["bytes"] is None


def test_the_sample_agrees_with_its_file(sample):
    of_file = tarnvex.inspect(sample / "ticks.csv", point_size=0.0001)
    of_frame = tarnvex.inspect(_frame(sample / "ticks.csv"), point_size=0.0001, name="sample")
    assert {key: of_frame[key] for key in SHARED} == {key: of_file[key] for key in SHARED}
    assert of_frame["rows"] == 38944 and not of_frame["point_size_fits"]
    assert of_frame["text"].startswith("prices      sample (in memory)\n")
    assert "0.00001 suggested: the prices are written with 5 decimals; the settings' PointSize " \
           "0.0001 does not fit" in of_frame["text"]


def test_names_the_columns_and_what_replay_takes_each_for():
    index = pd.DatetimeIndex(["2024-03-07T00:00:00Z"], name="when")
    frame = pd.DataFrame({"Bid": [1.1], "bid": [1.2], "Ask": [1.3], "volume": [5.0]},
                         index=index)
    facts = tarnvex.inspect(frame)
    assert facts["names"] == ["when", "Bid", "bid", "Ask", "volume"]
    # Of the two bids replay takes the last, as it would replay it.
    assert facts["roles"] == ["time", "ignored", "bid", "ask", "ignored"]
    assert facts["time_column"] == 1
    # One decimal: a point of 0.1, and the spread 1.3 - 1.2 of one point.
    assert facts["suggested_point_size"] == 0.1 and facts["median_spread"] == 1.0


def test_a_bad_row_is_the_refusal_a_replay_raises(sample):
    times = pd.DatetimeIndex(["2024-03-07T00:00:00Z", "2024-03-07T00:00:02Z",
                              "2024-03-07T00:00:01Z"])
    frame = pd.DataFrame({"bid": [1.1, 1.1, 1.1], "ask": [1.2, 1.2, 1.2]}, index=times)
    facts = tarnvex.inspect(frame)
    with pytest.raises(tarnvex.InputError) as raised:
        tarnvex.replay(frame, sample / "stealth.toml", [])
    assert facts["refusal"] == str(raised.value)
    assert "goes backwards" in facts["refusal"] and "rows" not in facts
    assert "refused     DataFrame:3:1:" in facts["text"]
    # Left out when asked, and counted.
    kept = tarnvex.inspect(frame, skip_bad_rows=True)
    assert kept["refusal"] is None and kept["rows"] == 2 and kept["skipped_rows"] == 1
    # An ask below the bid is a bad row too.
    crossed = pd.DataFrame({"bid": [1.3], "ask": [1.2]}, index=times[:1])
    assert "the bid 1.3 is above the ask 1.2" in tarnvex.inspect(crossed)["refusal"]


@pytest.mark.parametrize("columns,words", [
    ({"bid": [1.1]}, "ticks need both bid and ask"),
    ({"bid": [1.1], "ask": [1.2], "open": [1.0]}, r"give bid and ask \(ticks\), price \(trades\)"),
    ({"open": [1.0], "high": [1.0], "low": [1.0]}, "bars need open, high, low and close"),
    ({"bid": [1.1], "ask": [1.2], "spread": [2.0]}, "a spread and ask bars belong to bars"),
])
def test_columns_that_make_no_prices_raise_as_for_a_replay(columns, words, sample):
    frame = pd.DataFrame(columns, index=pd.DatetimeIndex(["2024-03-07T00:00:00Z"]))
    with pytest.raises(tarnvex.UsageError, match=words):
        tarnvex.inspect(frame)
    with pytest.raises(tarnvex.UsageError, match=words):
        tarnvex.replay(frame, sample / "stealth.toml", [])


def test_what_the_handing_over_finds_raises_as_for_a_replay(sample):
    times = pd.DatetimeIndex(["2024-03-07T00:00:00Z", None])
    missing = pd.DataFrame({"bid": [1.1, 1.1], "ask": [1.2, 1.2]}, index=times)
    words = pd.DataFrame({"bid": ["1.1", "x"], "ask": [1.2, 1.2]}, index=times.fillna(times[0]))
    for frame, error, text in [(missing, tarnvex.InputError, "DataFrame:2:1: the time is missing"),
                               (words, TypeError, "the column 'bid' holds object")]:
        with pytest.raises(error, match=text):
            tarnvex.inspect(frame)
        with pytest.raises(error, match=text):
            tarnvex.replay(frame, sample / "stealth.toml", [])


def test_arguments_of_a_file_do_not_apply_to_a_frame():
    frame = pd.DataFrame({"price": [1.0]}, index=pd.DatetimeIndex(["2024-03-07T00:00:00Z"]))
    with pytest.raises(tarnvex.UsageError, match="applies to a price file") as raised:
        tarnvex.inspect(frame, decimal_comma=True)
    assert raised.value.option == "decimal_comma"
    with pytest.raises(TypeError, match="a DatetimeIndex"):
        tarnvex.inspect(frame.reset_index(drop=True))
    with pytest.raises(TypeError, match="a price file's path or a DataFrame"):
        tarnvex.inspect(frame.to_numpy())


def test_local_times_and_float_noise_and_no_rows():
    # Naive times of a zone, read as replay reads them.
    frame = pd.DataFrame({"price": [100.5, 100.75]},
                         index=pd.DatetimeIndex(["2024-03-07 10:00", "2024-03-07 10:01"]))
    facts = tarnvex.inspect(frame, timezone="Europe/Berlin")
    assert facts["first"] == pd.Timestamp("2024-03-07T09:00:00Z")
    assert facts["zone"] == "Europe/Berlin (timezone), converted to UTC"
    # Prices that were float32 once are written with many decimals: the
    # point comes from the step they move in, as for a file.
    noisy = pd.DataFrame({"price": np.float32([186.19, 186.2, 186.21, 186.25, 186.3])
                          .astype(np.float64)}, index=pd.date_range("2024-03-07", periods=5,
                                                                    freq="s", tz="UTC"))
    facts = tarnvex.inspect(noisy)
    assert facts["decimals"] > 8 and facts["suggested_point_size"] == 0.01
    assert "move in steps of 0.01 or more" in facts["text"]
    empty = tarnvex.inspect(noisy.iloc[:0])
    assert empty["rows"] == 0 and empty["first"] is None and empty["refusal"] is None
    assert empty["suggested_point_size"] is None
