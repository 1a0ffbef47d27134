// Window dragging from areas a page styles `app-region: drag`. Runs in a
// script world of its own in the top-level document: the page can neither
// call it nor post to its message handler. This engine drops the property
// while parsing, so the declarations are read from the page's own style
// text: style attributes first, then the rules of its <style> elements, the
// last matching rule winning. The nearest element that says `drag` or
// `no-drag` decides. A real primary-button press there asks the host to hand
// the move to the window manager.
(function () {
  'use strict';
  const handler = window.webkit.messageHandlers.veloriaWindowDrag;
  const postMessage = handler.postMessage.bind(handler);
  const matches = Element.prototype.matches;
  const getAttribute = Element.prototype.getAttribute;
  const querySelectorAll = Document.prototype.querySelectorAll;
  const declaration = /(?:^|[\s;{])(?:-webkit-)?app-region\s*:\s*(no-drag|drag)\b/i;
  const comment = /\/\*[\s\S]*?\*\//g;
  const rule = /([^{}]+)\{([^{}]*)\}/g;
  const kMaxStyleText = 1 << 20;

  function declared(text) {
    const found = declaration.exec(text);
    return found ? found[1].toLowerCase() : null;
  }

  function styleRules() {
    const rules = [];
    let budget = kMaxStyleText;
    for (const style of querySelectorAll.call(document, 'style')) {
      const text = String(style.textContent).slice(0, budget).replace(comment, '');
      budget -= text.length;
      for (const [, selector, body] of text.matchAll(rule)) {
        const value = declared(body);
        if (value && !selector.trim().startsWith('@')) rules.push({ selector: selector.trim(), value });
      }
      if (budget <= 0) break;
    }
    return rules;
  }

  function regionOf(target) {
    let rules = null;
    for (let element = target; element && element.nodeType === 1; element = element.parentElement) {
      let value = declared(String(getAttribute.call(element, 'style') || ''));
      if (!value) {
        rules = rules || styleRules();
        for (const candidate of rules) {
          try {
            if (matches.call(element, candidate.selector)) value = candidate.value;
          } catch (error) {
            // a selector this engine does not know matches nothing
          }
        }
      }
      if (value) return value;
    }
    return null;
  }

  document.addEventListener('mousedown', (event) => {
    if (!event.isTrusted || event.button !== 0) return;
    const target = event.target && event.target.nodeType === 1 ? event.target : event.target && event.target.parentElement;
    if (regionOf(target) !== 'drag') return;
    event.preventDefault();
    postMessage('move');
  }, true);
})();
