// Test-only: tells the local game server what this document saw.
(function () {
  const target = "https://veloria.example/__report";
  window.veloriaReport = function (kind, data) {
    const body = JSON.stringify(Object.assign({ kind, origin: self.origin, href: location.href }, data || {}));
    const url = location.protocol === "http:" ? location.origin + "/__report" : target;
    return fetch(url, { method: "POST", mode: "no-cors", body, headers: { "Content-Type": "text/plain" } })
      .catch(() => {});
  };
  // Settles a promise into a plain record, so a report says what happened.
  window.veloriaSettle = function (promise, ms) {
    return Promise.race([
      Promise.resolve(promise).then(value => ({ ok: true, value }), error => ({ ok: false, error: String(error) })),
      new Promise(resolve => setTimeout(() => resolve({ pending: true }), ms || 3000)),
    ]);
  };
})();
// Test-only: waits until the test server serves `path` (the test's go-ahead).
window.veloriaWaitFor = function (path, ms) {
  const deadline = Date.now() + (ms || 30000);
  return new Promise((resolve, reject) => {
    (function poll() {
      fetch(path, { cache: "no-store" }).then((r) => (r.ok ? resolve() : retry()), retry);
      function retry() {
        if (Date.now() > deadline) reject(new Error("no go-ahead for " + path));
        else setTimeout(poll, 100);
      }
    })();
  });
};
