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

  function deliver(text) {
    doc.dispatchEvent(new CustomEvent(answerEvent, { detail: text }));
  }

  function fail(call, text) {
    deliver(JSON.stringify({ id: call.error, value: text }));
  }

  function reason(error) {
    return error !== null && typeof error === 'object' && typeof error.message === 'string'
      ? error.message : String(error);
  }

  // The host answers with the page scripts' text ({id, value} or {id,
  // bytes}), or with null where a call gets no answer.
  function sendOverChannel(call, text) {
    channel.postMessage({ key, origin: self.origin, top: topDocument, text }).then((answer) => {
      if (typeof answer === 'string') {
        deliver(answer);
      }
    }, (error) => fail(call, reason(error)));
  }

  function mediaType(header) {
    return (header || '').split(';')[0].trim().toLowerCase();
  }

  function deliverResponse(call, response, buffer) {
    // Wrong key: the host gives no answer, so neither does the call.
    if (response.status === 403 && buffer.byteLength === 0) {
      return;
    }
    const id = response.status === 200 ? call.callback : call.error;
    const type = mediaType(response.headers.get('Content-Type'));
    if (type === 'application/octet-stream') {
      deliver(JSON.stringify({ id, bytes: Array.from(new Uint8Array(buffer)) }));
      return;
    }
    let value = new TextDecoder().decode(buffer);
    if (type === 'application/json') {
      try {
        value = JSON.parse(value);
      } catch (error) {
        fail(call, 'unreadable answer from the host: ' + reason(error));
        return;
      }
    }
    deliver(JSON.stringify({ id, value }));
  }

  // The engine adds the frame's Origin header; the host reads the caller
  // from it as it reads `origin` on the channel.
  function sendOverHttp(call) {
    fetch(origin + '/' + encodeURIComponent(call.cmd), {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'Veloria-Key': key,
        'Veloria-Callback': String(call.callback),
        'Veloria-Error': String(call.error),
      },
      body: JSON.stringify(call.payload === undefined ? {} : call.payload),
    }).then((response) => response.arrayBuffer().then(
      (buffer) => deliverResponse(call, response, buffer)))
      .catch((error) => fail(call, 'the bridge cannot be reached from this page: ' + reason(error)));
  }

  function isId(value) {
    return Number.isSafeInteger(value) && value >= 0;
  }

  doc.addEventListener(callEvent, (event) => {
    const text = event.detail;
    if (typeof text !== 'string') {
      return;
    }
    let call;
    try {
      call = JSON.parse(text);
    } catch (error) {
      return;
    }
    // Without an error id a call could not even fail: left to the page.
    if (call === null || typeof call !== 'object' || !isId(call.error)) {
      return;
    }
    event.preventDefault();
    if (channel) {
      sendOverChannel(call, text);
    } else {
      sendOverHttp(call);
    }
  });
})();
