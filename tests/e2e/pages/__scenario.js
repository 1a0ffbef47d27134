// The demo runs no scenario; an end-to-end test serves its own here.
