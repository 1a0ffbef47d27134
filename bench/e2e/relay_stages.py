#!/usr/bin/env python3
"""Where the relay's round trip goes: sequential `plugin:app|version` calls in
the client through the page API ("invoke") and as a fixed call text handed
straight to the isolated world ("event"), against the bare engine's reply
channel and the same relayed through an isolated world. The two programs take
turns, round after round, in one run; figures are medians over the rounds of
each round's mean, ratios also as the median of the per-round ratios.

    bench/e2e/relay_stages.py [build dir] [--calls N] [--rounds N] [--compare CLIENT] [--settle MS]
    (root: private namespace)

--compare takes another client executable (say, one built before a change)
into the same turns; its figures are marked "compared". --settle makes each
page idle that many milliseconds after load before it starts.
"""
import argparse
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "harness"))
import session as session_module  # noqa: E402
from session import Session, GAME_HOST  # noqa: E402

PAGE = """<!doctype html><html><body><script src="/report.js"></script>
<script src="/bench/relay_stages.js"></script></body></html>"""

FIGURES = (
    ("invoke_first", "ours: page API call, first after load"),
    ("invoke", "ours: page API call"),
    ("event", "ours: fixed call text into the isolated world"),
    ("reply_channel", "bare: script message answered by its reply"),
    ("isolated_relay", "bare: the same through an isolated world"),
)
RATIOS = (
    ("invoke", "reply_channel"),
    ("event", "reply_channel"),
    ("invoke", "isolated_relay"),
    ("event", "isolated_relay"),
    ("invoke", "event"),
)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--settle", type=int, default=0, help="ms each page idles before it starts")
    parser.add_argument("--compare", help="another client executable, in the same turns")
    args = parser.parse_args()
    session_module.enter_namespace()
    client = os.path.join(args.build, "src", "main", "veloria")
    bare = os.path.join(args.build, "tests", "e2e", "e2e_bare_webview")
    script = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "relay_stages.js")).read()
    query = "calls=%d&settle=%d" % (args.calls, args.settle)
    page_url = "https://%s/bench/stages.html?%s" % (GAME_HOST, query)
    programs = [("", [client]), ("", [bare, page_url])]
    if args.compare:
        programs.insert(1, ("compared_", [os.path.abspath(args.compare)]))
    per_call = {name: [] for name, _ in FIGURES}
    with Session(client) as s:
        s.server.serve(GAME_HOST, "/bench/relay_stages.js", script, "text/javascript")
        s.server.serve(GAME_HOST, "/__scenario.js",
                       "location.replace('/bench/stages.html?%s')" % query, "text/javascript")
        s.server.serve(GAME_HOST, "/bench/stages.html", PAGE)
        for round_number in range(args.rounds):
            for prefix, argv in programs:
                s.server.reports.clear()
                s.start_client(argv)
                results = s.server.wait_kind("bench", 60 + args.calls * 0.01)["results"]
                s.stop_client()
                for name, r in results.items():
                    per_call.setdefault(prefix + name, []).append(r["ms"] * 1000.0 / r["calls"])
            print("round %d of %d done" % (round_number + 1, args.rounds), file=sys.stderr)
    median = {name: statistics.median(v) for name, v in per_call.items()}
    print("relay stages: %d rounds of %d calls; median of the rounds' means" % (args.rounds, args.calls))
    for name in sorted(n for n in per_call if "micro_" in n):
        print("  %-48s %7.2f us per op" % (name, median[name]))
    figures = list(FIGURES)
    if args.compare:
        figures[2:2] = [("compared_" + name, "compared: " + what[5:]) for name, what in FIGURES[:3]]
    for name, what in figures:
        v = per_call[name]
        print("  %-48s %7.1f us per call  (rounds: %.0f to %.0f)" % (what, median[name], min(v), max(v)))
    ratios = list(RATIOS)
    if args.compare:
        ratios += [("compared_invoke", "reply_channel"), ("compared_event", "reply_channel"),
                   ("invoke", "compared_invoke")]
    for a, b in ratios:
        paired = statistics.median(x / y for x, y in zip(per_call[a], per_call[b]))
        print("  %-16s / %-16s  %.2fx   %.2fx" % (a, b, median[a] / median[b], paired))
    print("  per round, us per call: " + "; ".join(
        "%s %s" % (name, " ".join("%.0f" % v for v in per_call[name])) for name, _ in figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
