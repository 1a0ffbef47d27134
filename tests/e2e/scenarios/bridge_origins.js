// The game page embeds a page of a subdomain, one of another site, one with
// an opaque origin and one whose policy blocks requests to the bridge, listens for the event each probe tries to emit, and
// then goes to the game host over plain http.
(function () {
  const api = window.veloriaShell;
  const listening = api.event.listen("probe-ran",
    (event) => veloriaReport("event-seen", { from: event.payload.name }));
  const frames = {
    sub: "https://play.veloria.example/probe.html?name=sub",
    cross: "https://other.example/probe.html?name=cross",
    opaque: "/probe.html?name=opaque",
    blocked: "/blocked/probe.html?name=blocked",
  };
  const waiting = new Set(Object.keys(frames));
  window.addEventListener("message", (event) => {
    if (event.data && waiting.delete(event.data.probeDone) && waiting.size === 0) {
      veloriaReport("frames-done").then(() => {
        location.href = "http://veloria.example/probe.html?name=plain&fs=1";
      });
    }
  });
  // Listening first, so a probe's event cannot arrive before the listener.
  listening.then(() => {
    for (const [name, src] of Object.entries(frames)) {
      const frame = document.createElement("iframe");
      if (name === "opaque") {
        frame.setAttribute("sandbox", "allow-scripts");
      }
      frame.src = src;
      document.getElementById("frames").appendChild(frame);
    }
  }, (error) => veloriaReport("listen-failed", { error: String(error) }));
})();
