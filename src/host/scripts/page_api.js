// The global page API object, window.veloriaShell.
(function () {
  'use strict';
  const core = window.__veloriaShellCore;
  const invoke = core.invoke;
  const events = core.event;
  const closeRequested = 'veloria:close-requested';

  function getCurrentWindow() {
    const label = core.metadata.currentWindow.label;
    const target = { kind: 'Window', label };
    const current = {
      label,
      isFullscreen: () => invoke('plugin:window|is_fullscreen', { label }),
      setFullscreen: (value) => invoke('plugin:window|set_fullscreen', { label, value }),
      setDecorations: (value) => invoke('plugin:window|set_decorations', { label, value }),
      center: () => invoke('plugin:window|center', { label }),
      close: () => invoke('plugin:window|close', { label }),
      listen: (event, handler) => events.listen(event, handler, { target }),
      once: (event, handler) => events.once(event, handler, { target }),
      emit: (event, payload) => events.emit(event, payload),
      // The host holds the close while a listener exists. If the handler
      // does not prevent it, the listener goes first and close() follows, so
      // the second request passes instead of being held again.
      onCloseRequested(handler) {
        const listening = events.listen(closeRequested, async (delivered) => {
          let prevented = false;
          try {
            await handler(Object.freeze({
              event: delivered.event,
              id: delivered.id,
              payload: delivered.payload,
              windowLabel: label,
              preventDefault() { prevented = true; },
              isPreventDefault() { return prevented; },
            }));
          } catch (failure) {
            // A handler that fails before preventing must not keep the
            // window from ever closing.
            console.error(failure);
          }
          if (!prevented) {
            const unlisten = await listening;
            await unlisten();
            await current.close();
          }
        }, { target });
        return listening;
      },
    };
    return Object.freeze(current);
  }

  const api = Object.freeze({
    core: Object.freeze({ invoke }),
    window: Object.freeze({ getCurrentWindow }),
    event: Object.freeze({
      listen: events.listen,
      once: events.once,
      emit: events.emit,
      emitTo: events.emitTo,
    }),
    // Menu classes (menu_api.js).
    menu: core.menu,
    app: Object.freeze({
      getName: () => invoke('plugin:app|name'),
      getVersion: () => invoke('plugin:app|version'),
      getIdentifier: () => invoke('plugin:app|identifier'),
      getBundleType: () => invoke('plugin:app|bundle_type'),
      getShellVersion: () => invoke('plugin:app|shell_version'),
    }),
  });
  Object.defineProperty(window, 'veloriaShell', { value: api, enumerable: true });
})();
