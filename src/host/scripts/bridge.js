// Callbacks, bridge calls and the page side of the event system.
(function () {
  'use strict';
  const core = window.__veloriaShellCore;
  const callbacks = new Map();
  // Taken before any page script runs. A frame's document gets events only
  // in the top document, so it may not listen.
  const topDocument = window.top === window;
  const randomFill = window.crypto.getRandomValues.bind(window.crypto);
  const randomWords = new Uint32Array(2);
  const listenRefusal = 'event listeners are available to the window\'s top-level document ' +
    'only: a frame cannot listen';

  // Random ids: events run in the top document, and a frame whose transport
  // cannot be told from the top document must not be able to name one of
  // that document's callbacks.
  function newCallbackId() {
    for (;;) {
      randomFill(randomWords);
      const id = (randomWords[0] & 0x1FFFFF) * 0x100000000 + randomWords[1];
      if (id !== 0 && !callbacks.has(id)) {
        return id;
      }
    }
  }

  function transformCallback(fn, once) {
    const id = newCallbackId();
    callbacks.set(id, { fn, once: Boolean(once) });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, value) {
    const entry = callbacks.get(id);
    if (!entry) {
      console.warn('Veloria: no callback with id ' + String(id) + ' (the page may have been reloaded)');
      return;
    }
    if (entry.once) {
      callbacks.delete(id);
    }
    if (typeof entry.fn === 'function') {
      entry.fn(value);
    }
  }

  function invoke(cmd, args = {}, options = {}) {
    void options;  // accepted for callers that pass it; the protocol has no options
    return new Promise((resolve, reject) => {
      if (typeof cmd !== 'string' || cmd.length === 0) {
        reject(new TypeError('invoke needs a command identifier'));
        return;
      }
      const callback = transformCallback((value) => {
        callbacks.delete(error);
        resolve(value);
      }, true);
      const error = transformCallback((value) => {
        callbacks.delete(callback);
        reject(value);
      }, true);
      try {
        core.postCall({ cmd, callback, error, payload: args });
      } catch (failure) {
        callbacks.delete(callback);
        callbacks.delete(error);
        reject(failure);
      }
    });
  }

  // A bare label means the window of that label.
  function eventTarget(target) {
    if (target === undefined || target === null) {
      return { kind: 'Any' };
    }
    if (typeof target === 'string') {
      return { kind: 'Window', label: target };
    }
    return target;
  }

  // Resolves to a function that stops the listener; calling it twice sends
  // one unlisten.
  function listen(event, handler, options = {}) {
    if (!topDocument) {
      return Promise.reject(listenRefusal);
    }
    const handlerId = transformCallback(handler, false);
    return invoke('plugin:event|listen', {
      event,
      target: eventTarget(options.target),
      handler: handlerId,
    }).then((eventId) => {
      let listening = true;
      return () => {
        if (!listening) {
          return Promise.resolve();
        }
        listening = false;
        unregisterCallback(handlerId);
        return invoke('plugin:event|unlisten', { event, eventId });
      };
    }, (failure) => {
      unregisterCallback(handlerId);
      throw failure;
    });
  }

  function once(event, handler, options = {}) {
    let fired = false;
    const listening = listen(event, (delivered) => {
      if (fired) {
        return;
      }
      fired = true;
      listening.then((unlisten) => unlisten());
      handler(delivered);
    }, options);
    return listening;
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event, payload });
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload });
  }

  const fixed = (value) => ({ value, enumerable: true });
  Object.defineProperties(core, {
    transformCallback: fixed(transformCallback),
    unregisterCallback: fixed(unregisterCallback),
    runCallback: fixed(runCallback),
    topDocument: fixed(topDocument),
    listenRefusal: fixed(listenRefusal),
    invoke: fixed(invoke),
    event: fixed(Object.freeze({ listen, once, emit, emitTo })),
  });
})();
