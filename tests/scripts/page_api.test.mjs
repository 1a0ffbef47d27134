import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { FakeHost, createPage, hostPage, hostScripts, plain, readSource, settle } from './harness.mjs';

test('the WebView2 channel object is frozen, forwards and cannot be replaced', () => {
  const page = createPage().load([readSource('src/host/windows/webview2/webview2_channel.js')]);
  const { ipc } = page.window;
  ipc.postMessage('hello');
  assert.deepEqual(page.posted, ['hello']);
  assert.ok(Object.isFrozen(ipc));

  page.run('window.ipc = { postMessage() {} }; ipc.postMessage = () => {};');  // sloppy: ignored
  assert.equal(page.window.ipc, ipc);
  assert.throws(() => page.run("'use strict'; window.ipc = {};"), { name: 'TypeError' });
  assert.throws(() => page.run("Object.defineProperty(window, 'ipc', { value: {} });"), { name: 'TypeError' });
  assert.equal(page.run('delete window.ipc'), false);
  page.window.ipc.postMessage('still ours');
  assert.deepEqual(page.posted, ['hello', 'still ours']);
});

test('isVeloriaShell is true and read-only', () => {
  const page = createPage().load(hostScripts());
  assert.equal(page.run('window.isVeloriaShell'), true);
  page.run('window.isVeloriaShell = false');
  assert.equal(page.run('window.isVeloriaShell'), true);
  assert.throws(() => page.run("'use strict'; window.isVeloriaShell = false;"), { name: 'TypeError' });
  assert.throws(() => page.run("Object.defineProperty(window, 'isVeloriaShell', { value: false })"),
    { name: 'TypeError' });
  assert.equal(page.run('delete window.isVeloriaShell'), false);
});

test('the bootstrap keeps an internal object the page already has', () => {
  const page = createPage();
  page.run('window.__veloriaShellCore = { mine: 1 };');
  page.load(hostScripts());
  assert.equal(page.run('window.__veloriaShellCore.mine'), 1);
  assert.deepEqual(plain(page.run('window.__veloriaShellCore.plugins')), {});
});

test('flags: Object.prototype frozen only when asked, page API only when asked', async () => {
  const plainPage = createPage().load(hostScripts());
  assert.equal(plainPage.run('Object.isFrozen(Object.prototype)'), false);
  assert.equal(typeof plainPage.run('window.veloriaShell'), 'object');

  const frozen = createPage().load(hostScripts({ freezePrototype: true }));
  assert.equal(frozen.run('Object.isFrozen(Object.prototype)'), true);
  const call = frozen.run('window.veloriaShell.app.getName()');
  await settle();
  frozen.answer(frozen.messages()[0].callback, 'Veloria');
  assert.equal(await call, 'Veloria', 'the bridge still works on a frozen prototype');

  const bare = createPage().load(hostScripts({ globalPageApi: false }));
  assert.equal(bare.run('window.veloriaShell'), undefined);
  assert.equal(typeof bare.run('window.__veloriaShellCore.invoke'), 'function');
});

test('window and app members send their commands with the right arguments', async (t) => {
  const cases = [
    ['window.getCurrentWindow().isFullscreen()', 'plugin:window|is_fullscreen', { label: 'main' }],
    ['window.getCurrentWindow().setFullscreen(true)', 'plugin:window|set_fullscreen', { label: 'main', value: true }],
    ['window.getCurrentWindow().setDecorations(false)', 'plugin:window|set_decorations', { label: 'main', value: false }],
    ['window.getCurrentWindow().center()', 'plugin:window|center', { label: 'main' }],
    ['window.getCurrentWindow().close()', 'plugin:window|close', { label: 'main' }],
    ['window.getCurrentWindow().isMaximized()', 'plugin:window|is_maximized', { label: 'main' }],
    ['window.getCurrentWindow().isMinimized()', 'plugin:window|is_minimized', { label: 'main' }],
    ['window.getCurrentWindow().isFocused()', 'plugin:window|is_focused', { label: 'main' }],
    ['window.getCurrentWindow().isDecorated()', 'plugin:window|is_decorated', { label: 'main' }],
    ['window.getCurrentWindow().isResizable()', 'plugin:window|is_resizable', { label: 'main' }],
    ['window.getCurrentWindow().isEnabled()', 'plugin:window|is_enabled', { label: 'main' }],
    ['window.getCurrentWindow().isMaximizable()', 'plugin:window|is_maximizable', { label: 'main' }],
    ['window.getCurrentWindow().isMinimizable()', 'plugin:window|is_minimizable', { label: 'main' }],
    ['window.getCurrentWindow().isClosable()', 'plugin:window|is_closable', { label: 'main' }],
    ['window.getCurrentWindow().isVisible()', 'plugin:window|is_visible', { label: 'main' }],
    ['window.getCurrentWindow().isAlwaysOnTop()', 'plugin:window|is_always_on_top', { label: 'main' }],
    ['window.getCurrentWindow().innerPosition()', 'plugin:window|inner_position', { label: 'main' }],
    ['window.getCurrentWindow().outerPosition()', 'plugin:window|outer_position', { label: 'main' }],
    ['window.getCurrentWindow().innerSize()', 'plugin:window|inner_size', { label: 'main' }],
    ['window.getCurrentWindow().outerSize()', 'plugin:window|outer_size', { label: 'main' }],
    ['window.getCurrentWindow().scaleFactor()', 'plugin:window|scale_factor', { label: 'main' }],
    ['window.getCurrentWindow().cursorPosition()', 'plugin:window|cursor_position', { label: 'main' }],
    ['window.getCurrentWindow().currentMonitor()', 'plugin:window|current_monitor', { label: 'main' }],
    ['window.getCurrentWindow().primaryMonitor()', 'plugin:window|primary_monitor', { label: 'main' }],
    ['window.getCurrentWindow().availableMonitors()', 'plugin:window|available_monitors', { label: 'main' }],
    ['window.getCurrentWindow().title()', 'plugin:window|title', { label: 'main' }],
    ['window.getCurrentWindow().theme()', 'plugin:window|theme', { label: 'main' }],
    ['window.getCurrentWindow().internalToggleMaximize()', 'plugin:window|internal_toggle_maximize', { label: 'main' }],
    ['window.getCurrentWindow().activityName()', 'plugin:window|activity_name', { label: 'main' }],
    ['window.getCurrentWindow().sceneIdentifier()', 'plugin:window|scene_identifier', { label: 'main' }],
    ['window.getCurrentWindow().monitorFromPoint(10, -4)', 'plugin:window|monitor_from_point', { label: 'main', x: 10, y: -4 }],
    ['window.getAllWindows()', 'plugin:window|get_all_windows', {}],
    ['window.currentMonitor()', 'plugin:window|current_monitor', { label: 'main' }],
    ['window.primaryMonitor()', 'plugin:window|primary_monitor', { label: 'main' }],
    ['window.availableMonitors()', 'plugin:window|available_monitors', { label: 'main' }],
    ['window.cursorPosition()', 'plugin:window|cursor_position', { label: 'main' }],
    ['window.monitorFromPoint(1920, 0)', 'plugin:window|monitor_from_point', { label: 'main', x: 1920, y: 0 }],
    ['webview.getAllWebviews()', 'plugin:webview|get_all_webviews', {}],
    ['webview.getCurrentWebview().position()', 'plugin:webview|webview_position', { label: 'main' }],
    ['webview.getCurrentWebview().size()', 'plugin:webview|webview_size', { label: 'main' }],
    ['webview.getCurrentWebview().internalToggleDevtools()', 'plugin:webview|internal_toggle_devtools', { label: 'main' }],
    ['app.getName()', 'plugin:app|name', {}],
    ['app.getVersion()', 'plugin:app|version', {}],
    ['app.getIdentifier()', 'plugin:app|identifier', {}],
    ['app.getBundleType()', 'plugin:app|bundle_type', {}],
    ['app.getShellVersion()', 'plugin:app|shell_version', {}],
    ['core.invoke("plugin:path|basename", { path: "a/b" })', 'plugin:path|basename', { path: 'a/b' }],
    ['event.emit("game:saved", { slot: 2 })', 'plugin:event|emit', { event: 'game:saved', payload: { slot: 2 } }],
    ['event.emitTo("main", "game:ping", 1)', 'plugin:event|emit_to',
      { target: { kind: 'Window', label: 'main' }, event: 'game:ping', payload: 1 }],
    ['event.emitTo({ kind: "Any" }, "game:ping", 1)', 'plugin:event|emit_to',
      { target: { kind: 'Any' }, event: 'game:ping', payload: 1 }],
  ];
  for (const [expression, cmd, args] of cases) {
    await t.test(expression, async () => {
      const host = new FakeHost({ [cmd]: () => 'answer' });
      const page = hostPage(host);
      assert.equal(await page.run(`window.veloriaShell.${expression}`), 'answer');
      assert.deepEqual(plain(host.calls), [{ cmd, args }]);
    });
  }
});

test('the current window carries the label from the window metadata', () => {
  const page = createPage().load(hostScripts({ windowLabel: 'side "x"</script>', webviewLabel: 'wv\u2028' }));
  assert.equal(page.run('window.veloriaShell.window.getCurrentWindow().label'), 'side "x"</script>');
  assert.equal(page.run('window.__veloriaShellCore.metadata.currentWebview.label'), 'wv\u2028');
});

test('callbacks: once-callbacks go after one call, others stay until removed', () => {
  const page = createPage().load(hostScripts());
  const core = page.window.__veloriaShellCore;
  const seen = [];
  const once = core.transformCallback((v) => seen.push(['once', v]), true);
  const many = core.transformCallback((v) => seen.push(['many', v]), false);
  assert.notEqual(once, many);
  for (const id of [once, once, many, many]) core.runCallback(id, id === once ? 1 : 2);
  core.unregisterCallback(many);
  core.runCallback(many, 3);
  assert.deepEqual(seen, [['once', 1], ['many', 2], ['many', 2]]);
  assert.equal(page.warnings.length, 2, 'unknown ids are reported, not thrown');
});

test('listen and emit round trip: the handler serves many events until unlistened', async () => {
  const host = new FakeHost();
  const page = hostPage(host);
  const got = [];
  page.window.__got = got;
  const unlisten = await page.run(
    'window.veloriaShell.event.listen("game:score", (e) => window.__got.push(e))');
  assert.deepEqual(plain(host.calls[0]),
    { cmd: 'plugin:event|listen', args: { event: 'game:score', target: { kind: 'Any' }, handler: host.calls[0].args.handler } });
  assert.ok(Number.isInteger(host.calls[0].args.handler));

  await page.run('window.veloriaShell.event.emit("game:score", 10)');
  await page.run('window.veloriaShell.event.emit("game:score", { points: 20 })');
  await settle();
  assert.deepEqual(plain(got).map((e) => [e.event, e.payload]), [['game:score', 10], ['game:score', { points: 20 }]]);
  assert.ok(got.every((e) => Number.isInteger(e.id)));

  await unlisten();
  await unlisten();
  const unlistens = host.calls.filter((c) => c.cmd === 'plugin:event|unlisten');
  assert.deepEqual(plain(unlistens.map((c) => c.args)), [{ event: 'game:score', eventId: got[0].id }]);
  // a delivery the host had queued before the unlisten
  page.run(`window.__veloriaShellCore.deliverEvent({ event: 'game:score', listeners: [[${host.calls[0].args.handler}, ${got[0].id}]], payload: 30 })`);
  assert.equal(got.length, 2);
  assert.deepEqual(page.warnings, []);
});

test('one delivery calls the document\'s handlers in order, each on its own', async () => {
  const host = new FakeHost();
  const page = hostPage(host);
  // c removes d before d is reached, e removes a after a has run.
  page.run(`
    window.__seen = [];
    const ev = window.veloriaShell.event;
    const seen = (name) => (e) => window.__seen.push([name, e.event, e.id, e.payload.n]);
    window.__ready = Promise.all([
      ev.listen('tick', seen('a')),
      ev.listen('tick', (e) => { seen('b')(e); throw new Error('b fails'); }),
      ev.listen('tick', (e) => { seen('c')(e); window.__stops[3](); }),
      ev.listen('tick', seen('d')),
      ev.once('tick', (e) => { seen('e')(e); window.__stops[0](); }),
    ]).then((stops) => { window.__stops = stops; });`);
  await page.run('window.__ready');
  const ids = [...host.listeners.keys()];
  const handlers = [...host.listeners.values()].map((l) => l.handler);
  const runs = [];
  const run = page.run;
  page.run = (source) => { runs.push(source); return run(source); };

  host.deliver('tick', { n: 1 });
  assert.equal(runs.length, 1, 'one script for the document');
  assert.deepEqual(plain(page.run('window.__seen')), [
    ['a', 'tick', ids[0], 1], ['b', 'tick', ids[1], 1], ['c', 'tick', ids[2], 1], ['e', 'tick', ids[4], 1]]);
  assert.equal(page.errors.length, 1, 'the throwing handler is reported');
  assert.match(page.errors[0], /b fails/);

  // The same handler ids again (a delivery queued before the unlistens
  // reached the host): removed handlers stay silent.
  page.run('window.__seen = []');
  page.run(`window.__veloriaShellCore.deliverEvent(${JSON.stringify(
    { event: 'tick', listeners: ids.map((id, i) => [handlers[i], id]), payload: { n: 2 } })})`);
  for (let i = 0; i < 5; i++) await settle();
  assert.deepEqual(plain(page.run('window.__seen')).map((s) => s[0]), ['b', 'c']);
  assert.deepEqual([...host.listeners.keys()], [ids[1], ids[2]], 'a, d and the once listener unlistened');
  assert.deepEqual(page.warnings, []);
});

test('once: the handler runs for the first event only and the listener is removed', async () => {
  const host = new FakeHost();
  const page = hostPage(host);
  const got = [];
  page.window.__got = got;
  await page.run('window.veloriaShell.event.once("game:start", (e) => window.__got.push(e.payload))');
  await page.run('window.veloriaShell.event.emit("game:start", 1)');
  await settle();
  host.deliver('game:start', 2);  // before the host has handled the unlisten
  await settle();
  assert.deepEqual(got, [1]);
  assert.equal(host.listeners.size, 0);
});

test('a refused listen rejects and keeps no handler', async () => {
  const host = new FakeHost({
    'plugin:event|listen': () => new Response('Command plugin:event|listen not allowed by ACL',
      { status: 403, headers: { 'Content-Type': 'text/plain' } }),
  });
  const page = hostPage(host);
  await assert.rejects(page.run('window.veloriaShell.event.listen("x", () => {})'),
    (e) => e === 'Command plugin:event|listen not allowed by ACL');
  page.run(`window.__veloriaShellCore.runCallback(${host.calls[0].args.handler}, {})`);
  assert.equal(page.warnings.length, 1, 'the handler id is gone');
});

// A page whose close handling answers through plugin:window|close; the fake
// host records the answers ({label} is a plain request, {label, answer} an
// answer) and `saves` counts the calls of the page's own saveProgress.
function closeRequestPage(handlerSources, { frame = false } = {}) {
  const answers = [];
  const host = new FakeHost({ 'plugin:window|close': (args) => { answers.push(args.answer ?? 'request'); } });
  const page = hostPage(host, { frame });
  page.window.__seen = [];
  page.window.__saves = 0;
  const sources = Array.isArray(handlerSources) ? handlerSources : [handlerSources];
  const listening = sources.map((source) => page.run(
    `window.veloriaShell.window.getCurrentWindow().onCloseRequested(${source})`));
  return { host, page, answers, listening: Promise.all(listening) };
}

const holders = (host) => [...host.listeners.values()].filter((l) => l.holdsClose);

async function settleMany(times = 6) {
  for (let i = 0; i < times; i++) await settle();
}

test('onCloseRequested: one holding listener, every handler asked once, one answer', async (t) => {
  const cases = {
    'plain handler': { sources: ['(e) => { window.__seen.push(e.windowLabel); }'], answers: ['close'] },
    'async handler': { sources: ['async (e) => { await null; window.__seen.push(e.windowLabel); }'], answers: ['close'] },
    'handler that throws': {
      sources: ['(e) => { window.__seen.push(e.windowLabel); throw new Error("broken"); }'],
      answers: ['close'], errors: 1,
    },
    'two handlers, none prevents': {
      sources: ['(e) => { window.__seen.push("a"); }', '(e) => { window.__seen.push("b"); }'],
      seen: ['a', 'b'], answers: ['close'],
    },
    'two handlers, the second prevents': {
      sources: ['(e) => { window.__seen.push("a"); }', '(e) => { e.preventDefault(); window.__seen.push("b"); }'],
      seen: ['a', 'b'], answers: ['prevent'],
    },
    'throws after preventing': {
      sources: ['(e) => { e.preventDefault(); window.__seen.push("p"); throw new Error("late"); }'],
      seen: ['p'], answers: ['prevent'], errors: 1,
    },
  };
  for (const [name, c] of Object.entries(cases)) {
    await t.test(name, async () => {
      const { host, page, answers, listening } = closeRequestPage(c.sources);
      await listening;
      assert.equal(host.commands().filter((cmd) => cmd === 'plugin:event|listen').length, 1,
        'one host listener however many handlers');
      assert.deepEqual(plain(holders(host)[0].target), { kind: 'Window', label: 'main' });
      assert.equal(holders(host)[0].event, 'veloria:close-requested');

      host.deliver('veloria:close-requested', null);
      await settleMany();
      assert.deepEqual(plain(page.window.__seen), c.seen ?? ['main']);
      assert.deepEqual(answers, c.answers);
      assert.equal(page.errors.length, c.errors ?? 0);
    });
  }
});

test('onCloseRequested: a passive listener of the event holds nothing', async () => {
  const host = new FakeHost();
  const page = hostPage(host);
  await page.run(`Promise.all([
    window.veloriaShell.window.getCurrentWindow().listen('veloria:close-requested', () => {}),
    window.veloriaShell.window.getCurrentWindow().once('veloria:close-requested', () => {}),
    window.veloriaShell.event.listen('veloria:close-requested', () => {}, { target: 'main' }),
  ])`);
  assert.equal(host.listeners.size, 3);
  assert.equal(holders(host).length, 0);
});

test('onCloseRequested: prevent, then close() finishes the close without asking again', async (t) => {
  // The documented pattern: prevent, save, close, where saving may fail.
  const documented = `async (e) => {
    if (window.__unsaved) {
      e.preventDefault();
      window.__saves++;
      try {
        if (window.__saveFails) throw new Error('disk full');
      } finally {
        await window.veloriaShell.window.getCurrentWindow().close();
      }
    }
  }`;
  for (const saveFails of [false, true]) {
    await t.test(saveFails ? 'saving fails' : 'saving works', async () => {
      const { host, page, answers, listening } = closeRequestPage(documented);
      await listening;
      page.window.__unsaved = true;  // the page never clears it
      page.window.__saveFails = saveFails;
      host.deliver('veloria:close-requested', null);
      await settleMany(10);
      assert.equal(page.window.__saves, 1, 'one close, one save');
      assert.deepEqual(answers, ['prevent', 'close']);
      assert.equal(page.errors.length, saveFails ? 1 : 0);
    });
  }

  await t.test('close() later, after the handler returned', async () => {
    const { host, page, answers, listening } = closeRequestPage('(e) => { e.preventDefault(); }');
    await listening;
    host.deliver('veloria:close-requested', null);
    await settleMany();
    assert.deepEqual(answers, ['prevent']);
    await page.run('window.veloriaShell.window.getCurrentWindow().close()');
    assert.deepEqual(answers, ['prevent', 'close'], 'finished, not asked again');
    await page.run('window.veloriaShell.window.getCurrentWindow().close()');
    assert.deepEqual(answers, ['prevent', 'close', 'request'], 'a new close is a new request');
  });
});

test('onCloseRequested: a repeated request while asking is not asked twice', async () => {
  const { host, page, answers, listening } = closeRequestPage(
    'async (e) => { window.__seen.push(1); e.preventDefault(); await new Promise((r) => setTimeout(r, 5)); }');
  await listening;
  host.deliver('veloria:close-requested', null);
  host.deliver('veloria:close-requested', null);
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(plain(page.window.__seen), [1]);
  assert.deepEqual(answers, ['prevent']);
  host.deliver('veloria:close-requested', null);
  await settleMany();
  assert.deepEqual(plain(page.window.__seen), [1, 1], 'the next request is asked again');
});

test('onCloseRequested: stopping the last handler lets closes pass', async () => {
  const { host, page, listening } = closeRequestPage(['() => {}', '() => {}']);
  const [stopFirst, stopSecond] = await listening;
  await stopFirst();
  assert.equal(holders(host).length, 1, 'a handler is left');
  await stopSecond();
  await stopSecond();
  assert.equal(holders(host).length, 0);
  assert.deepEqual(host.commands().filter((cmd) => cmd === 'plugin:event|unlisten').length, 1);
  void page;
});

test('a frame may not listen: refused before anything is sent', async () => {
  const host = new FakeHost();
  const page = hostPage(host, { frame: true });
  const refusal = "event listeners are available to the window's top-level document only: a frame cannot listen";
  for (const source of [
    "window.veloriaShell.event.listen('ping', () => {})",
    "window.veloriaShell.event.once('ping', () => {})",
    "window.veloriaShell.window.getCurrentWindow().listen('ping', () => {})",
    'window.veloriaShell.window.getCurrentWindow().onCloseRequested(() => {})',
  ]) {
    await assert.rejects(page.run(source), (e) => e === refusal, source);
  }
  assert.deepEqual(host.calls, []);
});

test('callback ids are random per document', () => {
  const ids = new Set();
  for (let n = 0; n < 2; n++) {
    const page = hostPage(new FakeHost());
    for (let i = 0; i < 50; i++) {
      const id = page.run('window.__veloriaShellCore.transformCallback(() => {})');
      assert.ok(Number.isSafeInteger(id) && id > 0);
      ids.add(id);
    }
  }
  assert.equal(ids.size, 100);
  assert.ok(![...ids].some((id) => id <= 100), 'not a count from 1');
});

test('window change listeners: one method per host event, on this window', async (t) => {
  const methods = {
    onResize: 'veloria:window-resized',
    onMove: 'veloria:window-moved',
    onFocusChange: 'veloria:window-focus',
    onScaleChange: 'veloria:window-scale-changed',
    onThemeChange: 'veloria:window-theme-changed',
  };
  for (const [method, event] of Object.entries(methods)) {
    await t.test(method, async () => {
      const host = new FakeHost();
      const page = hostPage(host, { windowLabel: 'side' });
      page.window.__got = [];
      const unlisten = await page.run(
        `window.veloriaShell.window.getCurrentWindow().${method}((e) => window.__got.push(e.payload))`);
      assert.deepEqual(plain(host.calls[0].args.target), { kind: 'Window', label: 'side' });
      assert.equal(host.calls[0].args.event, event);
      host.deliver(event, { width: 1, height: 2 });
      await settle();
      assert.deepEqual(plain(page.window.__got), [{ width: 1, height: 2 }]);
      await unlisten();
      assert.deepEqual(host.commands(), ['plugin:event|listen', 'plugin:event|unlisten']);
    });
  }
});

test('the new members keep working when page code replaces builtins', async () => {
  const host = new FakeHost({ 'plugin:window|inner_size': () => ({ width: 3, height: 4 }) });
  const page = hostPage(host);
  page.run('Object.keys = () => []; Array.prototype[Symbol.iterator] = function* () {};');
  const current = page.run('window.veloriaShell.window.getCurrentWindow()');
  assert.ok(Object.isFrozen(current));
  assert.deepEqual(plain(await current.innerSize()), { width: 3, height: 4 });
  assert.ok(Object.isFrozen(page.run('window.veloriaShell.webview.getCurrentWebview()')));
});

test('the page API object cannot be replaced or altered by page code', () => {
  const page = createPage().load(hostScripts());
  const api = page.window.veloriaShell;
  page.run('window.veloriaShell = {}; window.veloriaShell.window = null;');
  assert.equal(page.window.veloriaShell, api);
  assert.equal(typeof page.run('window.veloriaShell.window.getCurrentWindow'), 'function');
  assert.ok(vm.runInContext('Object.isFrozen(window.veloriaShell.app)', page.context));
});
