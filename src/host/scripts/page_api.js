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

  // The close handling of this document's window: one host listener that
  // holds the window's closes, asking every onCloseRequested handler once per
  // request and answering once. Other listeners of the event only observe.
  const closing = {
    handlers: [],
    listening: null,   // promise of the host listener's id, while registered
    handlerId: 0,
    asking: false,
    prevented: false,  // the last request was prevented: close() finishes it
    answered: false,
  };

  function closeLabel() {
    return core.metadata.currentWindow.label;
  }

  function answerClose(answer) {
    return invoke('plugin:window|close', { label: closeLabel(), answer });
  }

  function reportFailure(failure) {
    console.error(failure);
  }

  async function askCloseHandlers(delivered) {
    if (closing.asking) {
      return;
    }
    closing.asking = true;
    closing.prevented = false;
    closing.answered = false;
    let prevented = false;
    const event = Object.freeze({
      event: delivered.event,
      id: delivered.id,
      payload: delivered.payload,
      windowLabel: closeLabel(),
      // Told at once: the host closes a window whose page does not answer
      // within a few seconds, however long the handler then takes.
      preventDefault() {
        if (prevented) {
          return;
        }
        prevented = true;
        if (!closing.answered) {
          closing.prevented = true;
          answerClose('prevent').catch(reportFailure);
        }
      },
      isPreventDefault() { return prevented; },
    });
    const handlers = closing.handlers.slice();
    for (let i = 0; i < handlers.length; i++) {
      try {
        await handlers[i](event);
      } catch (failure) {
        // A handler that fails before preventing must not keep the window
        // from ever closing.
        reportFailure(failure);
      }
    }
    closing.asking = false;
    if (!prevented && !closing.answered) {
      closing.answered = true;
      await answerClose('close');
    }
  }

  function holdCloses() {
    if (closing.listening === null) {
      if (!core.topDocument) {
        return Promise.reject(core.listenRefusal);
      }
      const handlerId = core.transformCallback(askCloseHandlers, false);
      closing.handlerId = handlerId;
      const target = { kind: 'Window', label: closeLabel() };
      closing.listening = invoke('plugin:event|listen',
        { event: closeRequested, target, handler: handlerId, holdsClose: true });
      closing.listening.catch(() => {
        if (closing.handlerId === handlerId) {
          core.unregisterCallback(handlerId);
          closing.listening = null;
        }
      });
    }
    return closing.listening;
  }

  function releaseCloses() {
    const listening = closing.listening;
    core.unregisterCallback(closing.handlerId);
    closing.listening = null;
    return listening.then((eventId) => invoke('plugin:event|unlisten', { event: closeRequested, eventId }));
  }

  function onCloseRequested(handler) {
    if (typeof handler !== 'function') {
      return Promise.reject(new TypeError('onCloseRequested needs a function'));
    }
    const entry = (event) => handler(event);
    closing.handlers.push(entry);
    return holdCloses().then(() => {
      let registered = true;
      return () => {
        if (!registered) {
          return Promise.resolve();
        }
        registered = false;
        const at = closing.handlers.indexOf(entry);
        if (at >= 0) {
          closing.handlers.splice(at, 1);
        }
        return closing.handlers.length === 0 && closing.listening !== null
          ? releaseCloses() : Promise.resolve();
      };
    }, (failure) => {
      const at = closing.handlers.indexOf(entry);
      if (at >= 0) {
        closing.handlers.splice(at, 1);
      }
      throw failure;
    });
  }

  // While the handlers are asked, or after they prevented the last request,
  // close() finishes that request instead of asking them again.
  function closeWindow() {
    if (closing.asking || closing.prevented) {
      closing.answered = true;
      closing.prevented = false;
      return answerClose('close');
    }
    return invoke('plugin:window|close', { label: closeLabel() });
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
      close: closeWindow,
      monitorFromPoint: (x, y) => invoke('plugin:window|monitor_from_point', { label, x, y }),
      listen: (event, handler) => events.listen(event, handler, { target }),
      once: (event, handler) => events.once(event, handler, { target }),
      emit: (event, payload) => events.emit(event, payload),
      onCloseRequested,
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

  // --- path and image ---
  const pathPunctuation = core.metadata.path;
  const ByteArray = Uint8Array;
  const isView = ArrayBuffer.isView;
  const objectTag = Object.prototype.toString;
  const freeze = Object.freeze;

  const folderNames = ['home', 'desktop', 'documents', 'downloads', 'pictures', 'music', 'videos',
    'public', 'templates', 'fonts', 'config', 'data', 'local_data', 'cache', 'temp', 'runtime',
    'executable', 'resource', 'log', 'app_config', 'app_data', 'app_local_data', 'app_cache',
    'app_log'];
  const folders = {};
  for (const name of folderNames) {
    folders[name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase())] = name;
  }

  const path = freeze({
    sep: pathPunctuation.separator,
    delimiter: pathPunctuation.delimiter,
    folders: freeze(folders),
    basename: (path, ext) => invoke('plugin:path|basename', { path, ext: ext ?? null }),
    dirname: (path) => invoke('plugin:path|dirname', { path }),
    extname: (path) => invoke('plugin:path|extname', { path }),
    isAbsolute: (path) => invoke('plugin:path|is_absolute', { path }),
    join: (...paths) => invoke('plugin:path|join', { paths }),
    normalize: (path) => invoke('plugin:path|normalize', { path }),
    resolve: (...paths) => invoke('plugin:path|resolve', { paths }),
    resolveDirectory: (directory, path) =>
      invoke('plugin:path|resolve_directory', { directory, path: path ?? null }),
  });

  const ByteView = DataView;
  const isArray = Array.isArray;
  const bytesFrom = Uint8Array.from.bind(Uint8Array);
  const isInteger = Number.isInteger;
  const rids = new WeakMap();

  const BlobType = typeof window.Blob === 'function' ? window.Blob : null;
  const blobBytes = BlobType ? BlobType.prototype.arrayBuffer : null;

  // Bytes as a Uint8Array over the caller's memory where possible; a Blob or
  // File as a promise of its bytes.
  function asBytes(value, what) {
    if (value instanceof ByteArray) {
      return value;
    }
    const tag = objectTag.call(value);
    if (blobBytes !== null && (tag === '[object Blob]' || tag === '[object File]')) {
      return Reflect.apply(blobBytes, value, []).then((buffer) => new ByteArray(buffer));
    }
    if (objectTag.call(value) === '[object ArrayBuffer]') {
      return new ByteArray(value);
    }
    if (isView(value)) {
      return new ByteArray(value.buffer, value.byteOffset, value.byteLength);
    }
    if (isArray(value)) {
      return bytesFrom(value);
    }
    throw new TypeError(what + ' must be bytes: a Uint8Array, an ArrayBuffer, a Blob or an array of numbers');
  }

  function pixelCount(value, what) {
    if (!isInteger(value) || value < 0 || value > 0xFFFFFFFF) {
      throw new TypeError(what + ' must be a whole number of pixels');
    }
    return value;
  }

  // Every transport answers bytes as a Uint8Array.
  const toBytes = (value) => (value instanceof ByteArray ? value : bytesFrom(value));

  // An image held by the host; the page frees it with close().
  class Image {
    constructor(rid) {
      rids.set(this, rid);
      freeze(this);
    }

    get rid() {
      return rids.get(this);
    }

    // Pixels travel as the raw body: width and height as 32-bit
    // little-endian numbers, then the RGBA bytes.
    static new(rgba, width, height) {
      try {
        const pixels = asBytes(rgba, 'rgba');
        pixelCount(width, 'width');
        pixelCount(height, 'height');
        return Promise.resolve(pixels).then((bytes) => {
          const framed = new ByteArray(8 + bytes.byteLength);
          const header = new ByteView(framed.buffer);
          header.setUint32(0, width, true);
          header.setUint32(4, height, true);
          framed.set(bytes, 8);
          return invoke('plugin:image|new', framed);
        }).then((rid) => new Image(rid));
      } catch (error) {
        return Promise.reject(error);
      }
    }

    static fromBytes(bytes) {
      try {
        return Promise.resolve(asBytes(bytes, 'bytes'))
          .then((data) => invoke('plugin:image|from_bytes', data)).then((rid) => new Image(rid));
      } catch (error) {
        return Promise.reject(error);
      }
    }

    // Only files the player dropped on this window (veloria:drag-drop).
    static fromPath(path) {
      return invoke('plugin:image|from_path', { path }).then((rid) => new Image(rid));
    }

    rgba() {
      return invoke('plugin:image|rgba', { rid: this.rid }).then(toBytes);
    }

    size() {
      return invoke('plugin:image|size', { rid: this.rid });
    }

    close() {
      return invoke('plugin:resources|close', { rid: this.rid });
    }
  }
  freeze(Image.prototype);
  freeze(Image);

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
    // Menu classes (menu_api.js).
    menu: core.menu,
    app: Object.freeze({
      getName: () => invoke('plugin:app|name'),
      getVersion: () => invoke('plugin:app|version'),
      getIdentifier: () => invoke('plugin:app|identifier'),
      getBundleType: () => invoke('plugin:app|bundle_type'),
      getShellVersion: () => invoke('plugin:app|shell_version'),
    }),
    path,
    image: freeze({ Image }),
  });
  Object.defineProperty(window, 'veloriaShell', { value: api, enumerable: true });
})();
