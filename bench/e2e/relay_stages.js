// Page side of the relay stage profile: the same `app|version` call taken
// through fewer of our stages each time, so the cost of each shows as a
// difference. In the bare program, the engine's round trips it builds on.
(async function () {
  const query = new URLSearchParams(location.search);
  const calls = Number(query.get("calls") || 2000);
  // Idle this long first, so the program's own start-up work is over.
  await new Promise((resolve) => setTimeout(resolve, Number(query.get("settle") || 0)));
  const results = {};

  async function timed(name, once) {
    for (let i = 0; i < 50; i++) await once(i);  // warm-up
    const start = performance.now();
    for (let i = 0; i < calls; i++) await once(i);
    results[name] = { calls, ms: performance.now() - start };
  }

  const core = window.__veloriaShellCore;
  if (window.veloriaShell && core) {
    const invoke = window.veloriaShell.core.invoke;
    const callInvoke = () => invoke("plugin:app|version");
    await timed("invoke_first", callInvoke);
    // The page world's call and answer handling left out: a fixed call text
    // handed to the isolated world, the answer taken by fixed callbacks.
    let settle = null;
    const ok = core.transformCallback(() => settle(), false);
    const err = core.transformCallback((e) => { throw new Error(String(e)); }, false);
    const text = '{"error":' + err + ',"callback":' + ok + ',"cmd":"plugin:app|version","payload":{}}';
    await timed("event", () => new Promise((resolve) => {
      settle = resolve;
      document.dispatchEvent(new CustomEvent("velbridge:call", { detail: text, cancelable: true }));
    }));
    // Synchronous pieces of a call, without the engine's round trip.
    function micro(name, op) {
      for (let i = 0; i < 200; i++) op(i);
      const start = performance.now();
      for (let i = 0; i < calls; i++) op(i);
      results["micro_" + name] = { calls, ms: performance.now() - start };
    }
    const words = new Uint32Array(2);
    micro("random", () => crypto.getRandomValues(words));
    micro("callbacks", () => {
      const a = core.transformCallback(() => {}, true);
      const b = core.transformCallback(() => {}, true);
      core.unregisterCallback(a);
      core.unregisterCallback(b);
    });
    micro("promise", () => new Promise((resolve) => resolve()));
    micro("text", (i) => '{"error":' + JSON.stringify(i) + ',"callback":' + JSON.stringify(i + 1) +
      ',"cmd":' + JSON.stringify(String("plugin:app|version")) + ',"payload":' + JSON.stringify({}) + '}');
    micro("dispatch_ignored", () => document.dispatchEvent(new CustomEvent("velbridge:call", { detail: "x", cancelable: true })));
    micro("dispatch_answer_unknown", () => document.dispatchEvent(new CustomEvent("velbridge:answer", { detail: "5" })));
    micro("parse", () => JSON.parse('{"id":123456789012,"value":"1.0.1"}'));
    // Once more after the other, so a page still settling weighs on neither.
    await timed("invoke", callInvoke);
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.barereply) {
    await timed("reply_channel", () => handlers.barereply.postMessage("plugin:app|version")
      .then((text) => JSON.parse(text)));
    let settle = null;
    document.addEventListener("bare:answer", (event) => { JSON.parse(event.detail); settle(); });
    await timed("isolated_relay", () => new Promise((resolve) => {
      settle = resolve;
      document.dispatchEvent(new CustomEvent("bare:call", { detail: "{\"cmd\":\"plugin:app|version\"}", cancelable: true }));
    }));
  }
  veloriaReport("bench", { results });
})();
