// Bytes through the real engine: a 2048 x 2048 image made from its pixels
// and read back, the pixels of a 4096 x 4096 image read back, and calls over
// the limit refused at once.
(async function () {
  const shell = window.veloriaShell;
  const Image = shell.image.Image;
  const invoke = shell.core.invoke;
  const seen = {};
  // Each step is reported as it ends, so a slow one shows where it stands.
  const step = (name, value) => { seen[name] = value; veloriaReport("bytes-step", { name, value }); };
  const pattern = (length) => {
    const bytes = new Uint8Array(length);
    for (let i = 0; i < length; i++) bytes[i] = (i * 7 + (i >> 12)) & 255;
    return bytes;
  };
  const same = (a, b) => a.length === b.length && a.every((value, i) => value === b[i]);

  const side = 2048;
  const pixels = pattern(side * side * 4);
  step("made", await veloriaSettle(Image.new(pixels, side, side).then(async (image) => {
    const back = await image.rgba();
    await image.close();
    return { type: Object.prototype.toString.call(back), length: back.length, same: same(back, pixels) };
  }), 60000));

  // 4096 x 4096 is more than a call may carry: it is made from a PNG.
  const png = await fetch("/bytes/big.png").then((r) => r.blob());
  step("big", await veloriaSettle(Image.fromBytes(png).then(async (image) => {
    const size = await image.size();
    const back = await image.rgba();
    await image.close();
    return { size, length: back.length, first: Array.from(back.subarray(0, 4)),
             last: Array.from(back.subarray(back.length - 4)) };
  }), 60000));

  const limit = 33554432;
  step("overBytes", await veloriaSettle(invoke("plugin:image|from_bytes", new Uint8Array(limit + 1)), 10000));
  step("overJson", await veloriaSettle(invoke("plugin:app|version", { text: "a".repeat(limit) }), 10000));
  step("atBytes", await veloriaSettle(invoke("plugin:image|from_bytes", new Uint8Array(limit)), 60000));
  veloriaReport("bytes", seen);
})();
