"""A file dropped from another program is the only kind a page may read: the
page reads a dropped PNG through the image API, a path nobody dropped is
refused, and the download folder is where downloads land.

The drop is a real one: a second GTK program offers the file and xdotool
moves the pointer with the button held from its window to the game's."""
import os
import shutil
import subprocess

from harness.case import ClientRun, main, wait_until

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image_fixtures")


class DroppedImage(ClientRun):
    scenario = "dropped_image.js"

    def test_only_dropped_files_are_read(self):
        ready = self.server.wait_kind("listening")
        self.assertFalse(ready["refused"]["ok"])
        self.assertIn("was not dropped on this window", ready["refused"]["error"])
        self.assertEqual(ready["downloads"], {"ok": True, "value": self.session.download_dir})
        self.assertEqual(ready["sep"], "/")

        picture = os.path.join(self.session.work_dir, "home", "Pictures", "shot.png")
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        shutil.copyfile(os.path.join(FIXTURES, "pattern.png"), picture)
        self.drag([picture])

        dropped = self.server.wait_report(lambda r: r.get("kind") == "dropped", timeout=30)
        self.assertEqual(len(dropped["results"]), 1)
        result = dropped["results"][0]
        self.assertEqual(result["path"], picture)
        self.assertTrue(result["ok"], result)
        self.assertEqual(result["value"]["size"], {"width": 5, "height": 3})
        self.assertEqual(result["value"]["length"], 5 * 3 * 4)
        self.assertEqual(result["value"]["first"], [0, 0, 200, 255])
        self.assertEqual(result["value"]["bytes"], "[object Uint8Array]")

    def drag(self, paths):
        source_program = os.environ.get("VELORIA_E2E_DRAG_SOURCE")
        self.assertTrue(source_program and os.access(source_program, os.X_OK),
                        "VELORIA_E2E_DRAG_SOURCE does not name the drag source program")
        source = subprocess.Popen([source_program] + paths, env=self.session.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, source)

        def find():
            out = self.session.x("xdotool", "search", "--onlyvisible", "--name", "^drag source$",
                                 check=False)
            ids = [int(w) for w in out.split()]
            return ids[0] if ids else None
        window = wait_until(find, 20, "the drag source window")
        sx, sy, sw, sh = self.session.geometry(window)
        gx, gy, gw, gh = self.session.geometry(self.window)
        start = (sx + sw // 2, sy + sh // 2)
        end = (gx + gw // 2, gy + gh // 2)
        self.session.x("xdotool", "mousemove", "--sync", str(start[0]), str(start[1]))
        self.session.x("xdotool", "mousedown", "1")
        # GTK starts a drag after the pointer moves a few pixels with the
        # button held; then XDND follows the pointer to the target.
        steps = 12
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.session.x("xdotool", "mousemove", str(x), str(y))
            subprocess.run(["sleep", "0.05"])
        subprocess.run(["sleep", "0.3"])
        self.session.x("xdotool", "mouseup", "1")

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


if __name__ == "__main__":
    main()
