// Page side of the bridge round-trip benchmark: in the client, our page API;
// in the bare program, the engine round trips it builds on. Each call waits
// for the one before.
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
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.bare) {
    const waiting = new Map();
    window.bareReply = (id) => { const done = waiting.get(id); waiting.delete(id); done(); };
    await timed("script_message", (i) => new Promise((resolve) => {
      waiting.set(i, resolve);
      handlers.bare.postMessage(String(i));
    }));
  }
  if (handlers && handlers.barereply) {
    await timed("reply_channel", () => handlers.barereply.postMessage("plugin:app|version")
      .then((text) => JSON.parse(text)));
  }
  if (handlers && handlers.barereply) {
    // Through the isolated world, as our page scripts go; the answer comes
    // back as an event.
    let settle = null;
    document.addEventListener("bare:answer", (event) => { JSON.parse(event.detail); settle(); });
    await timed("isolated_relay", () => new Promise((resolve) => {
      settle = resolve;
      document.dispatchEvent(new CustomEvent("bare:call", { detail: "{\"cmd\":\"plugin:app|version\"}", cancelable: true }));
    }));
  }
  if (handlers && handlers.bare) {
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
