"""The application origin (case 6): the start page for any path, and the
start page replacing itself with the game page."""
from harness.case import ClientRun, main, GAME_PAGE

START_PAGE_MARKS = ("<title>Veloria</title>", "location.replace", "https://veloria.example/hra/hra.html")


class ApplicationOrigin(ClientRun):
    scenario = "app_origin.js"

    def test_any_path_serves_the_start_page(self):
        seen = self.server.wait_kind("asset-fetch")["seen"]
        self.assertEqual(len(seen), 5)
        for path, answer in seen.items():
            with self.subTest(path=path):
                self.assertEqual(answer["status"], 200)
                for mark in START_PAGE_MARKS:
                    self.assertIn(mark, answer["text"])
                # Readable at all only because the answer allowed the game
                # page's origin (a page cannot read that header itself).
                self.assertTrue(answer["type"].startswith("text/html"), answer["type"])

    def test_start_page_leads_back_to_the_game_without_history(self):
        first = self.server.wait_kind("asset-fetch")
        back = self.server.wait_kind("returned", timeout=30)
        self.assertEqual(len(self.server.wait_request(GAME_PAGE, count=2)), 2)
        # location.replace left no entry for the start page.
        self.assertEqual(back["historyLength"], first["historyLength"] + 1)


if __name__ == "__main__":
    main()
