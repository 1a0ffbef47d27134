// The two halves of the isolated-world channel: the page's relay and the
// isolated world's script, in two realms that share one document. The real
// engine (tests/e2e) shows that the page cannot reach the second realm.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { defaults, readRelayMessage, readSource, scriptLiteral, settle } from './harness.mjs';

const frameOrigin = 'https://veloria.example';

function fill(template, values) {
  return template.replace(/__VELORIA_[A-Z_]+__/g, (name) => scriptLiteral(values[name]));
}

// channel: (message) => Promise, the engine's reply handler; absent: none
// registered. fetch: the isolated world's fetch. isolated: false leaves the
// frame without the isolated world's script. child: the document is a child
// frame, not the top-level one.
function relayFrame({ channel, fetch, isolated = true, child = false } = {}) {
  const document = new EventTarget();
  const frame = { posted: [], requests: [], traffic: [] };
  const common = { document, EventTarget, CustomEvent, TextDecoder, console, crypto: globalThis.crypto, Blob, btoa, atob };
  const main = vm.createContext({ ...common });
  vm.runInContext('var window = globalThis;', main);
  main.top = child ? {} : main;
  for (const source of [
    readSource('src/host/scripts/bootstrap.js'),
    readSource('src/host/scripts/relay.js'),
    fill(readSource('src/host/scripts/window_metadata.js'),
      { __VELORIA_WINDOW_LABEL__: 'main', __VELORIA_WEBVIEW_LABEL__: 'main',
        __VELORIA_PATH_SEPARATOR__: '/', __VELORIA_PATH_DELIMITER__: ':' }),
    readSource('src/host/scripts/bridge.js'),
    readSource('src/host/scripts/page_api.js'),
  ]) {
    vm.runInContext(source, main);
  }
  if (isolated) {
    const handlers = {};
    if (channel) {
      handlers.velbridge = {
        postMessage: (message) => {
          const read = readRelayMessage(message);
          frame.posted.push(read);
          return channel(read);
        },
      };
    }
    const self = { origin: frameOrigin, webkit: { messageHandlers: handlers } };
    self.top = child ? {} : self;
    const world = vm.createContext({
      ...common,
      self,
      fetch: (url, init) => { frame.requests.push({ url, init }); return fetch(url, init); },
    });
    vm.runInContext(fill(readSource('src/host/gtk/isolated_bridge.js'), {
      __VELORIA_BRIDGE_KEY__: defaults.key,
      __VELORIA_BRIDGE_ORIGIN__: 'velbridge://localhost',
    }), world);
  }
  // What any page script listening on the document sees go by.
  for (const type of ['velbridge:call', 'velbridge:answer']) {
    document.addEventListener(type, (event) => frame.traffic.push(event.detail));
  }
  frame.window = vm.runInContext('window', main);
  frame.invoke = (...args) => frame.window.__veloriaShellCore.invoke(...args);
  frame.run = (source) => vm.runInContext(source, main);
  return frame;
}

async function outcome(promise) {
  const result = { state: 'pending' };
  promise.then((value) => Object.assign(result, { state: 'resolved', value }),
    (value) => Object.assign(result, { state: 'rejected', value }));
  for (let i = 0; i < 4; i++) await settle();
  return result;
}

// The host's side: answers by the ids in the call text.
const answering = (respond) => async (message) => {
  const call = JSON.parse(message.text);
  return respond(call);
};

test('a call crosses to the isolated world, which adds the key and its origin', async () => {
  const frame = relayFrame({ channel: answering((call) => JSON.stringify({ id: call.callback, value: '1.0.1' })) });
  const result = await outcome(frame.window.veloriaShell.app.getVersion());

  assert.deepEqual(result, { state: 'resolved', value: '1.0.1' });
  assert.equal(frame.posted.length, 1);
  const { key, origin, top, text } = frame.posted[0];
  assert.deepEqual([key, origin, top], [defaults.key, frameOrigin, true]);
  const call = JSON.parse(text);
  assert.deepEqual(Object.keys(call).sort(), ['callback', 'cmd', 'error', 'payload']);
  assert.equal(call.cmd, 'plugin:app|version');
  // No arguments go as an empty object, last.
  assert.ok(text.endsWith(',"payload":{}}'));
  // Everything the page's world could watch carries no key.
  assert.equal(frame.traffic.length, 2);
  assert.ok(frame.traffic.every((detail) => !detail.includes(defaults.key)));
});

test('answers, failures and silence reach the page as the host meant', async (t) => {
  const cases = [
    { name: 'value', reply: (c) => JSON.stringify({ id: c.callback, value: { a: [1, 'x'] } }),
      state: 'resolved', value: { a: [1, 'x'] } },
    { name: 'refusal', reply: (c) => JSON.stringify({ id: c.error, value: 'Command plugin:app|name not allowed by ACL' }),
      state: 'rejected', value: 'Command plugin:app|name not allowed by ACL' },
    { name: 'bytes', reply: (c) => JSON.stringify({ id: c.callback, bytes: 'AAH/' }),
      state: 'resolved', bytes: [0, 1, 255] },
    { name: 'no bytes', reply: (c) => JSON.stringify({ id: c.callback, bytes: '' }),
      state: 'resolved', bytes: [] },
    { name: 'unreadable call', reply: () => Promise.reject(new Error('the call is not a JSON object')),
      state: 'rejected', value: 'the call is not a JSON object' },
    { name: 'no answer', reply: () => null, state: 'pending' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const frame = relayFrame({ channel: answering(c.reply) });
      const result = await outcome(frame.invoke('plugin:app|name'));
      assert.equal(result.state, c.state);
      if (c.bytes) {
        assert.equal(Object.prototype.toString.call(result.value), '[object Uint8Array]');
        assert.deepEqual(Array.from(result.value), c.bytes);
      } else if ('value' in c) {
        assert.deepEqual(JSON.parse(JSON.stringify(result.value)), c.value);
      }
    });
  }
});

test('raw bytes cross as one base64 string; a payload JSON cannot carry fails in the page', async () => {
  const frame = relayFrame({ channel: answering((c) => JSON.stringify({ id: c.callback, value: null })) });
  await outcome(frame.invoke('plugin:image|from_bytes', new Uint8Array([1, 7, 8, 9, 2]).subarray(1, 4)));
  const sent = JSON.parse(frame.posted[0].text);
  assert.deepEqual([sent.bytes, sent.payload], [true, 'BwgJ']);

  const cyclic = await outcome(frame.run('const o = {}; o.o = o; window.__veloriaShellCore.invoke("plugin:app|name", o)'));
  assert.equal(cyclic.state, 'rejected');
  assert.equal(frame.posted.length, 1);
});

test('a frame without the isolated world fails its calls instead of hanging', async () => {
  const frame = relayFrame({ isolated: false });
  const result = await outcome(frame.invoke('plugin:app|name'));
  assert.deepEqual(result, { state: 'rejected',
    value: 'the bridge cannot be reached from this page: no host script took the call' });
});

test('a child frame\'s call is marked as not from the top document', async () => {
  const frame = relayFrame({ child: true,
    channel: answering((call) => JSON.stringify({ id: call.callback, value: '1.0.1' })) });
  assert.deepEqual(await outcome(frame.window.veloriaShell.app.getVersion()), { state: 'resolved', value: '1.0.1' });
  assert.equal(frame.posted[0].top, false);
});

test('what a page puts into a call cannot change the key or origin sent', async () => {
  const frame = relayFrame({ channel: answering((c) => JSON.stringify({ id: c.callback, value: 1 })) });
  frame.run(`document.dispatchEvent(new CustomEvent('velbridge:call', { cancelable: true, detail:
    JSON.stringify({ error: 2, callback: 1, cmd: 'plugin:app|name', payload: {},
                     key: 'forged', origin: 'https://veloria.example.forged' }) }));`);
  await settle();
  assert.equal(frame.posted.length, 1);
  assert.deepEqual([frame.posted[0].key, frame.posted[0].origin], [defaults.key, frameOrigin]);
});

test('without the reply handler the isolated world sends HTTP with the key', async (t) => {
  const cases = [
    { name: 'json', response: () => new Response('"ok"', { headers: { 'Content-Type': 'application/json' } }),
      state: 'resolved', value: 'ok' },
    { name: 'bytes', response: () => new Response(new Uint8Array([5, 6]), { headers: { 'Content-Type': 'application/octet-stream' } }),
      state: 'resolved', bytes: [5, 6] },
    { name: 'refusal', response: () => new Response('Command plugin:app|name not allowed by ACL',
      { status: 400, headers: { 'Content-Type': 'text/plain; charset=utf-8' } }),
      state: 'rejected', value: 'Command plugin:app|name not allowed by ACL' },
    { name: 'wrong key', response: () => new Response(null, { status: 403 }), state: 'pending' },
    { name: 'blocked', response: () => Promise.reject(new TypeError('Load failed')),
      state: 'rejected', value: 'the bridge cannot be reached from this page: Load failed' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const frame = relayFrame({ fetch: async () => c.response() });
      const result = await outcome(frame.invoke('plugin:app|name', { a: 1 }));
      assert.equal(result.state, c.state);
      if (c.bytes) {
        assert.deepEqual(Array.from(result.value), c.bytes);
      } else if ('value' in c) {
        assert.equal(result.value, c.value);
      }
      const { url, init } = frame.requests[0];
      assert.equal(url, 'velbridge://localhost/plugin%3Aapp%7Cname');
      assert.equal(init.headers['Veloria-Key'], defaults.key);
      assert.deepEqual(JSON.parse(init.body), { a: 1 });
      assert.ok(frame.traffic.every((detail) => !detail.includes(defaults.key)));
    });
  }
});

test('the isolated world takes only texts that start with the page scripts\' error id', async () => {
  const cases = [
    ['{"error":5,"callback":6,"cmd":"x","payload":{}}', true],
    ['{"error":0,"callback":6}', true],
    ['{"error":9007199254740991,"callback":6}', true],
    ['{"error":9007199254740992,"callback":6}', false],
    ['{"error":12345678901234567,"callback":6}', false],
    ['{"error":,"callback":6}', false],
    ['{"error":-1,"callback":6}', false],
    ['{"error":5}', false],
    [' {"error":5,"callback":6}', false],
    ['{"callback":6,"error":5}', false],
  ];
  for (const [text, taken] of cases) {
    const frame = relayFrame({ channel: async () => null });
    const prevented = !frame.run(`document.dispatchEvent(new CustomEvent('velbridge:call',
      { cancelable: true, detail: ${JSON.stringify(text)} }))`);
    await settle();
    assert.equal(prevented, taken, text);
    assert.deepEqual(frame.posted.map((message) => message.text), taken ? [text] : [], text);
  }
});

test('a call settles once: after its answer neither of its ids leads anywhere', async (t) => {
  for (const answered of ['callback', 'error']) {
    await t.test(answered, async () => {
      const frame = relayFrame({ channel: answering((c) => JSON.stringify({ id: c[answered], value: 'first' })) });
      const result = await outcome(frame.invoke('plugin:app|name'));
      assert.deepEqual(result, { state: answered === 'callback' ? 'resolved' : 'rejected', value: 'first' });
      const call = JSON.parse(frame.posted[0].text);
      const warned = [];
      const warn = console.warn;
      console.warn = (text) => warned.push(text);
      try {
        for (const id of [call.callback, call.error]) {
          frame.window.__veloriaShellCore.runCallback(id, 'late');
        }
      } finally {
        console.warn = warn;
      }
      assert.equal(warned.length, 2);
      assert.ok(warned.every((text) => text.startsWith('Veloria: no callback with id ')));
    });
  }
});
