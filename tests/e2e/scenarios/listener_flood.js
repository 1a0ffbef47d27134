// A listener flood, on the key "g": 1000 listeners on one event (one that
// throws), a listen past the limit, then emits of a 4 MiB payload in a loop.
// Afterwards "k" asks the client for its name, to show it still answers.
(async function () {
  const { event, app } = window.veloriaShell;
  const listeners = 1000;
  const emits = 8;
  const payload = "p".repeat(4 * 1024 * 1024);
  document.addEventListener("keydown", (e) => {
    if (e.key === "g") window.__go();
    else app.getName().then((name) => veloriaReport("key", { key: e.key, name }),
      (error) => veloriaReport("key", { key: e.key, error: String(error) }));
  });
  await new Promise((resolve) => {
    window.__go = resolve;
    veloriaReport("waiting");
  });

  let calls = 0;
  let last = -1;
  let outOfOrder = 0;
  let wrongPayload = 0;
  const handler = (index) => (delivered) => {
    calls += 1;
    if (index !== last + 1) outOfOrder += 1;
    last = index;
    if (delivered.payload.text.length !== payload.length) wrongPayload += 1;
    // One handler that fails must not keep the others from running.
    if (index === 0) throw new Error("the first handler fails");
  };
  let started = performance.now();
  const stops = [];
  for (let i = 0; i < listeners; i += 1) stops.push(await event.listen("flood", handler(i)));
  const over = await veloriaSettle(event.listen("flood", handler(listeners)));
  // A place freed by unlisten can be taken again.
  await stops.pop()();
  stops.push(await event.listen("flood", handler(listeners - 1)));
  veloriaReport("listening", { over, ms: performance.now() - started });

  started = performance.now();
  for (let round = 1; round <= emits; round += 1) {
    last = -1;
    const emitted = performance.now();
    await event.emit("flood", { round, text: payload });
    veloriaReport("emitted", { round, ms: performance.now() - emitted });
    const deadline = Date.now() + 20000;
    while (calls < round * listeners && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }
  veloriaReport("flooded", {
    calls, expected: emits * listeners, outOfOrder, wrongPayload, ms: performance.now() - started,
  });
})().catch((error) => veloriaReport("failed", { error: String(error) }));
