// A call with a key that is not the run's: same length, wrong text.
(async function () {
  await veloriaSettle(window.veloriaShell.app.getVersion());
  const wrong = "00000000000000000000";
  const seen = { wrong };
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
