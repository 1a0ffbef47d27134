// Callbacks, bridge calls and the page side of the event system.
(function () {
  'use strict';
  const core = window.__veloriaShellCore;
  const callbacks = new Map();
  // Taken before any page script runs. A frame's document gets events only
  // in the top document, so it may not listen.
  const topDocument = window.top === window;
  const randomFill = window.crypto.getRandomValues.bind(window.crypto);
  // Drawn in batches, not one call into the random source per id.
  const randomWords = new Uint32Array(128);
  let nextWord = randomWords.length;
  const listenRefusal = 'event listeners are available to the window\'s top-level document ' +
    'only: a frame cannot listen';
  // A failing event handler is reported as the engine reports one of its own
  // listeners', and the others still run.
  const reportError = typeof window.reportError === 'function'
    ? window.reportError.bind(window)
    : (failure) => console.error(failure);

  // Random ids: events run in the top document, and a frame whose transport
  // cannot be told from the top document must not be able to name one of
  // that document's callbacks.
  function newCallbackId() {
    for (;;) {
      if (nextWord === randomWords.length) {
        randomFill(randomWords);
        nextWord = 0;
      }
      const id = (randomWords[nextWord] & 0x1FFFFF) * 0x100000000 + randomWords[nextWord + 1];
      nextWord += 2;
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
    if (entry === undefined) {
      console.warn('Veloria: no callback with id ' + String(id) + ' (the page may have been reloaded)');
      return;
    }
    if (entry.pending === true) {
      // A bridge call: whichever of its ids answers settles it and frees both.
      callbacks.delete(entry.callback);
      callbacks.delete(entry.error);
      if (id === entry.callback) {
        entry.resolve(value);
      } else {
        entry.reject(value);
      }
      return;
    }
    if (entry.once) {
      callbacks.delete(id);
    }
    if (typeof entry.fn === 'function') {
      entry.fn(value);
    }
  }

  // One emit for this document: `delivery` is {event, listeners: [[handler,
  // id], ...], payload} in registration order, the payload shared by all.
  // A listener removed by an earlier handler of the same delivery is not
  // called, as with the engine's own event listeners.
  function deliverEvent(delivery) {
    const event = delivery.event;
    const listeners = delivery.listeners;
    const payload = delivery.payload;
    for (let i = 0; i < listeners.length; i++) {
      const handler = listeners[i][0];
      const entry = callbacks.get(handler);
      if (!entry) {
        continue;
      }
      if (entry.once) {
        callbacks.delete(handler);
      }
      if (typeof entry.fn !== 'function') {
        continue;
      }
      try {
        entry.fn({ event, id: listeners[i][1], payload });
      } catch (failure) {
        reportError(failure);
      }
    }
  }

  // --- bytes and limits on the wire ---
  // The largest arguments a call may carry (the JSON text in UTF-8, or the
  // bytes themselves), the same on every transport; the host answers a
  // larger one with the same text (docs/page-api.md, Limits).
  const maxPayload = 33554432;
  const tooLarge = 'arguments exceed the bridge limit of 33554432 bytes';
  const Bytes = Uint8Array;
  // Called as tagOf(value): no argument array per call, and immune to a page
  // that later replaces Function.prototype.call.
  const tagOf = Function.prototype.call.bind(Object.prototype.toString);
  const isView = ArrayBuffer.isView;
  const apply = Reflect.apply;
  const fromCharCode = String.fromCharCode;
  const charCodeAt = String.prototype.charCodeAt;
  const encode64 = typeof window.btoa === 'function' ? window.btoa.bind(window) : null;
  const decode64 = typeof window.atob === 'function' ? window.atob.bind(window) : null;
  // The engine's own codec where it has one (they are exact inverses of
  // btoa/atob over bytes).
  const nativeTo64 = Bytes.prototype.toBase64;
  const nativeFrom64 = Bytes.fromBase64;
  const BlobType = typeof window.Blob === 'function' ? window.Blob : null;
  const blobBytes = BlobType ? BlobType.prototype.arrayBuffer : null;

  function isBytes(value) {
    return isView(value) || tagOf(value) === '[object ArrayBuffer]';
  }

  function isBlob(value) {
    const tag = tagOf(value);
    return blobBytes !== null && (tag === '[object Blob]' || tag === '[object File]');
  }

  // An ArrayBuffer or any view as a Uint8Array over the same memory.
  function byteView(value) {
    return isView(value) ? new Bytes(value.buffer, value.byteOffset, value.byteLength) : new Bytes(value);
  }

  function toBase64(value) {
    const bytes = byteView(value);
    if (typeof nativeTo64 === 'function') {
      return apply(nativeTo64, bytes, []);
    }
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += apply(fromCharCode, null, bytes.subarray(at, at + 0x8000));
    }
    return encode64(binary);
  }

  function fromBase64(text) {
    if (typeof nativeFrom64 === 'function') {
      return apply(nativeFrom64, Bytes, [text]);
    }
    const binary = decode64(text);
    const bytes = new Bytes(binary.length);
    for (let i = 0; i < binary.length; i++) {
      bytes[i] = apply(charCodeAt, binary, [i]);
    }
    return bytes;
  }

  // UTF-8 length of a JSON text, counted only where it may matter.
  function utf8Length(text) {
    // At most 3 bytes per code unit, and never fewer than one.
    if (text.length * 3 <= maxPayload || text.length > maxPayload) {
      return text.length;
    }
    let length = 0;
    for (let i = 0; i < text.length; i++) {
      const unit = apply(charCodeAt, text, [i]);
      // A surrogate pair is 4 bytes: 2 for each half.
      length += unit < 0x80 ? 1 : unit < 0x800 || (unit >= 0xD800 && unit < 0xE000) ? 2 : 3;
    }
    return length;
  }

  // Throws the limit text for arguments over the limit: `payload` is bytes
  // or the arguments' JSON text.
  function checkSize(payload) {
    if (payload === undefined) {
      return;  // no body at all
    }
    const size = typeof payload === 'string' ? utf8Length(payload) : byteView(payload).byteLength;
    if (size > maxPayload) {
      throw tooLarge;
    }
  }

  function runBytesCallback(id, text) {
    let bytes;
    try {
      bytes = fromBase64(text);
    } catch (error) {
      // A call's success callback knows its error callback.
      const entry = callbacks.get(id);
      runCallback(entry && entry.error !== undefined ? entry.error : id,
        'unreadable answer from the host: ' + String(error));
      return;
    }
    runCallback(id, bytes);
  }

  // No arguments go as `{}`; the transport writes that without building one.
  function invoke(cmd, args, options) {
    void options;  // accepted for callers that pass it; the protocol has no options
    if (typeof args === 'object' && args !== null && isBlob(args)) {
      // A Blob or File is read first and goes as its bytes.
      return apply(blobBytes, args, []).then((buffer) => invoke(cmd, buffer));
    }
    return new Promise((resolve, reject) => {
      if (typeof cmd !== 'string' || cmd.length === 0) {
        reject(new TypeError('invoke needs a command identifier'));
        return;
      }
      // One record under both ids: the fewest steps on the path every call
      // takes.
      const call = { pending: true, callback: newCallbackId(), error: 0, resolve, reject };
      callbacks.set(call.callback, call);
      call.error = newCallbackId();
      callbacks.set(call.error, call);
      try {
        core.postCall(cmd, call.callback, call.error, args);
      } catch (failure) {
        callbacks.delete(call.callback);
        callbacks.delete(call.error);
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
    deliverEvent: fixed(deliverEvent),
    topDocument: fixed(topDocument),
    listenRefusal: fixed(listenRefusal),
    runBytesCallback: fixed(runBytesCallback),
    // For the transport scripts: bytes as base64 and the size check.
    wire: { value: Object.freeze({ isBytes, toBase64, fromBase64, checkSize, tooLarge }) },
    invoke: fixed(invoke),
    event: fixed(Object.freeze({ listen, once, emit, emitTo })),
  });
})();
