// A game page's use of every member of window.veloriaShell, type-checked
// against types/veloria-shell.d.ts and, as the package installs them, against
// the types package; then run in headless Chromium on the browser stand-in
// (tests/types/stand_in_browser.mjs).

// What only the client can do rejects with a text: show it and go on.
const report = (text: unknown): void => console.log(`refused: ${String(text)}`);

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
  await current.setFullscreen(!fullscreen).catch(report);
  await current.setDecorations(fullscreen).catch(report);
  await current.center().catch(report);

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
  await current.close().catch(report);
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
  // Blobs and Files are taken wherever bytes are.
  const fromFileObject: (bytes: File | Blob) => Promise<unknown> = Image.fromBytes;
  void fromFileObject;
  const { width, height } = await fromFile.size();
  const pixels: Uint8Array = await fromFile.rgba();
  console.log(`image: ${dot.rid} ${width}x${height} ${width * height * 4 === pixels.length}`);
  await dot.close();
  await fromFile.close();
  try {
    const fromDrop = await Image.fromPath(dropped);
    console.log((await fromDrop.size()).width);
    await fromDrop.close();
  } catch (refusal) {
    report(refusal);
  }
}

async function windowQueries(shell: VeloriaShell): Promise<void> {
  const current = shell.window.getCurrentWindow();
  const flags: boolean[] = await Promise.all([
    current.isMaximized(), current.isMinimized(), current.isFocused(), current.isDecorated(),
    current.isResizable(), current.isEnabled(), current.isMaximizable(), current.isMinimizable(),
    current.isClosable(), current.isVisible(), current.isAlwaysOnTop(),
  ]);
  const inner: Veloria.Position = await current.innerPosition();
  const outer: Veloria.Position = await current.outerPosition();
  const innerSize: Veloria.Size = await current.innerSize();
  const outerSize: Veloria.Size = await current.outerSize();
  const scale: number = await current.scaleFactor();
  const cursor: Veloria.Position = await current.cursorPosition();
  const here: Veloria.Monitor | null = await current.currentMonitor();
  const primary: Veloria.Monitor | null = await current.primaryMonitor();
  const monitors: Veloria.Monitor[] = await current.availableMonitors();
  const atCursor = await current.monitorFromPoint(cursor.x, cursor.y);
  const title: string = await current.title();
  const theme: Veloria.Theme = await current.theme();
  const toggled = await current.internalToggleMaximize();
  console.log(flags, inner.x, outer.y, innerSize.width, outerSize.height, scale, title, theme,
    here?.name, primary?.workArea.size.width, monitors.length, atCursor?.scaleFactor,
    toggled.changed, toggled.maximized);
  for (const unsupported of [current.activityName(), current.sceneIdentifier()]) {
    await unsupported.catch(report);
  }

  const stops: Veloria.UnlistenFn[] = [
    await current.onResize((event) => console.log(event.payload.width, event.payload.height)),
    await current.onMove((event) => console.log(event.payload.x, event.payload.y)),
    await current.onFocusChange((event) => { const focused: boolean = event.payload; console.log(focused); }),
    await current.onScaleChange((event) => console.log(event.payload.scaleFactor, event.payload.size.width)),
    await current.onThemeChange((event) => { const dark = event.payload === 'dark'; console.log(dark); }),
  ];
  for (const stop of stops) await stop();

  const w = shell.window;
  const labels: string[] = await w.getAllWindows();
  const monitor = await w.currentMonitor();
  const first = await w.primaryMonitor();
  const all = await w.availableMonitors();
  const pointer = await w.cursorPosition();
  const under = await w.monitorFromPoint(pointer.x, pointer.y);
  console.log(labels, monitor?.position.x, first?.size.height, all.length, under?.name);
}

async function webviews(shell: VeloriaShell): Promise<void> {
  const view = shell.webview.getCurrentWebview();
  const where: Veloria.Position = await view.position();
  const size: Veloria.Size = await view.size();
  console.log(view.label, view.windowLabel, where.x, size.width);
  await view.internalToggleDevtools().catch(report);
  for (const other of await shell.webview.getAllWebviews()) console.log(other.label, other.windowLabel);
}

async function menus(shell: VeloriaShell, avatar: Veloria.Image): Promise<void> {
  const m = shell.menu;
  const [Menu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem, Submenu] =
    [m.Menu, m.MenuItem, m.CheckMenuItem, m.IconMenuItem, m.PredefinedMenuItem, m.Submenu] as const;
  const save = new MenuItem({ id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+S', action: (pick) => console.log(pick.id) });
  const music = new CheckMenuItem({ text: 'Music', checked: true, action: (pick) => console.log(pick.checked) });
  const face = new IconMenuItem({ text: 'Profile', icon: avatar });
  const quit = new PredefinedMenuItem('quit', { text: 'Quit' });
  // Type checks only: both throw a TypeError when run.
  const refused = [
    // @ts-expect-error an item needs its text
    () => new MenuItem({ id: 'nameless' }),
    // @ts-expect-error so does a plain description
    () => Menu.new({ items: [{ kind: 'check', checked: true }] }),
  ];
  void refused;
  const view = await Submenu.new({ text: 'View', items: [{ item: 'fullscreen' }, { kind: 'separator' }] });
  const bar = await Menu.new({
    items: [
      { text: 'Game', items: [save, music, face, { kind: 'check', text: 'Sound', checked: false }, quit] },
      view,
    ],
  });
  await bar.setAsWindowMenu();
  await bar.setAsAppMenu();
  for (const onlyElsewhere of [bar.setAsHelpMenuForNsapp(), bar.setAsWindowsMenuForNsapp()]) {
    await onlyElsewhere.catch(report);
  }

  await save.setAccelerator(null);
  await save.setText(`${await save.text()}…`);
  await music.setChecked(!(await music.isChecked()));
  await music.setAccelerator('Ctrl+M');
  await face.setIcon(null);
  await face.setAccelerator('Ctrl+P');
  await quit.setEnabled(!(await quit.isEnabled()));
  console.log(save.id, save.menu, music.menu, face.menu, quit.menu, view.menu, view.rid, bar.rid);

  const added = await view.append({ text: 'Zoom in', accelerator: 'Ctrl+Plus' });
  await view.prepend([{ text: 'Reset zoom' }]);
  await view.insert(new MenuItem({ text: 'Zoom out' }), 1);
  const removed: Veloria.MenuItemDescription = await view.remove(added[0]!);
  await view.removeAt(0);
  console.log(removed.kind, (await view.items()).length, (await view.get('item-1')).id);
  await view.popup();
  await view.setText('Display');
  await view.close();

  const context = await Menu.default();
  await context.append([{ item: 'copy' }, { kind: 'icon', text: 'Avatar', icon: avatar.rid }]);
  await context.prepend(new CheckMenuItem({ text: 'Pin' }));
  await context.insert([{ text: 'Report', enabled: false }], 2);
  await context.remove('item-2');
  await context.removeAt(0);
  const held: Veloria.MenuItemDescription[] = await context.items();
  const one = await context.get(held[0]!.id);
  console.log(one.kind);
  await context.popup({ x: 10, y: 20 });
  await context.close();
  await bar.close();
}

async function start(): Promise<void> {
  const shell = window.veloriaShell;
  if (!shell) return;  // a plain browser without the stand-in
  // True in the client only; the browser stand-in leaves it unset.
  const inClient: boolean = window.isVeloriaShell === true;
  console.log(`in the client: ${inClient}`);
  console.log(await identity(shell));
  await windowControls(shell);
  await events(shell);
  await rawCalls(shell);
  console.log(await paths(shell));
  await images(shell, 'C:\\Users\\player\\avatar.png');
  await windowQueries(shell);
  await webviews(shell);
  await menus(shell, await shell.image.Image.new(new Uint8Array(16 * 16 * 4).fill(200), 16, 16));
  console.log('sample page: done');
}

void start();
