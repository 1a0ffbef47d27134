// Page side of the bridge round-trip benchmark: our page API against the two
// bare engine round trips, each call waiting for the one before.
(async function () {
  const calls = Number(new URLSearchParams(location.search).get("calls") || 10000);
  const results = {};

  async function timed(name, once) {
    for (let i = 0; i < 50; i++) await once(i);  // warm-up
    const start = performance.now();
    for (let i = 0; i < calls; i++) await once(i);
    results[name] = { calls, ms: performance.now() - start };
  }

  if (window.veloriaShell) {
    const invoke = window.veloriaShell.core.invoke;
    await timed("page_api", () => invoke("plugin:app|version"));
  }
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bare) {
    const waiting = new Map();
    window.bareReply = (id) => { const done = waiting.get(id); waiting.delete(id); done(); };
    await timed("script_message", (i) => new Promise((resolve) => {
      waiting.set(i, resolve);
      window.webkit.messageHandlers.bare.postMessage(String(i));
    }));
    // The same request our page scripts send, to a scheme with a fixed answer.
    await timed("scheme_post", (i) => fetch("barebridge://localhost/" + encodeURIComponent("plugin:app|version"), {
      method: "POST",
      headers: { "Content-Type": "application/json", "Veloria-Key": "k", "Veloria-Callback": String(i),
                 "Veloria-Error": String(i + 1) },
      body: "{}",
    }).then((r) => r.json()));
  }
  veloriaReport("bench", { results });
})();
