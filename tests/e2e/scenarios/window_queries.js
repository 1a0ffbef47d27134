// The game page asks about its window after F11, toggles maximize both ways,
// and reports every resize it hears of; a frame of another site tries every
// window and web-view query.
(function () {
  const api = window.veloriaShell;
  const current = api.window.getCurrentWindow();
  const frame = document.createElement("iframe");
  frame.src = "https://other.example/window_probe.html";
  document.getElementById("frames").appendChild(frame);

  async function until(check, ms) {
    const deadline = Date.now() + (ms || 10000);
    while (Date.now() < deadline) {
      if (await check()) return true;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return false;
  }

  (async function () {
    await current.onResize((event) => veloriaReport("resized", { size: event.payload }));
    await veloriaReport("listening");
    await veloriaWaitFor("/go/windowed");
    await until(async () => !(await current.isFullscreen()));
    // The window manager may still be settling the frame: wait for the size.
    await until(async () => (await current.innerSize()).width === 1280);
    const seen = {};
    for (const name of ["isFullscreen", "innerSize", "outerSize", "innerPosition", "scaleFactor",
                        "isMaximized", "isDecorated", "isResizable", "isVisible", "title", "theme",
                        "currentMonitor", "activityName"]) {
      seen[name] = await veloriaSettle(current[name]());
    }
    seen.availableMonitors = await veloriaSettle(api.window.availableMonitors());
    seen.primaryMonitor = await veloriaSettle(api.window.primaryMonitor());
    seen.allWindows = await veloriaSettle(api.window.getAllWindows());
    seen.allWebviews = await veloriaSettle(api.webview.getAllWebviews());
    seen.webviewSize = await veloriaSettle(api.webview.getCurrentWebview().size());
    seen.devtools = await veloriaSettle(api.webview.getCurrentWebview().internalToggleDevtools());
    await veloriaReport("windowed", seen);
    // The test compares the position with the X server's before the
    // window moves again.
    await veloriaWaitFor("/go/maximize");

    const maximize = await veloriaSettle(current.internalToggleMaximize());
    const maximized = await until(() => current.isMaximized());
    await veloriaReport("maximized", { toggle: maximize, isMaximized: maximized });
    const restore = await veloriaSettle(current.internalToggleMaximize());
    const restored = await until(async () => !(await current.isMaximized()));
    await veloriaReport("restored", { toggle: restore, restored });
  })().catch((error) => veloriaReport("scenario-failed", { error: String(error) }));
})();
