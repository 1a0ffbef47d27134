#!/usr/bin/env python3
"""Bridge round trip from a real page: sequential `plugin:app|version` calls,
and `Image.new` + `rgba()` of 256^2, 1024^2 and 2048^2 RGBA images (MB/s,
up and down) beside a bare POST of the same bytes that the scheme echoes,
through the page API, in the client over its isolated-world channel and in a
build of it whose calls go over HTTP, against the bare engine round trips (a
script message answered through the engine's reply, the same relayed through
an isolated world by document events as our page scripts do, a POST to a
custom scheme answered with a fixed body, and a script message answered by
evaluating script), and the client's own document scripts in a bare web view
whose host answers at once (app|version only), which splits ours into the
host's share and the scripts'; for ours, the two bare relays and that one
also the next as many calls in the same page, once the engine has compiled
what they run. The four programs take turns, round after round, in one run; each
figure is the median over the rounds of one run's mean time per call, and
each ratio is given both as the ratio of those medians and as the median of
the ratios within a round (programs that ran back to back, so a busy machine
weighs on both sides alike).

It also weighs the two ways an answer of N bytes could come back over the
relay, in the bare engine at the same image sizes (MB/s of answer bytes,
the ways taking turns call by call): one base64 text through the reply,
decoded in the page; or an id through the reply, then the bytes fetched from
the custom scheme as application/octet-stream. Each both in the page's world
and relayed through an isolated world by document events, as ours goes.

    bench/e2e/bridge_roundtrip.py [build dir] [--calls N] [--rounds N] [--settle MS]   (root: private namespace)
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
<script src="/bench/bridge_roundtrip.js"></script></body></html>"""

FIGURES = (
    ("channel", "ours, isolated-world channel"),
    ("http", "ours, HTTP to the bridge scheme"),
    ("reply_channel", "bare engine: script message answered by its reply"),
    ("isolated_relay", "bare engine: the same, relayed through an isolated world"),
    ("scheme_post", "bare engine: POST to a custom scheme, fixed body"),
    ("script_message", "bare engine: script message answered by script"),
    ("scripts_only", "our scripts in the bare engine, host answering at once"),
)
SIDES = (256, 1024, 2048)
BYTES = (
    ("channel", "ours, isolated-world channel"),
    ("http", "ours, HTTP to the bridge scheme"),
    ("echo_post", "bare engine: POST of the same bytes, echoed"),
)
ANSWERS = (
    ("answer_base64", "page world: base64 text through the reply"),
    ("answer_base64_text", "page world: the same base64 text, not decoded"),
    ("answer_fetch", "page world: id through the reply + octet-stream fetch"),
    ("relayed_base64", "isolated world: base64 text, relayed as text"),
    ("relayed_fetch", "isolated world: id + fetch, relayed as ArrayBuffer"),
)
ANSWER_RATIOS = (
    ("answer_fetch", "answer_base64", "octet-stream / base64, page world"),
    ("relayed_fetch", "relayed_base64", "octet-stream / base64, through the isolated world"),
)
RATIOS = (
    ("channel", "reply_channel", "ours over the channel / bare reply channel"),
    ("channel", "isolated_relay", "ours over the channel / bare isolated relay"),
    ("http", "scheme_post", "ours over HTTP / bare scheme POST"),
    ("channel", "http", "ours over the channel / ours over HTTP"),
    ("channel", "scripts_only", "ours / our scripts, bare host (host share)"),
    ("scripts_only", "isolated_relay", "our scripts, bare host / bare isolated relay"),
)
# The same calls once more right after, when the engine has compiled the
# scripts they run: ours against the two bare relays.
AGAIN = tuple(figure for figure in FIGURES
              if figure[0] in ("channel", "reply_channel", "isolated_relay", "scripts_only"))
AGAIN_RATIOS = tuple(ratio for ratio in RATIOS if ratio[0] in dict(AGAIN) and ratio[1] in dict(AGAIN))


def print_ratios(per_call_us, ratios):
    print("  ratio, time per call (of the medians; median of the per-round ratios):")
    for ours, theirs, what in ratios:
        paired = statistics.median(a / b for a, b in zip(per_call_us[ours], per_call_us[theirs]))
        print("    %-44s %.2fx   %.2fx" % (what, statistics.median(per_call_us[ours])
                                            / statistics.median(per_call_us[theirs]), paired))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=12)
    parser.add_argument("--settle", type=int, default=2000, help="ms each page idles after load before timing")
    args = parser.parse_args()
    session_module.enter_namespace()
    client = os.path.join(args.build, "src", "main", "veloria")
    over_http = os.path.join(args.build, "tests", "e2e", "e2e_client_over_http")
    bare = os.path.join(args.build, "tests", "e2e", "e2e_bare_webview")
    scripts_only = os.path.join(args.build, "tests", "e2e", "e2e_scripts_only_webview")
    script = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bridge_roundtrip.js")).read()
    timeout = 60 + args.calls * 0.01 + args.settle / 1000.0
    query = "calls=%d&settle=%d" % (args.calls, args.settle)
    page_url = "https://%s/bench/page.html?%s" % (GAME_HOST, query)

    # (argv, {figure name in the page: our name}, what its bytes figures are)
    programs = (
        ([client], {"page_api": "channel"}, "image"),
        ([over_http], {"page_api": "http"}, "image"),
        ([bare, page_url], {"reply_channel": "reply_channel", "isolated_relay": "isolated_relay",
                            "scheme_post": "scheme_post",
                            "script_message": "script_message"}, "echo_post"),
        # Its host answers nothing but app|version.
        ([scripts_only, page_url + "&bytes=0"], {"page_api": "scripts_only"}, None),
    )
    per_call_us = {name: [] for name, _ in FIGURES}
    again_us = {name: [] for name, _ in AGAIN}
    mbps = {(name, side): [] for name, _ in BYTES + ANSWERS for side in SIDES}
    native_base64 = set()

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
                       "location.replace('/bench/page.html?%s')" % query,
                       "text/javascript")
        s.server.serve(GAME_HOST, "/bench/page.html", PAGE)
        for round_number in range(args.rounds):
            for argv, names, bytes_figures in programs:
                s.server.reports.clear()
                s.start_client(argv)
                results = wait_bench(s)
                s.stop_client()
                for page_name, name in names.items():
                    r = results[page_name]
                    per_call_us[name].append(r["ms"] * 1000.0 / r["calls"])
                    if name in again_us:
                        r = results[page_name + "_again"]
                        again_us[name].append(r["ms"] * 1000.0 / r["calls"])
                # Image.new + rgba() in our programs, the echoed POST in the bare one.
                if bytes_figures is not None:
                    bytes_name = names.get("page_api", "echo_post")
                    for side in SIDES:
                        mbps[(bytes_name, side)].append(results["%s_%d" % (bytes_figures, side)]["mbps"])
                        if bytes_figures == "echo_post":
                            for name, _ in ANSWERS:
                                mbps[(name, side)].append(results["%s_%d" % (name, side)]["mbps"])
                if "native_base64" in results:
                    native_base64.add(results["native_base64"])
            print("round %d of %d done" % (round_number + 1, args.rounds), file=sys.stderr)

    median = {name: statistics.median(values) for name, values in per_call_us.items()}
    print("bridge round trip: %d rounds, %d sequential calls per program and round;"
          " median of the rounds' means" % (args.rounds, args.calls))
    for name, what in FIGURES:
        values = per_call_us[name]
        print("  %-52s %7.1f us per call  (rounds: %.0f to %.0f)"
              % (what, median[name], min(values), max(values)))
    print_ratios(per_call_us, RATIOS)
    print("the next %d calls in the same page, right after the first (median of the rounds' means):"
          % args.calls)
    for name, what in AGAIN:
        print("  %-52s %7.1f us per call" % (what, statistics.median(again_us[name])))
    print_ratios(again_us, AGAIN_RATIOS)
    print("bytes round trip (up and down), MB/s, median of the rounds:")
    print("  %-52s %s" % ("", "  ".join("%7s" % ("%d^2" % side) for side in SIDES)))
    for name, what in BYTES:
        print("  %-52s %s" % (what, "  ".join("%7.1f" % statistics.median(mbps[(name, side)])
                                                for side in SIDES)))
    print("answers of N bytes, bare engine, MB/s of answer bytes, median of the rounds"
          " (base64 decoded by %s):" % " and ".join(
              "Uint8Array.fromBase64" if native else "atob and a loop" for native in sorted(native_base64)))
    print("  %-52s %s" % ("", "  ".join("%7s" % ("%d^2" % side) for side in SIDES)))
    for name, what in ANSWERS:
        print("  %-52s %s" % (what, "  ".join("%7.1f" % statistics.median(mbps[(name, side)])
                                                for side in SIDES)))
    print("  ratio, MB/s (median of the per-round ratios):")
    for faster, slower, what in ANSWER_RATIOS:
        print("    %-50s %s" % (what, "  ".join(
            "%6.2fx" % statistics.median(a / b for a, b in zip(mbps[(faster, side)], mbps[(slower, side)]))
            for side in SIDES)))
    print("  per round, us per call: " + "; ".join(
        "%s %s" % (name, " ".join("%.0f" % v for v in per_call_us[name])) for name, _ in FIGURES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
