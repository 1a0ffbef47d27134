"""A call with a wrong per-run key (case 4): no answer, one line on standard
error, and the run's key appears nowhere in the output."""
import json
import re

from harness.case import ClientRun, main, wait_until

# The rendered invoke script holds the key as a JSON string literal: printable
# characters or escapes. A freed copy of the script that has been partly
# written over can still start with "const key = ", so the literal must also
# decode to a whole key: 20 characters of the Z85 alphabet (16 bytes).
CHUNK = 1 << 24
KEY_LITERAL = re.compile(rb'const key = ("(?:[\x20\x21\x23-\x5b\x5d-\x7e]|\\u[0-9a-fA-F]{4}|\\.){20,130}");')
Z85 = re.compile(r"[0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}")


def run_key_from_memory(pid):
    """The run's key, read from the client's memory (the test runs as root):
    pages cannot read it, so the test takes it from where the host keeps it."""
    keys = set()
    with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
        for line in maps:
            fields = line.split()
            # Strings live in writable private memory: the heap or anonymous maps.
            path = fields[5] if len(fields) > 5 else ""
            if not fields[1].startswith("rw") or path not in ("", "[heap]"):
                continue
            start, end = (int(x, 16) for x in fields[0].split("-"))
            if end - start > (1 << 30):
                continue  # address-space reservations, not strings
            for at in range(start, end, CHUNK):
                try:
                    mem.seek(at)
                    # Overlap the next chunk so a literal on the seam is seen.
                    chunk = mem.read(min(CHUNK + 256, end - at))
                except (OSError, OverflowError, ValueError):
                    break
                for match in KEY_LITERAL.finditer(chunk):
                    try:
                        key = json.loads(match.group(1).decode("ascii"))
                    except ValueError:
                        continue
                    if Z85.fullmatch(key):
                        keys.add(key)
    return keys


class WrongKey(ClientRun):
    scenario = "wrong_key.js"

    def test_wrong_key_is_dropped_quietly(self):
        seen = self.server.wait_kind("wrong-key")
        keys = run_key_from_memory(self.session.proc.pid)
        self.assertEqual(len(keys), 1, "exactly one key per run")
        key = keys.pop()
        self.assertEqual(len(key), 20)
        self.assertNotEqual(seen["wrong"], key)
        # No answer: the refusal carries nothing the page could read.
        self.assertEqual((seen.get("status"), seen.get("body")), (403, ""))
        wait_until(lambda: self.session.output()[1].strip(), 10, "the notice on standard error")
        lines = self.assert_no_output_but(allowed_stderr_lines=1)
        out, err = self.session.output()
        self.assertNotIn(key, out + err)
        self.assertNotIn(key, lines[0])


if __name__ == "__main__":
    main()
