// The page holds the window's close with a listener and reloads; the
// reloaded page registers nothing, so nothing holds the close any more.
(async function () {
  if (sessionStorage.getItem("reloaded") === null) {
    await window.veloriaShell.window.getCurrentWindow().onCloseRequested((event) => event.preventDefault());
    sessionStorage.setItem("reloaded", "1");
    await veloriaReport("listening");
    location.reload();
  } else {
    veloriaReport("reloaded");
  }
})();
