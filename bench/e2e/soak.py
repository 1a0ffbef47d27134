#!/usr/bin/env python3
"""Soak from the real game page: N sequential bridge calls (default 100,000)
of a mix (identity query, listen, emit, unlisten, window query, a refused
command) through the page API of the Linux client. Reads the client
process's resident memory when the page has made 10,000 calls and when it has
made all of them, with the page idle at each mark, and prints both.

    bench/e2e/soak.py [build dir] [--calls N]   (root: private namespace)
"""
import argparse
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "harness"))
import session as session_module  # noqa: E402
from session import Session, GAME_HOST  # noqa: E402

PAGE = """<!doctype html><html><body><script src="/report.js"></script>
<script src="/bench/soak.js"></script></body></html>"""


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--calls", type=int, default=100000)
    args = parser.parse_args()
    first_mark = min(10000, args.calls)
    marks = sorted({first_mark, args.calls})
    session_module.enter_namespace()
    client = os.path.join(args.build, "src", "main", "veloria")
    script = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "soak.js")).read()
    figures = {}
    started = time.monotonic()
    with Session(client) as s:
        s.server.serve(GAME_HOST, "/bench/soak.js", script, "text/javascript")
        s.server.serve(GAME_HOST, "/__scenario.js",
                       "location.replace('/bench/page.html?calls=%d&marks=%s')"
                       % (args.calls, ",".join(map(str, marks))), "text/javascript")
        s.server.serve(GAME_HOST, "/bench/page.html", PAGE)
        s.start_client()
        for mark in marks:
            report = s.server.wait_report(
                lambda r, m=mark: r.get("kind") == "soak-mark" and r.get("calls") == m,
                timeout=120 + args.calls * 0.02)
            time.sleep(1.0)  # let answers and timers in flight settle
            figures[mark] = (resident_kib(s.proc.pid), report["failures"])
            s.server.serve(GAME_HOST, "/soak/go-%d" % mark, "go", "text/plain")
        s.server.wait_kind("soak-done", timeout=60)
        s.stop_client()

    print("soak from the real game page: %d bridge calls in %.0f s" % (args.calls, time.monotonic() - started))
    for mark in marks:
        rss, failures = figures[mark]
        print("  client resident memory at call %7d: %8d KiB  (calls not settled as expected: %d)"
              % (mark, rss, failures))
    growth = figures[marks[-1]][0] - figures[marks[0]][0]
    print("  growth from call %d to call %d: %d KiB" % (marks[0], marks[-1], growth))
    return 0


if __name__ == "__main__":
    sys.exit(main())
