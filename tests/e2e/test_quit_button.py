"""A page that goes lets go: a Quit button that calls window.close() while a
close guard is registered lets the next Alt+F4 close the window at once."""
import time

from harness.case import ClientRun, GAME_HOST, main

# The core's wait for a page's answer to a close request, in seconds.
CLOSE_WAIT = 5


class QuitButton(ClientRun):
    scenario = "quit_button.js"

    def test_alt_f4_closes_after_window_close(self):
        self.server.wait_kind("listening")
        self.session.key(self.window, "alt+F4")
        self.assertEqual(self.server.wait_report(lambda r: r.get("kind") == "asked")["asked"], 1)
        time.sleep(CLOSE_WAIT + 1)
        self.assertIsNone(self.session.proc.poll(), "a page that prevents keeps the window")

        self.server.serve(GAME_HOST, "/__quit", "go", "text/plain")
        self.server.wait_kind("quitting")
        time.sleep(1)  # the click's window.close()
        self.assertIsNone(self.session.proc.poll(), "window.close() leaves the window open")
        pressed = time.monotonic()
        self.session.key(self.window, "alt+F4")
        self.assertEqual(self.session.wait_exit(timeout=20), 0)
        # Not held until the close wait: nothing is left to ask.
        self.assertLess(time.monotonic() - pressed, CLOSE_WAIT)
        self.assertEqual(len([r for r in self.server.reports if r.get("kind") == "asked"]), 1)
        self.session.wait_no_processes_left()
        self.assert_no_output_but(allowed_stderr_lines=0)


if __name__ == "__main__":
    main()
