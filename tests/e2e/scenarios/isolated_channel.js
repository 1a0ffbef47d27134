// The game page listens for the event hostile pages try to emit, embeds a
// frame of another site that turns hostile, then turns hostile itself.
(function () {
  const api = window.veloriaShell;
  api.event.listen("probe-ran",
    (event) => veloriaReport("event-seen", { from: event.payload.name })).then(() => {
    window.addEventListener("message", (event) => {
      if (event.data && event.data.hostileDone === "cross") {
        const script = document.createElement("script");
        script.src = "/world_search.js";
        script.onload = () => veloriaHostileRun("top");
        document.body.appendChild(script);
      }
    });
    const frame = document.createElement("iframe");
    frame.src = "https://other.example/hostile.html?name=cross";
    document.getElementById("frames").appendChild(frame);
  }, (error) => veloriaReport("listen-failed", { error: String(error) }));
})();
