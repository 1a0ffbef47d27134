// The review's heavy cases, on the key "g": one large image as the icon of
// 500 items of a shown bar, a loop of changes to a shown check item, and a
// loop of context menus asked for while one is open.
(async function () {
  const { Menu, CheckMenuItem } = window.veloriaShell.menu;
  const { Image } = window.veloriaShell.image;
  await new Promise((resolve) => {
    document.addEventListener("keydown", (event) => {
      if (event.key === "g") resolve();
      else veloriaReport("key", { key: event.key });
    });
    veloriaReport("waiting");
  });

  // 1 MiB of pixels: the call that carries them stays within the bridge's
  // limit on this engine's JSON channel.
  const image = await Image.new(new Uint8Array(512 * 512 * 4).fill(200), 512, 512);
  const gems = [];
  for (let i = 0; i < 500; i += 1) {
    gems.push({ kind: "icon", id: "gem-" + i, text: "Gem " + i, icon: image });
  }
  const music = new CheckMenuItem({ id: "music", text: "Music" });
  const bar = await Menu.new({ items: [{ text: "Gems", items: gems }, music] });
  await bar.setAsWindowMenu();
  await image.close();
  veloriaReport("icons-shown");

  let started = performance.now();
  for (let i = 0; i < 2000; i += 1) {
    await music.setChecked(i % 2 === 0);
  }
  veloriaReport("checked-loop", { ms: performance.now() - started });

  const context = await Menu.new({ items: [{ id: "sell", text: "Sell" }, { id: "drop", text: "Drop" }] });
  let opened = 0;
  const refusals = new Set();
  started = performance.now();
  for (let i = 0; i < 300; i += 1) {
    try {
      await context.popup({ x: 100, y: 100 });
      opened += 1;
    } catch (error) {
      refusals.add(String(error));
    }
  }
  veloriaReport("popup-loop", { opened, refusals: [...refusals], ms: performance.now() - started });
})().catch((error) => veloriaReport("failed", { error: String(error) }));
