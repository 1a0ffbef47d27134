"""A renderer that dies: the client reloads the page once; a second death soon
after shows the built-in page, which stays until its button is pressed. The
window and the client live through it all."""
import os
import signal
import time

from harness.case import ClientRun, GAME_PAGE, main, wait_until


class RendererRecovery(ClientRun):

    def web_processes(self):
        return [pid for pid in self.session.our_processes()
                if self.session._name(pid).startswith("WebKitWebProces")]

    def kill_renderers(self):
        pids = wait_until(self.web_processes, 20, "a web process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: not set(pids) & set(self.web_processes()), 20, "the web processes to die")

    def loads(self):
        return [r for r in self.server.reports if r.get("kind") == "game-loaded"]

    def test_reload_once_then_the_built_in_page(self):
        self.server.wait_kind("game-loaded", timeout=60)

        self.kill_renderers()
        wait_until(lambda: len(self.loads()) == 2, 30, "the page to load again")
        self.assertIsNone(self.session.proc.poll())
        self.assertEqual(self.session.client_windows(), [self.window])

        requests_before = len(self.server.wait_request(GAME_PAGE, count=2))
        self.kill_renderers()
        # The built-in page does not retry on its own.
        time.sleep(4)
        self.assertEqual(len(self.loads()), 2)
        self.assertEqual(len([r for r in self.server.requests if r[3] == GAME_PAGE]), requests_before)
        self.assertIsNone(self.session.proc.poll())
        self.assertEqual(self.session.client_windows(), [self.window])

        # Its focused button brings the game back.
        self.session.key(self.window, "Return")
        wait_until(lambda: len(self.loads()) == 3, 30, "the page after the reload button")
        self.assertTrue(self.loads()[-1]["hasApi"], "the page scripts are back in the new renderer")


if __name__ == "__main__":
    main()
