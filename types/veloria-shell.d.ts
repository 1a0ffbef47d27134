// Declarations of window.veloriaShell, the page API that the Veloria desktop
// client gives every page it shows. In a plain browser neither global exists,
// so both are optional: test `window.veloriaShell` before using it.
//
// Every call returns a promise that ends: it resolves with the answer, or
// rejects with the host's refusal or error text (a string), for example
// "Command plugin:window|close not allowed by ACL". docs/page-api.md lists
// the answers and texts.
//
// Use: add this file to your project's "files" or "include" (or reference it
// with /// <reference path="veloria-shell.d.ts" />).

declare namespace Veloria {
  /** Arguments of a bridge call: a JSON object, or raw bytes. */
  type InvokeArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView;

  /** Stops a listener; calling it again does nothing. */
  type UnlistenFn = () => Promise<void>;

  /** Where an event goes: everywhere, or to the window or web view of a label. */
  type EventTarget =
    | { kind: 'Any' }
    | { kind: 'Window'; label: string }
    | { kind: 'Webview'; label: string };

  /** What a listener receives. */
  interface Event<T> {
    /** The event's name. */
    event: string;
    /** The id of the listener it was delivered to. */
    id: number;
    payload: T;
  }

  type EventCallback<T> = (event: Event<T>) => void;

  interface ListenOptions {
    /** A window label, or a target; the default is every target (`{kind: 'Any'}`). */
    target?: EventTarget | string;
  }

  /** The payload of the `veloria:drag-*` events. */
  interface DragPayload {
    /** Paths of the dropped files; empty for drag-over and drag-leave. */
    paths: string[];
    /** Position in the web view, in logical pixels. */
    position: { x: number; y: number };
  }

  /** What an onCloseRequested handler receives. */
  interface CloseRequestedEvent extends Event<unknown> {
    /** Label of the window that is asked to close. */
    readonly windowLabel: string;
    /** Keeps the window open. */
    preventDefault(): void;
    isPreventDefault(): boolean;
  }

  /** The window this document is shown in (window.veloriaShell.window.getCurrentWindow()). */
  interface CurrentWindow {
    /** The window's label; the game window's is "main". */
    readonly label: string;
    isFullscreen(): Promise<boolean>;
    /** Borderless fullscreen on (true) or off (false). */
    setFullscreen(value: boolean): Promise<void>;
    /** Shows (true) or hides (false) the window frame. */
    setDecorations(value: boolean): Promise<void>;
    /** Centres the window in its monitor's work area. */
    center(): Promise<void>;
    /** Asks the window to close, as the user's close box does (listeners may keep it open). */
    close(): Promise<void>;
    /** Listens to events sent to this window. */
    listen<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
    /** Like listen, for the first event only. */
    once<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
    /** Sends an event to every listener (the same as event.emit). */
    emit(event: string, payload?: unknown): Promise<void>;
    /**
     * Decides on close requests of this window. The window closes after the
     * handler returns (or its promise settles) unless it called
     * preventDefault().
     */
    onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn>;
  }
}

declare namespace Veloria {
  /** Bytes the image calls take. */
  type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView | number[];

  /** Names of the folders path.resolveDirectory knows (values of path.folders). */
  interface Folders {
    readonly home: 'home';
    readonly desktop: 'desktop';
    readonly documents: 'documents';
    readonly downloads: 'downloads';
    readonly pictures: 'pictures';
    readonly music: 'music';
    readonly videos: 'videos';
    readonly public: 'public';
    readonly templates: 'templates';
    readonly fonts: 'fonts';
    readonly config: 'config';
    readonly data: 'data';
    readonly localData: 'local_data';
    readonly cache: 'cache';
    readonly temp: 'temp';
    readonly runtime: 'runtime';
    readonly executable: 'executable';
    readonly resource: 'resource';
    readonly log: 'log';
    readonly appConfig: 'app_config';
    readonly appData: 'app_data';
    readonly appLocalData: 'app_local_data';
    readonly appCache: 'app_cache';
    readonly appLog: 'app_log';
  }
  type Folder = Folders[keyof Folders];

  /** Path rules of the platform the client runs on; lexical only, nothing is read from disk. */
  interface Path {
    /** "\\" on Windows, "/" elsewhere. */
    readonly sep: string;
    /** ";" on Windows, ":" elsewhere. */
    readonly delimiter: string;
    readonly folders: Folders;
    basename(path: string, ext?: string | null): Promise<string>;
    dirname(path: string): Promise<string>;
    extname(path: string): Promise<string>;
    isAbsolute(path: string): Promise<boolean>;
    join(...paths: string[]): Promise<string>;
    normalize(path: string): Promise<string>;
    resolve(...paths: string[]): Promise<string>;
    /** A known folder, optionally with a relative path that stays inside it. */
    resolveDirectory(directory: Folder, path?: string | null): Promise<string>;
  }

  /** An RGBA image held by the client for this page; free it with close(). */
  class Image {
    private constructor(rid: number);
    /** The image's resource id. */
    readonly rid: number;
    /** From RGBA pixels, rows top to bottom (width x height x 4 bytes). */
    static new(rgba: Bytes, width: number, height: number): Promise<Image>;
    /** From the bytes of a PNG, ICO, JPEG, BMP or GIF file. */
    static fromBytes(bytes: Bytes): Promise<Image>;
    /** From a file the player dropped on this window (a veloria:drag-drop path). */
    static fromPath(path: string): Promise<Image>;
    rgba(): Promise<Uint8Array>;
    size(): Promise<{ width: number; height: number }>;
    close(): Promise<void>;
  }
}

/** The object at window.veloriaShell. Frozen: members cannot be replaced. */
interface VeloriaShell {
  readonly core: {
    /**
     * Calls a command by its identifier, "plugin:<group>|<command>". Resolves
     * with the answer (JSON value, text, or a Uint8Array for raw bytes).
     */
    invoke<T = unknown>(cmd: string, args?: Veloria.InvokeArgs, options?: unknown): Promise<T>;
  };
  readonly window: {
    getCurrentWindow(): Veloria.CurrentWindow;
  };
  readonly event: {
    listen<T = unknown>(event: string, handler: Veloria.EventCallback<T>,
                        options?: Veloria.ListenOptions): Promise<Veloria.UnlistenFn>;
    once<T = unknown>(event: string, handler: Veloria.EventCallback<T>,
                      options?: Veloria.ListenOptions): Promise<Veloria.UnlistenFn>;
    emit(event: string, payload?: unknown): Promise<void>;
    emitTo(target: Veloria.EventTarget | string, event: string, payload?: unknown): Promise<void>;
  };
  readonly app: {
    /** "Veloria" */
    getName(): Promise<string>;
    /** "1.0.1" */
    getVersion(): Promise<string>;
    /** "com.brightmere.veloria" */
    getIdentifier(): Promise<string>;
    /** "nsis": how the client is delivered. */
    getBundleType(): Promise<string>;
    /** Version of the client's page-script layer. */
    getShellVersion(): Promise<string>;
  };
  readonly path: Veloria.Path;
  readonly image: {
    readonly Image: typeof Veloria.Image;
  };
}

interface Window {
  /** Present only inside the Veloria client. */
  readonly veloriaShell?: VeloriaShell;
  /** true inside the Veloria client; absent elsewhere. */
  readonly isVeloriaShell?: true;
}
