// A call with a wrong per-run key. To let the test check that the key of the
// run is never printed, the page first reads it the way a hostile page could:
// a getter on Object.prototype sees the request options of a bridge call.
(async function () {
  let key = null;
  Object.defineProperty(Object.prototype, "cache", {
    configurable: true,
    get() {
      const headers = this && this.headers;
      if (headers && typeof headers["Veloria-Key"] === "string") key = headers["Veloria-Key"];
      return undefined;
    },
  });
  await veloriaSettle(window.veloriaShell.app.getVersion());
  delete Object.prototype.cache;
  const wrong = key ? (key[0] === "A" ? "B" : "A") + key.slice(1) : "not-the-key-of-this-run";
  const seen = { key, wrong };
  try {
    const response = await fetch("velbridge://localhost/" + encodeURIComponent("plugin:app|version"), {
      method: "POST",
      headers: { "Content-Type": "application/json", "Veloria-Key": wrong,
                 "Veloria-Callback": "1", "Veloria-Error": "2" },
      body: "{}",
    });
    seen.status = response.status;
    seen.body = await response.text();
  } catch (error) {
    seen.error = String(error);
  }
  veloriaReport("wrong-key", seen);
})();
