// Page side of one bridge call. HTTP to the bridge origin first; once a request
// is refused, the channel object for the rest of this document.
(function () {
  'use strict';
  const key = __VELORIA_BRIDGE_KEY__;
  const origin = __VELORIA_BRIDGE_ORIGIN__;
  const core = window.__veloriaShellCore;
  // Taken before any page script runs, so a page that wraps them later never
  // sees the key.
  const fetchRequest = typeof window.fetch === 'function' ? window.fetch.bind(window) : null;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encodeSegment = encodeURIComponent;
  const Decoder = window.TextDecoder;
  // Objects that hold the key have no prototype: a getter a page puts on
  // Object.prototype would otherwise run with them as `this` when the engine
  // reads fetch options or JSON looks for toJSON.
  const createBare = Object.create;
  const toText = String;
  const Bytes = Uint8Array;
  const PromiseType = Promise;

  let useChannel = fetchRequest === null;

  // One JSON text with the payload last: the host reads the fields before it
  // to decide whether to read the payload at all. Bytes go as one base64
  // string, marked by `bytes`.
  function sendOverChannel(call) {
    const wire = core.wire;
    const bytes = wire.isBytes(call.payload);
    const payload = bytes ? call.payload : stringify(call.payload) ?? 'null';
    wire.checkSize(payload);
    const text = '{"cmd":' + stringify(call.cmd) + ',"callback":' + stringify(call.callback) +
      ',"error":' + stringify(call.error) + ',"key":' + stringify(key) +
      (bytes ? ',"bytes":true,"payload":"' + wire.toBase64(payload) + '"}' : ',"payload":' + payload + '}');
    window.ipc.postMessage(text);
  }

  function switchToChannel(call) {
    if (!useChannel) {
      useChannel = true;
      console.warn('Veloria: requests to ' + origin +
        ' are blocked on this page; bridge calls now go through the message channel');
    }
    try {
      sendOverChannel(call);
    } catch (error) {
      // Without a channel the call could never end; it fails instead.
      core.runCallback(call.error, error === core.wire.tooLarge ? error
        : 'the bridge cannot be reached from this page: ' + toText(error));
    }
  }

  function mediaType(header) {
    return (header || '').split(';')[0].trim().toLowerCase();
  }

  function decodeBody(type, buffer) {
    if (type === 'application/octet-stream') {
      return new Bytes(buffer);
    }
    const text = new Decoder().decode(buffer);
    return type === 'application/json' ? parse(text) : text;
  }

  function deliver(call, response) {
    const type = mediaType(response.headers.get('Content-Type'));
    response.arrayBuffer().then((buffer) => {
      // Wrong key: the host gives no answer, so neither does the call.
      if (response.status === 403 && buffer.byteLength === 0) {
        return;
      }
      let value;
      try {
        value = decodeBody(type, buffer);
      } catch (error) {
        core.runCallback(call.error, 'unreadable answer from the host: ' + toText(error));
        return;
      }
      core.runCallback(response.status === 200 ? call.callback : call.error, value);
    }, (error) => {
      core.runCallback(call.error, 'unreadable answer from the host: ' + toText(error));
    });
  }

  function sendOverHttp(call) {
    const bytes = core.wire.isBytes(call.payload);
    // Encoded and measured before the request, so a payload JSON cannot
    // carry, or one over the limit, fails the call instead of the transport.
    const body = bytes ? call.payload : stringify(call.payload);
    core.wire.checkSize(body);
    const headers = createBare(null);
    headers['Content-Type'] = bytes ? 'application/octet-stream' : 'application/json';
    headers['Veloria-Key'] = key;
    headers['Veloria-Callback'] = toText(call.callback);
    headers['Veloria-Error'] = toText(call.error);
    const init = createBare(null);
    init.method = 'POST';
    init.headers = headers;
    init.body = body;
    let request;
    try {
      request = fetchRequest(origin + '/' + encodeSegment(call.cmd), init);
    } catch (error) {
      request = PromiseType.reject(error);
    }
    request.then((response) => deliver(call, response), () => switchToChannel(call));
  }

  // The answer arrives through core.runCallback with one of the two ids.
  function postCall(cmd, callback, error, payload) {
    const call = {
      cmd: toText(cmd),
      callback,
      error,
      payload: payload === undefined ? {} : payload,
    };
    if (useChannel) {
      sendOverChannel(call);
    } else {
      sendOverHttp(call);
    }
  }

  Object.defineProperty(core, 'postCall', { value: postCall });
})();
