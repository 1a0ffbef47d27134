"""Menus a page builds: an accelerator of its menu bar reaches the item's
action (and not the page), other keys reach the page, and an item picked in
a context menu with the keyboard reaches its action."""
from harness.case import ClientRun, main


class Menus(ClientRun):
    scenario = "menus.js"

    def test_accelerator_and_context_menu(self):
        self.server.wait_kind("ready")
        # Fullscreen: the bar is hidden, its accelerators still act.
        self.session.key(self.window, "ctrl+shift+s")
        picked = self.server.wait_kind("picked")
        self.assertEqual((picked["via"], picked["id"]), ("accelerator", "save"))
        self.session.key(self.window, "ctrl+shift+k")
        key = self.server.wait_report(lambda r: r.get("kind") == "key" and r["key"] in "Kk")
        self.assertTrue(key["ctrl"] and key["shift"])
        self.assertFalse([r for r in self.server.reports
                          if r.get("kind") == "key" and r["key"] in "Ss"],
                         "the claimed accelerator reached the page too")

        self.session.key(self.window, "p")
        self.server.wait_kind("popup-shown")
        # The popup holds the keyboard: the first item, then pick it.
        self.session.x("xdotool", "key", "Down", "Return")
        popup = self.server.wait_report(
            lambda r: r.get("kind") == "picked" and r["via"] == "popup")
        self.assertEqual(popup["id"], "sell")
        self.assertIsNone(self.session.proc.poll())
        self.assert_no_output_but(allowed_stderr_lines=0)


if __name__ == "__main__":
    main()
