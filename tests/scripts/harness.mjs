// A small fake page for the host's page scripts: a vm context with the few
// globals they touch, a recording fetch and a recording web-message channel.
import fs from 'node:fs';
import vm from 'node:vm';

const root = new URL('../../', import.meta.url);

export function readSource(relative) {
  return fs.readFileSync(new URL(relative, root), 'utf8');
}

// The same literal form the C++ side writes into the templates.
export function scriptLiteral(text) {
  const escape = (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0');
  return JSON.stringify(text).replace(/[<>&\u0080-\uffff]/g, escape);
}

function fill(template, values) {
  return template.replace(/__VELORIA_[A-Z_]+__/g, (name) => {
    if (!(name in values)) {
      throw new Error('no value for ' + name);
    }
    return scriptLiteral(values[name]);
  });
}

export const defaults = Object.freeze({
  key: 'k3y-0123456789abcdef',
  origin: 'http://velbridge.localhost',
  windowLabel: 'main',
  webviewLabel: 'main',
  pathSeparator: '/',
  pathDelimiter: ':',
});

// The host's scripts in list order, rendered like build_script_list does.
export function hostScripts({
  key = defaults.key,
  origin = defaults.origin,
  windowLabel = defaults.windowLabel,
  webviewLabel = defaults.webviewLabel,
  pathSeparator = defaults.pathSeparator,
  pathDelimiter = defaults.pathDelimiter,
  freezePrototype = false,
  globalPageApi = true,
} = {}) {
  const dir = 'src/host/scripts/';
  const bridge = readSource(dir + 'bridge.js') +
    (freezePrototype ? '\n' + readSource(dir + 'freeze_prototype.js') : '');
  const list = [
    readSource('src/host/windows/webview2/webview2_channel.js'),
    readSource(dir + 'bootstrap.js'),
    fill(readSource(dir + 'invoke.js'), {
      __VELORIA_BRIDGE_KEY__: key,
      __VELORIA_BRIDGE_ORIGIN__: origin,
    }),
    fill(readSource(dir + 'window_metadata.js'), {
      __VELORIA_WINDOW_LABEL__: windowLabel,
      __VELORIA_WEBVIEW_LABEL__: webviewLabel,
      __VELORIA_PATH_SEPARATOR__: pathSeparator,
      __VELORIA_PATH_DELIMITER__: pathDelimiter,
    }),
    bridge,
    readSource(dir + 'menu_api.js'),
  ];
  if (globalPageApi) {
    list.push(readSource(dir + 'page_api.js'));
  }
  return list;
}

export const hotkeyScript = () => readSource('src/main/scripts/fullscreen_hotkey.js');

// A page with a fake document, console, fetch and WebView2 message channel.
// `fetch` is (url, init) => Promise<Response>; omit it for a page whose
// requests to the bridge origin are all refused. `frame`: the document is a
// child frame, not the top-level one.
export function createPage({ fetch, frame = false } = {}) {
  const page = {
    warnings: [],
    errors: [],
    posted: [],      // texts handed to chrome.webview.postMessage
    requests: [],    // {url, init} of every fetch
    listeners: [],   // document listeners {type, fn, capture}
  };
  const fetchImpl = fetch ?? (() => Promise.reject(new TypeError('Failed to fetch')));
  page.context = vm.createContext({
    console: {
      warn: (...parts) => page.warnings.push(parts.join(' ')),
      log: () => {},
      error: (...parts) => page.errors.push(parts.map(String).join(' ')),
    },
    TextDecoder,
    crypto: globalThis.crypto,
    Blob,
    btoa,
    atob,
    chrome: { webview: { postMessage: (text) => page.posted.push(text) } },
    document: {
      addEventListener: (type, fn, capture) => page.listeners.push({ type, fn, capture }),
    },
    fetch: (url, init) => {
      page.requests.push({ url, init });
      return fetchImpl(url, init);
    },
  });
  vm.runInContext('var window = globalThis;', page.context);
  page.context.top = frame ? { parentOfAFrame: true } : page.context;
  page.window = vm.runInContext('window', page.context);
  page.run = (source) => vm.runInContext(source, page.context);
  page.load = (sources) => { for (const source of sources) page.run(source); return page; };
  // The host's answer over the channel: script text with the value as JSON.
  page.answer = (id, value) =>
    page.run(`window.__veloriaShellCore.runCallback(${JSON.stringify(id)}, ${JSON.stringify(value)})`);
  page.messages = () => page.posted.map((text) => JSON.parse(text));
  return page;
}

// Lets queued promise jobs and timers of the page run.
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Plain data from values made inside the page's realm, for deepStrictEqual.
export const plain = (value) => JSON.parse(JSON.stringify(value));

// Stands in for the host core behind the bridge origin: records every call,
// answers the event commands itself and anything else from `handlers`
// (cmd -> args -> value, or a Response for full control).
export class FakeHost {
  constructor(handlers = {}) {
    this.calls = [];
    this.handlers = handlers;
    this.listeners = new Map();  // event id -> {event, target, handler}
    this.nextEventId = 1;
    this.page = null;
    this.fetch = (url, init) => this.#serve(url, init);
  }

  attach(page) {
    this.page = page;
    return this;
  }

  commands() {
    return this.calls.map((call) => call.cmd);
  }

  // Delivers an event the way the core does: one script for the document,
  // with JSON inside.
  deliver(event, payload) {
    const listeners = [];
    for (const [id, listener] of this.listeners) {
      if (listener.event === event) {
        listeners.push([listener.handler, id]);
      }
    }
    if (listeners.length > 0) {
      this.page.run(`window.__veloriaShellCore.deliverEvent(${JSON.stringify({ event, listeners, payload })})`);
    }
  }

  async #serve(url, init) {
    const cmd = decodeURIComponent(new URL(url).pathname.slice(1));
    // Bytes travel as the raw body, everything else as JSON.
    const args = typeof init.body === 'string' ? JSON.parse(init.body) : init.body;
    this.calls.push({ cmd, args });
    const handler = this.handlers[cmd] ?? this.#eventCommand(cmd);
    if (!handler) {
      return new Response(`Command ${cmd} not allowed by ACL`,
        { status: 403, headers: { 'Content-Type': 'text/plain' } });
    }
    const value = await handler(args);
    if (value instanceof Response) {
      return value;
    }
    if (value instanceof Uint8Array) {
      return new Response(value, { status: 200, headers: { 'Content-Type': 'application/octet-stream' } });
    }
    return new Response(JSON.stringify(value ?? null),
      { status: 200, headers: { 'Content-Type': 'application/json' } });
  }

  #eventCommand(cmd) {
    switch (cmd) {
      case 'plugin:event|listen':
        return (args) => {
          const id = this.nextEventId++;
          this.listeners.set(id, args);
          return id;
        };
      case 'plugin:event|unlisten':
        return (args) => { this.listeners.delete(args.eventId); };
      case 'plugin:event|emit':
        return (args) => { setTimeout(() => this.deliver(args.event, args.payload), 0); };
      default:
        return undefined;
    }
  }
}

// A page with the host's scripts loaded, served by `host`.
export function hostPage(host, options = {}) {
  const page = createPage({ fetch: host.fetch, frame: options.frame });
  host.attach(page);
  return page.load(hostScripts(options));
}

// What the isolated world posts to the host: key, origin and top flag ("1"
// or "0"), each ended by a line break, then the page's call text.
export function readRelayMessage(message) {
  const [, key, origin, top, text] = /^([^\n]*)\n([^\n]*)\n([01])\n([^]*)$/.exec(message);
  return { key, origin, top: top === '1', text };
}
