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
  // Bound once: a call then passes no argument array.
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(doc);
  const listen = EventTarget.prototype.addEventListener;
  const Custom = CustomEvent;
  const detailOf = Function.prototype.call.bind(
    Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const createBare = Object.create;
  const toText = String;

  // {id, value}, or {id, bytes} for a binary answer (base64).
  Reflect.apply(listen, doc, [answerEvent, (event) => {
    const text = detailOf(event);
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
    if (typeof answer.bytes === 'string') {
      core.runBytesCallback(answer.id, answer.bytes);
    } else {
      core.runCallback(answer.id, answer.value);
    }
  }]);

  // The answer arrives through core.runCallback with one of the two ids.
  // The text starts with the error id, which is all the isolated world
  // reads of it; the payload goes last, bytes as one base64 string marked
  // by `bytes`. The ids are the bridge's own safe integers, written as JSON
  // writes them.
  function postCall(cmd, callback, error, payload) {
    const wire = core.wire;
    const head = '{"error":' + error + ',"callback":' + callback + ',"cmd":' + stringify(toText(cmd));
    let detail;
    if (payload === undefined) {
      detail = head + ',"payload":{}}';
    } else if (wire.isBytes(payload)) {
      wire.checkSize(payload);
      detail = head + ',"bytes":true,"payload":"' + wire.toBase64(payload) + '"}';
    } else {
      const payloadText = stringify(payload) ?? 'null';
      wire.checkSize(payloadText);
      detail = head + ',"payload":' + payloadText + '}';
    }
    const init = createBare(null);
    init.detail = detail;
    init.cancelable = true;
    // The isolated world takes a call by cancelling its event.
    if (dispatch(new Custom(callEvent, init))) {
      core.runCallback(error,
        'the bridge cannot be reached from this page: no host script took the call');
    }
  }

  Object.defineProperty(core, 'postCall', { value: postCall });
})();
