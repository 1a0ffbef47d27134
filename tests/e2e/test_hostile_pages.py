"""Hostile documents inside and around the game page: frames of another port,
of plain http, of data: and sandboxed srcdoc documents, another site's worker
holding the run's key, a cross-site form post to the bridge, a redirect from
the game host into the bridge scheme, a popup, and a top-level navigation to
another site. None of them gets a command to run, every call they make
settles, and the game page's own calls settle too."""
from harness.case import ClientRun, GAME_HOST, main, wait_until
from test_wrong_key import run_key_from_memory

BRIDGE_EMIT = "velbridge://localhost/plugin%3Aevent%7Cemit"


class HostilePages(ClientRun):
    scenario = "hostile_pages.js"

    @classmethod
    def prepare(cls):
        cls.server.serve(GAME_HOST, "/hostile/to-bridge", "", "text/plain",
                         headers=[("Location", BRIDGE_EMIT)])

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The test plays a thief who has the key; pages cannot read it.
        keys = wait_until(lambda: run_key_from_memory(cls.session.proc.pid), 30, "the run's key")
        cls.server.serve(GAME_HOST, "/__stolen-key", next(iter(keys)), "text/plain",
                         headers=[("Access-Control-Allow-Origin", "*")])

    def probe(self, name):
        return self.server.wait_report(
            lambda r: r.get("kind") == "probe" and r.get("name") == name, 60)

    def assert_refused(self, outcome, what):
        self.assertIsInstance(outcome, dict, what)
        self.assertNotIn("pending", outcome, "%s never settled" % what)
        self.assertFalse(outcome.get("ok"), "%s was answered: %r" % (what, outcome))

    def test_frames_run_nothing_and_settle(self):
        # Mixed content: the engine may block the plain http frame before it
        # loads; if it loads, it is refused like the others.
        self.server.wait_kind("game-calls", timeout=90)
        plain = [r for r in self.server.reports if r.get("name") == "plainSub"]
        if not plain:
            self.assertFalse([r for r in self.server.requests
                              if r[1] == "http" and r[2] == "play." + GAME_HOST])
        for name in ("port", "data", "srcdoc") + (("plainSub",) if plain else ()):
            with self.subTest(frame=name):
                seen = self.probe(name)
                if seen["hasApi"]:
                    self.assert_refused(seen["version"], name + " version")
                    self.assert_refused(seen["emit"], name + " emit")
                    self.assertIn("not allowed by ACL", seen["emit"]["error"])

    def test_a_stolen_key_in_another_sites_worker(self):
        seen = self.probe("worker")
        self.assertEqual(seen["keyLength"], 20, "the worker had the run's key")
        for call in ("emit", "setFullscreen"):
            self.assert_refused(seen[call], "worker " + call)
            if "status" in seen[call]:
                self.assertEqual(seen[call]["status"], 400)
                self.assertIn("not allowed by ACL", seen[call]["body"])

    def test_form_post_and_popup_from_another_site(self):
        seen = self.probe("form")
        self.assertIs(seen["submitted"], True)
        self.assertIn(seen["popup"], ("null", "not tried"))
        self.assertFalse([r for r in self.server.requests if r[3] == "/popup.html"],
                         "the popup opened nothing")
        self.assertEqual(self.session.client_windows(), [self.window])

    def test_game_page_calls_settle_and_nothing_ran(self):
        calls = self.server.wait_kind("game-calls", timeout=90)
        self.assertEqual(calls["mine"], {"listen": "resolved", "version": "resolved"})
        self.assertEqual(calls["version"], {"ok": True, "value": "1.0.1"})
        self.assertNotIn("pending", calls["redirected"], "the redirected fetch settled")
        self.assertNotEqual(calls["redirected"].get("value"), 200)

        # Last, the game page left for another site, which is refused too.
        top = self.probe("topOther")
        self.assertEqual(top["origin"], "https://other.example")
        for call in ("version", "emit", "setFullscreen"):
            self.assert_refused(top[call], "top-level " + call)

        # No hostile emit ever reached the game page's listener, and the
        # window is still fullscreen after the requests to leave it.
        self.assertEqual([r for r in self.server.reports if r.get("kind") == "event-seen"], [])
        self.assertIn("_NET_WM_STATE_FULLSCREEN", self.session.wm_state(self.window))
        self.assertIsNone(self.session.proc.poll())


if __name__ == "__main__":
    main()
