#!/usr/bin/env python3
"""Time from process start to the first request for the game page at the game
server: the client against a bare GTK + WebKitGTK program loading the same
URL, alternating, in the same run. Prints the median of each and the ratio.

    bench/e2e/startup.py [build dir] [--runs N]   (root: private namespace)
"""
import argparse
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "harness"))
import session as session_module  # noqa: E402
from session import Session, GAME_HOST  # noqa: E402

GAME_PAGE = "/hra/hra.html"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    session_module.enter_namespace()
    client = os.path.join(args.build, "src", "main", "veloria")
    bare = os.path.join(args.build, "tests", "e2e", "e2e_bare_webview")
    url = "https://%s%s" % (GAME_HOST, GAME_PAGE)

    times = {"client": [], "bare": []}
    with Session(client) as s:
        # One unmeasured start of each warms the file cache.
        for run in range(args.runs + 1):
            for name, argv in (("client", [client]), ("bare", [bare, url])):
                s.server.requests.clear()
                s.server.first_request_time.clear()
                s.start_client(argv)
                s.server.wait_request(GAME_PAGE, timeout=60)
                elapsed = s.server.first_request_time[GAME_PAGE] - s.start_time
                s.stop_client()
                if run > 0:
                    times[name].append(elapsed * 1000)

    client_ms = statistics.median(times["client"])
    bare_ms = statistics.median(times["bare"])
    print("process start to first request for %s, median of %d runs" % (GAME_PAGE, args.runs))
    print("  client          %7.1f ms   (runs: %s)" % (client_ms, ", ".join("%.0f" % t for t in times["client"])))
    print("  bare WebKitGTK  %7.1f ms   (runs: %s)" % (bare_ms, ", ".join("%.0f" % t for t in times["bare"])))
    print("  ratio client / bare  %.2fx" % (client_ms / bare_ms))
    return 0


if __name__ == "__main__":
    sys.exit(main())
