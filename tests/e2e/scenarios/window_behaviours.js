// A bar the window can be dragged by (with a button in it that cannot), and
// a count of loads across reloads; the third load keeps F5 for itself.
(function () {
  const style = document.createElement("style");
  style.textContent =
    "#drag-bar { position: fixed; left: 0; top: 0; right: 0; height: 120px; background: #123456;" +
    " app-region: drag; }\n" +
    "#drag-bar button { position: absolute; right: 20px; top: 20px; width: 160px; height: 80px;" +
    " app-region: no-drag; }\n";
  document.head.appendChild(style);
  const bar = document.createElement("div");
  bar.id = "drag-bar";
  const button = document.createElement("button");
  button.textContent = "not a handle";
  button.addEventListener("mousedown", () => veloriaReport("button-pressed"));
  bar.appendChild(button);
  document.body.appendChild(bar);

  const loads = Number(sessionStorage.getItem("loads") || 0) + 1;
  sessionStorage.setItem("loads", String(loads));
  if (loads === 3) {
    document.addEventListener("keydown", (event) => {
      if (event.key !== "F5") return;
      event.preventDefault();
      veloriaReport("f5-kept");
    });
  }
  veloriaReport("scenario-loaded", { loads });
})();
