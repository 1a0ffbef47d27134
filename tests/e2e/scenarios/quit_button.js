// A game with a close guard and a Quit button that calls window.close(): the
// guard keeps the first Alt+F4, then the player presses Quit.
(async function () {
  const win = window.veloriaShell.window.getCurrentWindow();
  let asked = 0;
  await win.onCloseRequested((event) => {
    asked += 1;
    event.preventDefault();
    return veloriaReport("asked", { asked });
  });
  const quit = document.createElement("button");
  quit.textContent = "Quit";
  quit.addEventListener("click", () => window.close());
  document.body.appendChild(quit);
  await veloriaReport("listening");
  await veloriaWaitFor("/__quit");
  await veloriaReport("quitting");
  quit.click();
})();
