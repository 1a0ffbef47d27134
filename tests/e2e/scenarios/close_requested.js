// The page keeps the window open on the first close request and lets the
// second one through.
(async function () {
  let requests = 0;
  await window.veloriaShell.window.getCurrentWindow().onCloseRequested((event) => {
    requests += 1;
    if (requests === 1) event.preventDefault();
    return veloriaReport("close-requested", { requests, prevented: event.isPreventDefault() });
  });
  veloriaReport("listening");
})();
