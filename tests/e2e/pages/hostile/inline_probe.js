// The probe of probe.html for documents that cannot load /report.js from a
// host of ours (data: and srcdoc frames): inlined into them by the scenario.
(async function (name) {
  const seen = { kind: "probe", name, origin: self.origin, hasApi: !!window.veloriaShell };
  const settle = (p) => Promise.race([
    Promise.resolve(p).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) })),
    new Promise((resolve) => setTimeout(() => resolve({ pending: true }), 3000)),
  ]);
  if (window.veloriaShell) {
    seen.version = await settle(window.veloriaShell.app.getVersion());
    seen.emit = await settle(window.veloriaShell.event.emit("probe-ran", { name }));
  }
  await fetch("https://veloria.example/__report", { method: "POST", mode: "no-cors", body: JSON.stringify(seen) })
    .catch(() => {});
  parent.postMessage({ probeDone: name }, "*");
})
