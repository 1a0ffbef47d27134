// Labels of the window and web view this document is shown in.
(function () {
  'use strict';
  const windowLabel = __VELORIA_WINDOW_LABEL__;
  const webviewLabel = __VELORIA_WEBVIEW_LABEL__;
  window.__veloriaShellCore.metadata = Object.freeze({
    currentWindow: Object.freeze({ label: windowLabel }),
    currentWebview: Object.freeze({ windowLabel, label: webviewLabel }),
  });
})();
