"""What `cmake --install` lays out on Linux: the program, its menu entry, the
icon in every hicolor size (pixel for pixel the shared drawing) and the
AppStream metainfo, each accepted by the validators distributions run."""
import configparser
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD = os.environ["VELORIA_BUILD_DIR"]
SOURCE = os.environ["VELORIA_SOURCE_DIR"]
APP_ID = "com.brightmere.veloria"
SIZES = (16, 24, 32, 48, 64, 128, 256)


class InstallLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="veloria-install-")
        cls.prefix = os.path.join(cls.scratch.name, "usr")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)
        cls.desktop = os.path.join(cls.prefix, "share", "applications", APP_ID + ".desktop")
        cls.metainfo = os.path.join(cls.prefix, "share", "metainfo", APP_ID + ".metainfo.xml")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_files_and_nothing_else(self):
        expected = {"bin/veloria", "share/applications/%s.desktop" % APP_ID,
                    "share/metainfo/%s.metainfo.xml" % APP_ID}
        expected |= {"share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in SIZES}
        found = set()
        for root, _, files in os.walk(self.prefix):
            found |= {os.path.relpath(os.path.join(root, f), self.prefix) for f in files}
        self.assertEqual(found, expected)
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", "veloria"), os.X_OK))

    def test_validators_accept_the_menu_entry_and_metainfo(self):
        for argv in (["desktop-file-validate", self.desktop],
                     ["appstreamcli", "validate", "--no-net", self.metainfo]):
            result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(result.returncode, 0, "%s:\n%s" % (argv[0], result.stdout))

    def test_menu_entry_metainfo_and_icons_name_each_other(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.desktop)
        group = entry["Desktop Entry"]
        self.assertEqual(group["Exec"], "veloria")
        self.assertEqual(group["Icon"], APP_ID)
        self.assertEqual(group["Name"], "Veloria")
        meta = ET.parse(self.metainfo).getroot()
        self.assertEqual(meta.findtext("id"), APP_ID)
        self.assertEqual(meta.findtext("launchable"), APP_ID + ".desktop")
        self.assertEqual(meta.find("releases/release").get("version"), "1.0.1")

    def test_icons_are_the_drawing(self):
        draw = os.path.join(SOURCE, "icons", "draw_icon.py")
        for size in SIZES:
            png = os.path.join(self.prefix, "share", "icons", "hicolor", "%dx%d" % (size, size),
                               "apps", APP_ID + ".png")
            result = subprocess.run([sys.executable, draw, "check", str(size), png],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
