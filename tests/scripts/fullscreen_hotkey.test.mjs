import test from 'node:test';
import assert from 'node:assert/strict';
import { FakeHost, createPage, hostPage, hotkeyScript, plain, settle } from './harness.mjs';

// A key event that records what the script does with it.
function keyEvent(fields) {
  const done = [];
  return {
    done,
    event: {
      type: 'keydown',
      key: '',
      code: '',
      ...fields,
      preventDefault: () => done.push('preventDefault'),
      stopPropagation: () => done.push('stopPropagation'),
    },
  };
}

// A stand-in page API whose window records every call; isFullscreen answers
// with `answer()` (a promise or thenable).
function fakeApi(answer) {
  const calls = [];
  const current = {
    label: 'main',
    isFullscreen: () => { calls.push(['isFullscreen']); return answer(); },
    setFullscreen: (value) => { calls.push(['setFullscreen', value]); return new Promise(() => {}); },
    setDecorations: (value) => { calls.push(['setDecorations', value]); return new Promise(() => {}); },
  };
  return { calls, api: { window: { getCurrentWindow: () => current } } };
}

function hotkeyPage(api) {
  const page = createPage().load([hotkeyScript()]);
  if (api !== undefined) page.window.veloriaShell = api;
  page.press = (fields) => {
    const key = keyEvent(fields);
    for (const listener of page.listeners) {
      if (listener.type === 'keydown') listener.fn(key.event);
    }
    return key.done;
  };
  return page;
}

test('one capture-phase keydown listener on document', () => {
  const page = hotkeyPage();
  assert.deepEqual(page.listeners.map((l) => [l.type, l.capture]), [['keydown', true]]);
});

test('F11 toggles: the two set commands follow the answer, in order', async (t) => {
  const presses = {
    'key F11': { key: 'F11', code: 'F11' },
    'only key': { key: 'F11', code: 'Unidentified' },
    'only code': { key: 'Unidentified', code: 'F11' },
    'Shift': { key: 'F11', code: 'F11', shiftKey: true },
    'Ctrl': { key: 'F11', code: 'F11', ctrlKey: true },
    'Alt': { key: 'F11', code: 'F11', altKey: true },
    'auto-repeat': { key: 'F11', code: 'F11', repeat: true },
  };
  const answers = [
    [true, [['isFullscreen'], ['setFullscreen', false], ['setDecorations', true]]],
    [false, [['isFullscreen'], ['setFullscreen', true], ['setDecorations', false]]],
  ];
  for (const [name, fields] of Object.entries(presses)) {
    for (const [on, expected] of answers) {
      await t.test(`${name}, fullscreen ${on}`, async () => {
        const { calls, api } = fakeApi(() => Promise.resolve(on));
        const page = hotkeyPage(api);
        assert.deepEqual(page.press(fields), ['preventDefault', 'stopPropagation']);
        await settle();
        assert.deepEqual(calls, expected);
      });
    }
  }
});

test('every press asks afresh; held-down repeats each toggle', async () => {
  let on = true;
  const { calls, api } = fakeApi(() => Promise.resolve(on));
  const page = hotkeyPage(api);
  page.press({ key: 'F11' });
  await settle();
  on = false;
  page.press({ key: 'F11', repeat: true });
  await settle();
  assert.deepEqual(calls, [
    ['isFullscreen'], ['setFullscreen', false], ['setDecorations', true],
    ['isFullscreen'], ['setFullscreen', true], ['setDecorations', false],
  ]);
});

test('other keys pass untouched', async (t) => {
  for (const fields of [{ key: 'F10', code: 'F10' }, { key: 'f11', code: 'KeyF' },
    { key: 'F12', code: 'F12' }, { key: 'Escape', code: 'Escape' }, { key: 'F1', code: 'F1' }]) {
    await t.test(JSON.stringify(fields), async () => {
      const { calls, api } = fakeApi(() => Promise.resolve(true));
      const page = hotkeyPage(api);
      assert.deepEqual(page.press(fields), []);
      await settle();
      assert.deepEqual(calls, []);
    });
  }
});

test('without a usable page API object F11 is consumed and nothing else happens', async (t) => {
  const apis = {
    'no object': undefined,
    'no window member': {},
    'no getCurrentWindow': { window: {} },
    'getCurrentWindow not a function': { window: { getCurrentWindow: 'main' } },
  };
  for (const [name, api] of Object.entries(apis)) {
    await t.test(name, () => {
      const page = hotkeyPage(api);
      assert.deepEqual(page.press({ key: 'F11' }), ['preventDefault', 'stopPropagation']);
    });
  }
});

test('the page API object is looked up at the press, not at load', async () => {
  const page = hotkeyPage();
  const { calls, api } = fakeApi(() => Promise.resolve(false));
  page.window.veloriaShell = api;
  page.press({ code: 'F11' });
  await settle();
  assert.equal(calls.length, 3);
});

test('a rejected query sends nothing else and is left unhandled', async () => {
  const thens = [];
  let caught = false;
  // A thenable records how the script subscribes; it never fulfils, as a
  // rejected query would not.
  const { calls, api } = fakeApi(() => ({
    then: (...handlers) => { thens.push(handlers); return new Promise(() => {}); },
    catch: () => { caught = true; },
  }));
  const page = hotkeyPage(api);
  page.press({ key: 'F11' });
  await settle();
  assert.equal(thens.length, 1);
  assert.equal(typeof thens[0][0], 'function');
  assert.equal(thens[0][1], undefined, 'no rejection handler');
  assert.equal(caught, false);
  assert.deepEqual(calls, [['isFullscreen']]);
});

test('with the host scripts, F11 sends the three window commands for main', async () => {
  const host = new FakeHost({
    'plugin:window|is_fullscreen': () => true,
    'plugin:window|set_fullscreen': () => new Promise(() => {}),  // never completes
    'plugin:window|set_decorations': () => null,
  });
  const page = hostPage(host);
  page.run(hotkeyScript());
  for (const listener of page.listeners) listener.fn(keyEvent({ key: 'F11' }).event);
  await settle();
  await settle();
  assert.deepEqual(plain(host.calls), [
    { cmd: 'plugin:window|is_fullscreen', args: { label: 'main' } },
    { cmd: 'plugin:window|set_fullscreen', args: { label: 'main', value: false } },
    { cmd: 'plugin:window|set_decorations', args: { label: 'main', value: true } },
  ]);
});
