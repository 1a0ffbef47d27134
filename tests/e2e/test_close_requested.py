"""A close request with a page listener: the page decides (the window stays
while it prevents the close, and goes, ending the process with 0, when not)."""
from harness.case import ClientRun, main, wait_until


class CloseRequested(ClientRun):
    scenario = "close_requested.js"

    def test_the_page_decides(self):
        self.server.wait_kind("listening")
        self.session.key(self.window, "alt+F4")
        first = self.server.wait_report(lambda r: r.get("kind") == "close-requested")
        self.assertEqual((first["requests"], first["prevented"]), (1, True))
        self.assertIsNone(self.session.proc.poll())
        self.assertEqual(self.session.client_windows(), [self.window])

        self.session.key(self.window, "alt+F4")
        second = self.server.wait_report(
            lambda r: r.get("kind") == "close-requested" and r["requests"] == 2)
        self.assertFalse(second["prevented"])
        self.assertEqual(self.session.wait_exit(timeout=20), 0)
        self.session.wait_no_processes_left()
        self.assert_no_output_but(allowed_stderr_lines=0)


if __name__ == "__main__":
    main()
