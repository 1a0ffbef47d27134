// The bridge's end in each frame's isolated script world, which shares the
// frame's DOM but none of its globals: page scripts cannot read what is here
// or replace the builtins used here. It alone holds the run's key, and it
// names the frame's own origin, so a page can neither learn the key nor
// speak for another origin. Calls come in from the page scripts as events on
// this document; answers go back the same way, to this frame only.
(function () {
  'use strict';
  const key = __VELORIA_BRIDGE_KEY__;
  const origin = __VELORIA_BRIDGE_ORIGIN__;
  const callEvent = 'velbridge:call';
  const answerEvent = 'velbridge:answer';
  const doc = document;
  // Computed here, where page scripts cannot reach: the host lets only the
  // top-level document listen.
  const topDocument = self.top === self;
  const handlers = self.webkit && self.webkit.messageHandlers;
  // Absent when the host could not register it: HTTP requests instead.
  const channel = handlers ? handlers.velbridge : undefined;
  // The longest call text the host reads (a head and the largest arguments
  // in base64), and its answer to a longer one. The page scripts refuse such
  // a call before sending it; a page's own event gets the same answer here,
  // so no text over the limit is ever copied into the host.
  const maxText = 4096 + 44739244;
  const tooLarge = 'arguments exceed the bridge limit of 33554432 bytes';
  // The page scripts write the error id first: `{"error":<1 to 16 digits>,`.
  const errorHead = '{"error":';

  function deliver(text) {
    doc.dispatchEvent(new CustomEvent(answerEvent, { detail: text }));
  }

  function fail(error, text) {
    deliver(JSON.stringify({ id: error, value: text }));
  }

  function reason(error) {
    return error !== null && typeof error === 'object' && typeof error.message === 'string'
      ? error.message : String(error);
  }

  // The host answers with the page scripts' text ({id, value} or {id,
  // bytes}), or with null where a call gets no answer. One handler for
  // every call: it needs nothing of the call it answers.
  function answered(answer) {
    if (typeof answer === 'string') {
      deliver(answer);
    }
  }

  // A call goes as one string, the page's text last: key, this frame's
  // origin and whether it is the top document, each ended by a line break
  // (neither a key nor an origin holds one). A string crosses to the host as
  // one copy, where an object is built and read field by field. The origin is
  // read for every call: it is the engine's, as of this call.
  const keyLine = key + '\n';
  const topLine = topDocument ? '\n1\n' : '\n0\n';

  function mediaType(header) {
    return (header || '').split(';')[0].trim().toLowerCase();
  }

  function toBase64(buffer) {
    const bytes = new Uint8Array(buffer);
    if (typeof bytes.toBase64 === 'function') {
      return bytes.toBase64();
    }
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary);
  }

  function fromBase64(text) {
    if (typeof Uint8Array.fromBase64 === 'function') {
      return Uint8Array.fromBase64(text);
    }
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  function deliverResponse(call, response, buffer) {
    // Wrong key: the host gives no answer, so neither does the call.
    if (response.status === 403 && buffer.byteLength === 0) {
      return;
    }
    const id = response.status === 200 ? call.callback : call.error;
    const type = mediaType(response.headers.get('Content-Type'));
    if (type === 'application/octet-stream') {
      deliver('{"id":' + JSON.stringify(id) + ',"bytes":"' + toBase64(buffer) + '"}');
      return;
    }
    let value = new TextDecoder().decode(buffer);
    if (type === 'application/json') {
      try {
        value = JSON.parse(value);
      } catch (error) {
        fail(call.error, 'unreadable answer from the host: ' + reason(error));
        return;
      }
    }
    deliver(JSON.stringify({ id, value }));
  }

  // The engine adds the frame's Origin header; the host reads the caller
  // from it as it reads `origin` on the channel.
  function sendOverHttp(text) {
    let call;
    let body;
    try {
      call = JSON.parse(text);
      body = call.bytes === true ? fromBase64(call.payload)
        : JSON.stringify(call.payload === undefined ? {} : call.payload);
    } catch (error) {
      fail(errorId(text), 'the call is not a JSON object in the page scripts\' form');
      return;
    }
    fetch(origin + '/' + encodeURIComponent(call.cmd), {
      method: 'POST',
      headers: {
        'Content-Type': call.bytes === true ? 'application/octet-stream' : 'application/json',
        'Veloria-Key': key,
        'Veloria-Callback': String(call.callback),
        'Veloria-Error': String(call.error),
      },
      body,
    }).then((response) => response.arrayBuffer().then(
      (buffer) => deliverResponse(call, response, buffer)))
      .catch((error) => fail(call.error, 'the bridge cannot be reached from this page: ' + reason(error)));
  }

  // Read in place, without a match object or a copy of the text.
  function errorId(text) {
    if (!text.startsWith(errorHead)) {
      return -1;
    }
    const start = errorHead.length;
    let at = start;
    let id = 0;
    for (; at < text.length && at < start + 16; at++) {
      const digit = text.charCodeAt(at) - 48;
      if (digit < 0 || digit > 9) {
        break;
      }
      id = id * 10 + digit;
    }
    if (at === start || text.charCodeAt(at) !== 44 /* , */) {
      return -1;
    }
    return Number.isSafeInteger(id) ? id : -1;
  }

  doc.addEventListener(callEvent, (event) => {
    const text = event.detail;
    if (typeof text !== 'string') {
      return;
    }
    // Only the error id is read here; the host reads the rest. Without an
    // error id a call could not even fail: left to the page.
    const error = errorId(text);
    if (error < 0) {
      return;
    }
    event.preventDefault();
    if (text.length > maxText) {
      fail(error, tooLarge);
    } else if (channel) {
      channel.postMessage(keyLine + self.origin + topLine + text)
        .then(answered, (failure) => fail(error, reason(failure)));
    } else {
      sendOverHttp(text);
    }
  });
})();
