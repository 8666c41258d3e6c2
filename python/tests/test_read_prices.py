"""read_prices reads a price file as the engine does: every shape of file
against pandas' exact reading of it, times to the nanosecond, packed files,
newest-first files in time order, the engine's errors, and frames that
replay as the file does."""

import ctypes
import ctypes.util
import gzip
import io
import json

import numpy as np
import pandas as pd
import pytest

import tarnvex


def _exact(text, **options):
    """pandas' exact reading of the text (round-trip floats)."""
    return pd.read_csv(io.StringIO(text), float_precision="round_trip", **options)


def _indexed(frame, times, columns, newest_first=False):
    frame = frame.copy()
    frame.index = pd.DatetimeIndex(times, name="time")
    frame = frame[list(columns)].astype(np.float64)
    return frame.iloc[::-1] if newest_first else frame


def _utc(times, **options):
    return pd.to_datetime(times, utc=True, **options)


def _iso_ns():
    text = ("time,bid,ask\n"
            "2024-03-01 09:30:00.123456789,1.08493,1.08495\n"
            "2024-03-01 09:30:00.123456790,1.08494,1.08496\n"
            "2024-03-01T09:30:59.999999999Z,0.1,0.30000000000000004\n"
            "2024-03-01 09:31:00,1.7976931348623157,1.8\n")
    frame = _exact(text)
    return text, {}, _indexed(frame, _utc(frame["time"]), ["bid", "ask"])


def _unix_ms():
    text = ("timestamp,askPrice,bidPrice\n"
            "1483228800000,1.05236,1.05201\n"
            "1483228800250,1.05240,1.05210\n"
            "1483228861500,1.05251,1.05222\n")
    frame = _exact(text).rename(columns={"askPrice": "ask", "bidPrice": "bid"})
    return text, {}, _indexed(frame, _utc(frame["timestamp"], unit="ms"), ["bid", "ask"])


def _unix_seconds_ns():
    # Unix seconds with nine decimals: the double of the text keeps 240 ns.
    text = ("time,bid,ask\n"
            "1709285400.123456789,1.1,1.2\n"
            "1709285400.123456791,1.1,1.2\n"
            "1709285401,1.1,1.2\n")
    frame = _exact(text, dtype={"time": str})
    times = pd.to_datetime([int(t.replace(".", "").ljust(19, "0")) for t in frame["time"]],
                           unit="ns", utc=True)
    return text, {}, _indexed(frame, times, ["bid", "ask"])


def _unix_ns():
    text = "1709285400123456789,1.1,1.2\n1709285400123456790,1.1,1.25\n"
    frame = _exact(text, header=None, names=["time", "bid", "ask"])
    return (text, {"columns": "time,bid,ask"},
            _indexed(frame, _utc(frame["time"], unit="ns"), ["bid", "ask"]))


def _semicolon_bars():
    text = ("20190101 170200;1.145980;1.146010;1.145950;1.145990;0\n"
            "20190101 170300;1.145990;1.146040;1.145970;1.146020;4\n"
            "20190101 170400;1.146020;1.146080;1.146000;1.146070;2\n")
    names = ["time", "open", "high", "low", "close", "volume"]
    frame = _exact(text, sep=";", header=None, names=names, dtype={"time": str})
    times = _utc(frame["time"], format="%Y%m%d %H%M%S") + pd.Timedelta(hours=5)
    return (text, {"columns": ",".join(names), "utc_offset": "-05:00"},
            _indexed(frame, times, names[1:5]))


def _glued_milliseconds():
    text = ("20190203 190000994,1.14543,1.14545,0\n"
            "20190203 190001120,1.14544,1.14547,0\n")
    frame = _exact(text, header=None, names=["time", "bid", "ask", "volume"],
                   dtype={"time": str})
    times = _utc(frame["time"], format="%Y%m%d %H%M%S%f")
    return text, {"columns": ["time", "bid", "ask", "volume"]}, _indexed(frame, times,
                                                                       ["bid", "ask"])


def _date_and_time_columns():
    text = ("2000.01.17,10:00,1.0122,1.0128,1.0114,1.0123,352\n"
            "2000.01.17,10:01,1.0123,1.0127,1.0119,1.0126,210\n")
    names = ["date", "time", "open", "high", "low", "close", "volume"]
    frame = _exact(text, header=None, names=names)
    times = _utc(frame["date"] + " " + frame["time"], format="%Y.%m.%d %H:%M") - \
        pd.Timedelta(hours=2)
    return (text, {"columns": ",".join(names), "utc_offset": "+02:00"},
            _indexed(frame, times, names[2:6]))


def _day_first_ask_first():
    text = ("Gmt time,Ask,Bid,AskVolume,BidVolume\n"
            "01.04.2025 00:00:00.123,1.08014,1.08012,1.5,2.25\n"
            "01.04.2025 00:00:01.500,1.08016,1.08013,1,1\n")
    frame = _exact(text).rename(columns={"Ask": "ask", "Bid": "bid"})
    times = _utc(frame["Gmt time"], format="%d.%m.%Y %H:%M:%S.%f")
    return text, {}, _indexed(frame, times, ["bid", "ask"])


def _trades():
    text = "1672531436,90.540000,1.10448420\n1672531437,90.550000,0.5\n"
    frame = _exact(text, header=None, names=["time", "price", "volume"])
    return (text, {"columns": "time,price,volume"},
            _indexed(frame, _utc(frame["time"], unit="s"), ["price"]))


def _daily_history():
    # A byte order mark, quoted numbers with thousands, the close named
    # Price, month first, newest first, no final newline.
    text = ("\ufeff\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n"
            "\"01/02/2025\",\"2,659.60\",\"2,610.05\",\"2,665.50\",\"2,605.00\",\"201.5K\",\"1.90%\"\n"
            "\"12/31/2024\",\"2,609.95\",\"2,624.35\",\"2,630.10\",\"2,599.80\",\"150.2K\",\"-0.55%\"\n"
            "\"12/30/2024\",\"2,624.35\",\"2,625.00\",\"2,640.00\",\"2,610.00\",\"140.2K\",\"0.10%\"")
    frame = _exact(text.lstrip("\ufeff"), thousands=",").rename(
        columns={"Price": "close", "Open": "open", "High": "high", "Low": "low"})
    times = _utc(frame["Date"], format="%m/%d/%Y")
    return text, {}, _indexed(frame, times, ["open", "high", "low", "close"], newest_first=True)


def _decimal_commas():
    text = ("Ativo;Data;Hora;Abertura;M\u00e1ximo;M\u00ednimo;Fechamento;Volume;Quantidade\n"
            "XYZ;31/01/2024;17:54:00;5.132,50;5.140,25;5.130,00;5.135,75;1.234.567,00;120\n"
            "XYZ;31/01/2024;17:53:00;5.130,00;5.133,25;5.128,50;5.132,50;1.000.000,00;100\n"
            "XYZ;31/01/2024;17:52:00;5.129,25;5.131,00;5.127,00;5.130,00;900.000,00;90\n")
    names = ["-", "date", "time", "open", "high", "low", "close", "volume", "-"]
    frame = _exact(text, sep=";", decimal=",", thousands=".", header=0,
                   names=["pair", "date", "time", "open", "high", "low", "close", "volume", "n"])
    times = _utc(frame["date"] + " " + frame["time"], format="%d/%m/%Y %H:%M:%S")
    return (text, {"columns": names},
            _indexed(frame, times, ["open", "high", "low", "close"], newest_first=True))


def _ask_bars_newest_first():
    text = ("\"DateTime\",\"Bid(Open)\",\"Bid(High)\",\"Bid(Low)\",\"Bid(Close)\",\"Ask(Open)\","
            "\"Ask(High)\",\"Ask(Low)\",\"Ask(Close)\"\n"
            "\"2024-03-04 12:00\",\"1.0850\",\"1.0860\",\"1.0845\",\"1.0855\",\"1.0852\","
            "\"1.0862\",\"1.0847\",\"1.0857\"\n"
            "\"2024-03-04 11:00\",\"1.0840\",\"1.0852\",\"1.0838\",\"1.0850\",\"1.0842\","
            "\"1.0854\",\"1.0840\",\"1.0852\"\n"
            "\"2024-03-04 10:00\",\"1.0830\",\"1.0842\",\"1.0828\",\"1.0840\",\"1.0832\","
            "\"1.0844\",\"1.0830\",\"1.0842\"\n")
    names = ["open", "high", "low", "close", "ask_open", "ask_high", "ask_low", "ask_close"]
    frame = _exact(text, header=0, names=["DateTime", *names])
    return text, {}, _indexed(frame, _utc(frame["DateTime"]), names, newest_first=True)


def _spread_column():
    text = ("<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n"
            "2021.01.04\t01:00:00\t1.22395\t1.22450\t1.22380\t1.22440\t120\t0\t12\n"
            "2021.01.04\t01:01:00\t1.22440\t1.22460\t1.22420\t1.22430\t98\t0\t7.5\n")
    frame = _exact(text, sep="\t").rename(columns=lambda name: name.strip("<>").lower())
    times = _utc(frame["date"] + " " + frame["time"], format="%Y.%m.%d %H:%M:%S")
    return text, {}, _indexed(frame, times, ["open", "high", "low", "close", "spread"])


def _iso_offsets():
    text = ("time,bid,ask\n"
            "2024-09-03T09:30:00.000000001-04:00,1.1,1.2\n"
            "2024-09-03 13:30:00.5+00:00,1.1,1.2\n")
    frame = _exact(text)
    return text, {}, _indexed(frame, _utc(frame["time"]), ["bid", "ask"])


def _zone():
    text = ("time,bid,ask\n"
            "2024-11-03 00:59:59.999999999,1.1,1.2\n"
            "2024-11-03 01:30:00,1.1,1.2\n")
    frame = _exact(text)
    times = pd.to_datetime(frame["time"]).dt.tz_localize("America/New_York",
                                                         ambiguous=True).dt.tz_convert("UTC")
    return text, {"timezone": "America/New_York"}, _indexed(frame, times, ["bid", "ask"])


def _time_format():
    text = ("time,bid,ask\n"
            "07-Jan-2019 10:00:00.123456789+0900,1.1,1.2\n"
            "07-Jan-2019 02:00:01.5-0000,1.1,1.2\n")
    frame = _exact(text)
    times = _utc(frame["time"], format="%d-%b-%Y %H:%M:%S.%f%z")
    return text, {"time_format": "%d-%b-%Y %H:%M:%S%z"}, _indexed(frame, times, ["bid", "ask"])


SHAPES = {
    "ISO 8601, nine decimals": _iso_ns,
    "Unix milliseconds, ask first": _unix_ms,
    "Unix seconds, nine decimals": _unix_seconds_ns,
    "Unix nanoseconds": _unix_ns,
    "no header, semicolons, bars at UTC-05:00": _semicolon_bars,
    "milliseconds glued to the time": _glued_milliseconds,
    "a date and a time of day in two columns": _date_and_time_columns,
    "day first, ask before bid": _day_first_ask_first,
    "trades": _trades,
    "a daily history: quoted thousands, newest first": _daily_history,
    "decimal commas, newest first": _decimal_commas,
    "ask bars, quoted, newest first": _ask_bars_newest_first,
    "tabs and a spread column": _spread_column,
    "ISO 8601 with offsets": _iso_offsets,
    "a time zone, its repeated hour": _zone,
    "a time format with an offset": _time_format,
}


def _assert_same(frame, expected):
    assert isinstance(frame.index, pd.DatetimeIndex)
    assert str(frame.index.dtype) == "datetime64[ns, UTC]"
    assert frame.index.name == "time"
    assert list(frame.index.asi8) == list(expected.index.asi8)
    assert list(frame.columns) == list(expected.columns)
    assert all(frame.dtypes == np.float64)
    # Bit for bit: the double nearest each text, as pandas' exact parser reads it.
    assert frame.to_numpy().view(np.int64).tolist() == \
        expected.to_numpy().view(np.int64).tolist()


def _zstd(data):
    library = ctypes.util.find_library("zstd")
    if library is None:
        pytest.skip("no libzstd to pack the file with")
    zstd = ctypes.CDLL(library)
    zstd.ZSTD_compressBound.restype = ctypes.c_size_t
    zstd.ZSTD_compressBound.argtypes = [ctypes.c_size_t]
    zstd.ZSTD_compress.restype = ctypes.c_size_t
    zstd.ZSTD_compress.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p,
                                   ctypes.c_size_t, ctypes.c_int]
    zstd.ZSTD_isError.argtypes = [ctypes.c_size_t]
    out = ctypes.create_string_buffer(zstd.ZSTD_compressBound(len(data)))
    size = zstd.ZSTD_compress(out, len(out), data, len(data), 3)
    assert not zstd.ZSTD_isError(size)
    return out.raw[:size]


PACKINGS = {
    "plain": ("prices.csv", lambda data: data),
    "gz": ("prices.csv.gz", gzip.compress),
    "zst": ("prices.csv.zst", _zstd),
}


@pytest.mark.parametrize("shape", SHAPES)
def test_every_shape_is_pandas_exact_reading(shape, tmp_path):
    text, options, expected = SHAPES[shape]()
    path = tmp_path / "prices.csv"
    path.write_bytes(text.encode("utf-8"))
    _assert_same(tarnvex.read_prices(path, **options), expected)


@pytest.mark.parametrize("packing", PACKINGS)
@pytest.mark.parametrize("shape", ["ISO 8601, nine decimals",
                                   "a daily history: quoted thousands, newest first"])
def test_packed_files_read_alike(shape, packing, tmp_path):
    text, options, expected = SHAPES[shape]()
    name, pack = PACKINGS[packing]
    path = tmp_path / name
    path.write_bytes(pack(text.encode("utf-8")))
    _assert_same(tarnvex.read_prices(str(path), **options), expected)


def _many_ticks(rows, newest_first=False):
    """Rows enough for many blocks on many threads, nanoseconds apart."""
    start = pd.Timestamp("2024-03-01", tz="UTC").value
    times = start + np.arange(rows, dtype=np.int64) * 1_000_003_917
    bids = np.round(1.1 + np.sin(np.arange(rows) / 500.0) * 0.01, 5)
    order = slice(None, None, -1) if newest_first else slice(None)
    stamps = pd.DatetimeIndex(times[order], tz="UTC").strftime("%Y-%m-%dT%H:%M:%S.%f")
    lines = [f"{stamp}{t % 1000:03d}Z,{bid:.5f},{bid + 0.00012:.5f}"
             for stamp, t, bid in zip(stamps, times[order], bids[order])]
    text = "time,bid,ask\n" + "\n".join(lines) + "\n"
    return text, times


@pytest.mark.parametrize("newest_first", [False, True])
def test_a_long_file_on_every_thread_is_whole_and_in_order(newest_first, tmp_path):
    text, times = _many_ticks(300_000, newest_first)
    path = tmp_path / "ticks.csv"
    path.write_text(text)
    frame = tarnvex.read_prices(path, jobs=4)
    assert frame.index.asi8.tolist() == times.tolist()
    expected = _exact(text)
    if newest_first:
        expected = expected.iloc[::-1]
    assert frame["bid"].to_numpy().tolist() == expected["bid"].tolist()
    assert frame["ask"].to_numpy().tolist() == expected["ask"].tolist()


def test_another_thread_runs_while_it_reads(tmp_path, beats_while):
    path = tmp_path / "ticks.csv"
    path.write_text(_many_ticks(300_000)[0])
    # The other thread kept beating while the engine read (it holds no GIL):
    # a beat a millisecond or so of the read's tens of milliseconds.
    within = beats_while(lambda: tarnvex.read_prices(path, jobs=1))
    assert within > 10, within


def test_a_bad_row_is_the_replays_input_error(tmp_path, sample):
    path = tmp_path / "prices.csv"
    path.write_text("time,bid,ask\n2024-03-01 09:30:00,1.1,1.2\n2024-03-01 09:30:01,1.3,1.2\n")
    with pytest.raises(tarnvex.InputError) as read:
        tarnvex.read_prices(path)
    with pytest.raises(tarnvex.InputError) as replayed:
        tarnvex.replay(path, sample / "step.toml", open="buy")
    assert (read.value.file, read.value.line, read.value.column) == (str(path), 3, 21)
    assert str(read.value) == str(replayed.value)
    assert "skip_bad_rows=True leaves such rows out" in read.value.message
    assert isinstance(read.value, ValueError)


def test_skipped_rows_are_counted_in_the_attrs(tmp_path):
    path = tmp_path / "prices.csv"
    good = "".join(f"2024-03-01 09:{m:02d}:00,1.1,1.2\n" for m in range(40))
    path.write_text("time,bid,ask\n" + good + "2024-03-01 10:00:00,1.3,1.2\n" +
                    "2024-03-01 10:01:00,1.1,1.2\n")
    frame = tarnvex.read_prices(path, skip_bad_rows=True)
    assert len(frame) == 41
    assert frame.attrs["skipped_rows"] == 1
    assert f"{path}:42:" in frame.attrs["skipped_first"][0]
    assert frame.index[-1] == pd.Timestamp("2024-03-01 10:01:00", tz="UTC")
    with pytest.raises(tarnvex.InputError):
        tarnvex.read_prices(path)


@pytest.mark.parametrize("call, error", [
    (lambda p: tarnvex.read_prices(p / "missing.csv"), FileNotFoundError),
    (lambda p: tarnvex.read_prices(p / "prices.csv", columns=[1, 2]), TypeError),
    (lambda p: tarnvex.read_prices(p / "prices.csv", jobs=1.5), TypeError),
    (lambda p: tarnvex.read_prices(p / "prices.csv", timezone="Nowhere/Else"),
     tarnvex.UsageError),
    (lambda p: tarnvex.read_prices(123), TypeError),
])
def test_arguments_and_files_fail_in_pythons_words(call, error, tmp_path):
    (tmp_path / "prices.csv").write_text("time,bid,ask\n2024-03-01 09:30:00,1.1,1.2\n")
    with pytest.raises(error):
        call(tmp_path)


def _without_name(text):
    data = json.loads(text)
    data.pop("prices")
    return data


@pytest.mark.parametrize("prices, options", [
    ("ticks.csv", {}),
    ("bars-1m.csv", {"path": "all", "spread": 1.5}),
])
def test_a_frame_it_reads_replays_as_the_file(prices, options, sample):
    path = sample / prices
    from_file = tarnvex.replay(path, sample / "stealth.toml", sample / "orders.csv", **options)
    from_frame = tarnvex.replay(tarnvex.read_prices(path), sample / "stealth.toml",
                                sample / "orders.csv", **options)
    assert _without_name(from_frame.to_json()) == _without_name(from_file.to_json())


@pytest.mark.parametrize("shape, options", [
    ("ISO 8601, nine decimals", {}),
    ("Unix nanoseconds", {}),
    ("Unix seconds, nine decimals", {}),
    ("a time format with an offset", {}),
    ("no header, semicolons, bars at UTC-05:00", {"spread": 2}),
    ("a daily history: quoted thousands, newest first", {"spread": 2}),
    ("ask bars, quoted, newest first", {"spread": 2}),
    ("trades", {"spread": 2}),
    ("tabs and a spread column", {}),
])
def test_every_shape_replays_from_its_frame_as_from_its_file(shape, options, tmp_path):
    text, layout, _ = SHAPES[shape]()
    path = tmp_path / "prices.csv"
    path.write_bytes(text.encode("utf-8"))
    settings = {name: 0 for name in tarnvex.SETTINGS}
    settings.update(PointSize=0.00001, StepPoints=100000, TakeProfitPoints=100000)
    from_file = tarnvex.replay(path, settings, open="buy", **layout, **options)
    from_frame = tarnvex.replay(tarnvex.read_prices(path, **layout), settings, open="buy",
                                **options)
    assert _without_name(from_frame.to_json()) == _without_name(from_file.to_json())


def test_a_file_of_its_header_alone_is_a_frame_of_no_rows(tmp_path):
    path = tmp_path / "prices.csv"
    path.write_text("time,open,high,low,close,spread\n")
    frame = tarnvex.read_prices(path)
    assert frame.empty and list(frame.columns) == ["open", "high", "low", "close", "spread"]
    assert str(frame.index.dtype) == "datetime64[ns, UTC]"
