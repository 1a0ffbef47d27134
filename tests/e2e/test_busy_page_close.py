"""A page that spins with a close guard cannot answer a close request: Alt+F4
still closes the window, once the close wait has passed (or the engine
reports the page unresponsive)."""
import time

from harness.case import ClientRun, main


class BusyPage(ClientRun):
    scenario = "busy_page.js"

    def test_alt_f4_closes_a_page_that_does_not_answer(self):
        self.server.wait_kind("spinning")
        time.sleep(1)
        self.session.key(self.window, "alt+F4")
        self.assertEqual(self.session.wait_exit(timeout=30), 0)
        self.session.wait_no_processes_left(timeout=30)


if __name__ == "__main__":
    main()
