// Labels of the window and web view this document is shown in, and the
// path punctuation of the platform the host runs on.
(function () {
  'use strict';
  const windowLabel = __VELORIA_WINDOW_LABEL__;
  const webviewLabel = __VELORIA_WEBVIEW_LABEL__;
  const pathSeparator = __VELORIA_PATH_SEPARATOR__;
  const pathDelimiter = __VELORIA_PATH_DELIMITER__;
  window.__veloriaShellCore.metadata = Object.freeze({
    currentWindow: Object.freeze({ label: windowLabel }),
    currentWebview: Object.freeze({ windowLabel, label: webviewLabel }),
    path: Object.freeze({ separator: pathSeparator, delimiter: pathDelimiter }),
  });
})();
