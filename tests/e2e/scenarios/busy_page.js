// A game with a close guard whose page then stops answering: its script
// spins for ever.
(async function () {
  await window.veloriaShell.window.getCurrentWindow().onCloseRequested((event) => event.preventDefault());
  await veloriaReport("listening");
  await veloriaReport("spinning");
  setTimeout(() => { for (;;) { /* busy */ } }, 0);
})();
