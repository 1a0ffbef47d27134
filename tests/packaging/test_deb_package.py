"""The .deb as a player's machine meets it: dpkg installs it with the
dependencies dpkg-shlibdeps found, the menu entry's command starts the client,
which opens its game window on the game page, and dpkg removes every file
again. Needs root (dpkg, and the end-to-end namespace), as CI has."""
import configparser
import fcntl
import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from harness import session as session_module  # noqa: E402
from harness.session import Session  # noqa: E402

BUILD = os.environ["VELORIA_BUILD_DIR"]
APP_ID = "com.brightmere.veloria"
# Runs from other checkouts of this machine install the same package.
LOCK = "/tmp/veloria-deb-package.lock"
INSTALLED = ["/usr/bin/veloria", "/usr/share/applications/%s.desktop" % APP_ID,
             "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
             "/usr/share/icons/hicolor/256x256/apps/%s.png" % APP_ID]


def run(argv):
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise AssertionError("%s failed:\n%s" % (" ".join(argv), result.stdout))
    return result.stdout


def installed(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return result.stdout.strip() == "install ok installed"


class DebPackage(unittest.TestCase):
    def setUp(self):
        self.lock = open(LOCK, "a")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        self.addCleanup(self.lock.close)
        self.scratch = tempfile.mkdtemp(prefix="veloria-deb-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        # Never leave the package behind, whatever failed.
        self.addCleanup(lambda: installed("veloria") and subprocess.run(
            ["dpkg", "-r", "veloria"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def test_install_start_and_remove(self):
        run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", self.scratch])
        debs = glob.glob(os.path.join(self.scratch, "veloria_1.0.1_*.deb"))
        self.assertEqual(len(debs), 1, os.listdir(self.scratch))
        depends = run(["dpkg-deb", "-f", debs[0], "Depends"])
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libstdc++6", "libc6"):
            self.assertIn(library + " (>=", depends)

        run(["dpkg", "-i", debs[0]])
        self.assertTrue(installed("veloria"))
        for path in INSTALLED:
            self.assertTrue(os.path.isfile(path), path)

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(INSTALLED[1])
        argv = shlex.split(entry["Desktop Entry"]["Exec"])
        self.assertEqual(shutil.which(argv[0], path="/usr/bin"), "/usr/bin/veloria")
        with Session(argv[0]) as session:
            session.start_client(argv=argv)
            window = session.game_window()
            self.assertEqual(session.title(window), "Veloria Ascent")
            seen = session.server.wait_kind("game-loaded")
            self.assertEqual(seen["href"], "https://%s/hra/hra.html" % session_module.GAME_HOST)
            session.stop_client()

        run(["dpkg", "-r", "veloria"])
        self.assertFalse(installed("veloria"))
        for path in INSTALLED:
            self.assertFalse(os.path.exists(path), path)


if __name__ == "__main__":
    session_module.enter_namespace()
    unittest.main(verbosity=2)
