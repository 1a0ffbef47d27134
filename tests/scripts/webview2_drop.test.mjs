// The WebView2 drop script: outside drags never reach the page; the top
// document forwards file drags to the host, the files handed over as objects.
import assert from 'node:assert/strict';
import test from 'node:test';
import vm from 'node:vm';

import { readSource } from './harness.mjs';

const dropScript = readSource('src/host/windows/webview2/webview2_drop.js');

// The few DOM classes the script reads, with their members on the
// prototypes as in a browser, and a window that dispatches capture listeners
// before bubble ones.
const domSource = `
  class EventTarget {
    addEventListener(type, fn, capture) {
      (this.__listeners || (this.__listeners = [])).push({ type, fn, capture: !!capture });
    }
  }
  class Event {
    constructor(type) { this.__type = type; this.__stopped = false; this.__prevented = false; }
    get type() { return this.__type; }
    preventDefault() { this.__prevented = true; }
    stopImmediatePropagation() { this.__stopped = true; }
  }
  class MouseEvent extends Event {
    constructor(type, x, y) { super(type); this.__x = x; this.__y = y; }
    get clientX() { return this.__x; }
    get clientY() { return this.__y; }
  }
  class DragEvent extends MouseEvent {
    constructor(type, x, y, transfer) { super(type, x, y); this.__transfer = transfer; }
    get dataTransfer() { return this.__transfer; }
  }
  class DataTransfer {
    constructor(types, files) { this.__types = Object.freeze(types); this.__files = files; this.__effect = 'none'; }
    get types() { return this.__types; }
    get files() { return this.__files; }
    get dropEffect() { return this.__effect; }
    set dropEffect(value) { this.__effect = value; }
  }
  Object.setPrototypeOf(globalThis, EventTarget.prototype);
  globalThis.EventTarget = EventTarget;
  globalThis.Event = Event;
  globalThis.MouseEvent = MouseEvent;
  globalThis.DragEvent = DragEvent;
  globalThis.DataTransfer = DataTransfer;
  globalThis.dispatch = (event) => {
    // Indexed: the page may break the array iterator.
    const all = globalThis.__listeners || [];
    for (let phase = 1; phase >= 0; phase -= 1) {
      for (let i = 0; i < all.length; i += 1) {
        const l = all[i];
        if (l.type === event.__type && l.capture === (phase === 1) && !event.__stopped) l.fn(event);
      }
    }
    return event;
  };
`;

function createPage({ top = true } = {}) {
  const page = { posted: [], heard: [] };
  const context = vm.createContext({
    chrome: {
      webview: {
        postMessage: (message) => page.posted.push({ message, files: null }),
        postMessageWithAdditionalObjects: (message, files) => page.posted.push({ message, files }),
      },
    },
  });
  vm.runInContext('var window = globalThis;' + domSource, context);
  vm.runInContext(top ? 'window.top = window;' : 'window.top = {};', context);
  vm.runInContext(dropScript, context);
  page.run = (source) => vm.runInContext(source, context);
  // The page's own listeners, added after the host's scripts.
  context.heard = (type) => page.heard.push(type);
  page.run(`
    for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) {
      window.addEventListener(type, (e) => heard(e.type), true);
      window.addEventListener(type, (e) => heard(e.type));
    }`);
  page.drag = (type, types, { x = 0, y = 0, files = [] } = {}) => {
    context.__args = { type, types, x, y, files };
    return page.run(`
      dispatch(new DragEvent(__args.type, __args.x, __args.y, new DataTransfer(__args.types, __args.files)))`);
  };
  page.messages = () => JSON.parse(JSON.stringify(page.posted.map((p) => p.message)));
  return page;
}

test('an outside file drag goes to the host, not to the page', () => {
  const page = createPage();
  const files = ['one.sav', 'two.sav'];
  const enter = page.drag('dragenter', ['Files'], { x: 10, y: 20 });
  page.drag('dragenter', ['Files'], { x: 11, y: 21 });  // into a child element
  const over = page.drag('dragover', ['Files'], { x: 12, y: 22 });
  page.drag('dragleave', ['Files']);  // out of the child
  const drop = page.drag('drop', ['Files'], { x: 13, y: 23, files });

  assert.deepEqual(page.heard, []);
  assert.deepEqual(page.messages(), [
    { veloriaDrag: 'enter', x: 10, y: 20 },
    { veloriaDrag: 'over', x: 12, y: 22 },
    { veloriaDrag: 'drop', x: 13, y: 23 },
  ]);
  assert.equal(page.posted[2].files, files, 'the dropped files are handed over as objects');
  for (const event of [enter, over, drop]) {
    assert.equal(event.__prevented, true);
    assert.equal(event.dataTransfer.dropEffect, 'copy');
  }
});

test('the host hears a leave only when the drag left the document', () => {
  const page = createPage();
  page.drag('dragenter', ['Files']);
  page.drag('dragenter', ['Files']);
  page.drag('dragleave', ['Files']);
  assert.deepEqual(page.messages(), [{ veloriaDrag: 'enter', x: 0, y: 0 }]);
  page.drag('dragleave', ['Files']);
  page.drag('dragleave', ['Files']);  // a stray one more
  assert.deepEqual(page.messages(), [{ veloriaDrag: 'enter', x: 0, y: 0 }, { veloriaDrag: 'leave', x: 0, y: 0 }]);
  assert.deepEqual(page.heard, []);
});

test('drags that are the page\'s own, or outside text, reach the page untouched', () => {
  const page = createPage();
  page.run(`dispatch(new DragEvent('dragstart', 0, 0, new DataTransfer(['Files'], [])))`);
  const inside = page.drag('drop', ['Files'], { files: ['made.by.page'] });
  assert.equal(inside.__prevented, false);
  page.run(`dispatch(new DragEvent('dragend', 0, 0, new DataTransfer([], [])))`);
  const text = page.drag('drop', ['text/plain']);
  assert.equal(text.__prevented, false);
  assert.deepEqual(page.heard, ['drop', 'drop', 'drop', 'drop']);
  assert.deepEqual(page.posted, []);
});

test('outside links are refused, and a frame refuses files', () => {
  const cases = [
    { top: true, types: ['text/uri-list', 'text/plain'] },
    { top: false, types: ['Files'] },
  ];
  for (const { top, types } of cases) {
    const page = createPage({ top });
    const over = page.drag('dragover', types);
    const drop = page.drag('drop', types, { files: ['x'] });
    assert.deepEqual(page.heard, [], JSON.stringify(types));
    assert.deepEqual(page.posted, []);
    assert.equal(over.dataTransfer.dropEffect, 'none');
    assert.equal(drop.__prevented, true, 'never opened or navigated to');
  }
});

test('a page that replaces builtins later still never sees an outside drop', () => {
  const page = createPage();
  page.run(`
    Event.prototype.stopImmediatePropagation = function () {};
    Event.prototype.preventDefault = function () {};
    Object.defineProperty(DataTransfer.prototype, 'types', { get() { return ['text/plain']; } });
    Object.defineProperty(Event.prototype, 'type', { get() { return 'dragleave'; } });
    Array.prototype[Symbol.iterator] = function* () {};
    chrome.webview.postMessageWithAdditionalObjects = () => {};`);
  const drop = page.drag('drop', ['Files'], { x: 1, y: 2, files: ['one.sav'] });
  assert.deepEqual(page.heard, []);
  assert.equal(drop.__prevented, true);
  assert.deepEqual(page.messages(), [{ veloriaDrag: 'drop', x: 1, y: 2 }]);
});
