#!/usr/bin/env python3
"""Bridge round trip from a real page: 10,000 sequential `plugin:app|version`
calls through the page API against the bare engine round trips measured in
the same run (a script message answered by evaluating script, and a POST to a
custom scheme answered with a fixed body). Prints calls per second and ratios.

    bench/e2e/bridge_roundtrip.py [build dir] [--calls N]   (root: private namespace)
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "harness"))
import session as session_module  # noqa: E402
from session import Session, GAME_HOST  # noqa: E402

PAGE = """<!doctype html><html><body><script src="/report.js"></script>
<script src="/bench/bridge_roundtrip.js"></script></body></html>"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--calls", type=int, default=10000)
    args = parser.parse_args()
    session_module.enter_namespace()
    client = os.path.join(args.build, "src", "main", "veloria")
    bare = os.path.join(args.build, "tests", "e2e", "e2e_bare_webview")
    script = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bridge_roundtrip.js")).read()
    timeout = 60 + args.calls * 0.05

    results = {}

    def wait_bench(s):
        try:
            return s.server.wait_kind("bench", timeout)["results"]
        except AssertionError:
            out, err = s.output()
            raise AssertionError("no figures from %s; requests %s; stderr %r"
                                 % (s.proc.args[0], [r[2:] for r in s.server.requests], err[-2000:]))

    with Session(client) as s:
        s.server.serve(GAME_HOST, "/bench/bridge_roundtrip.js", script, "text/javascript")
        s.server.serve(GAME_HOST, "/__scenario.js",
                       "location.replace('/bench/page.html?calls=%d')" % args.calls,
                       "text/javascript")
        s.server.serve(GAME_HOST, "/bench/page.html", PAGE)
        s.start_client()
        results.update(wait_bench(s))
        s.stop_client()
        s.server.reports.clear()
        s.start_client([bare, "https://%s/bench/page.html?calls=%d" % (GAME_HOST, args.calls)])
        results.update(wait_bench(s))

    def rate(name):
        r = results[name]
        return r["calls"] / (r["ms"] / 1000.0)

    print("bridge round trip, %d sequential calls each" % args.calls)
    for name, what in (("page_api", "our page API, plugin:app|version"),
                       ("scheme_post", "bare engine: POST to a custom scheme, fixed body"),
                       ("script_message", "bare engine: script message answered by script")):
        r = results[name]
        print("  %-50s %9.0f calls/s  (%.1f us per call)" % (what, rate(name), r["ms"] * 1000 / r["calls"]))
    print("  ratio, time per call: ours / bare scheme POST     %.2fx" % (rate("scheme_post") / rate("page_api")))
    print("  ratio, time per call: ours / bare script message  %.2fx" % (rate("script_message") / rate("page_api")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
