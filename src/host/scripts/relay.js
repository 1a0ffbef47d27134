// Page side of a bridge call where the host's scripts keep the key in an
// isolated script world: the call is handed to that world as an event on
// this document, and its answer comes back the same way. Nothing here can
// prove a call; the isolated world adds the key and this frame's origin.
(function () {
  'use strict';
  const core = window.__veloriaShellCore;
  const callEvent = 'velbridge:call';
  const answerEvent = 'velbridge:answer';
  // Taken before any page script runs, so a page that replaces them later
  // still reaches the bridge (it could not learn the key either way).
  const doc = document;
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Custom = CustomEvent;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const createBare = Object.create;
  const Bytes = Uint8Array;
  const isView = ArrayBuffer.isView;
  const toArray = Array.from;
  const objectTag = Object.prototype.toString;

  // JSON has no bytes: they travel as an array of numbers.
  function wirePayload(payload) {
    if (apply(objectTag, payload, []) === '[object ArrayBuffer]') {
      return toArray(new Bytes(payload));
    }
    if (isView(payload)) {
      return toArray(new Bytes(payload.buffer, payload.byteOffset, payload.byteLength));
    }
    return payload;
  }

  // {id, value}, or {id, bytes} for a binary answer.
  apply(listen, doc, [answerEvent, (event) => {
    const text = apply(detailOf, event, []);
    if (typeof text !== 'string') {
      return;
    }
    let answer;
    try {
      answer = parse(text);
    } catch (error) {
      return;
    }
    if (answer === null || typeof answer !== 'object') {
      return;
    }
    core.runCallback(answer.id, answer.bytes !== undefined ? new Bytes(answer.bytes) : answer.value);
  }]);

  // call: {cmd, callback, error, payload}; the answer arrives through
  // core.runCallback with one of the two ids.
  function postCall(call) {
    const message = createBare(null);
    message.cmd = String(call.cmd);
    message.callback = call.callback;
    message.error = call.error;
    message.payload = wirePayload(call.payload === undefined ? {} : call.payload);
    const init = createBare(null);
    init.detail = stringify(message);
    init.cancelable = true;
    // The isolated world takes a call by cancelling its event.
    if (apply(dispatch, doc, [new Custom(callEvent, init)])) {
      core.runCallback(call.error,
        'the bridge cannot be reached from this page: no host script took the call');
    }
  }

  Object.defineProperty(core, 'postCall', { value: postCall });
})();
