// The Linux window-drag script: which presses ask the host to move the window.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { readSource } from './harness.mjs';

const source = readSource('src/host/gtk/window_drag.js');

// A page of a few elements. `selectors` lists the style-rule selectors each
// element matches; `style` is its style attribute.
function page(styleTexts) {
  class Element {
    constructor(name, { style = null, selectors = [], parent = null } = {}) {
      this.nodeType = 1;
      this.name = name;
      this.style = style;
      this.selectors = selectors;
      this.parentElement = parent;
    }
    getAttribute(attribute) { return attribute === 'style' ? this.style : null; }
    matches(selector) {
      if (selector.includes('!')) throw new SyntaxError('unknown selector');
      return this.selectors.includes(selector);
    }
  }
  class Document {
    constructor() { this.listeners = []; }
    addEventListener(type, listener, capture) { this.listeners.push({ type, listener, capture }); }
    querySelectorAll(selector) {
      return selector === 'style' ? styleTexts.map((textContent) => ({ textContent })) : [];
    }
  }
  const posted = [];
  const document = new Document();
  const context = vm.createContext({
    Element, Document, document, String, Number,
    window: { webkit: { messageHandlers: { veloriaWindowDrag: { postMessage: (m) => posted.push(m) } } } },
  });
  vm.runInContext(source, context);
  assert.equal(document.listeners.length, 1);
  assert.equal(document.listeners[0].type, 'mousedown');
  assert.equal(document.listeners[0].capture, true);
  const press = (target, fields = {}) => {
    let prevented = false;
    document.listeners[0].listener({ isTrusted: true, button: 0, target,
      preventDefault: () => { prevented = true; }, ...fields });
    return prevented;
  };
  return { Element, posted, press };
}

test('presses on drag areas ask for a move; no-drag areas and other presses do not', () => {
  const { Element, posted, press } = page([
    '/* .bar { app-region: no-drag } is a comment */\n' +
    '#bar { height: 40px; app-region: drag }\n' +
    '#bar button { -webkit-app-region: no-drag; }\n' +
    '@media (min-width: 1px) { .late { app-region : DRAG } }\n' +
    '.twice { app-region: drag } .twice { app-region: no-drag }\n' +
    '.odd! { app-region: drag }\n' +
    '.wrapped { background-region: drag; }',
  ]);
  const body = new Element('body');
  const bar = new Element('div', { selectors: ['#bar'], parent: body });
  const button = new Element('button', { selectors: ['#bar button'], parent: bar });
  const label = new Element('span', { parent: button });
  const text = { nodeType: 3, parentElement: bar };
  const inline = new Element('div', { style: 'color: red;app-region:drag', parent: body });
  const inlineNoDrag = new Element('div', { style: 'app-region: no-drag', selectors: ['#bar'], parent: body });
  const cases = [
    ['in the bar', bar, {}, true],
    ['a text node in the bar', text, {}, true],
    ['the button inside the bar', button, {}, false],
    ['inside the button', label, {}, false],
    ['a rule inside a media block', new Element('p', { selectors: ['.late'], parent: body }), {}, true],
    ['the later of two rules wins', new Element('p', { selectors: ['.twice'], parent: body }), {}, false],
    ['a selector the engine rejects', new Element('p', { selectors: ['.odd!'], parent: body }), {}, false],
    ['a property that only ends in the name', new Element('p', { selectors: ['.wrapped'], parent: body }), {}, false],
    ['a style attribute', inline, {}, true],
    ['a style attribute before the rules', inlineNoDrag, {}, false],
    ['outside any area', body, {}, false],
    ['a synthetic press', bar, { isTrusted: false }, false],
    ['the secondary button', bar, { button: 2 }, false],
  ];
  for (const [what, target, fields, moves] of cases) {
    posted.length = 0;
    const prevented = press(target, fields);
    assert.deepEqual(posted, moves ? ['move'] : [], what);
    assert.equal(prevented, moves, what);
  }
});
