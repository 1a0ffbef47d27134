// The global page API object, window.veloriaShell.
(function () {
  'use strict';
  const core = window.__veloriaShellCore;
  const invoke = core.invoke;
  const events = core.event;
  const closeRequested = 'veloria:close-requested';
  // Window changes the host reports, at most one of each per frame.
  const windowChanges = Object.freeze({
    onResize: 'veloria:window-resized',
    onMove: 'veloria:window-moved',
    onFocusChange: 'veloria:window-focus',
    onScaleChange: 'veloria:window-scale-changed',
    onThemeChange: 'veloria:window-theme-changed',
  });
  // Commands that take only the window's label, by page-side name.
  const windowQueries = Object.freeze({
    isMaximized: 'is_maximized',
    isMinimized: 'is_minimized',
    isFocused: 'is_focused',
    isDecorated: 'is_decorated',
    isResizable: 'is_resizable',
    isEnabled: 'is_enabled',
    isMaximizable: 'is_maximizable',
    isMinimizable: 'is_minimizable',
    isClosable: 'is_closable',
    isVisible: 'is_visible',
    isAlwaysOnTop: 'is_always_on_top',
    innerPosition: 'inner_position',
    outerPosition: 'outer_position',
    innerSize: 'inner_size',
    outerSize: 'outer_size',
    scaleFactor: 'scale_factor',
    cursorPosition: 'cursor_position',
    currentMonitor: 'current_monitor',
    primaryMonitor: 'primary_monitor',
    availableMonitors: 'available_monitors',
    title: 'title',
    theme: 'theme',
    internalToggleMaximize: 'internal_toggle_maximize',
    activityName: 'activity_name',
    sceneIdentifier: 'scene_identifier',
  });
  // Taken at start: page code may replace builtins and iterators later.
  const queryNames = Object.freeze(Object.keys(windowQueries));
  const changeNames = Object.freeze(Object.keys(windowChanges));

  function windowQuery(label, command) {
    return () => invoke('plugin:window|' + command, { label });
  }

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
      monitorFromPoint: (x, y) => invoke('plugin:window|monitor_from_point', { label, x, y }),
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
    for (let i = 0; i < queryNames.length; i++) {
      current[queryNames[i]] = windowQuery(label, windowQueries[queryNames[i]]);
    }
    // Each handler gets {event, id, payload}; the promise resolves to the
    // function that stops listening.
    for (let i = 0; i < changeNames.length; i++) {
      const event = windowChanges[changeNames[i]];
      current[changeNames[i]] = (handler) => events.listen(event, handler, { target });
    }
    return Object.freeze(current);
  }

  // Monitor and cursor queries answer the same from any window: ask through
  // the window of this document.
  function currentWindowQuery(command) {
    return windowQuery(core.metadata.currentWindow.label, command);
  }

  function getCurrentWebview() {
    const { label, windowLabel } = core.metadata.currentWebview;
    return Object.freeze({
      label,
      windowLabel,
      position: () => invoke('plugin:webview|webview_position', { label }),
      size: () => invoke('plugin:webview|webview_size', { label }),
      internalToggleDevtools: () => invoke('plugin:webview|internal_toggle_devtools', { label }),
    });
  }

  const api = Object.freeze({
    core: Object.freeze({ invoke }),
    window: Object.freeze({
      getCurrentWindow,
      getAllWindows: () => invoke('plugin:window|get_all_windows'),
      currentMonitor: currentWindowQuery('current_monitor'),
      primaryMonitor: currentWindowQuery('primary_monitor'),
      availableMonitors: currentWindowQuery('available_monitors'),
      cursorPosition: currentWindowQuery('cursor_position'),
      monitorFromPoint: (x, y) => invoke('plugin:window|monitor_from_point',
        { label: core.metadata.currentWindow.label, x, y }),
    }),
    webview: Object.freeze({
      getCurrentWebview,
      getAllWebviews: () => invoke('plugin:webview|get_all_webviews'),
    }),
    event: Object.freeze({
      listen: events.listen,
      once: events.once,
      emit: events.emit,
      emitTo: events.emitTo,
    }),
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
