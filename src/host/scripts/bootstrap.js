// Tells pages they run inside the host and gives the other host scripts their
// shared object.
(function () {
  'use strict';
  Object.defineProperty(window, 'isVeloriaShell', {
    value: true,
    writable: false,
    enumerable: false,
    configurable: false,
  });
  if (!window.__veloriaShellCore) {
    Object.defineProperty(window, '__veloriaShellCore', {
      value: { plugins: {} },
      writable: false,
      enumerable: false,
      configurable: false,
    });
  } else if (!window.__veloriaShellCore.plugins) {
    window.__veloriaShellCore.plugins = {};
  }
})();
