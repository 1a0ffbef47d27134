"""Bytes through the real engine on both of its transports (the isolated-
world relay, and HTTP to the bridge scheme as the isolated world sends it
where the relay is missing): a 2048 x 2048 `Image.new` comes back whole, the
pixels of a 4096 x 4096 image (the largest answer) arrive, and calls over
the limit reject with the documented text."""
import struct
import zlib

from harness.case import ClientRun, GAME_HOST, client_over_http_argv, main

TOO_LARGE = "arguments exceed the bridge limit of 33554432 bytes"
NOT_AN_IMAGE = "not an image this host reads: expected PNG, ICO, JPEG, BMP or GIF"


def big_png(side=4096):
    """An RGBA PNG whose first pixel is (1, 2, 3, 255) and last (4, 5, 6, 255)."""
    row = b"\x00" + bytes(side * 4)
    rows = bytearray(row * side)
    rows[1:5] = bytes([1, 2, 3, 255])
    rows[-4:] = bytes([4, 5, 6, 255])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 1)) + chunk(b"IEND", b""))


class BytesAndLimits(ClientRun):
    scenario = "bytes_and_limits.js"

    @classmethod
    def prepare(cls):
        cls.server.serve(GAME_HOST, "/bytes/big.png", big_png(), "image/png")

    def test_bytes_arrive_whole_and_the_limit_holds(self):
        seen = self.server.wait_kind("bytes", 200)
        self.assertEqual(seen["made"], {"ok": True, "value": {
            "type": "[object Uint8Array]", "length": 2048 * 2048 * 4, "same": True}})
        self.assertEqual(seen["big"], {"ok": True, "value": {
            "size": {"width": 4096, "height": 4096}, "length": 4096 * 4096 * 4,
            "first": [1, 2, 3, 255], "last": [4, 5, 6, 255]}})
        self.assertEqual(seen["overBytes"], {"ok": False, "error": TOO_LARGE})
        self.assertEqual(seen["overJson"], {"ok": False, "error": TOO_LARGE})
        self.assertEqual(seen["atBytes"], {"ok": False, "error": NOT_AN_IMAGE})


class BytesAndLimitsOverHttp(BytesAndLimits):
    @classmethod
    def setUpClass(cls):
        cls.client_argv = client_over_http_argv()
        super().setUpClass()


if __name__ == "__main__":
    main()
