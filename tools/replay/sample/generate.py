#!/usr/bin/env python3
"""Writes synthetic ticks of a currency pair for tarnvex-replay.

The prices are made up: a seeded random walk with volatility that comes in
clusters (a GARCH-like variance), tick rates and spreads that follow the
trading sessions of the day, a wider spread around the daily rollover, a
pause and a gap at each day's close and a longer one over the weekend.
The same seed gives the same file, byte for byte.

  generate.py --out ticks.csv                      # the shipped sample
  generate.py --ticks 10000000 --interval 0.25 --out big.csv
  generate.py --out ticks.csv --bars-out bars.csv  # also 1-minute bars
"""
import argparse
import datetime
import math
import random
import sys

POINT = 0.00001  # five-decimal quotes


def activity(hour):
    """Relative tick rate and volatility by hour of day (UTC)."""
    if 7 <= hour < 12:
        return 1.0  # London
    if 12 <= hour < 16:
        return 1.4  # London and New York
    if 16 <= hour < 21:
        return 0.7  # New York afternoon
    if 21 <= hour < 22:
        return 0.25  # rollover
    return 0.4  # Asia


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=20240307)
    parser.add_argument("--start", default="2024-03-07", help="first day, UTC")
    parser.add_argument("--days", type=float, default=5.0, help="calendar days to cover")
    parser.add_argument("--ticks", type=int, default=0, help="stop after this many ticks")
    parser.add_argument("--interval", type=float, default=5.0,
                        help="mean seconds between ticks at full activity")
    parser.add_argument("--price", type=float, default=1.08500)
    parser.add_argument("--out", default="-")
    parser.add_argument("--bars-out", help="also write 1-minute bid bars here")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    start = datetime.datetime.fromisoformat(args.start).replace(tzinfo=datetime.timezone.utc)
    t = start.timestamp()
    end = t + args.days * 86400 if args.ticks == 0 else float("inf")
    mid = args.price
    base_vol = 0.9 * POINT  # per tick at full activity
    variance = base_vol ** 2
    out = sys.stdout if args.out == "-" else open(args.out, "w", newline="\n")
    bars = open(args.bars_out, "w", newline="\n") if args.bars_out else None
    out.write("time,bid,ask\n")
    if bars:
        bars.write("time,open,high,low,close,spread\n")
    bar_minute = None
    bar = None
    day_text = None
    day_start = None
    count = 0
    lines = []
    while t < end and (args.ticks == 0 or count < args.ticks):
        when = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)
        weekday = when.weekday()
        hour = when.hour
        # Closed from Friday 21:00 to Sunday 22:00, and daily 21:58 to 22:05.
        closed_until = None
        if (weekday == 4 and hour >= 21) or weekday == 5 or (weekday == 6 and hour < 22):
            days_to_sunday = (6 - weekday) % 7
            reopen = (when + datetime.timedelta(days=days_to_sunday)).replace(
                hour=22, minute=0, second=0, microsecond=0)
            closed_until = reopen.timestamp()
            gap = rng.gauss(0, 25 * POINT)
        elif hour == 21 and when.minute >= 58:
            closed_until = when.replace(hour=22, minute=5, second=0, microsecond=0).timestamp()
            gap = rng.gauss(0, 6 * POINT)
        if closed_until is not None:
            t = closed_until + rng.random()
            mid += gap
            continue
        level = activity(hour)
        # Volatility clusters: today's variance remembers yesterday's shocks.
        shock = rng.gauss(0, 1)
        r = math.sqrt(variance) * shock * level
        variance = 0.02 * base_vol ** 2 + 0.08 * (r / max(level, 0.1)) ** 2 + 0.90 * variance
        mid += r
        spread_points = 6 + 40 * math.sqrt(variance) / base_vol * 0.1 / level
        if hour == 21 or (hour == 22 and when.minute < 15):
            spread_points += 25 + 15 * rng.random()
        spread_points = round(min(spread_points, 80))
        bid = round(mid - spread_points * POINT / 2, 5)
        ask = round(bid + spread_points * POINT, 5)
        ms = int(round((t - math.floor(t)) * 1000))
        whole = int(math.floor(t))
        if ms == 1000:
            ms = 0
            whole += 1
        if day_start is None or whole >= day_start + 86400 or whole < day_start:
            day = datetime.datetime.fromtimestamp(whole, datetime.timezone.utc)
            day_text = day.strftime("%Y-%m-%d")
            day_start = int(day.replace(hour=0, minute=0, second=0).timestamp())
        s = whole - day_start
        lines.append("%sT%02d:%02d:%02d.%03dZ,%.5f,%.5f\n" % (
            day_text, s // 3600, s // 60 % 60, s % 60, ms, bid, ask))
        if len(lines) >= 10000:
            out.write("".join(lines))
            lines.clear()
        if bars:
            minute = whole // 60
            if minute != bar_minute:
                if bar:
                    bars.write(bar_line(bar))
                bar_minute = minute
                bar = [minute * 60, bid, bid, bid, bid, spread_points, 1]
            else:
                bar[2] = max(bar[2], bid)
                bar[3] = min(bar[3], bid)
                bar[4] = bid
                bar[5] += spread_points
                bar[6] += 1
        count += 1
        t += rng.expovariate(level / args.interval) + 0.001
    out.write("".join(lines))
    if bars and bar:
        bars.write(bar_line(bar))
    if out is not sys.stdout:
        out.close()
    print("%d ticks" % count, file=sys.stderr)


def bar_line(bar):
    when = datetime.datetime.fromtimestamp(bar[0], datetime.timezone.utc)
    return "%s,%.5f,%.5f,%.5f,%.5f,%.1f\n" % (
        when.strftime("%Y-%m-%dT%H:%M:%SZ"), bar[1], bar[2], bar[3], bar[4], bar[5] / bar[6])


if __name__ == "__main__":
    main()
