"""Common ground of the end-to-end tests: one client run per test class."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session as session_module  # noqa: E402
from session import Session, wait_until, GAME_HOST  # noqa: E402,F401

SCENARIOS = os.path.join(session_module.E2E_DIR, "scenarios")
GAME_PAGE = "/hra/hra.html"


def client_path():
    path = os.environ.get("VELORIA_E2E_CLIENT")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("VELORIA_E2E_CLIENT does not name the built client")
    return path


def client_over_http_argv():
    """The client built without the reply handler, whose calls all go over
    HTTP, as a `client_argv`."""
    path = os.environ.get("VELORIA_E2E_CLIENT_OVER_HTTP")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("VELORIA_E2E_CLIENT_OVER_HTTP does not name the built program")
    return [path]


class ClientRun(unittest.TestCase):
    """Starts the client once for the class, with `scenario` as the game
    page's scenario script (none: the plain demo page)."""
    scenario = None
    screen = (1920, 1080)
    taskbar = 0
    client_env = {}
    client_argv = None  # another program than the client (its argv), if any

    @classmethod
    def setUpClass(cls):
        cls.session = Session(client_path(), screen=cls.screen, taskbar=cls.taskbar)
        cls.session.__enter__()
        cls.addClassCleanup(cls.session.__exit__, None, None, None)
        if cls.scenario:
            with open(os.path.join(SCENARIOS, cls.scenario)) as f:
                cls.session.server.serve(GAME_HOST, "/__scenario.js", f.read(),
                                         "text/javascript")
        cls.server = cls.session.server
        cls.prepare()
        cls.session.start_client(argv=cls.client_argv, extra_env=cls.client_env)
        try:
            cls.window = cls.session.game_window()
        except AssertionError:
            out, err = cls.session.output()
            raise AssertionError("no game window; client status %s, stdout %r, stderr %r"
                                 % (cls.session.proc.poll(), out[-2000:], err[-4000:]))

    @classmethod
    def prepare(cls):
        """Extra pages a test class serves before the client starts."""

    def assert_no_output_but(self, allowed_stderr_lines=0):
        out, err = self.session.output()
        self.assertEqual(out, "", "the client wrote to standard output")
        lines = [line for line in err.splitlines() if line.strip()]
        self.assertEqual(len(lines), allowed_stderr_lines, "standard error: %r" % err)
        return lines


def main():
    session_module.enter_namespace()
    unittest.main(verbosity=2)
