// Runs the list the C++ side builds (through page_scripts_dump from the linux
// preset's build tree) instead of the harness's own rendering.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import { FakeHost, createPage, hostScripts, hotkeyScript, plain, settle } from './harness.mjs';

const tool = process.env.VELORIA_PAGE_SCRIPTS_DUMP ??
  fileURLToPath(new URL('../../build/linux/tests/scripts/page_scripts_dump', import.meta.url));
const missing = fs.existsSync(tool) ? false : `${tool} is not built (build the linux preset first)`;

const stale = 'the list differs from the .js files (is page_scripts_dump older than them? rebuild it)';

function dump(input) {
  return JSON.parse(execFileSync(tool, [JSON.stringify(input)], { encoding: 'utf8' }));
}

const hostile = 'k"</script>\u2028\\__VELORIA_BRIDGE_ORIGIN__\'); window.pwned = 1; //';

test('the C++ list matches the harness rendering and runs with hostile values', { skip: missing }, async () => {
  const input = {
    key: hostile,
    bridge_origin: 'http://velbridge.localhost',
    window_label: hostile,
    webview_label: 'main',
    global_page_api: true,
  };
  const list = dump(input);
  assert.ok(list.every((entry) => entry.main_frame_only === true));
  assert.deepEqual(list.map((entry) => entry.source), [
    ...hostScripts({ key: hostile, windowLabel: hostile }),
    hotkeyScript(),
  ], stale);

  const host = new FakeHost({
    'plugin:window|is_fullscreen': () => false,
    'plugin:window|set_fullscreen': () => null,
    'plugin:window|set_decorations': () => null,
  });
  const page = createPage({ fetch: host.fetch });
  host.attach(page);
  page.load(list.map((entry) => entry.source));
  assert.equal(page.window.pwned, undefined);

  for (const listener of page.listeners) {
    listener.fn({ key: 'F11', code: 'F11', preventDefault() {}, stopPropagation() {} });
  }
  await settle();
  await settle();
  assert.equal(page.requests[0].init.headers['Veloria-Key'], hostile);
  assert.deepEqual(plain(host.calls.slice(0, 3)), [
    { cmd: 'plugin:window|is_fullscreen', args: { label: hostile } },
    { cmd: 'plugin:window|set_fullscreen', args: { label: hostile, value: true } },
    { cmd: 'plugin:window|set_decorations', args: { label: hostile, value: false } },
  ]);
});

test('the C++ list honours its flags', { skip: missing }, () => {
  const base = { key: 'k', bridge_origin: 'http://velbridge.localhost', window_label: 'main', webview_label: 'main' };
  const sources = (flags) => dump({ ...base, ...flags }).map((entry) => entry.source);
  assert.deepEqual(sources({ global_page_api: false, freeze_prototype: true }), [
    ...hostScripts({ key: 'k', globalPageApi: false, freezePrototype: true }),
    hotkeyScript(),
  ], stale);
  const page = createPage().load(sources({ global_page_api: false, freeze_prototype: true }));
  assert.equal(page.window.veloriaShell, undefined);
  assert.equal(page.run('Object.isFrozen(Object.prototype)'), true);
});
