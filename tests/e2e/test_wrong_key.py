"""A call with a wrong per-run key (case 4): no answer, one line on standard
error, and the run's key appears nowhere in the output."""
from harness.case import ClientRun, main, wait_until


class WrongKey(ClientRun):
    scenario = "wrong_key.js"

    def test_wrong_key_is_dropped_quietly(self):
        seen = self.server.wait_kind("wrong-key")
        key = seen["key"]
        self.assertIsInstance(key, str)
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
