// F11 toggles fullscreen and shows the window frame exactly when windowed.
document.addEventListener('keydown', (event) => {
  if (event.key !== 'F11' && event.code !== 'F11') {
    return;
  }
  event.preventDefault();
  event.stopPropagation();
  // Looked up per press, so the order of document-start scripts does not matter.
  const api = window.veloriaShell;
  if (!api || !api.window || typeof api.window.getCurrentWindow !== 'function') {
    return;
  }
  const current = api.window.getCurrentWindow();
  current.isFullscreen().then((on) => {
    current.setFullscreen(!on);
    current.setDecorations(Boolean(on));
  });
}, true);
