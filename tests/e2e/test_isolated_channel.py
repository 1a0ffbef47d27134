"""The isolated-world channel against hostile pages: a frame of another site
and the game page itself replace dispatchEvent, JSON, Promise and
Object.defineProperty, hand-write a call that names the game's origin and a
key of their own, make ordinary calls, and then report everything their own
script world can reach. The run's key is in none of it, the other site's
frame is refused whatever it wrote, and the game page still gets its
answers. The same holds where the engine refuses the reply handler and the
isolated world sends its calls over HTTP instead."""

from harness.case import ClientRun, client_over_http_argv, main
from test_wrong_key import run_key_from_memory

REFUSED_VERSION = "Command plugin:app|version not allowed by ACL"
REFUSED_EMIT = "Command plugin:event|emit not allowed by ACL"


class IsolatedChannel(ClientRun):
    scenario = "isolated_channel.js"

    def report(self, name, timeout=60):
        return self.server.wait_report(
            lambda r: r.get("kind") == "hostile" and r.get("name") == name, timeout)

    def test_hostile_pages_find_no_key_and_forge_no_origin(self):
        cross = self.report("cross")
        top = self.report("top")
        keys = run_key_from_memory(self.session.proc.pid)
        self.assertEqual(len(keys), 1, "exactly one key per run")
        key = keys.pop()

        for seen in (cross, top):
            with self.subTest(page=seen["name"]):
                self.assertFalse(seen["handlerInPageWorld"],
                                 "the channel's handler exists only in the isolated world")
                # The walk reached deep values and the host's page scripts.
                self.assertIn("planted-marker-7f3a", seen["found"])
                self.assertIn("no host script took the call", seen["found"])
                self.assertIn("plugin:app|version", "\n".join(seen["recorded"]))
                # (a bare check: the failure message would hold megabytes)
                self.assertFalse(key in seen["found"], "the key is reachable in the page's world")
                self.assertFalse(key in "\n".join(seen["recorded"]),
                                 "the key passed through the page's builtins")

        self.assertEqual(cross["version"], {"ok": False, "error": REFUSED_VERSION})
        self.assertEqual(cross["emit"], {"ok": False, "error": REFUSED_EMIT})
        self.assertEqual(cross["forged"], {"ok": False, "error": REFUSED_EMIT})
        self.assertEqual(top["version"], {"ok": True, "value": "1.0.1"})
        self.assertEqual(top["emit"].get("ok"), True, top["emit"])

        # The game page was listening the whole time: its own events arrive,
        # the other site's never do.
        self.server.wait_report(lambda r: r.get("kind") == "event-seen" and r["from"] == "top")
        seen_from = {r["from"] for r in self.server.reports if r.get("kind") == "event-seen"}
        self.assertEqual(seen_from & {"cross", "cross-forged"}, set())


class IsolatedChannelOverHttp(IsolatedChannel):
    """The client built without the reply handler: the caller is then read
    from the request's Origin header."""
    @classmethod
    def setUpClass(cls):
        cls.client_argv = client_over_http_argv()
        super().setUpClass()


if __name__ == "__main__":
    main()
