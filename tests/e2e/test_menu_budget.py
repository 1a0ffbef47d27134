"""What a page makes stays within bounds on the real engine: 500 icon items
from one 1 MiB image, 2,000 changes to a shown check item and 300 context
menus asked for in a loop leave the client answering keys and its memory
within 100 MiB of where it started."""
from harness.case import ClientRun, main

# The image's 1 MiB travels through the bridge and is held until closed;
# icons, menus and the loops add little. Before icons were fitted, each of
# the 500 items copied the whole image on every bar rebuild: 500 MiB here.
MAX_GROWTH_KIB = 100 * 1024


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


class MenuBudget(ClientRun):
    scenario = "menu_budget.js"

    def test_icons_loops_and_popups_stay_bounded(self):
        self.server.wait_kind("waiting")
        before = rss_kib(self.session.proc.pid)
        self.session.key(self.window, "g")
        self.server.wait_kind("icons-shown", timeout=30)
        self.server.wait_kind("checked-loop", timeout=30)
        loop = self.server.wait_kind("popup-loop", timeout=30)
        self.assertEqual(loop["opened"], 1, "one context menu at a time")
        self.assertEqual(loop["refusals"], ["a context menu is already open in window `main`"])
        # The open popup holds the keyboard: Escape closes it, and the page
        # then hears keys again.
        self.session.x("xdotool", "key", "Escape")
        self.session.key(self.window, "k")
        self.server.wait_report(lambda r: r.get("kind") == "key" and r["key"] == "k", timeout=20)
        growth = rss_kib(self.session.proc.pid) - before
        self.assertLess(growth, MAX_GROWTH_KIB, "the client grew by %d KiB" % growth)
        self.assertFalse([r for r in self.server.reports if r.get("kind") == "failed"])
        self.assertIsNone(self.session.proc.poll())


if __name__ == "__main__":
    main()
