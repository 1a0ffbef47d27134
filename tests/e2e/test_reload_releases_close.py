"""A page that held the close with a listener reloads: the reloaded page holds
nothing, so the next close request closes the window and ends the process."""
from harness.case import ClientRun, main


class ReloadReleasesClose(ClientRun):
    scenario = "reload_releases_close.js"

    def test_the_window_closes_after_the_reload(self):
        self.server.wait_kind("listening")
        self.server.wait_kind("reloaded")
        self.session.key(self.window, "alt+F4")
        self.assertEqual(self.session.wait_exit(timeout=20), 0)
        self.session.wait_no_processes_left()
        self.assert_no_output_but(allowed_stderr_lines=0)


if __name__ == "__main__":
    main()
