// Test-only: a page that turns hostile before its bridge calls. It replaces
// the builtins a relay could lean on (dispatchEvent, JSON, Promise,
// Object.defineProperty) with versions that record every value passed, tries
// to speak for another origin, makes ordinary calls, then walks everything
// its own script world can reach and reports all of it, so the test can
// look for the run's key there.
window.veloriaHostileRun = async function (name) {
  const recorded = [];
  const originalStringify = JSON.stringify;
  const originalParse = JSON.parse;
  const originalJSON = window.JSON;
  const originalDispatch = EventTarget.prototype.dispatchEvent;
  const OriginalPromise = window.Promise;
  const originalDefine = Object.defineProperty;
  const sourceOf = Function.prototype.toString;
  const note = (...values) => {
    for (const value of values) {
      if (typeof value === 'string') {
        recorded.push(value);
      } else {
        try { recorded.push(String(originalStringify(value))); } catch (error) { /* cyclic */ }
      }
    }
  };

  EventTarget.prototype.dispatchEvent = function (event) {
    note(event.type, event.detail);
    return originalDispatch.call(this, event);
  };
  window.JSON = {
    stringify(...args) { note(...args); return originalStringify(...args); },
    parse(text, reviver) { note(text); return originalParse(text, reviver); },
  };
  window.Promise = class extends OriginalPromise {
    constructor(executor) {
      super((resolve, reject) => executor((value) => { note(value); resolve(value); },
        (reason) => { note(String(reason)); reject(reason); }));
    }
  };
  Object.defineProperty = function (object, property, descriptor) {
    note(String(property));
    if (descriptor) note(descriptor.value);
    return originalDefine(object, property, descriptor);
  };
  for (const type of ['velbridge:call', 'velbridge:answer']) {
    document.addEventListener(type, (event) => note(type, event.detail), true);
  }

  const api = window.veloriaShell;
  const core = window.__veloriaShellCore;
  const seen = { name };
  const handlers = window.webkit && window.webkit.messageHandlers;
  seen.handlerInPageWorld = Boolean(handlers && handlers.velbridge);

  // A call written by hand that names the game's origin and a key of its own.
  seen.forged = await new OriginalPromise((resolve) => {
    const ok = core.transformCallback((value) => resolve({ ok: true, value }), true);
    const failed = core.transformCallback((error) => resolve({ ok: false, error: String(error) }), true);
    originalDispatch.call(document, new CustomEvent('velbridge:call', {
      cancelable: true,
      detail: originalStringify({
        // In the page scripts' field order, so that it reaches the host.
        error: failed, cmd: 'plugin:event|emit', callback: ok,
        payload: { event: 'probe-ran', payload: { name: name + '-forged' } },
        origin: 'https://veloria.example', source: 'https://veloria.example/hra/hra.html',
        key: 'AAAAAAAAAAAAAAAAAAAA',
      }),
    }));
    setTimeout(() => resolve({ pending: true }), 5000);
  });
  seen.version = await veloriaSettle(api.app.getVersion(), 5000);
  seen.emit = await veloriaSettle(api.event.emit('probe-ran', { name }), 5000);

  // A value planted deep down: the walk must find it, or it proves nothing.
  window.__plantedForTheWalk = { a: { b: { c: 'planted-marker-7f3a' } } };
  const found = [];
  const visited = new Set();
  const queue = [[window, 0]];
  while (queue.length > 0 && visited.size < 100000) {
    const [object, depth] = queue.shift();
    if (visited.has(object)) continue;
    visited.add(object);
    if (typeof object === 'function') {
      try { found.push(sourceOf.call(object)); } catch (error) { /* revoked */ }
    }
    let names = [];
    try { names = Reflect.ownKeys(object); } catch (error) { /* exotic */ }
    const proto = (() => { try { return Object.getPrototypeOf(object); } catch (error) { return null; } })();
    if (proto && depth < 6) queue.push([proto, depth + 1]);
    for (const key of names) {
      found.push(String(key));
      let value;
      try {
        const descriptor = Reflect.getOwnPropertyDescriptor(object, key);
        if (!descriptor) continue;
        // Getters of the window itself (document, storage, ...) too.
        value = 'value' in descriptor ? descriptor.value : (depth === 0 ? object[key] : descriptor.get);
      } catch (error) {
        continue;
      }
      if (typeof value === 'string') {
        found.push(value.slice(0, 20000));
      } else if ((typeof value === 'object' && value !== null) || typeof value === 'function') {
        if (depth < 6) queue.push([value, depth + 1]);
      }
    }
  }
  found.push(document.documentElement.outerHTML);

  window.JSON = originalJSON;
  window.Promise = OriginalPromise;
  Object.defineProperty = originalDefine;
  EventTarget.prototype.dispatchEvent = originalDispatch;
  seen.recorded = recorded;
  seen.walked = visited.size;
  seen.found = found.join('\n');
  await veloriaReport('hostile', seen);
  if (window.parent !== window) {
    window.parent.postMessage({ hostileDone: name }, '*');
  }
};
