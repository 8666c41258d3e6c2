#!/usr/bin/env bash
# Replay throughput on a headerless, ';'-separated file of 1-minute bars in
# local time at UTC-05:00, as free data sites ship them
# (20190101 170200;1.145980;1.145990;1.145970;1.145980;0), about as large as
# the tick file of throughput.sh (BARS to change), against `wc -l` on it in
# the same run. The file is made on first use under build/bench-data.
source "$(dirname "$0")/common.sh"
bars=${BARS:-8000000}
minutes=$data/minutes-$bars.csv
minute_orders=$data/minute-orders-$bars.csv
if [ ! -f "$minutes" ]; then
  echo "Generating $minutes ..." >&2
  python3 - "$bars" "$minutes.tmp" "$minute_orders" <<'PY'
import datetime, random, sys
count, out, orders = int(sys.argv[1]), sys.argv[2], sys.argv[3]
random.seed(13)
t = datetime.datetime(2009, 1, 1, 17, 0)
price = 1.30000
step = datetime.timedelta(minutes=1)
with open(out, "w") as f, open(orders, "w") as o:
    o.write("time,type\n")
    for i in range(count):
        o_ = price
        moves = [o_ + random.gauss(0, 0.00012) for _ in range(3)]
        c = moves[-1]
        h = max([o_, c] + moves) + abs(random.gauss(0, 0.00005))
        l = min([o_, c] + moves) - abs(random.gauss(0, 0.00005))
        if i % 20160 == 0:  # an order every two weeks of minutes, buys and sells in turn
            utc = t + datetime.timedelta(hours=5)
            o.write("%s,%s\n" % (utc.strftime("%Y-%m-%dT%H:%M:%SZ"), "buy" if i % 40320 == 0 else "sell"))
        f.write("%s;%.6f;%.6f;%.6f;%.6f;%d\n" % (t.strftime("%Y%m%d %H%M%S"), round(o_, 5), round(h, 5), round(l, 5), round(c, 5), random.randint(0, 9)))
        price = max(0.5, c)
        t += step
        if t.weekday() == 4 and t.hour == 17:  # the weekend: Friday 17:00 to Sunday 17:00
            t += datetime.timedelta(days=2)
PY
  mv "$minutes.tmp" "$minutes"
fi
cat "$minutes" >/dev/null
lines=$(wc -l <"$minutes")
bytes=$(stat -c %s "$minutes")
wc_seconds=$(best_of_three wc -l "$minutes")
run() {
  "$tool" "$minutes" --columns time,open,high,low,close,volume --utc-offset -05:00 --spread 2 \
    -s "$sample/stealth.toml" -o "$minute_orders" --summary-only --no-progress
}
replay_seconds=$(best_of_three run)
echo "file:        $minutes ($lines bars, $((bytes / 1000000)) MB, $(($(wc -l <"$minute_orders") - 1)) orders)"
echo "wc -l:       ${wc_seconds} s"
echo "replay:      ${replay_seconds} s, $(echo "$lines / $replay_seconds" | bc) bars/s, $(echo "$bytes / $replay_seconds / 1000000" | bc) MB/s"
echo "replay/wc:   $(echo "scale=2; $replay_seconds / $wc_seconds" | bc)x (target: at most 4x)"
