// The page keeps the window open on the first close request and lets the
// second one through.
(async function () {
  let requests = 0;
  await window.veloriaShell.window.getCurrentWindow().onCloseRequested((event) => {
    requests += 1;
    if (requests === 1) event.preventDefault();
    // Not awaited: the page has finished with this request before the test,
    // seeing the report, sends the next one (one arriving while the handlers
    // still run is not asked again).
    veloriaReport("close-requested", { requests, prevented: event.isPreventDefault() });
  });
  veloriaReport("listening");
})();
