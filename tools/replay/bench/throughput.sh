#!/usr/bin/env bash
# Replay throughput: ticks per second on a file of 10 million ticks (TICKS
# to change), against the time `wc -l` needs to read the same file, in the
# same run on the same machine. The file is read once first so that both
# find it in the page cache.
source "$(dirname "$0")/common.sh"
cat "$file" >/dev/null
lines=$(($(wc -l <"$file") - 1))
bytes=$(stat -c %s "$file")
wc_seconds=$(best_of_three wc -l "$file")
run() { "$tool" "$file" -s "$sample/stealth.toml" -o "$orders" --summary-only --no-progress; }
replay_seconds=$(best_of_three run)
echo "file:        $file ($lines ticks, $((bytes / 1000000)) MB, $(($(wc -l <"$orders") - 1)) orders)"
echo "wc -l:       ${wc_seconds} s"
echo "replay:      ${replay_seconds} s, $(echo "$lines / $replay_seconds" | bc) ticks/s, $(echo "$bytes / $replay_seconds / 1000000" | bc) MB/s"
echo "replay/wc:   $(echo "scale=2; $replay_seconds / $wc_seconds" | bc)x (target: at most 2x)"
one() { "$tool" "$file" -s "$sample/stealth.toml" -o "$orders" --summary-only --no-progress --jobs 1; }
one_seconds=$(best_of_three one)
echo "one thread:  ${one_seconds} s, $(echo "$lines / $one_seconds" | bc) ticks/s (--jobs 1)"
