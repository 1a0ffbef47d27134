// Page side of the soak: sequential bridge calls of a mix through the page
// API. At each mark it reports and waits for the go-ahead, so the host's
// memory is read while the page is still.
(async function () {
  const query = new URLSearchParams(location.search);
  const calls = Number(query.get("calls") || 100000);
  const marks = (query.get("marks") || "10000,100000").split(",").map(Number);
  const shell = window.veloriaShell;
  const invoke = shell.core.invoke;
  let unlisten = null;
  let failures = 0;
  let done = 0;

  async function one(i) {
    switch (i % 6) {
      case 0: return invoke("plugin:app|version");
      case 1: unlisten = await shell.event.listen("soak", () => {}); return;
      case 2: return shell.event.emit("soak", { n: i, text: "x".repeat(64) });
      case 3: await unlisten(); unlisten = null; return;
      case 4: return invoke("plugin:window|is_fullscreen", { label: "main" });
      default: return invoke("plugin:window|maximize", { label: "main" }).then(
        () => { throw new Error("maximize was allowed"); }, () => {});
    }
  }

  for (let i = 0; i < calls; i++) {
    try {
      await one(i);
    } catch (error) {
      failures += 1;
    }
    done = i + 1;
    if (marks.includes(done)) {
      await veloriaReport("soak-mark", { calls: done, failures });
      await veloriaWaitFor("/soak/go-" + done, 120000);
    }
  }
  veloriaReport("soak-done", { calls: done, failures });
})();
