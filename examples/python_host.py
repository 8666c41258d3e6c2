#!/usr/bin/env python3
"""A host script as a Python trading bot would write it: it reads a price
feed tick by tick (here the shipped sample, played as if live), opens the
orders it is told to, and manages every open order with the Tarnvex
exports, applying their answers as a broker's API would be told to: move
the stop loss and take profit, or close.

    python3 examples/python_host.py [--check]

--check replays the same ticks and orders with tarnvex.replay and says
whether every order ended the same: the bot and the replay engine are two
hosts of the same rules.
"""

import argparse
import csv
import math
import sys
import tomllib
from datetime import datetime, timezone
from pathlib import Path

import numpy as np

import tarnvex

SAMPLE = Path(__file__).resolve().parent.parent / "tools" / "replay" / "sample"
EPSILON = tarnvex.EPSILON

# Slots of the three arrays, by their names in the library's header.
SLOT = {name: i for i, name in enumerate(tarnvex.SNAPSHOT_SLOTS) if name}


def seconds(text):
    """An ISO 8601 time of the feed in seconds since 1970 UTC."""
    return datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp()


def has_level(price):
    return not (-EPSILON < price < EPSILON)


class Order:
    def __init__(self, number, side, time, bid, ask):
        self.number, self.side = number, side
        self.snapshot = np.zeros(9)
        self.snapshot[SLOT["OrderType"]] = 0 if side == "buy" else 1
        self.snapshot[SLOT["Bid"]], self.snapshot[SLOT["Ask"]] = bid, ask
        self.snapshot[SLOT["OpenPrice"]] = ask if side == "buy" else bid
        # The host's clock counts whole seconds.
        self.snapshot[SLOT["OpenTime"]] = math.floor(time)
        self.open_time, self.changes = time, 0
        self.closed = None  # (time, price, reason, profit)

    @property
    def buy(self):
        return self.side == "buy"

    def exit_price(self):
        return self.snapshot[SLOT["Bid"] if self.buy else SLOT["Ask"]]


class Bot:
    def __init__(self, settings):
        self.flags = np.array([int(settings[name]) for name in tarnvex.FLAG_SLOTS],
                              dtype=np.int32)
        self.params = np.array([float(settings[name]) if name else 0.0
                                for name in tarnvex.PARAM_SLOTS])
        self.use_stealth = self.flags[2] != 0
        self.use_safe = self.flags[3] != 0
        self.orders, self.open = [], []

    def close(self, order, time, reason):
        profit = float(tarnvex.calc_profit(self.params, order.snapshot)[0])
        order.closed = (time, float(order.exit_price()), reason, profit)
        print(f"  order {order.number} ({order.side}) closed at {order.closed[1]:.5f} by "
              f"{reason}: {profit:+.1f} points")

    def modify(self, order, stop, target):
        order.snapshot[SLOT["StopLoss"]], order.snapshot[SLOT["TakeProfit"]] = stop, target
        order.changes += 1

    def tick(self, time, bid, ask):
        """One price: the broker's fills first, then the rules, order by order."""
        still_open = []
        for order in self.open:
            order.snapshot[SLOT["Bid"]], order.snapshot[SLOT["Ask"]] = bid, ask
            stop = order.snapshot[SLOT["StopLoss"]]
            target = order.snapshot[SLOT["TakeProfit"]]
            if has_level(stop) and (bid - stop < EPSILON if order.buy else ask - stop > -EPSILON):
                self.close(order, time, "stop loss")
                continue
            if has_level(target) and (bid - target > -EPSILON if order.buy
                                      else ask - target < EPSILON):
                self.close(order, time, "take profit")
                continue
            order.snapshot[SLOT["ProfitPoints"]] = tarnvex.calc_profit(self.params,
                                                                       order.snapshot)[0]
            if self.use_stealth:
                action, stop, target = tarnvex.stealth_mode(self.flags, self.params,
                                                            order.snapshot)
                if action[0] == tarnvex.ACTION_CLOSE:
                    self.close(order, time, "close action (StealthMode)")
                    continue
                if action[0] == tarnvex.ACTION_MODIFY:
                    self.modify(order, stop[0], target[0])
            if self.use_safe:
                now = math.floor(time)
                if tarnvex.safe_mode(self.flags, self.params, order.snapshot, now)[0] == \
                        tarnvex.ACTION_CLOSE:
                    self.close(order, time, "close action (SafeMode)")
                    continue
            action, stop, target = tarnvex.manage_profit(self.flags, self.params, order.snapshot)
            if action[0] == tarnvex.ACTION_MODIFY:
                self.modify(order, stop[0], target[0])
            still_open.append(order)
        self.open = still_open

    def place(self, side, time, bid, ask):
        order = Order(len(self.orders) + 1, side, time, bid, ask)
        self.orders.append(order)
        self.open.append(order)
        print(f"order {order.number}: {side} at {order.snapshot[SLOT['OpenPrice']]:.5f}")

    def end(self, time):
        for order in self.open:
            self.close(order, time, "end of data")
        self.open = []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--settings", default=SAMPLE / "stealth.toml", type=Path)
    parser.add_argument("--check", action="store_true",
                        help="compare every order with tarnvex.replay of the same feed")
    args = parser.parse_args()
    settings = tomllib.loads(args.settings.read_text())
    with open(SAMPLE / "orders.csv", newline="") as file:
        due = [(seconds(row["time"]), row["type"]) for row in csv.DictReader(file)]
    bot = Bot(settings)
    time = None
    with open(SAMPLE / "ticks.csv", newline="") as feed:
        for row in csv.DictReader(feed):
            time, bid, ask = seconds(row["time"]), float(row["bid"]), float(row["ask"])
            bot.tick(time, bid, ask)
            # An order opens at the first price at or after its time, and is
            # managed from the next price on.
            while due and due[0][0] <= time:
                bot.place(due.pop(0)[1], time, bid, ask)
    bot.end(time)
    total = sum(order.closed[3] for order in bot.orders)
    print(f"{len(bot.orders)} orders, {total:+.1f} points")
    if args.check:
        result = tarnvex.replay(SAMPLE / "ticks.csv", args.settings, SAMPLE / "orders.csv")
        replayed = result.orders
        same = len(replayed) == len(bot.orders) and all(
            row.reason == order.closed[2] and row.profit_points == order.closed[3]
            and row.changes == order.changes
            for order, (_, row) in zip(bot.orders, replayed.iterrows()))
        print("the replay engine ends every order the same" if same
              else "the replay engine ends the orders otherwise:\n" + str(replayed))
        return 0 if same else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
