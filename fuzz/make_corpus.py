#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz target into fuzz/corpus/.

Each seed is one call in the target's input layout (see tarnvex_fuzz.cpp):
the export byte, ModeFlags, TradeParams, OrderSnapshot, CurrentTime and the
two other values for the unread slots. The seeds sit on the thresholds of
the rules (exactly Epsilon apart, half an Epsilon short, on a rung, at the
age limit) and at the edges of the integer conversions, so that mutation
starts where a wrong comparison would show.

Run it after changing a case; the files are committed:
    python3 fuzz/make_corpus.py
"""

import math
import pathlib
import struct

EXPORTS = ["OrderPrice", "CalcProfit", "IsSafe", "ManageProfit", "StealthMode", "SafeMode"]
EPS = 1e-8
NAN = math.nan
INF = math.inf

# Slot names of the three arrays.
FLAGS = {"UseFibonacci": 0, "UseTrailing": 1, "UseStealth": 2, "UseSafe": 3}
PARAMS = {
    "StepPoints": 0, "TrailAfterSteps": 1, "MaxLossPoints": 2, "TakeProfitPoints": 3,
    "StopLossPoints": 4, "StallExitHours": 5, "LossExitHours": 6, "LossExitPoints": 7,
    "Unread": 8, "PointSize": 9, "StopGapPoints": 10,
}
SNAPSHOT = {
    "Unread": 0, "OrderType": 1, "Bid": 2, "Ask": 3, "OpenPrice": 4, "OpenTime": 5,
    "TakeProfit": 6, "StopLoss": 7, "ProfitPoints": 8,
}


def encode(export, flags, params, snapshot, now=0, other_param8=0.0, other_snapshot0=0.0):
    data = bytes([EXPORTS.index(export)])
    data += struct.pack("<4i", *flags)
    data += struct.pack("<11d", *params)
    data += struct.pack("<9d", *snapshot)
    data += struct.pack("<i", now)
    data += struct.pack("<2d", other_param8, other_snapshot0)
    return data


def build(export, base_flags, base_params, base_snapshot, now=0, **changes):
    """A call from the defaults of its group, with named slots changed."""
    flags = dict(base_flags)
    params = dict(base_params)
    snapshot = dict(base_snapshot)
    for name, value in changes.items():
        if name in FLAGS:
            flags[name] = value
        elif name in PARAMS:
            params[name] = value
        elif name in SNAPSHOT:
            snapshot[name] = value
        else:
            raise KeyError(name)
    return encode(
        export,
        [flags.get(n, 0) for n in FLAGS],
        [params.get(n, 0.0) for n in PARAMS],
        [snapshot.get(n, 0.0) for n in SNAPSHOT],
        now,
        # The unread slots get values a careless reader would trip on.
        NAN, -INF)


seeds = {}

# Queries: OrderPrice, CalcProfit, IsSafe on an order opened at 100.
query_params = {"PointSize": 0.25}
query_order = {"OrderType": 0, "Bid": 100.5, "Ask": 100.75, "OpenPrice": 100.0}
for name, order_type in [("buy-half", 0.5), ("buy-minus-half", -0.5), ("sell-1.9", 1.9),
                         ("sell-2", 2.0), ("sell-minus-1", -1.0), ("sell-nan", NAN),
                         ("type-2pow31", 2147483648.0), ("type-below-int32", -2147483649.0),
                         ("type-int32-min-fraction", -2147483648.9), ("type-inf", INF),
                         ("type-minus-zero", -0.0), ("type-subnormal", 5e-324)]:
    seeds[f"order-price-{name}"] = build("OrderPrice", {}, query_params, query_order,
                                         OrderType=order_type)
for name, changes in [
        ("buy", {"Bid": 100.5}),
        ("sell-gain", {"OrderType": 1, "Ask": 99.5}),
        ("sell-loss", {"OrderType": 1, "Ask": 100.5}),
        ("point-zero", {"PointSize": 0.0}),
        ("point-zero-even", {"PointSize": 0.0, "Bid": 100.0}),
        ("point-subnormal", {"PointSize": 5e-324})]:
    seeds[f"calc-profit-{name}"] = build("CalcProfit", {}, query_params, query_order, **changes)
for name, changes in [
        ("buy-safe", {"StopLoss": 100.25}),
        ("buy-at-open", {"StopLoss": 100.0}),
        ("buy-below", {"StopLoss": 99.75}),
        ("sell-safe", {"OrderType": 1, "StopLoss": 99.75}),
        ("sell-above", {"OrderType": 1, "StopLoss": 100.25}),
        ("type-2", {"OrderType": 2, "StopLoss": 99.75}),
        ("type-1.5", {"OrderType": 1.5, "StopLoss": 99.75}),
        ("no-stop", {"StopLoss": 0.0}),
        ("buy-half-eps", {"StopLoss": 100.0 + EPS / 2}),
        ("sell-half-eps", {"OrderType": 1, "StopLoss": 100.0 + EPS / 2}),
        ("stop-eps", {"StopLoss": EPS}),
        ("stop-nan", {"StopLoss": NAN})]:
    seeds[f"is-safe-{name}"] = build("IsSafe", {}, query_params, query_order, **changes)

# Step ladder: a buy opened at 100.00 with Bid at the profit.
step_flags = {"UseFibonacci": 0, "UseTrailing": 1}
step_params = {"StepPoints": 20, "TrailAfterSteps": 1, "TakeProfitPoints": 100,
               "PointSize": 0.01, "StopGapPoints": 10}


def step(name, profit, **changes):
    order = {"OrderType": 0, "OpenPrice": 100.0, "Bid": 100.0 + profit * 0.01,
             "Ask": 100.0 + profit * 0.01 + 0.02, "ProfitPoints": profit}
    seeds[f"manage-step-{name}"] = build("ManageProfit", step_flags, step_params, order, **changes)


step("profit-53", 53)
step("pushed-target", 53, StopLoss=100.20, TakeProfit=101.00)
step("stop-one-point-below", 53, StopLoss=100.39)
step("stop-half-point-below", 53, StopLoss=100.395)
step("levels-near-zero", 53, StopLoss=EPS / 2, TakeProfit=-EPS / 2)
step("trailing", 47)
step("trailing-refused", 47, StopLoss=100.37)
step("trailing-off", 47, UseTrailing=0)
step("trailing-minus-one", 47, UseTrailing=-1)
step("trail-after-equal", 47, TrailAfterSteps=2)
step("trail-after-half-eps", 47, TrailAfterSteps=2 - EPS / 2)
step("trail-after-nan", 47, TrailAfterSteps=NAN)
step("step-stop-refused", 58, StopLoss=100.40)
step("trailing-below-step", 41)
step("step-stop-at-gap", 50)
step("entry-equal", 30, TrailAfterSteps=0, Bid=100.30)
step("entry-half-eps", 30 + EPS / 2, TrailAfterSteps=0, Bid=100.30)
step("entry-two-eps", 30 + 2 * EPS, TrailAfterSteps=0, Bid=100.30)
step("sell", 53, OrderType=1, Ask=99.47, Bid=99.45)
step("steps-past-int32", 1e300, StepPoints=1e-300)
step("steps-below-int32", -1e300, StepPoints=-1e-300)
step("step-zero", 53, StepPoints=0.0)
step("step-subnormal", 53, StepPoints=5e-324)
step("step-nan", 53, StepPoints=NAN)
step("profit-inf", INF)

# Fibonacci ladder: PointSize 0.0001, open at 1.2000.
fib_flags = {"UseFibonacci": 1}
fib_params = {"PointSize": 0.0001, "StopGapPoints": 0}


def fib(name, lockable, gap=0.0, **changes):
    order = {"OrderType": 0, "OpenPrice": 1.2, "Bid": 1.2 + (lockable + gap) * 0.0001,
             "Ask": 1.2 + (lockable + gap) * 0.0001 + 0.0002, "ProfitPoints": lockable + gap}
    changes.setdefault("StopGapPoints", gap)
    seeds[f"manage-fib-{name}"] = build("ManageProfit", fib_flags, fib_params, order, **changes)


fib("rung-13", 18, gap=2)
fib("rung-13-sell", 18, gap=2, OrderType=1)
fib("entry-equal", 3.0, gap=2)
fib("entry-half-eps", 3.0 + EPS / 2, gap=2)
fib("rung-3", 3.5)
fib("rung-5-exact", 5.0)
fib("rung-5-half-eps-below", 5.0 - EPS / 2)
fib("rung-3-just-below-5", 4.99999)
fib("rung-610", 986.5)
fib("top-exact", 987.0)
fib("top-half-eps-below", 987.0 - EPS / 2)
fib("beyond-ladder", 5000.0)
fib("gap-zero-rung-8", 8.0)
fib("stop-one-point-below", 18, gap=2, StopLoss=1.2012)
fib("stop-at-candidate", 18, gap=2, StopLoss=1.2013)
fib("sell-stop-nearer", 18, gap=2, OrderType=1, StopLoss=1.1980)
fib("flag-minus-one", 18, gap=2, UseFibonacci=-1)
fib("gap-nan", 18, gap=2, StopGapPoints=NAN)

# Stealth mode: a buy opened at 1.2000, MaxLossPoints 20.
stealth_flags = {"UseStealth": 1}
stealth_params = {"PointSize": 0.0001, "StopLossPoints": 30, "TakeProfitPoints": 60,
                  "MaxLossPoints": 20}


def stealth(name, profit, **changes):
    order = {"OrderType": 0, "OpenPrice": 1.2, "Bid": 1.2 + profit * 0.0001,
             "Ask": 1.2 + profit * 0.0001 + 0.0002, "ProfitPoints": profit}
    seeds[f"stealth-{name}"] = build("StealthMode", stealth_flags, stealth_params, order,
                                     **changes)


stealth("off", -100, UseStealth=0)
stealth("flag-minus-one", -5, UseStealth=-1)
stealth("even", 0.0)
stealth("half-eps-gain", EPS / 2)
stealth("half-eps-loss", -EPS / 2)
stealth("gain", 25)
stealth("loss-5", -5)
stealth("loss-5-sell", -5, OrderType=1)
stealth("in-place", -5, StopLoss=1.1970, TakeProfit=1.2060)
stealth("stop-wrong-side", -5, StopLoss=1.2030, TakeProfit=1.2060)
stealth("target-missing", -5, StopLoss=1.1970)
stealth("stop-too-near", -5, StopLoss=1.1975, TakeProfit=1.2060)
stealth("max-loss-exact", -20)
stealth("max-loss-half-eps", -20 + EPS / 2)
stealth("just-short-of-max", -19.99)
stealth("beyond-max", -35)
stealth("max-loss-zero", -EPS, MaxLossPoints=0)
stealth("max-loss-nan", -5, MaxLossPoints=NAN)

# Safe mode: a buy opened at 1.2000 at time 1,000,000; limits 4 and 8 hours.
safe_flags = {"UseSafe": 1, "UseFibonacci": 1}
safe_params = {"StepPoints": 10, "StallExitHours": 4, "LossExitHours": 8, "LossExitPoints": 20,
               "PointSize": 0.0001, "StopGapPoints": 20}
OPEN_TIME = 1_000_000


def safe(name, age, profit, **changes):
    order = {"OrderType": 0, "OpenPrice": 1.2, "Bid": 1.2, "Ask": 1.2002,
             "OpenTime": OPEN_TIME, "ProfitPoints": profit}
    seeds[f"safe-{name}"] = build("SafeMode", safe_flags, safe_params, order,
                                  now=OPEN_TIME + age, **changes)


HOUR = 3600
safe("off", 100 * HOUR, -5, UseSafe=0)
safe("flag-minus-one", 100 * HOUR, -5, UseSafe=-1)
safe("locked", 100 * HOUR, 0, StopLoss=1.2020)
safe("stop-below-open", 100 * HOUR, 0, StopLoss=1.1980)
safe("type-2-not-exempt", 8 * HOUR, -5, OrderType=2, StopLoss=1.1980)
safe("type-1-exempt", 8 * HOUR, -5, OrderType=1, StopLoss=1.1980)
safe("loss-limit-exact", 8 * HOUR, -20)
safe("loss-limit-half-eps", 8 * HOUR, -20 - EPS / 2)
safe("loss-limit-1.5-eps", 8 * HOUR, -20 - 1.5 * EPS)
safe("loss-limit-beyond", 8 * HOUR, -20.0001)
safe("loss-exit-in-profit", 8 * HOUR, 50)
safe("one-second-short-loss", 8 * HOUR - 1, -5)
safe("one-second-short-profit", 8 * HOUR - 1, 50)
safe("open-time-half-eps", 8 * HOUR, -5, OpenTime=OPEN_TIME + EPS / 2)
safe("open-time-1.5-eps", 8 * HOUR, -5, OpenTime=OPEN_TIME + 1.5 * EPS)
safe("stall-exact", 4 * HOUR, 0)
safe("stall-one-second-short", 4 * HOUR - 1, 0)
safe("stall-half-eps-loss", 4 * HOUR, -EPS / 2)
safe("stall-1.5-eps-loss", 4 * HOUR, -1.5 * EPS)
for profit in ["3.002", "10", "10.002", "10.0021", "15", "25"]:
    safe(f"stall-profit-{profit}", 4 * HOUR, float(profit))
safe("stall-profit-10.002-half-eps", 4 * HOUR, 10.002 + EPS / 2)
safe("point-one", 4 * HOUR, 25, PointSize=1)
safe("fibonacci-off", 4 * HOUR, 0, UseFibonacci=0)
safe("fibonacci-off-loss-exit", 100 * HOUR, 0, UseFibonacci=0)
safe("hours-nan", 100 * HOUR, 0, LossExitHours=NAN, StallExitHours=NAN)
safe("time-int32-min", -(2**31) - OPEN_TIME, 0)
safe("time-int32-max", 2**31 - 1 - OPEN_TIME, 0)

corpus = pathlib.Path(__file__).resolve().parent / "corpus"
corpus.mkdir(exist_ok=True)
for stale in corpus.glob("*.bin"):
    stale.unlink()
for name, data in sorted(seeds.items()):
    (corpus / f"{name}.bin").write_bytes(data)
print(f"{len(seeds)} seeds written to {corpus}")
