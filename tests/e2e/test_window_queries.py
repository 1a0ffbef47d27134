"""The window queries from the real game page: after F11 the inner size is
1280 x 720, the monitor list is the Xvfb screen, the maximized state follows
the maximize toggle, a resize by the window manager reaches a page listener,
and a page of another site is refused every query."""
from harness.case import ClientRun, GAME_HOST, main

SCREEN = {"name": None, "position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080},
          "scaleFactor": 1}


class WindowQueries(ClientRun):
    scenario = "window_queries.js"

    def monitor(self, answer):
        self.assertTrue(answer.get("ok"), answer)
        value = dict(answer["value"])
        self.assertTrue(value.pop("name"), "a monitor has a name")
        work = value.pop("workArea")
        self.assertLessEqual(work["size"]["width"], 1920)
        return dict(value, name=None)

    def test_queries_follow_the_window(self):
        self.server.wait_kind("listening")
        self.session.key(self.window, "F11")
        self.server.serve(GAME_HOST, "/go/windowed", "go", "text/plain")
        seen = self.server.wait_kind("windowed", timeout=40)

        def value(name):
            self.assertTrue(seen[name].get("ok"), (name, seen[name]))
            return seen[name]["value"]

        self.assertFalse(value("isFullscreen"))
        self.assertEqual(value("innerSize"), {"width": 1280, "height": 720})
        outer = value("outerSize")
        self.assertGreaterEqual((outer["width"], outer["height"]), (1280, 720))
        self.assertEqual(value("scaleFactor"), 1)
        self.assertFalse(value("isMaximized"))
        self.assertTrue(value("isDecorated"))
        self.assertTrue(value("isResizable"))
        self.assertTrue(value("isVisible"))
        self.assertEqual(value("title"), "Veloria Ascent")
        self.assertIn(value("theme"), ("light", "dark"))
        self.assertEqual(seen["activityName"],
                         {"ok": False, "error": "a desktop window has no activity name"})
        self.assertEqual(seen["devtools"],
                         {"ok": False, "error": "developer tools are turned off in this program"})
        monitors = value("availableMonitors")
        self.assertEqual(len(monitors), 1, monitors)
        self.assertEqual(self.monitor({"ok": True, "value": monitors[0]}), SCREEN)
        self.assertEqual(self.monitor(seen["primaryMonitor"]), SCREEN)
        self.assertEqual(self.monitor(seen["currentMonitor"]), SCREEN)
        self.assertEqual(value("allWindows"), ["main"])
        self.assertEqual(value("allWebviews"), [{"label": "main", "windowLabel": "main"}])
        self.assertEqual(value("webviewSize"), {"width": 1280, "height": 720})
        x, y, w, h = self.session.geometry(self.window)
        self.assertEqual(value("innerPosition"), {"x": x, "y": y})
        self.server.serve(GAME_HOST, "/go/maximize", "go", "text/plain")

        maximized = self.server.wait_kind("maximized", timeout=30)
        self.assertEqual(maximized["toggle"],
                         {"ok": True, "value": {"changed": True, "maximized": True}})
        self.assertTrue(maximized["isMaximized"])
        restored = self.server.wait_kind("restored", timeout=30)
        self.assertEqual(restored["toggle"],
                         {"ok": True, "value": {"changed": True, "maximized": False}})
        self.assertTrue(restored["restored"])

        # A resize the window manager does reaches the page's listener.
        self.session.x("xdotool", "windowsize", "--sync", str(self.window), "1100", "700")
        resized = self.server.wait_report(
            lambda r: r.get("kind") == "resized" and r["size"] == {"width": 1100, "height": 700},
            timeout=20)
        self.assertEqual(resized["size"], {"width": 1100, "height": 700})

    def test_another_site_is_refused_every_query(self):
        probe = self.server.wait_kind("window-probe", timeout=30)
        results = probe["results"]
        self.assertEqual(len(results), 31)
        for identifier, outcome in results.items():
            with self.subTest(identifier):
                self.assertEqual(outcome, {"ok": False,
                                           "error": "Command %s not allowed by ACL" % identifier})


if __name__ == "__main__":
    main()
