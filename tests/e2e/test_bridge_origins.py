"""Who may call the bridge (case 3): the game page and its subdomains may;
another site's frame, the game host over plain http and an opaque-origin
frame are refused with the exact text, and their calls run nothing. A game
page whose policy blocks requests to the bridge origin still reaches the
bridge: its calls go over the isolated-world channel, not HTTP."""
import os

from harness.case import ClientRun, GAME_HOST, main, wait_until
from harness.session import PAGES_DIR

REFUSED = "Command plugin:app|version not allowed by ACL"
REFUSED_EMIT = "Command plugin:event|emit not allowed by ACL"
REFUSED_FULLSCREEN = "Command plugin:window|set_fullscreen not allowed by ACL"


class BridgeOrigins(ClientRun):
    scenario = "bridge_origins.js"

    @classmethod
    def prepare(cls):
        with open(os.path.join(PAGES_DIR, "probe.html")) as f:
            probe = f.read()
        cls.server.serve(GAME_HOST, "/blocked/probe.html", probe, headers=[
            ("Content-Security-Policy", "connect-src https://veloria.example")])

    def probe(self, name, timeout=20):
        return self.server.wait_report(
            lambda r: r.get("kind") == "probe" and r.get("name") == name, timeout)

    def test_the_game_page_gets_the_identity(self):
        seen = self.server.wait_kind("game-loaded")
        answers = {key: seen[key] for key in ("name", "version", "identifier", "bundleType")}
        self.assertEqual(answers, {
            "name": {"ok": True, "value": "Veloria"},
            "version": {"ok": True, "value": "1.0.1"},
            "identifier": {"ok": True, "value": "com.brightmere.veloria"},
            "bundleType": {"ok": True, "value": "deb"},  # the Linux client's package
        })

    def test_who_may_call(self):
        # (frame, expected answer to the identity query, expected emit outcome)
        cases = [
            ("sub", {"ok": True, "value": "1.0.1"}, True),
            ("cross", {"ok": False, "error": REFUSED}, False),
            ("opaque", {"ok": False, "error": REFUSED}, False),
            ("plain", {"ok": False, "error": REFUSED}, False),
            ("blocked", {"ok": True, "value": "1.0.1"}, True),
        ]
        for name, version, emit_allowed in cases:
            with self.subTest(frame=name):
                seen = self.probe(name, timeout=30)
                self.assertTrue(seen["hasApi"], "the page scripts reach every frame")
                self.assertEqual(seen["version"], version)
                if emit_allowed:
                    self.assertTrue(seen["emit"].get("ok"), seen["emit"])
                else:
                    self.assertEqual(seen["emit"], {"ok": False, "error": REFUSED_EMIT})
        plain = self.probe("plain")
        self.assertEqual(plain["_scheme"], "http")
        self.assertEqual(plain["setFullscreen"], {"ok": False, "error": REFUSED_FULLSCREEN})

    def test_refused_calls_ran_nothing(self):
        # The allowed frames' events arrive, so the game page was listening;
        # a refused frame's never does.
        for name in ("sub", "blocked"):
            self.server.wait_report(lambda r: r.get("kind") == "event-seen" and r["from"] == name)
        self.probe("plain", timeout=30)
        seen_from = {r["from"] for r in self.server.reports if r.get("kind") == "event-seen"}
        self.assertEqual(seen_from, {"sub", "blocked"})
        # The plain http page asked to leave fullscreen: still fullscreen.
        self.assertIn("_NET_WM_STATE_FULLSCREEN", self.session.wm_state(self.window))
        w, h = self.screen
        self.assertEqual(self.session.geometry(self.window), (0, 0, w, h))


if __name__ == "__main__":
    main()
