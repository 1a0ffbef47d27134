"""The game host cannot be reached when the client starts: the window shows
the built-in page instead of the engine's error page and tries again on its
own, so the game opens once the server answers."""
import time

from harness.case import ClientRun, GAME_PAGE, main, wait_until


class UnreachableHost(ClientRun):

    @classmethod
    def prepare(cls):
        cls.server.stop()

    def test_retries_until_the_server_answers(self):
        # Long enough for the first load to fail and the page to be up.
        time.sleep(3)
        self.assertIsNone(self.session.proc.poll())
        self.assertEqual(self.session.client_windows(), [self.window])
        self.server.start()
        restarted = time.monotonic()
        seen = self.server.wait_kind("game-loaded", timeout=30)
        self.assertTrue(seen["hasApi"])
        self.assertEqual(seen["href"], "https://%s%s" % (self.session.server.game_host, GAME_PAGE))
        # The timed retry, not a restart of the client, brought it.
        self.assertLess(time.monotonic() - restarted, 25)
        self.assertIsNone(self.session.proc.poll())


if __name__ == "__main__":
    main()
