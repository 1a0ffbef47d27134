// The browser stand-in in headless Chromium: the type-checked sample page
// runs to its end against it, and its answers have the client's shapes and
// follow the browser's own window, screen and DOM events.
//   node stand_in_browser.mjs <npm work dir with playwright-core> <compiled sample page> [stand-in]
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [work, samplePage, standInFile] = process.argv.slice(2);
const { chromium } = createRequire(join(work, 'package.json'))('playwright-core');
const root = fileURLToPath(new URL('../../', import.meta.url));
const version = JSON.parse(readFileSync(join(root, 'types/package.json'), 'utf8')).version;

const files = {
  '/veloria-shell-browser.js': ['text/javascript', readFileSync(standInFile ?? join(root, 'types/veloria-shell-browser.js'))],
  '/sample_page.js': ['text/javascript', readFileSync(samplePage)],
  '/favicon.ico': ['image/png', readFileSync(join(root, 'tests/image_fixtures/pattern.png'))],
  '/avatar.png': ['image/png', readFileSync(join(root, 'tests/image_fixtures/pattern.png'))],
  '/sample.html': ['text/html', '<!doctype html><title>Sample</title><body>' +
    '<script src="veloria-shell-browser.js"></script><script src="sample_page.js"></script>'],
  '/blank.html': ['text/html', '<!doctype html><title>Checks</title><body>' +
    '<script src="veloria-shell-browser.js"></script>'],
};
const server = createServer((request, response) => {
  const file = files[new URL(request.url, 'http://x').pathname];
  response.writeHead(file ? 200 : 404, { 'Content-Type': file ? file[0] : 'text/plain' });
  response.end(file ? file[1] : 'not found');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(join(tmpdir(), 'veloria-stand-in-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1000, height: 700 },
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

let failed = false;
async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed = true;
    console.log(`not ok - ${name}\n${error.stack}`);
  }
}

async function openPage(path) {
  const page = await context.newPage();
  const log = [];
  const errors = [];
  page.on('console', (message) => (message.type() === 'error' ? errors : log).push(message.text()));
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(origin + path);
  return { page, log, errors };
}

try {
  await check('the sample page runs to its end', async () => {
    const { page, log, errors } = await openPage('/sample.html');
    const deadline = Date.now() + 30000;
    while (!log.includes('sample page: done') && errors.length === 0 && Date.now() < deadline) {
      await page.waitForTimeout(100);
    }
    assert.deepEqual(errors, [], 'page errors');
    assert.ok(log.includes('sample page: done'), `the sample did not finish:\n${log.join('\n')}`);
    assert.ok(log.includes('in the client: false'));
    assert.ok(log.includes(`Veloria ${version} (com.brightmere.veloria, browser, ${version})`), log.join('\n'));
    assert.ok(log.includes('image: 1 4x4 true') || log.some((l) => /^image: \d+ \d+x\d+ true$/.test(l)), log.join('\n'));
    assert.ok(log.includes('expected JSON arguments, got raw bytes'), 'raw bytes to a JSON command');
    // What only the client can do was refused with a text, and nothing else was.
    const refusals = log.filter((l) => l.startsWith('refused: ')).map((l) => l.slice(9));
    const expected = [
      /^plugin:window\|set_decorations needs the Veloria client/,
      /^plugin:window\|center needs the Veloria client/,
      /^`C:\\Users\\player\\avatar.png` cannot be read in a browser/,
      /^a desktop window has no activity name$/,
      /^a desktop window has no scene identifier$/,
      /^the browser stand-in cannot open developer tools/,
      /^not supported on this platform$/,
      /^not supported on this platform$/,
    ];
    const fullscreenRefused = refusals.filter((r) => r.startsWith('the browser refused fullscreen'));
    const rest = refusals.filter((r) => !r.startsWith('the browser refused fullscreen'));
    assert.ok(fullscreenRefused.length <= 1);
    assert.equal(rest.length, expected.length, rest.join('\n'));
    expected.forEach((pattern, i) => assert.match(rest[i], pattern));
    // The sample closed its menus: nothing of them is left on the page.
    assert.equal(await page.locator('[data-veloria-stand-in]').count(), 0);
    await page.close();
  });

  await check('answers follow the browser window and screen, in the client\'s shapes', async () => {
    const { page, errors } = await openPage('/blank.html');
    const seen = await page.evaluate(async () => {
      const shell = window.veloriaShell;
      const win = shell.window.getCurrentWindow();
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error), type: typeof error }));
      return {
        label: win.label,
        isVeloriaShell: window.isVeloriaShell,
        frozen: Object.isFrozen(shell) && Object.isFrozen(win),
        innerSize: await win.innerSize(),
        expectedInner: { width: Math.round(innerWidth * devicePixelRatio), height: Math.round(innerHeight * devicePixelRatio) },
        scale: await win.scaleFactor(),
        dpr: devicePixelRatio,
        monitors: await win.availableMonitors(),
        screen: { width: screen.width, height: screen.height, availWidth: screen.availWidth, availHeight: screen.availHeight },
        offScreen: await win.monitorFromPoint(-5, -5),
        theme: await win.theme(),
        title: await win.title(),
        toggled: await win.internalToggleMaximize(),
        webviews: await shell.webview.getAllWebviews(),
        windows: await shell.window.getAllWindows(),
        paths: [
          await shell.path.join('/a/b', '../c', 'd.txt'),
          await shell.path.basename('/a/b/save.json', '.json'),
          await shell.path.dirname('/a/b/c'),
          await shell.path.extname('/a/b.tar.gz'),
          await shell.path.isAbsolute('a/b'),
          await shell.path.normalize('a/./b/../../..'),
        ],
        outside: await settle(shell.path.resolveDirectory(shell.path.folders.appData, '../x')),
        unknownGroup: await settle(shell.core.invoke('plugin:tray|new', {})),
        unknownCommand: await settle(shell.core.invoke('plugin:window|maximize', { label: 'main' })),
        badEvent: await settle(shell.event.emit('bad name!', 1)),
        reservedEvent: await settle(shell.event.emit('veloria:window-focus', true)),
        otherWindow: await settle(shell.core.invoke('plugin:window|is_focused', { label: 'other' })),
        notBoolean: await settle(win.setFullscreen('yes')),
      };
    });
    assert.deepEqual(errors, []);
    assert.equal(seen.label, 'main');
    assert.equal(seen.isVeloriaShell, undefined, 'the stand-in does not claim to be the client');
    assert.ok(seen.frozen);
    assert.deepEqual(seen.innerSize, seen.expectedInner);
    assert.equal(seen.scale, seen.dpr);
    assert.equal(seen.monitors.length, 1);
    const [m] = seen.monitors;
    assert.deepEqual(Object.keys(m).sort(), ['name', 'position', 'scaleFactor', 'size', 'workArea']);
    assert.deepEqual(m.size, { width: Math.round(seen.screen.width * seen.dpr), height: Math.round(seen.screen.height * seen.dpr) });
    assert.deepEqual(m.workArea.size, { width: Math.round(seen.screen.availWidth * seen.dpr), height: Math.round(seen.screen.availHeight * seen.dpr) });
    assert.equal(seen.offScreen, null);
    assert.ok(['light', 'dark'].includes(seen.theme));
    assert.equal(seen.title, 'Checks');
    assert.equal(seen.toggled.changed, false);
    assert.deepEqual(seen.webviews, [{ label: 'main', windowLabel: 'main' }]);
    assert.deepEqual(seen.windows, ['main']);
    assert.deepEqual(seen.paths, ['/a/c/d.txt', 'save', '/a/b', '.gz', false, '..']);
    assert.deepEqual(seen.outside, { error: 'path `../x` leaves the app_data folder: give a relative path without `..` out of it', type: 'string' });
    assert.deepEqual(seen.unknownGroup, { error: 'plugin tray not found', type: 'string' });
    assert.deepEqual(seen.unknownCommand, { error: 'Command maximize not found', type: 'string' });
    assert.deepEqual(seen.badEvent, { error: "invalid event name: only letters, digits, '-', '/', ':' and '_' are allowed", type: 'string' });
    assert.equal(seen.reservedEvent.type, 'string');
    assert.deepEqual(seen.otherWindow, { error: 'window `other` not found', type: 'string' });
    assert.deepEqual(seen.notBoolean, { error: 'argument `value` must be a boolean', type: 'string' });
    await page.close();
  });

  await check('window events come from DOM events; menus and images work in the page', async () => {
    const { page, errors } = await openPage('/blank.html');
    await page.evaluate(async () => {
      const shell = window.veloriaShell;
      const win = shell.window.getCurrentWindow();
      window.seen = { resized: [], focus: [], picks: [], close: 0 };
      await win.onResize(({ payload }) => window.seen.resized.push(payload));
      await win.onFocusChange(({ payload }) => window.seen.focus.push(payload));
      await win.onCloseRequested((event) => { window.seen.close += 1; event.preventDefault(); });
      const { Menu, MenuItem, CheckMenuItem } = shell.menu;
      const menu = await Menu.new({ items: [
        new MenuItem({ id: 'save', text: 'Save', action: (pick) => window.seen.picks.push(pick) }),
        new CheckMenuItem({ id: 'music', text: 'Music', checked: true, action: (pick) => window.seen.picks.push(pick) }),
      ] });
      window.menuRid = menu.rid;
      await menu.popup({ x: 10, y: 10 });
      const bar = await Menu.new({ items: [{ text: 'Game', items: [{ text: 'Quit game', accelerator: 'Ctrl+Q' }] }] });
      await bar.setAsWindowMenu();
    });
    assert.match(await page.locator('[data-veloria-stand-in="window-menu"]').innerText(), /Game/);
    await page.setViewportSize({ width: 640, height: 480 });
    await page.click('[data-veloria-stand-in="popup"] [data-veloria-item="music"] button');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await page.waitForTimeout(300);
    await page.evaluate(() => window.veloriaShell.window.getCurrentWindow().close());
    await page.waitForTimeout(100);
    const seen = await page.evaluate(async () => {
      const shell = window.veloriaShell;
      const image = await shell.image.Image.new(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]), 2, 1);
      const canvas = document.createElement('canvas');
      canvas.width = 3;
      canvas.height = 2;
      const context = canvas.getContext('2d');
      context.fillStyle = 'rgb(255, 0, 0)';
      context.fillRect(0, 0, 3, 2);
      const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      const decoded = await shell.image.Image.fromBytes(await png.arrayBuffer());
      const pixels = await decoded.rgba();
      const settle = (p) => p.then((value) => ({ value }), (error) => String(error));
      return Object.assign({}, window.seen, {
        menuRid: window.menuRid,
        items: await shell.core.invoke('plugin:menu|items', { rid: window.menuRid }),
        roundTrip: Array.from(await image.rgba()),
        decodedSize: await decoded.size(),
        firstPixel: Array.from(pixels.slice(0, 4)),
        pixelsType: pixels.constructor.name,
        notImage: await settle(shell.image.Image.fromBytes(new Uint8Array([1, 2, 3]))),
        wrongSize: await settle(shell.image.Image.new(new Uint8Array(3), 1, 1)),
        closedTwice: await settle(image.close().then(() => image.close())),
      });
    });
    assert.deepEqual(errors, []);
    assert.deepEqual(seen.resized.at(-1), { width: 640, height: 480 });
    assert.deepEqual(seen.focus, [false]);
    assert.equal(seen.close, 1, 'close() asked the close-requested handler');
    assert.deepEqual(seen.picks, [{ menu: seen.menuRid, id: 'music', checked: false }]);
    assert.deepEqual(seen.items.map((i) => [i.kind, i.id, i.text, i.enabled, i.accelerator, i.checked]),
      [['normal', 'save', 'Save', true, null, undefined], ['check', 'music', 'Music', true, null, false]]);
    assert.deepEqual(seen.roundTrip, [1, 2, 3, 4, 5, 6, 7, 8]);
    assert.deepEqual(seen.decodedSize, { width: 3, height: 2 });
    assert.deepEqual(seen.firstPixel, [255, 0, 0, 255]);
    assert.equal(seen.pixelsType, 'Uint8Array');
    assert.equal(seen.notImage, 'not an image this host reads: expected PNG, ICO, JPEG, BMP or GIF');
    assert.equal(seen.wrongSize, 'rgba holds 3 bytes, but a 1 x 1 image needs width x height x 4 = 4');
    assert.match(seen.closedTwice, /^resource \d+ not found$/);
    await page.close();
  });
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
if (failed) process.exit(1);
