"""Only the top document listens: a frame of the game's own origin and one of
a subdomain are refused every way of registering a listener, and the game's
own event and pending call are untouched by them."""
import os

from harness.case import ClientRun, GAME_HOST, main

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
TOP_ONLY = "event listeners are available to the window's top-level document only"


class FrameListeners(ClientRun):
    scenario = "frame_listeners.js"

    @classmethod
    def prepare(cls):
        with open(os.path.join(PAGES, "frame_listen.html")) as f:
            page = f.read()
        for host in (GAME_HOST, "play." + GAME_HOST):
            cls.server.serve(host, "/__frame_listen.html", page)

    def test_frames_cannot_listen(self):
        game = self.server.wait_kind("game", timeout=60)
        self.assertEqual(game["heard"], 1, "the game's handler ran once, no other")
        self.assertEqual(game["version"], {"ok": True, "value": "1.0.1"},
                         "the game's pending call was answered by its own reply")
        for name in ("sameOrigin", "subdomain"):
            with self.subTest(frame=name):
                seen = self.server.wait_report(
                    lambda r, name=name: r.get("kind") == "frame" and r.get("name") == name)
                self.assertTrue(seen["hasApi"])
                for way in ("listen", "rawListen", "registerListener"):
                    outcome = seen[way]
                    self.assertFalse(outcome.get("ok"), "%s: %r" % (way, outcome))
                    self.assertNotIn("pending", outcome, way)
                    self.assertIn(TOP_ONLY, outcome["error"], way)


if __name__ == "__main__":
    main()
