"""What a page may ask of its browser, and the end of a run (case 5):
window.open opens nothing, a download lands in the download folder without a
dialog, window.close() leaves the window, and closing the window ends the
process with status 0 and leaves no process of ours running."""
import os

from harness.case import ClientRun, GAME_HOST, main, wait_until

SAVED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages", "files", "scores.txt")


class PageRequests(ClientRun):
    scenario = "page_requests.js"

    def test_requests_then_close(self):
        tried = self.server.wait_kind("open-tried")
        self.assertTrue(tried["returnedNull"])

        path = os.path.join(self.session.download_dir, "scores.txt")
        wait_until(lambda: os.path.isfile(path) and os.path.getsize(path) == os.path.getsize(SAVED),
                   20, "the download in the download folder")
        with open(path, "rb") as got, open(SAVED, "rb") as want:
            self.assertEqual(got.read(), want.read())
        # Neither the new-window requests nor the download opened a window.
        self.assertEqual(self.session.client_windows(), [self.window])
        self.assertFalse([r for r in self.server.requests if r[3] == "/popup.html"])
        self.assertEqual(self.session.title(self.window), "Veloria Ascent")

        self.server.serve(GAME_HOST, "/__go/close", "go", "text/plain")
        self.server.wait_kind("closing")
        # The web view goes; its process ends, the window stays.
        wait_until(lambda: not self.web_processes(), 20, "the web view's process to end")
        self.assertIsNone(self.session.proc.poll())
        self.assertEqual(self.session.client_windows(), [self.window])

        self.session.key(self.window, "alt+F4")
        self.assertEqual(self.session.wait_exit(timeout=20), 0)
        self.session.wait_no_processes_left()
        self.assert_no_output_but(allowed_stderr_lines=0)

    def web_processes(self):
        return [pid for pid in self.session.our_processes()
                if self.session._name(pid).startswith("WebKitWebProces")]


if __name__ == "__main__":
    main()
