// A menu bar with an accelerator and a context menu, both built by the page:
// picks reach the item's action; keys the menu does not claim reach the page.
(async function () {
  const { Menu } = window.veloriaShell.menu;
  const picked = (via) => (event) => veloriaReport("picked", { via, id: event.id });

  document.addEventListener("keydown", (event) => {
    if (event.key === "F11") return;
    veloriaReport("key", { key: event.key, ctrl: event.ctrlKey, shift: event.shiftKey });
    if (event.key === "p") {
      // A context menu where an inventory slot would be.
      contextMenu.popup({ x: 120, y: 80 }).then(
        () => veloriaReport("popup-shown"),
        (error) => veloriaReport("popup-failed", { error: String(error) }));
    }
  });

  const bar = await Menu.new({ items: [
    { text: "&Game", items: [
      { id: "save", text: "Save", accelerator: "Ctrl+Shift+S", action: picked("accelerator") },
      { kind: "separator" },
      { item: "fullscreen" },
    ] },
  ] });
  await bar.setAsWindowMenu();
  const contextMenu = await Menu.new({ items: [
    { id: "sell", text: "Sell", action: picked("popup") },
    { id: "drop", text: "Drop", action: picked("popup") },
  ] });
  veloriaReport("ready");
})().catch((error) => veloriaReport("failed", { error: String(error) }));
