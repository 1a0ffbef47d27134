"""The Linux game window on a 1366 x 768 laptop screen with a 40 px taskbar:
the framed window after F11 fits the work area with its frame, the window
shows the application icon, pages move it from their `app-region: drag`
areas, and F5 / Ctrl+R reload the page unless the page keeps the key."""
import os
import re
import sys
import time

from harness.case import ClientRun, main, wait_until

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "icons")
sys.path.insert(0, ICONS)
import draw_icon  # noqa: E402

WORK_HEIGHT = 768 - 40


class WindowBehaviours(ClientRun):
    scenario = "window_behaviours.js"
    screen = (1366, 768)
    taskbar = 40

    def framed_box(self):
        x, y, w, h = self.session.geometry(self.window)
        left, right, top, bottom = self.session.frame_extents(self.window)
        return x, y, w, h, left, right, top, bottom

    def test_1_the_framed_window_fits_the_work_area(self):
        self.server.wait_kind("scenario-loaded")
        self.session.key(self.window, "F11")

        def fitted():
            x, y, w, h, left, right, top, bottom = box = self.framed_box()
            if top == 0 or "_NET_WM_STATE_FULLSCREEN" in self.session.wm_state(self.window):
                return None
            inside = (x - left >= 0 and y - top >= 0 and x + w + right <= 1366
                      and y + h + bottom <= WORK_HEIGHT)
            return box if inside else None
        x, y, w, h, left, right, top, bottom = wait_until(
            fitted, 15, "the frame inside the work area (now %s)" % (self.framed_box(),))
        # As large as fits, never below the minimum nor above the asked size.
        self.assertEqual(w, 1280)
        self.assertEqual(h, WORK_HEIGHT - top - bottom)
        self.assertGreaterEqual(h, 600)
        self.assertEqual(y - top, 0)

    def test_2_the_window_shows_the_application_icon(self):
        out = self.session.x("xprop", "-id", str(self.window), "-notype", "-f", "_NET_WM_ICON", "32c",
                             "_NET_WM_ICON")
        values = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[1])]
        images = {}
        while values:
            width, height = values[0], values[1]
            images[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        self.assertEqual(sorted(images), [(s, s) for s in (16, 24, 32, 48, 64, 128, 256)])
        rgba = draw_icon.render(32)
        expected = [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
                    for i in range(0, len(rgba), 4)]
        self.assertEqual(images[(32, 32)], expected)

    def drag(self, start, by):
        sx, sy = start
        self.session.x("xdotool", "mousemove", str(sx), str(sy))
        self.session.x("xdotool", "mousedown", "1")
        time.sleep(0.5)  # the page's handler asks the host, which asks the window manager
        for step in range(1, 11):
            self.session.x("xdotool", "mousemove", str(sx + by[0] * step // 10),
                           str(sy + by[1] * step // 10))
            time.sleep(0.05)
        self.session.x("xdotool", "mouseup", "1")

    def test_3_drag_areas_move_the_window(self):
        self.session.x("xdotool", "windowsize", str(self.window), "960", "600")
        # Room to move in: openbox holds a window back at the work area's edges.
        self.session.x("xdotool", "windowmove", str(self.window), "100", "20")
        wait_until(lambda: self.session.geometry(self.window)[2:] == (960, 600), 10, "the smaller window")
        time.sleep(0.5)
        x, y, w, _ = self.session.geometry(self.window)

        # The button inside the bar is not a handle: the page gets the press.
        self.drag((x + w - 100, y + 60), (150, 30))
        self.server.wait_kind("button-pressed")
        time.sleep(0.5)
        self.assertEqual(self.session.geometry(self.window)[:2], (x, y))

        self.drag((x + 200, y + 40), (150, 30))
        wait_until(lambda: self.session.geometry(self.window)[:2] != (x, y), 10, "the window to move")
        time.sleep(0.5)
        moved = self.session.geometry(self.window)[:2]
        self.assertLessEqual(abs(moved[0] - (x + 150)), 2, (x, y, moved))
        self.assertLessEqual(abs(moved[1] - (y + 30)), 2, (x, y, moved))

    def test_4_reload_keys(self):
        self.server.wait_report(lambda r: r.get("kind") == "scenario-loaded" and r["loads"] == 1)
        self.session.key(self.window, "F5")
        self.server.wait_report(lambda r: r.get("kind") == "scenario-loaded" and r["loads"] == 2)
        self.session.key(self.window, "ctrl+r")
        self.server.wait_report(lambda r: r.get("kind") == "scenario-loaded" and r["loads"] == 3)
        # This page keeps F5 for itself: no reload.
        self.session.key(self.window, "F5")
        self.server.wait_kind("f5-kept")
        time.sleep(2)
        self.assertFalse([r for r in self.server.reports
                          if r.get("kind") == "scenario-loaded" and r["loads"] == 4])


if __name__ == "__main__":
    main()
