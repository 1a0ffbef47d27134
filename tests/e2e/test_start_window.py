"""Start, F11 and the minimum size of the game window (cases 1 and 2), and
the environment the page meets: the profile folder and the user's languages."""
import os

from harness.case import ClientRun, main, wait_until


class StartAndFullscreen(ClientRun):
    # GLib reads the language list from here before LANG, which stays C.UTF-8
    # so GTK has no locale to complain about.
    client_env = {"LANGUAGE": "de_AT:de"}
    def geometry_is(self, expected):
        return wait_until(lambda: self.session.geometry(self.window) == expected or None,
                          15, "geometry %s (now %s)" % (expected, self.session.geometry(self.window)))

    def assert_fullscreen_frameless(self):
        w, h = self.screen
        self.geometry_is((0, 0, w, h))
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.session.wm_state(self.window),
                   10, "the fullscreen state")
        self.assertEqual(self.session.frame_extents(self.window), (0, 0, 0, 0))

    def windowed_with_frame(self):
        def settled():
            x, y, w, h = self.session.geometry(self.window)
            left, right, top, bottom = self.session.frame_extents(self.window)
            if (w, h) != (1280, 720) or top == 0:
                return None
            return x, y, left, right, top, bottom
        return wait_until(settled, 15, "a framed 1280 x 720 window (now %s)"
                          % (self.session.geometry(self.window),))

    def test_1_start_covers_the_screen_without_frame_and_shows_the_game(self):
        self.assertEqual(self.session.title(self.window), "Veloria Ascent")
        self.assert_fullscreen_frameless()
        seen = self.server.wait_kind("game-loaded")
        self.assertEqual(seen["_host"], "veloria.example")
        self.assertEqual(seen["href"], "https://veloria.example/hra/hra.html")
        self.assertTrue(seen["hasApi"])
        # The page's own title never reaches the window.
        self.assertEqual(seen["title"], "Veloria Ascent (demo page)")
        self.assertEqual(self.session.title(self.window), "Veloria Ascent")

    def test_3_profile_folder_and_languages(self):
        seen = self.server.wait_kind("game-loaded")
        # WebKit shows pages only the first of the languages it is given.
        self.assertEqual(seen["languages"][0], "de-AT")
        profile = os.path.join(self.session.data_home, "com.brightmere.veloria")
        self.assertTrue(os.path.isdir(profile), profile)

    def test_2_f11_toggles_and_the_minimum_size_holds(self):
        self.server.wait_kind("game-loaded")
        self.session.key(self.window, "F11")
        x, y, left, right, top, bottom = self.windowed_with_frame()
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", self.session.wm_state(self.window))
        # Centred on the screen; the frame may shift the client area by its size.
        w, h = self.screen
        self.assertLessEqual(abs(x + 640 - w // 2), max(left, right) + 1)
        self.assertLessEqual(abs(y + 360 - h // 2), top + bottom + 1)

        self.session.key(self.window, "F11")
        self.assert_fullscreen_frameless()

        self.session.key(self.window, "F11")
        self.windowed_with_frame()
        self.session.x("xdotool", "windowsize", str(self.window), "700", "400")
        # The window manager clamps the request to the minimum size.
        self.geometry_matches_size(960, 600)

    def geometry_matches_size(self, width, height):
        def settled():
            _, _, w, h = self.session.geometry(self.window)
            self.assertGreaterEqual(w, width)
            self.assertGreaterEqual(h, height)
            return (w, h) == (width, height)
        wait_until(settled, 15, "the minimum size %dx%d" % (width, height))


if __name__ == "__main__":
    main()
