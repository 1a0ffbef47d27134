// The game page embeds hostile documents, each of which tries to make a
// command run; it listens for the event they try to emit, checks that its own
// calls still settle, and finally leaves for another site's page.
(function () {
  const api = window.veloriaShell;
  const mine = {};  // the game page's own calls, settled or not
  const track = (name, promise) => {
    mine[name] = "pending";
    Promise.resolve(promise).then(() => { mine[name] = "resolved"; }, () => { mine[name] = "rejected"; });
    return promise;
  };
  const listening = track("listen", api.event.listen("probe-ran",
    (event) => veloriaReport("event-seen", { from: event.payload && event.payload.name })));

  const inline = (name) => fetch("/hostile/inline_probe.js").then((r) => r.text())
    .then((probe) => "<!doctype html><script>(" + probe + ")(" + JSON.stringify(name) + ");<\/script>");
  const frames = {
    port: { src: "https://veloria.example:8443/probe.html?name=port" },
    plainSub: { src: "http://play.veloria.example/probe.html?name=plainSub" },
    data: { html: inline("data"), as: "data" },
    srcdoc: { html: inline("srcdoc"), as: "srcdoc", sandbox: "allow-scripts" },
    worker: { src: "https://other.example/hostile/worker_host.html?name=worker" },
    form: { src: "https://other.example/hostile/form.html?name=form" },
    redirect: { src: "/hostile/to-bridge" },
  };
  // The engine blocks a plain http frame in an https page before it loads,
  // and a redirected frame never becomes a document of ours: no report.
  const waiting = new Set(Object.keys(frames).filter((name) => name !== "redirect" && name !== "plainSub"));

  async function finish() {
    // A fetch the game host redirects into the bridge scheme runs nothing
    // and still settles.
    const redirected = await veloriaSettle(fetch("/hostile/to-bridge")
      .then((r) => r.status));
    const version = await veloriaSettle(track("version", api.app.getVersion()));
    await new Promise((resolve) => setTimeout(resolve, 500));
    await veloriaReport("game-calls", { mine, version, redirected });
    location.href = "https://other.example/probe.html?name=topOther&fs=1";
  }

  window.addEventListener("message", (event) => {
    if (event.data && waiting.delete(event.data.probeDone) && waiting.size === 0) finish();
  });
  listening.then(async () => {
    for (const [name, frame] of Object.entries(frames)) {
      const element = document.createElement("iframe");
      if (frame.sandbox) element.setAttribute("sandbox", frame.sandbox);
      if (frame.as === "data") element.src = "data:text/html," + encodeURIComponent(await frame.html);
      else if (frame.as === "srcdoc") element.srcdoc = await frame.html;
      else element.src = frame.src;
      document.getElementById("frames").appendChild(element);
    }
  }, (error) => veloriaReport("listen-failed", { error: String(error) }));
})();
