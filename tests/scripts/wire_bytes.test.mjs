// Bytes and the size limit on every page-side transport: HTTP to the bridge
// origin, the WebView2 channel and the isolated-world relay.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { createPage, defaults, hostScripts, readRelayMessage, readSource, scriptLiteral, settle } from './harness.mjs';

const limit = 33554432;
const tooLarge = 'arguments exceed the bridge limit of 33554432 bytes';

async function outcome(promise) {
  const result = { state: 'pending' };
  promise.then((value) => Object.assign(result, { state: 'resolved', value }),
    (value) => Object.assign(result, { state: 'rejected', value }));
  for (let i = 0; i < 6; i++) await settle();
  return result;
}

const ok = () => new Response('null', { headers: { 'Content-Type': 'application/json' } });

// Each transport: a page whose calls go that way, what it sent, and the
// decoded form of what it sent.
function fill(template, values) {
  return template.replace(/__VELORIA_[A-Z_]+__/g, (name) => scriptLiteral(values[name]));
}

function relayPage() {
  const document = new EventTarget();
  const common = { document, EventTarget, CustomEvent, TextDecoder, console, Blob, btoa, atob, crypto: globalThis.crypto };
  const main = vm.createContext({ ...common });
  vm.runInContext('var window = globalThis;', main);
  for (const source of ['src/host/scripts/bootstrap.js', 'src/host/scripts/relay.js']) {
    vm.runInContext(readSource(source), main);
  }
  vm.runInContext(fill(readSource('src/host/scripts/window_metadata.js'),
    { __VELORIA_WINDOW_LABEL__: 'main', __VELORIA_WEBVIEW_LABEL__: 'main',
      __VELORIA_PATH_SEPARATOR__: '/', __VELORIA_PATH_DELIMITER__: ':' }), main);
  vm.runInContext(readSource('src/host/scripts/bridge.js'), main);
  vm.runInContext(readSource('src/host/scripts/page_api.js'), main);
  const posted = [];
  const world = vm.createContext({
    ...common,
    self: { origin: 'https://veloria.example', webkit: { messageHandlers: { velbridge: {
      postMessage: (message) => { posted.push(message); return Promise.resolve(null); } } } } },
  });
  vm.runInContext(fill(readSource('src/host/gtk/isolated_bridge.js'),
    { __VELORIA_BRIDGE_KEY__: defaults.key, __VELORIA_BRIDGE_ORIGIN__: 'velbridge://localhost' }), world);
  const window = vm.runInContext('window', main);
  return {
    window, document, posted,
    sent: () => posted.map((m) => JSON.parse(readRelayMessage(m).text)),
  };
}

const transports = {
  http: () => {
    const page = createPage({ fetch: async () => ok() }).load(hostScripts());
    return { window: page.window, sent: () => page.requests.map((r) => r.init.body) };
  },
  channel: () => {
    const page = createPage().load(hostScripts());  // every fetch refused: the channel
    return { window: page.window, sent: () => page.messages() };
  },
  relay: relayPage,
};

// The bytes a transport carried for one call.
function carriedBytes(name, sent) {
  if (name === 'http') return new Uint8Array(sent.buffer ?? sent, sent.byteOffset ?? 0, sent.byteLength);
  assert.equal(sent.bytes, true);
  return new Uint8Array(Buffer.from(sent.payload, 'base64'));
}

test('bytes of every length arrive whole on every transport', async (t) => {
  for (const [name, open] of Object.entries(transports)) {
    await t.test(name, async () => {
      for (const length of [0, 1, 2, 3, 4, 5, 255, 256, 65537]) {
        const page = open();
        const bytes = new Uint8Array(length).map((_, i) => (i * 7 + 3) & 255);
        await outcome(page.window.__veloriaShellCore.invoke('plugin:image|from_bytes', bytes));
        const [sent] = page.sent();
        assert.deepEqual(carriedBytes(name, sent), bytes, `${length} bytes`);
      }
    });
  }
});

test('a Blob or File goes as its bytes', async (t) => {
  for (const [name, open] of Object.entries(transports)) {
    await t.test(name, async () => {
      const page = open();
      page.window.__veloriaShellCore.invoke('plugin:image|from_bytes', new Blob([new Uint8Array([1, 2, 3])]));
      await outcome(page.window.veloriaShell.image.Image.fromBytes(new File([new Uint8Array([4, 5])], 'a.png')));
      const [blob, file] = page.sent();
      assert.deepEqual([...carriedBytes(name, blob)], [1, 2, 3]);
      assert.deepEqual([...carriedBytes(name, file)], [4, 5]);
    });
  }
});

test('arguments at the limit go; one byte over rejects at once with the limit text', async (t) => {
  const atLimit = new Uint8Array(limit);
  const cases = [
    { what: 'bytes at the limit', payload: () => atLimit, sent: true },
    { what: 'bytes one over', payload: () => new Uint8Array(limit + 1), sent: false },
    // JSON text in UTF-8: a string of n characters is n + 2 with its quotes.
    { what: 'JSON at the limit', payload: () => 'a'.repeat(limit - 2), sent: true },
    { what: 'JSON one over', payload: () => 'a'.repeat(limit - 1), sent: false },
    { what: 'JSON of two-byte characters one over', payload: () => '\u00e9'.repeat(limit / 2 - 1) + 'a', sent: false },
    { what: 'JSON of two-byte characters at the limit', payload: () => '\u00e9'.repeat(limit / 2 - 1), sent: true },
  ];
  for (const [name, open] of Object.entries(transports)) {
    for (const c of cases) {
      await t.test(`${name}: ${c.what}`, async () => {
        const page = open();
        const result = await outcome(page.window.__veloriaShellCore.invoke('plugin:app|name', c.payload()));
        assert.equal(page.sent().length, c.sent ? 1 : 0);
        if (!c.sent) assert.deepEqual(result, { state: 'rejected', value: tooLarge });
      });
    }
  }
});

test('Image.new of 2048 x 2048 pixels fits: the limit is on the bytes, not their base64', async (t) => {
  for (const [name, open] of Object.entries(transports)) {
    await t.test(name, async () => {
      const page = open();
      await outcome(page.window.veloriaShell.image.Image.new(new Uint8Array(2048 * 2048 * 4), 2048, 2048));
      const [sent] = page.sent();
      assert.equal(carriedBytes(name, sent).byteLength, 2048 * 2048 * 4 + 8);
    });
  }
});

test('binary answers over the channel arrive as a Uint8Array; unreadable ones fail the call', async () => {
  const page = createPage().load(hostScripts());
  const call = page.window.__veloriaShellCore.invoke('plugin:image|rgba', { rid: 1 });
  await settle();
  const [message] = page.messages();
  page.run(`window.__veloriaShellCore.runBytesCallback(${message.callback}, "AAH/gA==")`);
  const bytes = await call;
  assert.equal(Object.prototype.toString.call(bytes), '[object Uint8Array]');
  assert.deepEqual([...bytes], [0, 1, 255, 128]);

  const broken = page.window.__veloriaShellCore.invoke('plugin:image|rgba', { rid: 1 });
  await settle();
  page.run(`window.__veloriaShellCore.runBytesCallback(${page.messages()[1].callback}, "not base64!")`);
  await assert.rejects(broken, (text) => typeof text === 'string' && text.startsWith('unreadable answer from the host'));
});

test('the isolated world refuses a text over the host limit without posting it', async () => {
  const page = relayPage();
  const answers = [];
  page.document.addEventListener('velbridge:answer', (event) => answers.push(JSON.parse(event.detail)));
  const head = '{"error":7,"callback":6,"cmd":"plugin:app|name","payload":"';
  const event = (text) => new CustomEvent('velbridge:call', { cancelable: true, detail: text });

  const tooLong = head + 'a'.repeat(4096 + 44739244 - head.length - 1) + '"}';
  assert.equal(page.document.dispatchEvent(event(tooLong)), false, 'taken');
  await settle();
  assert.deepEqual(answers, [{ id: 7, value: tooLarge }]);
  assert.equal(page.posted.length, 0);

  // Without the error id first, the call is not taken: the page's relay fails it.
  assert.equal(page.document.dispatchEvent(event('{"cmd":"x","error":7,"callback":6,"payload":{}}')), true);
});
