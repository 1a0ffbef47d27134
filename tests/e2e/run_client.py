"""Starts the built client for a person to look at (scripts/run-client).

    run_client.py <client> <screenshot helper> [--demo] [--screenshot <png>]

--demo serves the bundled demo game page locally, exactly as the end-to-end
tests do. With a display, the client runs there until its window is closed.
Without one, it runs under Xvfb, a screenshot is saved once the page has
loaded, and the client is ended.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import session as session_module  # noqa: E402
from session import Session, wait_until  # noqa: E402


def display_usable(display):
    if not display:
        return False
    import subprocess
    return subprocess.run(["xprop", "-root", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("client")
    parser.add_argument("screenshot_helper")
    parser.add_argument("--demo", action="store_true")
    parser.add_argument("--screenshot", default=os.path.abspath("build/linux/client-screenshot.png"))
    args = parser.parse_args()

    display = os.environ.get("DISPLAY")
    headless = not display_usable(display)
    if args.demo:
        session_module.enter_namespace()
    with Session(args.client, display=None if headless else display, local_game=args.demo) as s:
        proc = s.start_client()
        if args.demo:
            print("Serving the demo game page at https://%s/hra/hra.html" % session_module.GAME_HOST)
        if not headless:
            print("The client is running; close its window to end.")
            return proc.wait()
        if args.demo:
            s.server.wait_kind("game-loaded", timeout=60)
        else:
            window = s.game_window(timeout=60)
            # The game host may be unreachable: give the page a moment to show
            # whatever it shows, bounded by the load of the window itself.
            wait_until(lambda: proc.poll() is not None or s.geometry(window)[2] > 0, 30, "the window")
            time.sleep(3)
        time.sleep(1)  # one more frame painted after the page said it loaded
        s.screenshot(args.screenshot, args.screenshot_helper)
        print("No display: the client ran under Xvfb; screenshot saved to %s" % args.screenshot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
