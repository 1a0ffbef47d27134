// The channel object on WebView2. The runtime's postMessage and every builtin
// used here are taken before any page script runs: a page that replaces them
// later must never see a call, and the key it carries, go past.
(function () {
  'use strict';
  const webview = window.chrome && window.chrome.webview;
  const post = webview && typeof webview.postMessage === 'function' ? webview.postMessage : null;
  const apply = Reflect.apply;
  const TypeErrorType = TypeError;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (text) => {
        if (post === null) {
          throw new TypeErrorType('the message channel is not available in this document');
        }
        apply(post, webview, [text]);
      },
    }),
  });
})();
