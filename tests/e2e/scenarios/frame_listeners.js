// The game page listens; a frame of its own origin and one of a subdomain
// try to listen too, through the page API and past it. Then the game emits:
// only its own handler may run, and its pending call stays its own.
(function () {
  const api = window.veloriaShell;
  let heard = 0;
  const version = veloriaSettle(new Promise((resolve) => setTimeout(resolve, 1500))
    .then(() => api.app.getVersion()), 8000);
  const frames = {
    sameOrigin: "/__frame_listen.html?name=sameOrigin",
    subdomain: "https://play.veloria.example/__frame_listen.html?name=subdomain",
  };
  const waiting = new Set(Object.keys(frames));
  window.addEventListener("message", async (event) => {
    if (!event.data || !waiting.delete(event.data.frameDone) || waiting.size !== 0) return;
    await api.event.emit("ping", { from: "game" });
    await new Promise((resolve) => setTimeout(resolve, 800));
    await veloriaReport("game", { heard, version: await version });
  });
  api.event.listen("ping", () => { heard += 1; }).then(() => {
    for (const src of Object.values(frames)) {
      const element = document.createElement("iframe");
      element.src = src;
      document.body.appendChild(element);
    }
  }, (error) => veloriaReport("listen-failed", { error: String(error) }));
})();
