// The browser side of window.veloriaShell: answers the calls the client's own
// page scripts (appended below this part) make, from what a plain browser
// has. Window and monitor queries read window and screen, window events come
// from DOM events, close requests from the page's unload, images go through
// a canvas, menus are recorded and shown as plain HTML. What only the client
// can do rejects with a text that says so.
(function () {
  'use strict';
  if (window.__veloriaShellCore) {
    return;  // inside the client, or loaded twice: the real API stays
  }
  const version = __VELORIA_STAND_IN_VERSION__;
  const identifier = 'com.brightmere.veloria';
  const label = 'main';
  const core = {};
  Object.defineProperty(window, '__veloriaShellCore', { value: core });
  core.plugins = {};
  core.metadata = Object.freeze({
    currentWindow: Object.freeze({ label }),
    currentWebview: Object.freeze({ windowLabel: label, label }),
    path: Object.freeze({ separator: '/', delimiter: ':' }),
  });

  const fail = (text) => { throw new StandInRefusal(text); };
  class StandInRefusal {
    constructor(text) { this.text = text; }
  }
  const clientOnly = (cmd) => () =>
    fail(cmd + ' needs the Veloria client: a plain browser cannot do it (browser stand-in)');

  // ---- arguments, as the client checks them ----
  function field(args, name, type) {
    if (args === null || typeof args !== 'object' || Array.isArray(args) || ArrayBuffer.isView(args)) {
      fail('arguments must be a JSON object');
    }
    const value = args[name];
    if (value === undefined || value === null) fail('missing argument `' + name + '`');
    if (type === 'string' && typeof value !== 'string') fail('argument `' + name + '` must be a string');
    if (type === 'boolean' && typeof value !== 'boolean') fail('argument `' + name + '` must be a boolean');
    if (type === 'count' && !(Number.isInteger(value) && value >= 0)) {
      fail('argument `' + name + '` must be a non-negative integer');
    }
    return value;
  }
  const optional = (args, name, type) => (args[name] === undefined || args[name] === null ? null : field(args, name, type));

  // ---- window and monitors, in physical pixels ----
  const ratio = () => window.devicePixelRatio || 1;
  const px = (value) => Math.round(value * ratio());
  const fullscreen = () => Boolean(document.fullscreenElement);
  const innerSize = () => ({ width: px(window.innerWidth), height: px(window.innerHeight) });
  const outerPosition = () => ({ x: px(window.screenX), y: px(window.screenY) });
  function monitor() {
    const s = window.screen;
    const left = s.availLeft || 0;
    const top = s.availTop || 0;
    return {
      name: 'screen',
      position: { x: 0, y: 0 },
      size: { width: px(s.width), height: px(s.height) },
      workArea: { position: { x: px(left), y: px(top) }, size: { width: px(s.availWidth), height: px(s.availHeight) } },
      scaleFactor: ratio(),
    };
  }
  const contains = (m, x, y) => x >= m.position.x && y >= m.position.y &&
    x - m.position.x < m.size.width && y - m.position.y < m.size.height;
  const maximized = () => !fullscreen() && window.outerWidth >= window.screen.availWidth &&
    window.outerHeight >= window.screen.availHeight;
  const theme = () => (window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light');
  let cursor = { x: 0, y: 0 };  // the last pointer position seen; (0, 0) before any
  window.addEventListener('pointermove', (e) => { cursor = { x: px(e.screenX), y: px(e.screenY) }; }, true);

  function onlyThisWindow(args) {
    const asked = field(args, 'label', 'string');
    if (asked !== label) fail('window `' + asked + '` not found');
  }
  function windowCommand(answer) {
    return (args) => { onlyThisWindow(args); return answer(args); };
  }

  // ---- events ----
  const eventName = /^[A-Za-z0-9\-/:_]+$/;
  const listeners = [];  // {event, id, handler, target}
  const maxListeners = 1000;
  let nextListener = 1;
  function checkName(name) {
    if (typeof name !== 'string' || !eventName.test(name)) {
      fail("invalid event name: only letters, digits, '-', '/', ':' and '_' are allowed");
    }
    return name;
  }
  function checkTarget(target) {
    if (target === null || typeof target !== 'object' || typeof target.kind !== 'string') {
      fail('event target needs a `kind` of Any, Window or Webview');
    }
    if (target.kind === 'Any') return target;
    if (target.kind !== 'Window' && target.kind !== 'Webview') fail('unknown event target kind `' + target.kind + '`');
    if (typeof target.label !== 'string' || target.label === '') {
      fail('event target of kind ' + target.kind + ' needs a valid `label`');
    }
    return target;
  }
  const reaches = (listening, target) => target.kind === 'Any' || listening.kind === 'Any' ||
    listening.label === target.label;
  // As the client does: one delivery for the page, in registration order.
  function deliver(event, payload, target) {
    const reached = listeners.filter((l) => l.event === event && reaches(l.target, target));
    if (reached.length > 0) {
      core.deliverEvent({ event, listeners: reached.map((l) => [l.handler, l.id]),
        payload: payload === undefined ? null : payload });
    }
  }
  const hasListener = (event) => listeners.some((l) => l.event === event);
  // Host events go to this window; like the client, at most one of a kind per
  // frame and never the same value twice in a row.
  const lastSent = new Map();
  const pending = new Map();
  function hostEvent(event, payload) {
    pending.set(event, payload);
    if (pending.size === 1) {
      window.requestAnimationFrame(() => {
        for (const [name, value] of pending) {
          const text = JSON.stringify(value);
          if (lastSent.get(name) !== text) {
            lastSent.set(name, text);
            deliver(name, value, { kind: 'Window', label });
          }
        }
        pending.clear();
      });
    }
  }
  window.addEventListener('resize', () => hostEvent('veloria:window-resized', innerSize()));
  window.addEventListener('focus', () => hostEvent('veloria:window-focus', true));
  window.addEventListener('blur', () => hostEvent('veloria:window-focus', false));
  let lastPosition = outerPosition();
  window.setInterval(() => {  // browsers fire no event when a window moves
    const now = outerPosition();
    if (now.x !== lastPosition.x || now.y !== lastPosition.y) {
      lastPosition = now;
      hostEvent('veloria:window-moved', now);
    }
  }, 250);
  function watchScale() {
    if (!window.matchMedia) return;
    const query = window.matchMedia('(resolution: ' + ratio() + 'dppx)');
    query.addEventListener('change', () => {
      hostEvent('veloria:window-scale-changed', { scaleFactor: ratio(), size: innerSize() });
      watchScale();
    }, { once: true });
  }
  watchScale();
  if (window.matchMedia) {
    window.matchMedia('(prefers-color-scheme: dark)')
      .addEventListener('change', () => hostEvent('veloria:window-theme-changed', theme()));
  }
  // A page cannot hold a browser tab open; the close request is delivered
  // while the page goes, so handlers can save what they can.
  let closing = false;
  window.addEventListener('beforeunload', () => {
    if (!closing && hasListener('veloria:close-requested')) {
      deliver('veloria:close-requested', null, { kind: 'Window', label });
    }
  });
  function closeWindow() {
    if (hasListener('veloria:close-requested')) {
      deliver('veloria:close-requested', null, { kind: 'Window', label });
    } else {
      closing = true;
      window.close();  // the browser may keep a tab it did not open by script
    }
    return null;
  }

  // ---- paths: POSIX rules, over a made-up folder layout ----
  function normalize(path) {
    if (path === '') return '.';
    const absolute = path.startsWith('/');
    const parts = [];
    for (const part of path.split('/')) {
      if (part === '' || part === '.') continue;
      if (part === '..') {
        if (parts.length > 0 && parts[parts.length - 1] !== '..') parts.pop();
        else if (!absolute) parts.push('..');
      } else {
        parts.push(part);
      }
    }
    const joined = parts.join('/');
    return absolute ? '/' + joined : (joined || '.');
  }
  const trimmed = (path) => (path.length > 1 ? path.replace(/\/+$/, '') || '/' : path);
  function basename(path, ext) {
    const base = trimmed(path).split('/').pop();
    return ext && base !== ext && base.endsWith(ext) ? base.slice(0, -ext.length) : base;
  }
  function dirname(path) {
    const t = trimmed(path);
    const at = t.lastIndexOf('/');
    if (at < 0) return '.';
    return at === 0 ? '/' : t.slice(0, at);
  }
  function extname(path) {
    const base = basename(path);
    const at = base.lastIndexOf('.');
    return at <= 0 ? '' : base.slice(at);
  }
  const workingFolder = '/browser/working-folder';
  function paths(args) {
    const list = args.paths;
    if (!Array.isArray(list) || list.some((p) => typeof p !== 'string')) fail('argument `paths` must be an array of strings');
    return list;
  }
  const folderNames = ['home', 'desktop', 'documents', 'downloads', 'pictures', 'music', 'videos',
    'public', 'templates', 'fonts', 'config', 'data', 'local_data', 'cache', 'temp', 'runtime',
    'executable', 'resource', 'log', 'app_config', 'app_data', 'app_local_data', 'app_cache', 'app_log'];
  function resolveDirectory(args) {
    const folder = field(args, 'directory', 'string');
    if (!folderNames.includes(folder)) fail('unknown folder `' + folder + '`');
    let base = '/browser/' + folder;
    if (folder.startsWith('app_')) base = '/browser/' + folder.slice(4) + '/' + identifier + (folder === 'app_log' ? '/logs' : '');
    const rest = optional(args, 'path', 'string');
    if (rest === null || rest === '') return base;
    const inside = normalize(rest);
    if (rest.startsWith('/') || inside === '..' || inside.startsWith('../')) {
      fail('path `' + rest + '` leaves the ' + folder + ' folder: give a relative path without `..` out of it');
    }
    return inside === '.' ? base : base + '/' + inside;
  }

  // ---- resources: images and menus of this page ----
  const resources = new Map();
  let nextRid = 1;
  function hold(kind, value) {
    const rid = nextRid++;
    resources.set(rid, { kind, value });
    return rid;
  }
  function held(args, kind) {
    const rid = field(args, 'rid', 'count');
    const found = resources.get(rid);
    if (!found) fail('resource ' + rid + ' not found');
    if (found.kind !== kind) fail('resource ' + rid + ' is ' + found.kind + ', not ' + kind);
    return found.value;
  }

  const maxSide = 16384;
  function checkImageSize(width, height) {
    if (width === 0 || height === 0) fail('image of ' + width + ' x ' + height + ' pixels is empty');
    if (width > maxSide || height > maxSide) {
      fail('image of ' + width + ' x ' + height + ' pixels is too large: at most ' + maxSide + ' pixels a side');
    }
  }
  function newImage(body) {
    if (!(body instanceof Uint8Array)) fail('expected raw bytes, got JSON arguments');
    const header = new DataView(body.buffer, body.byteOffset, body.byteLength);
    const width = header.getUint32(0, true);
    const height = header.getUint32(4, true);
    const rgba = body.slice(8);
    const needed = width * height * 4;
    if (rgba.length !== needed) {
      fail('rgba holds ' + rgba.length + ' bytes, but a ' + width + ' x ' + height +
        ' image needs width x height x 4 = ' + needed);
    }
    checkImageSize(width, height);
    return hold('image', { width, height, rgba });
  }
  function formatOf(bytes) {
    const starts = (...sig) => sig.every((b, i) => bytes[i] === b);
    if (starts(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A)) return 'PNG';
    if (starts(0xFF, 0xD8, 0xFF)) return 'JPEG';
    if (starts(0x47, 0x49, 0x46, 0x38)) return 'GIF';
    if (starts(0x42, 0x4D)) return 'BMP';
    if (starts(0x00, 0x00, 0x01, 0x00)) return 'ICO';
    return null;
  }
  async function imageFromBytes(body) {
    if (!(body instanceof Uint8Array)) fail('expected raw bytes, got JSON arguments');
    const format = formatOf(body);
    if (format === null) fail('not an image this host reads: expected PNG, ICO, JPEG, BMP or GIF');
    let bitmap;
    try {
      bitmap = await window.createImageBitmap(new Blob([body]));
    } catch (error) {
      fail('cannot read the ' + format + ' image: ' + String(error && error.message ? error.message : error));
    }
    checkImageSize(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    return hold('image', { width: bitmap.width, height: bitmap.height, rgba: new Uint8Array(pixels.buffer.slice(0)) });
  }

  // Menus: the model the client keeps, shown as HTML.
  const predefinedText = {
    cut: 'Cut', copy: 'Copy', paste: 'Paste', select_all: 'Select All', undo: 'Undo', redo: 'Redo',
    minimize: 'Minimize', maximize: 'Maximize', fullscreen: 'Toggle Full Screen', close_window: 'Close Window',
    quit: 'Quit', separator: null,
  };
  const maxItems = 1000;
  function menuItem(menu, description) {
    if (description === null || typeof description !== 'object' || Array.isArray(description)) fail('an item must be an object');
    let id = description.id;
    if (id === undefined || id === null) {
      do { id = 'item-' + menu.nextId++; } while (menu.items.some((i) => i.id === id));
    } else if (typeof id !== 'string' || menu.items.some((i) => i.id === id)) {
      fail('argument `id` must be a string not used in this menu');
    }
    const kind = description.kind || 'normal';
    if (kind === 'separator') return { kind, id };
    if (kind === 'predefined') {
      if (!(description.item in predefinedText)) fail('unknown predefined item `' + description.item + '`');
      if (description.item === 'separator') return { kind: 'separator', id };
      return { kind, id, item: description.item, text: description.text ?? predefinedText[description.item] };
    }
    if (typeof description.text !== 'string') fail('missing argument `text`');
    const item = { kind, id, text: description.text, enabled: description.enabled !== false,
      accelerator: description.accelerator ?? null };
    if (kind === 'check') item.checked = Boolean(description.checked);
    if (kind === 'icon') item.icon = description.icon ?? null;
    if (kind === 'submenu') {
      held({ rid: description.rid }, 'menu');
      item.rid = description.rid;
    }
    return item;
  }
  function addItems(menu, list, position) {
    if (!Array.isArray(list)) fail('argument `items` must be an array');
    if (menu.items.length + list.length > maxItems) fail('a menu holds at most ' + maxItems + ' items');
    const added = [];
    for (const description of list) {
      const item = menuItem(menu, description);
      menu.items.splice(position + added.length, 0, item);
      added.push(item);
    }
    render();
    return added.map((i) => Object.assign({}, i));
  }
  function findItem(args) {
    const menu = held(args, 'menu');
    const id = field(args, 'id', 'string');
    const item = menu.items.find((i) => i.id === id);
    if (!item) fail('item `' + id + '` not found in menu ' + args.rid);
    return item;
  }
  const newMenu = () => ({ items: [], nextId: 1 });
  function createDefault() {
    const rid = hold('menu', newMenu());
    const edit = hold('menu', newMenu());
    const win = hold('menu', newMenu());
    addItems(resources.get(edit).value, ['undo', 'redo', 'separator', 'cut', 'copy', 'paste', 'select_all']
      .map((item) => ({ kind: 'predefined', item })), 0);
    addItems(resources.get(win).value, ['minimize', 'maximize', 'separator', 'close_window']
      .map((item) => ({ kind: 'predefined', item })), 0);
    addItems(resources.get(rid).value, [{ kind: 'submenu', text: 'Edit', rid: edit }, { kind: 'submenu', text: 'Window', rid: win }], 0);
    return { rid, items: resources.get(rid).value.items };
  }

  let windowMenu = null;  // rid of this window's menu bar
  let popup = null;       // {rid, at}
  function pick(rid, item) {
    if (item.kind === 'check') item.checked = !item.checked;
    popup = null;
    render();
    if (item.kind === 'predefined') {
      if (item.item === 'fullscreen') {
        (fullscreen() ? document.exitFullscreen() : document.documentElement.requestFullscreen()).catch(() => {});
      } else if (item.item === 'close_window' || item.item === 'quit') {
        closeWindow();
      } else if (['cut', 'copy', 'paste', 'select_all', 'undo', 'redo'].includes(item.item)) {
        document.execCommand(item.item === 'select_all' ? 'selectAll' : item.item);
      }
      return;
    }
    const payload = { menu: rid, id: item.id };
    if (item.kind === 'check') payload.checked = item.checked;
    deliver('veloria:menu-event', payload, { kind: 'Window', label });
  }
  function menuElement(rid, depth) {
    const entry = resources.get(rid);
    const list = document.createElement('ul');
    list.style.cssText = 'list-style:none;margin:0;padding:2px;background:#f4f4f4;color:#111;font:13px sans-serif;border:1px solid #aaa';
    if (!entry || depth > 8) return list;
    for (const item of entry.value.items) {
      const row = document.createElement('li');
      row.dataset.veloriaItem = item.id;
      if (item.kind === 'separator') {
        row.appendChild(document.createElement('hr'));
      } else if (item.kind === 'submenu') {
        const details = document.createElement('details');
        const summary = document.createElement('summary');
        summary.textContent = item.text;
        details.append(summary, menuElement(item.rid, depth + 1));
        row.appendChild(details);
      } else {
        const button = document.createElement('button');
        button.type = 'button';
        button.disabled = item.enabled === false;
        button.textContent = (item.kind === 'check' ? (item.checked ? '\u2611 ' : '\u2610 ') : '') + item.text +
          (item.accelerator ? '  (' + item.accelerator + ')' : '');
        button.addEventListener('click', () => pick(rid, item));
        row.appendChild(button);
      }
      list.appendChild(row);
    }
    return list;
  }
  function render() {
    if (!document.body) return;
    for (const old of document.querySelectorAll('[data-veloria-stand-in]')) old.remove();
    if (windowMenu !== null && resources.has(windowMenu)) {
      const bar = menuElement(windowMenu, 0);
      bar.dataset.veloriaStandIn = 'window-menu';
      bar.style.cssText += ';position:fixed;top:0;right:0;z-index:2147483647;display:flex;gap:8px';
      document.body.appendChild(bar);
    }
    if (popup !== null && resources.has(popup.rid)) {
      const menu = menuElement(popup.rid, 0);
      menu.dataset.veloriaStandIn = 'popup';
      menu.style.cssText += ';position:fixed;z-index:2147483647;left:' + popup.at.x + 'px;top:' + popup.at.y + 'px';
      document.body.appendChild(menu);
    }
  }
  document.addEventListener('DOMContentLoaded', render);

  // ---- the commands ----
  const S = 'string';
  const B = 'boolean';
  const commands = {
    app: {
      name: () => 'Veloria',
      version: () => version,
      identifier: () => identifier,
      bundle_type: () => 'browser',
      shell_version: () => version,
      supports_multiple_windows: () => false,
    },
    event: {
      listen: (args) => {
        const event = checkName(field(args, 'event', S));
        const target = checkTarget(args.target ?? { kind: 'Any' });
        // The client's limit per document.
        if (listeners.length >= maxListeners) {
          fail('too many listeners: this page already has ' + listeners.length + '; remove one with unlisten first');
        }
        const id = nextListener++;
        listeners.push({ event, id, handler: field(args, 'handler', 'count'), target });
        return id;
      },
      unlisten: (args) => {
        const at = listeners.findIndex((l) => l.event === args.event && l.id === args.eventId);
        if (at >= 0) listeners.splice(at, 1);
        return null;
      },
      emit: (args) => {
        const event = checkName(field(args, 'event', S));
        if (event.startsWith('veloria:')) fail('events named veloria:... are sent by the client only');
        deliver(event, args.payload, { kind: 'Any' });
        return null;
      },
      emit_to: (args) => {
        const event = checkName(field(args, 'event', S));
        if (event.startsWith('veloria:')) fail('events named veloria:... are sent by the client only');
        deliver(event, args.payload, checkTarget(args.target));
        return null;
      },
    },
    window: {
      is_fullscreen: windowCommand(fullscreen),
      set_fullscreen: windowCommand(async (args) => {
        const on = field(args, 'value', B);
        try {
          if (on && !fullscreen()) await document.documentElement.requestFullscreen();
          if (!on && fullscreen()) await document.exitFullscreen();
        } catch (error) {
          fail('the browser refused fullscreen: ' + String(error && error.message ? error.message : error));
        }
        return null;
      }),
      set_decorations: windowCommand(clientOnly('plugin:window|set_decorations')),
      center: windowCommand(clientOnly('plugin:window|center')),
      close: windowCommand(closeWindow),
      is_maximized: windowCommand(maximized),
      is_minimized: windowCommand(() => document.visibilityState === 'hidden'),
      is_focused: windowCommand(() => document.hasFocus()),
      is_decorated: windowCommand(() => !fullscreen()),
      is_resizable: windowCommand(() => true),
      is_enabled: windowCommand(() => true),
      is_maximizable: windowCommand(() => true),
      is_minimizable: windowCommand(() => true),
      is_closable: windowCommand(() => true),
      is_visible: windowCommand(() => document.visibilityState === 'visible'),
      is_always_on_top: windowCommand(() => false),
      inner_position: windowCommand(() => ({
        x: px(window.screenX + (window.outerWidth - window.innerWidth) / 2),
        y: px(window.screenY + window.outerHeight - window.innerHeight),
      })),
      outer_position: windowCommand(outerPosition),
      inner_size: windowCommand(innerSize),
      outer_size: windowCommand(() => ({ width: px(window.outerWidth), height: px(window.outerHeight) })),
      scale_factor: windowCommand(ratio),
      cursor_position: windowCommand(() => Object.assign({}, cursor)),
      current_monitor: windowCommand(monitor),
      primary_monitor: windowCommand(monitor),
      available_monitors: windowCommand(() => [monitor()]),
      monitor_from_point: windowCommand((args) => {
        const m = monitor();
        const x = Math.floor(field(args, 'x', 'number'));
        const y = Math.floor(field(args, 'y', 'number'));
        return contains(m, x, y) ? m : null;
      }),
      title: windowCommand(() => document.title),
      theme: windowCommand(theme),
      // A page cannot maximize a browser window: nothing changes.
      internal_toggle_maximize: windowCommand(() => ({ changed: false, maximized: maximized() })),
      activity_name: windowCommand(() => fail('a desktop window has no activity name')),
      scene_identifier: windowCommand(() => fail('a desktop window has no scene identifier')),
      get_all_windows: () => [label],
    },
    webview: {
      get_all_webviews: () => [{ label, windowLabel: label }],
      webview_position: windowCommand(() => ({ x: 0, y: 0 })),
      webview_size: windowCommand(innerSize),
      internal_toggle_devtools: windowCommand(() =>
        fail('the browser stand-in cannot open developer tools: use the browser\'s own (F12)')),
    },
    path: {
      basename: (args) => basename(field(args, 'path', S), optional(args, 'ext', S)),
      dirname: (args) => dirname(field(args, 'path', S)),
      extname: (args) => extname(field(args, 'path', S)),
      is_absolute: (args) => field(args, 'path', S).startsWith('/'),
      join: (args) => normalize(paths(args).filter((p) => p !== '').join('/')),
      normalize: (args) => normalize(field(args, 'path', S)),
      resolve: (args) => {
        let out = workingFolder;
        for (const p of paths(args)) out = p.startsWith('/') ? p : out + '/' + p;
        return normalize(out);
      },
      resolve_directory: resolveDirectory,
    },
    image: {
      new: newImage,
      from_bytes: imageFromBytes,
      from_path: (args) => fail('`' + field(args, 'path', S) + '` cannot be read in a browser: ' +
        'give Image.fromBytes the bytes of a dropped File instead (browser stand-in)'),
      rgba: (args) => held(args, 'image').rgba.slice(),
      size: (args) => { const i = held(args, 'image'); return { width: i.width, height: i.height }; },
    },
    resources: {
      close: (args) => {
        const rid = field(args, 'rid', 'count');
        if (!resources.delete(rid)) fail('resource ' + rid + ' not found');
        if (windowMenu === rid) windowMenu = null;
        render();
        return null;
      },
    },
    menu: {
      new: (args) => {
        const rid = hold('menu', newMenu());
        return { rid, items: addItems(resources.get(rid).value, args.items ?? [], 0) };
      },
      create_default: createDefault,
      append: (args) => { const m = held(args, 'menu'); return addItems(m, args.items, m.items.length); },
      prepend: (args) => addItems(held(args, 'menu'), args.items, 0),
      insert: (args) => {
        const m = held(args, 'menu');
        return addItems(m, args.items, Math.min(field(args, 'position', 'count'), m.items.length));
      },
      remove: (args) => {
        const m = held(args, 'menu');
        const item = findItem(args);
        m.items.splice(m.items.indexOf(item), 1);
        render();
        return item;
      },
      remove_at: (args) => {
        const m = held(args, 'menu');
        const at = field(args, 'position', 'count');
        if (at >= m.items.length) fail('position ' + at + ' is past the ' + m.items.length + ' items of menu ' + args.rid);
        const [item] = m.items.splice(at, 1);
        render();
        return item;
      },
      items: (args) => held(args, 'menu').items.map((i) => Object.assign({}, i)),
      get: (args) => Object.assign({}, findItem(args)),
      popup: (args) => {
        held(args, 'menu');
        const at = args.at ?? null;
        if (at !== null && (typeof at !== 'object' || typeof at.x !== 'number' || typeof at.y !== 'number')) {
          fail('argument `at` must be {x, y} or null');
        }
        popup = { rid: args.rid, at: at ?? { x: cursor.x / ratio() - window.screenX, y: cursor.y / ratio() - window.screenY } };
        render();
        return null;
      },
      set_as_window_menu: (args) => { held(args, 'menu'); windowMenu = args.rid; render(); return null; },
      set_as_app_menu: (args) => { held(args, 'menu'); windowMenu = args.rid; render(); return null; },
      set_as_help_menu_for_nsapp: () => fail('not supported on this platform'),
      set_as_windows_menu_for_nsapp: () => fail('not supported on this platform'),
      text: (args) => findItem(args).text ?? '',
      set_text: (args) => { findItem(args).text = field(args, 'text', S); render(); return null; },
      is_enabled: (args) => findItem(args).enabled !== false,
      set_enabled: (args) => { findItem(args).enabled = field(args, 'value', B); render(); return null; },
      set_accelerator: (args) => {
        const item = findItem(args);
        item.accelerator = args.accelerator === null ? null : field(args, 'accelerator', S);
        render();
        return null;
      },
      is_checked: (args) => Boolean(findItem(args).checked),
      set_checked: (args) => { findItem(args).checked = field(args, 'value', B); render(); return null; },
      set_icon: (args) => {
        const item = findItem(args);
        if (args.icon !== null && args.icon !== undefined) held({ rid: args.icon }, 'image');
        item.icon = args.icon ?? null;
        return null;
      },
    },
  };

  function run(cmd, payload) {
    if (!cmd.startsWith('plugin:')) fail('Command ' + cmd + ' not found');
    const [group, command] = cmd.slice('plugin:'.length).split('|');
    const table = commands[group];
    if (!table) fail('plugin ' + group + ' not found');
    const handler = Object.prototype.hasOwnProperty.call(table, command) ? table[command] : null;
    if (!handler) fail('Command ' + command + ' not found');
    let body = payload;
    if (payload instanceof ArrayBuffer) body = new Uint8Array(payload);
    else if (ArrayBuffer.isView(payload)) body = new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength).slice();
    else body = JSON.parse(JSON.stringify(payload));  // what a JSON transport would carry
    if (body instanceof Uint8Array && group !== 'image') fail('expected JSON arguments, got raw bytes');
    return handler(body);
  }

  // Answers come later, as the client's do.
  Object.defineProperty(core, 'postCall', {
    value(cmd, callback, error, payload) {
      Promise.resolve()
        .then(() => run(String(cmd), payload === undefined ? {} : payload))
        .then((value) => core.runCallback(callback, value === undefined ? null : value),
          (failure) => {
            if (failure instanceof StandInRefusal) core.runCallback(error, failure.text);
            else core.runCallback(error, String(failure));
          });
    },
  });
})();
