// A game page's use of every member of window.veloriaShell, type-checked
// against types/veloria-shell.d.ts. Never run: tsc only checks it.

async function identity(shell: VeloriaShell): Promise<string> {
  const name: string = await shell.app.getName();
  const version: string = await shell.app.getVersion();
  const identifier: string = await shell.app.getIdentifier();
  const bundle: string = await shell.app.getBundleType();
  const layer: string = await shell.app.getShellVersion();
  return `${name} ${version} (${identifier}, ${bundle}, ${layer})`;
}

async function windowControls(shell: VeloriaShell): Promise<void> {
  const current = shell.window.getCurrentWindow();
  const label: string = current.label;
  const fullscreen: boolean = await current.isFullscreen();
  await current.setFullscreen(!fullscreen);
  await current.setDecorations(fullscreen);
  await current.center();

  const stop = await current.listen<{ score: number }>('score', (event) => {
    const score: number = event.payload.score;
    console.log(label, event.event, event.id, score);
  });
  await current.once('level-done', () => undefined);
  await current.emit('score', { score: 1 });
  await stop();

  await current.onCloseRequested(async (event) => {
    if (event.windowLabel === label && !event.isPreventDefault()) {
      event.preventDefault();
      await shell.event.emit('save-before-close');
    }
  });
  await current.close();
}

async function events(shell: VeloriaShell): Promise<void> {
  const stop = await shell.event.listen<Veloria.DragPayload>('veloria:drag-drop', (event) => {
    const paths: string[] = event.payload.paths;
    console.log(paths.length, event.payload.position.x, event.payload.position.y);
  });
  await shell.event.once('ready', () => undefined, { target: 'main' });
  await shell.event.listen('any', () => undefined, { target: { kind: 'Any' } });
  await shell.event.emit('chat', 'hello');
  await shell.event.emitTo({ kind: 'Window', label: 'main' }, 'chat', { text: 'hello' });
  await shell.event.emitTo('main', 'chat');
  await stop();
}

async function rawCalls(shell: VeloriaShell): Promise<void> {
  const fullscreen = await shell.core.invoke<boolean>('plugin:window|is_fullscreen', { label: 'main' });
  console.log(fullscreen);
  try {
    await shell.core.invoke('plugin:window|close', new Uint8Array([1, 2, 3]));
  } catch (refusal) {
    console.log(String(refusal));
  }
}

async function paths(shell: VeloriaShell): Promise<string> {
  const path = shell.path;
  const f = path.folders;
  const every: Veloria.Folder[] = [
    f.home, f.desktop, f.documents, f.downloads, f.pictures, f.music, f.videos, f.public,
    f.templates, f.fonts, f.config, f.data, f.localData, f.cache, f.temp, f.runtime,
    f.executable, f.resource, f.log, f.appConfig, f.appData, f.appLocalData, f.appCache, f.appLog,
  ];
  const saves: string = await path.resolveDirectory(f.appData, 'saves');
  const file: string = await path.join(saves, 'slot1.json');
  const name: string = await path.basename(file, '.json');
  const parent: string = await path.dirname(file);
  const ext: string = await path.extname(file);
  const absolute: boolean = await path.isAbsolute(file);
  const tidy: string = await path.normalize(`${parent}${path.sep}..`);
  const full: string = await path.resolve('a', 'b');
  return [every.length, name, ext, absolute, tidy, full, path.delimiter].join(' ');
}

async function images(shell: VeloriaShell, dropped: string): Promise<void> {
  const Image = shell.image.Image;
  const dot = await Image.new(new Uint8Array([255, 0, 0, 255]), 1, 1);
  const fromFile = await Image.fromBytes(await (await fetch('/avatar.png')).arrayBuffer());
  const fromDrop = await Image.fromPath(dropped);
  const { width, height } = await fromFile.size();
  const pixels: Uint8Array = await fromDrop.rgba();
  console.log(dot.rid, width * height * 4 === pixels.length);
  await dot.close();
  await fromFile.close();
  await fromDrop.close();
}

async function start(): Promise<void> {
  const shell = window.veloriaShell;
  if (!shell || window.isVeloriaShell !== true) return;  // a plain browser
  console.log(await identity(shell));
  await windowControls(shell);
  await events(shell);
  await rawCalls(shell);
  console.log(await paths(shell));
  await images(shell, 'C:\\Users\\player\\avatar.png');
}

void start();
