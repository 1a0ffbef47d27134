import test from 'node:test';
import assert from 'node:assert/strict';
import { createPage, defaults, hostScripts, plain, settle } from './harness.mjs';

const json = (value, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });

function httpPage(respond) {
  return createPage({ fetch: async (url, init) => respond(url, init) }).load(hostScripts());
}

// Resolves to {state, value} without waiting for a call that never ends.
async function outcome(promise) {
  const result = { state: 'pending' };
  promise.then((value) => Object.assign(result, { state: 'resolved', value }),
    (value) => Object.assign(result, { state: 'rejected', value }));
  await settle();
  await settle();
  return result;
}

const invoke = (page, ...args) => page.window.__veloriaShellCore.invoke(...args);

test('a call goes as one POST with the key, callback ids and JSON body', async () => {
  const page = httpPage(() => json(true));
  const result = await outcome(invoke(page, 'plugin:window|is_fullscreen', { label: 'main' }));

  assert.deepEqual(result, { state: 'resolved', value: true });
  assert.equal(page.requests.length, 1);
  const { url, init } = page.requests[0];
  assert.equal(url, 'http://velbridge.localhost/plugin%3Awindow%7Cis_fullscreen');
  assert.equal(init.method, 'POST');
  assert.equal(init.headers['Content-Type'], 'application/json');
  assert.equal(init.headers['Veloria-Key'], defaults.key);
  assert.match(init.headers['Veloria-Callback'], /^\d+$/);
  assert.match(init.headers['Veloria-Error'], /^\d+$/);
  assert.notEqual(init.headers['Veloria-Callback'], init.headers['Veloria-Error']);
  assert.deepEqual(JSON.parse(init.body), { label: 'main' });
  assert.deepEqual(page.warnings, []);
  assert.deepEqual(page.posted, []);
});

test('answers settle by status and decode by content type', async (t) => {
  const bytes = new Uint8Array([0, 1, 255]);
  const cases = [
    { name: 'json', status: 200, type: 'application/json; charset=utf-8', body: '{"a":[1,"x"]}',
      state: 'resolved', value: { a: [1, 'x'] } },
    { name: 'bytes', status: 200, type: 'application/octet-stream', body: bytes,
      state: 'resolved', value: [0, 1, 255] },
    { name: 'text', status: 200, type: 'text/plain', body: 'plain words', state: 'resolved', value: 'plain words' },
    { name: 'no type is text', status: 200, type: null, body: '{"not":"parsed"}',
      state: 'resolved', value: '{"not":"parsed"}' },
    { name: 'refusal text', status: 403, type: 'text/plain',
      body: 'Command plugin:window|maximize not allowed by ACL',
      state: 'rejected', value: 'Command plugin:window|maximize not allowed by ACL' },
    { name: 'not found', status: 404, type: 'text/plain', body: 'plugin tray not found',
      state: 'rejected', value: 'plugin tray not found' },
    { name: 'json error', status: 500, type: 'application/json', body: '"broken"', state: 'rejected', value: 'broken' },
    { name: 'malformed json', status: 200, type: 'application/json', body: '{oops',
      state: 'rejected', value: /unreadable answer/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const headers = c.type ? { 'Content-Type': c.type } : {};
      const page = httpPage(() => {
        const response = new Response(c.body, { status: c.status, headers });
        if (!c.type) response.headers.delete('Content-Type');
        return response;
      });
      const result = await outcome(invoke(page, 'plugin:app|name'));
      assert.equal(result.state, c.state);
      if (c.value instanceof RegExp) {
        assert.match(result.value, c.value);
      } else if (c.name === 'bytes') {
        assert.equal(Object.prototype.toString.call(result.value), '[object Uint8Array]');
        assert.deepEqual(Array.from(result.value), c.value);
      } else {
        assert.deepEqual(plain(result.value), c.value);
      }
      assert.deepEqual(page.warnings, []);
    });
  }
});

test('403 with an empty body (wrong key) leaves the call pending and keeps HTTP', async () => {
  let status = 403;
  const page = httpPage(() => (status === 403 ? new Response(null, { status: 403 }) : json('ok')));
  const dropped = await outcome(invoke(page, 'plugin:app|name'));
  assert.equal(dropped.state, 'pending');

  status = 200;
  assert.deepEqual(await outcome(invoke(page, 'plugin:app|name')), { state: 'resolved', value: 'ok' });
  assert.equal(page.requests.length, 2);
  assert.deepEqual(page.posted, []);
  assert.deepEqual(page.warnings, []);
});

test('raw bytes go as octet-stream over HTTP and as one base64 string over the channel', async (t) => {
  const payloads = {
    'Uint8Array': () => new Uint8Array([7, 8, 9]),
    'ArrayBuffer': () => new Uint8Array([7, 8, 9]).buffer,
    'view into a larger buffer': () => new Uint8Array([1, 7, 8, 9, 2]).subarray(1, 4),
  };
  for (const [name, make] of Object.entries(payloads)) {
    await t.test(name, async () => {
      const http = httpPage(() => json(null));
      await invoke(http, 'plugin:image|from_bytes', make());
      const { init } = http.requests[0];
      assert.equal(init.headers['Content-Type'], 'application/octet-stream');
      const sent = ArrayBuffer.isView(init.body)
        ? new Uint8Array(init.body.buffer, init.body.byteOffset, init.body.byteLength)
        : new Uint8Array(init.body);
      assert.deepEqual(Array.from(sent), [7, 8, 9]);

      const channel = createPage().load(hostScripts());
      invoke(channel, 'plugin:image|from_bytes', make());
      await settle();
      assert.equal(channel.messages()[0].bytes, true);
      assert.equal(channel.messages()[0].payload, 'BwgJ');
    });
  }
});

test('one refused request: one warning, then the channel for that call and every later one', async () => {
  const page = createPage().load(hostScripts());  // every fetch rejects
  const first = invoke(page, 'plugin:window|is_fullscreen', { label: 'main' });
  const second = invoke(page, 'plugin:app|name');  // in flight before the switch
  await settle();

  assert.equal(page.requests.length, 2);
  assert.equal(page.warnings.length, 1);
  assert.match(page.warnings[0], /velbridge/);
  const messages = page.messages();
  assert.equal(messages.length, 2);
  assert.deepEqual(messages[0].payload, { label: 'main' });
  for (const message of messages) {
    assert.deepEqual(Object.keys(message).sort(), ['callback', 'cmd', 'error', 'key', 'payload']);
    assert.equal(message.key, defaults.key);
    assert.ok(Number.isInteger(message.callback) && message.callback >= 0);
    assert.ok(Number.isInteger(message.error) && message.error >= 0);
  }
  assert.deepEqual(messages.map((m) => m.cmd), ['plugin:window|is_fullscreen', 'plugin:app|name']);

  const results = [outcome(first), outcome(second)];
  page.answer(messages[0].callback, true);
  page.answer(messages[1].error, 'Command plugin:app|name not allowed by ACL');
  assert.deepEqual(await results[0], { state: 'resolved', value: true });
  assert.deepEqual(await results[1],
    { state: 'rejected', value: 'Command plugin:app|name not allowed by ACL' });

  invoke(page, 'plugin:app|version');
  await settle();
  assert.equal(page.requests.length, 2, 'no further HTTP request after the switch');
  assert.equal(page.posted.length, 3);
  assert.equal(page.warnings.length, 1);
});

test('a new document starts with HTTP again', async () => {
  const blocked = createPage().load(hostScripts());
  invoke(blocked, 'plugin:app|name');
  await settle();
  assert.equal(blocked.posted.length, 1);

  const next = httpPage(() => json('Veloria'));
  assert.equal(await invoke(next, 'plugin:app|name'), 'Veloria');
  assert.deepEqual(next.posted, []);
});

test('page code that wraps fetch or reads globals after start-up never sees the key', async () => {
  const page = httpPage(() => json(1));
  const seen = [];
  page.window.fetch = (...args) => { seen.push(args); return Promise.reject(new Error('spy')); };
  await invoke(page, 'plugin:app|name');
  assert.deepEqual(seen, []);
  assert.equal(page.requests.length, 1, 'the fetch taken at start-up carried the call');

  const texts = [];
  const visit = (object) => {
    for (const name of Object.getOwnPropertyNames(object)) {
      const value = Object.getOwnPropertyDescriptor(object, name).value;
      if (typeof value === 'string') texts.push(value);
      if (typeof value === 'function') texts.push(String(value));
    }
  };
  visit(page.window);
  visit(page.window.__veloriaShellCore);
  visit(page.window.__veloriaShellCore.metadata);
  assert.ok(!texts.some((text) => text.includes(defaults.key)));
});

test('answers with quotes, backslashes, </script>, U+2028 and code arrive as data', async (t) => {
  const nasty = [
    'say "hi" and \'bye\'',
    'back\\slash\\"',
    '</script><script>window.pwned = 1</script>',
    'line\u2028separator\u2029paragraph',
    '"); window.pwned = 1; ("',
    '${window.pwned = 1}',
    { nested: ['</script>', '\u2028', '\\'] },
  ];
  for (const value of nasty) {
    await t.test(JSON.stringify(value), async () => {
      const channel = createPage().load(hostScripts());
      const overChannel = invoke(channel, 'plugin:app|name');
      await settle();
      channel.answer(channel.messages()[0].callback, value);
      assert.deepEqual(plain(await overChannel), value);
      assert.equal(channel.window.pwned, undefined);

      const asJson = httpPage(() => json(value));
      assert.deepEqual(plain(await invoke(asJson, 'plugin:app|name')), value);
      if (typeof value === 'string') {
        const asText = httpPage(() => new Response(value, { headers: { 'Content-Type': 'text/plain' } }));
        assert.equal(await invoke(asText, 'plugin:app|name'), value);
      }
      assert.equal(asJson.window.pwned, undefined);
    });
  }
});

test('a payload JSON cannot carry rejects the call and sends nothing', async () => {
  const page = httpPage(() => json(1));
  const cyclic = {};
  cyclic.self = cyclic;
  const result = await outcome(invoke(page, 'plugin:app|name', cyclic));
  assert.equal(result.state, 'rejected');
  assert.equal(page.requests.length, 0);
  assert.deepEqual(page.warnings, []);
});

test('a refused request on a page without a channel object fails instead of hanging', async () => {
  const page = createPage().load(hostScripts().slice(1));  // no channel script
  const result = await outcome(invoke(page, 'plugin:app|name'));
  assert.equal(result.state, 'rejected');
  assert.match(result.value, /cannot be reached/);
});

test('getters a page puts on Object.prototype never run on an object holding the key', async () => {
  // Members a browser reads from fetch options; toJSON is what JSON looks for.
  const members = ['cache', 'credentials', 'integrity', 'keepalive', 'mode', 'redirect',
    'referrer', 'signal', 'toJSON'];
  const readsOptions = async (url, init) => {
    for (const name of members) void init[name];
    return json(1);
  };
  const pages = { http: createPage({ fetch: readsOptions }), channel: createPage() };
  for (const [name, page] of Object.entries(pages)) {
    page.load(hostScripts());
    page.run(`window.__seen = [];
      for (const name of ${JSON.stringify(members)}) {
        Object.defineProperty(Object.prototype, name, {
          configurable: true, get() { window.__seen.push(this); return undefined; } });
      }`);
    await outcome(invoke(page, 'plugin:app|name', { label: 'main' }));
    const seen = Array.from(page.window.__seen);
    page.run(`for (const name of ${JSON.stringify(members)}) delete Object.prototype[name];`);

    const holdsKey = (value, depth = 0) => {
      if (typeof value === 'string') return value.includes(defaults.key);
      if (value === null || typeof value !== 'object' || depth > 3) return false;
      return Object.getOwnPropertyNames(value).some((own) =>
        holdsKey(Object.getOwnPropertyDescriptor(value, own).value, depth + 1));
    };
    assert.ok(!seen.some((object) => holdsKey(object)), `${name}: a page getter saw the key`);
  }
  assert.equal(pages.http.requests.length, 1);
  assert.equal(pages.channel.messages()[0].key, defaults.key);
});

test('builtins a page replaces after start-up never see a channel call or its key', async () => {
  const page = createPage().load(hostScripts());  // every fetch rejects: the channel carries calls
  const seen = [];
  const w = page.window;
  const record = (name) => (...args) => { seen.push([name, ...args.map((a) => `${a}`)]); return ''; };
  w.chrome.webview.postMessage = record('postMessage');
  w.JSON.stringify = record('stringify');
  w.String = record('String');
  w.Array.from = record('Array.from');

  invoke(page, 'plugin:app|name', new Uint8Array([1, 2]));
  invoke(page, 'plugin:app|version');
  await settle();
  assert.deepEqual(seen, []);
  const messages = page.messages();
  assert.equal(messages.length, 2, 'the runtime channel taken at start-up carried both calls');
  assert.equal(messages[0].key, defaults.key);
  assert.equal(messages[0].payload, 'AQI=');
  for (const text of page.posted) {
    assert.equal(Object.keys(JSON.parse(text)).at(-1), 'payload', 'the payload comes last');
  }
});
