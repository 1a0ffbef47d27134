// Page side of the bridge round-trip benchmark: in the client, our page API;
// in the bare program, the engine round trips it builds on. Each call waits
// for the one before.
(async function () {
  const query = new URLSearchParams(location.search);
  const calls = Number(query.get("calls") || 10000);
  const results = {};
  // The client's own start-up work right after load would land in the first
  // timing; every program idles the same time first.
  await new Promise((resolve) => setTimeout(resolve, Number(query.get("settle") || 0)));

  // The first calls after load, then as many again: the engine compiles a
  // page's scripts while the first ones run, so the second figure is the
  // round trip once that is done.
  async function timed(name, once) {
    for (let i = 0; i < 50; i++) await once(i);  // warm-up
    let start = performance.now();
    for (let i = 0; i < calls; i++) await once(i);
    results[name] = { calls, ms: performance.now() - start };
    start = performance.now();
    for (let i = 0; i < calls; i++) await once(i);
    results[name + "_again"] = { calls, ms: performance.now() - start };
  }

  // Bytes: sides of a square RGBA image, and how many round trips of each.
  const images = [[256, 40], [1024, 8], [2048, 4]];
  const pixelsOf = (side) => new Uint8Array(side * side * 4).fill(7);

  // Up and down: the pixels (and 8-byte header) sent, the pixels received.
  async function timedBytes(name, side, rounds, once) {
    await once();  // warm-up
    const start = performance.now();
    for (let i = 0; i < rounds; i++) await once();
    const ms = performance.now() - start;
    const bytes = rounds * (2 * side * side * 4 + 8);
    results[name + "_" + side] = { calls: rounds, ms, mbps: bytes / 1048576 / (ms / 1000) };
  }

  if (window.veloriaShell) {
    const invoke = window.veloriaShell.core.invoke;
    await timed("page_api", () => invoke("plugin:app|version"));
    const Image = window.veloriaShell.image.Image;
    // bytes=0: a host that answers app|version only.
    for (const [side, rounds] of query.get("bytes") === "0" ? [] : images) {
      const pixels = pixelsOf(side);
      await timedBytes("image", side, rounds, async () => {
        const image = await Image.new(pixels, side, side);
        const back = await image.rgba();
        await image.close();
        if (back.length !== pixels.length) throw new Error("short answer");
      });
    }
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
  if (handlers && handlers.barebytes) {
    // An answer of N bytes, the two ways a host could send it: one base64
    // text through the reply, decoded here; or an id through the reply and
    // the bytes fetched from the scheme as application/octet-stream. Each
    // way both in this world and relayed through the isolated world (where
    // our key lives). The ways take turns call by call.
    const from64 = typeof Uint8Array.fromBase64 === "function" ? (text) => Uint8Array.fromBase64(text)
      : (text) => {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
      };
    results.native_base64 = typeof Uint8Array.fromBase64 === "function";
    let settle = null;
    document.addEventListener("bare:bytes-answer", (event) => settle(event.detail));
    const relayed = (text) => new Promise((resolve) => {
      settle = resolve;
      document.dispatchEvent(new CustomEvent("bare:bytes-call", { detail: text, cancelable: true }));
    });
    const ways = {
      answer_base64: (n) => handlers.barebytes.postMessage("b64:" + n).then(from64),
      // Its share without the decoding.
      answer_base64_text: (n) => handlers.barebytes.postMessage("b64:" + n),
      answer_fetch: (n) => handlers.barebytes.postMessage("put:" + n)
        .then((id) => fetch("barebridge://localhost/take?" + id))
        .then((response) => response.arrayBuffer()).then((buffer) => new Uint8Array(buffer)),
      relayed_base64: (n) => relayed("b64:" + n).then(from64),
      relayed_fetch: (n) => relayed("put:" + n).then((buffer) => new Uint8Array(buffer)),
    };
    const names = Object.keys(ways);
    for (const [side, rounds] of images) {
      const n = side * side * 4;
      const ms = Object.fromEntries(names.map((name) => [name, 0]));
      for (let i = -1; i < rounds; i++) {  // -1: warm-up
        for (let k = 0; k < names.length; k++) {
          const name = names[(k + Math.max(i, 0)) % names.length];
          const start = performance.now();
          const bytes = await ways[name](n);
          if (i >= 0) ms[name] += performance.now() - start;
          const whole = typeof bytes === "string" ? bytes.length === Math.ceil(n / 3) * 4
            : bytes.length === n && bytes[n - 1] === (((n - 1) * 7) & 255);
          if (!whole) throw new Error(name + ": wrong answer");
        }
      }
      for (const name of names) {
        results[name + "_" + side] = { calls: rounds, ms: ms[name], mbps: rounds * n / 1048576 / (ms[name] / 1000) };
      }
    }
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
  if (handlers && handlers.bare) {
    // The same bytes posted to a scheme that echoes them.
    for (const [side, rounds] of images) {
      const body = pixelsOf(side);
      const framed = new Uint8Array(8 + body.length);
      framed.set(body, 8);
      await timedBytes("echo_post", side, rounds, () => fetch("barebridge://localhost/echo", {
        method: "POST", headers: { "Content-Type": "application/octet-stream" }, body: framed,
      }).then((r) => r.arrayBuffer()));
    }
  }
  veloriaReport("bench", { results });
})();
