// Reads images only the player dropped: a path never dropped is refused, a
// dropped PNG is read through the page API; also names the download folder.
(async function () {
  const shell = window.veloriaShell;
  const Image = shell.image.Image;
  const refused = await veloriaSettle(Image.fromPath("/etc/passwd"));
  const downloads = await veloriaSettle(shell.path.resolveDirectory(shell.path.folders.downloads));
  await shell.event.listen("veloria:drag-drop", async (event) => {
    const results = [];
    for (const path of event.payload.paths) {
      const read = await veloriaSettle(Image.fromPath(path).then(async (image) => {
        const size = await image.size();
        const pixels = await image.rgba();
        await image.close();
        return { size, length: pixels.length, first: Array.from(pixels.subarray(0, 4)),
                 bytes: Object.prototype.toString.call(pixels) };
      }));
      results.push(Object.assign({ path }, read));
    }
    veloriaReport("dropped", { results });
  });
  veloriaReport("listening", { refused, downloads, sep: shell.path.sep });
})();
