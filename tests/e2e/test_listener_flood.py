"""A listener flood on the real engine: 1,000 listeners of one document on
one event, a listen past the limit refused with its text, and eight emits of
a 4 MiB payload, each reaching every handler once, in order, past one that
throws. The client keeps answering keys and calls, and its own process grows
by less than 192 MiB at its peak."""
from harness.case import ClientRun, main

# Each emit reaches the page as one script carrying the payload once: the
# client holds a few copies of 4 MiB at a time, and the engine's strings of the
# calls until they are collected (about 100 MiB at the peak here, whether 8 or
# 24 emits). With a script per listener it built 1,000 x 4 MiB per emit.
MAX_PEAK_GROWTH_KIB = 192 * 1024


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for %d" % (field, pid))


class ListenerFlood(ClientRun):
    scenario = "listener_flood.js"

    def test_flood_is_bounded_and_the_client_answers(self):
        self.server.wait_kind("waiting")
        pid = self.session.proc.pid
        before = status_kib(pid, "VmRSS")
        self.session.key(self.window, "g")
        listening = self.server.wait_kind("listening", timeout=60)
        self.assertEqual(listening["over"], {
            "ok": False,
            "error": "too many listeners: this page already has 1000; remove one with unlisten first"})
        flooded = self.server.wait_kind("flooded", timeout=180)
        self.assertEqual(flooded["calls"], flooded["expected"], flooded)
        self.assertEqual(flooded["outOfOrder"], 0, flooded)
        self.assertEqual(flooded["wrongPayload"], 0, flooded)

        self.session.key(self.window, "k")
        answer = self.server.wait_report(lambda r: r.get("kind") == "key" and r["key"] == "k", timeout=20)
        self.assertEqual(answer.get("name"), "Veloria", answer)
        peak = status_kib(pid, "VmHWM") - before
        self.assertLess(peak, MAX_PEAK_GROWTH_KIB, "the client's peak grew by %d KiB" % peak)
        self.assertFalse([r for r in self.server.reports if r.get("kind") == "failed"])
        self.assertIsNone(self.session.proc.poll())


if __name__ == "__main__":
    main()
