"""Prints facts about a report page written by tarnvex-replay --report, one
"name value" a line, for the report's tests to compare: how the page is
built (every script element closed where it should be, nothing that would
end one early) and what its data holds, with the chart buckets unpacked
here independently of the page's own script.

    python3 report_facts.py PAGE.html
"""
import json
import re
import sys

raw = open(sys.argv[1], "rb").read()
facts = {}
try:
    page = raw.decode("utf-8")
    facts["valid_utf8"] = 1
except UnicodeDecodeError:
    page = raw.decode("utf-8", "replace")
    facts["valid_utf8"] = 0
lower = page.lower()
facts["script_opens"] = lower.count("<script")
facts["script_closes"] = lower.count("</script")
facts["comment_opens"] = page.count("<!--")
facts["line_separators"] = page.count("\u2028") + page.count("\u2029")
title = re.search(r"<title>(.*?)</title>", page, re.S)
facts["title_hex"] = title.group(1).encode("utf-8").hex() if title else "-"
data = re.search(r'<script id="report-data" type="application/json">(.*?)</script>', page, re.S)
report = json.loads(data.group(1))
facts["mode"] = report["mode"]
facts["prices_hex"] = report["prices"].encode("utf-8", "surrogatepass").hex()
facts["figures"] = ",".join(f["key"] for f in report["figures"])
facts["currency"] = report["money"]["currency"] if "money" in report else "-"

if report["mode"] == "run":
    runs = report["runs"]
    facts["runs"] = ",".join(r["label"] for r in runs)
    facts["orders"] = len(runs[0]["orders"])
    facts["events_first_order"] = len(runs[0]["orders"][0].get("events", []))
    facts["money_total"] = runs[0]["summary"].get("money", {}).get("total_points", "-")
    facts["money_first_order"] = runs[0]["orders"][0].get("money", "-")
    charts = report["charts"]["orders"]
    unit = report["charts"]["unit"]
    facts["unit"] = repr(unit)
    facts["charts"] = len(charts)
    sizes = [len(c["b"]) // 5 for c in charts]
    facts["total_buckets"] = sum(sizes)
    facts["max_buckets"] = max(sizes) if sizes else 0
    facts["widths"] = ",".join(sorted({repr(c["w"]) for c in charts}))
    for number, chart in enumerate(charts[:1]):
        index = low = 0
        bid_low, bid_high, ask_low, ask_high = [], [], [], []
        b = chart["b"]
        for k in range(0, len(b), 5):
            index += b[k]
            low += b[k + 1]
            bid_low.append(low)
            bid_high.append(low + b[k + 2])
            ask_low.append(low + b[k + 3])
            ask_high.append(low + b[k + 3] + b[k + 4])
        # In units of the price: exact whole numbers.
        facts["first_order"] = chart["order"]
        facts["first_bid_low"] = min(bid_low)
        facts["first_bid_high"] = max(bid_high)
        facts["first_ask_low"] = min(ask_low)
        facts["first_ask_high"] = max(ask_high)
        facts["first_last_index"] = index
        facts["first_levels"] = len(chart["levels"])
elif report["mode"] == "walkForward":
    wf = report["walkForward"]
    facts["folds"] = len(wf["folds"])
    facts["skipped"] = ",".join(str(f["fold"]) for f in wf["folds"] if f["skipped"])
    facts["chosen_settings"] = ";".join(
        ",".join(repr(v) for v in f["settings"]) if f["settings"] else "-" for f in wf["folds"])
    facts["changed"] = ",".join(str(f["fold"]) for f in wf["folds"] if f.get("changed"))
    facts["equity"] = len(wf["equity"])
    facts["stitched_total"] = repr(wf["stitched"]["total_points"])
    facts["stitched_money"] = wf["stitched"].get("money", {}).get("total_points", "-")
    facts["changes"] = wf["changes"]
else:
    sweep = report["sweep"]
    facts["axes"] = ",".join(a["name"] for a in sweep["axes"])
    facts["heatmap"] = "%s,%s" % (sweep["heatmap"]["x"], sweep["heatmap"]["y"])
    facts["rows"] = len(sweep["rows"])
    facts["combinations"] = sweep["combinations"]
    facts["complete"] = int(sweep["complete"])
    facts["folds"] = len(report.get("folds", []))

for name, value in facts.items():
    print(name, value)
