// Declarations of window.veloriaShell, the page API that the Veloria desktop
// client gives every page it shows. In a plain browser neither global exists,
// so both are optional: test `window.veloriaShell` before using it.
//
// Every call returns a promise that ends: it resolves with the answer, or
// rejects with the host's refusal or error text (a string), for example
// "Command plugin:window|close not allowed by ACL". docs/page-api.md lists
// the answers and texts.
//
// Use: install the package @brightmere/veloria-shell-types and add it to
// compilerOptions.types in tsconfig.json (or add this file to the project's
// "files", or reference it with /// <reference path="veloria-shell.d.ts" />).

declare namespace Veloria {
  /** Arguments of a bridge call: a JSON object, or raw bytes. */
  type InvokeArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView | Blob;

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
    /**
     * Keeps the window open; the client is told at once. Without it (or a
     * close()) within about 5 seconds of the request, the window closes.
     */
    preventDefault(): void;
    isPreventDefault(): boolean;
  }

  /** The window this document is shown in (window.veloriaShell.window.getCurrentWindow()). */
  interface CurrentWindow extends WindowState {
    /** The window's label; the game window's is "main". */
    readonly label: string;
    isFullscreen(): Promise<boolean>;
    /** Borderless fullscreen on (true) or off (false). */
    setFullscreen(value: boolean): Promise<void>;
    /** Shows (true) or hides (false) the window frame. */
    setDecorations(value: boolean): Promise<void>;
    /** Centres the window in its monitor's work area. */
    center(): Promise<void>;
    /**
     * Asks the window to close, as the user's close box does (onCloseRequested
     * handlers may keep it open). From a close handler, or after the handlers
     * prevented the last request, it finishes that close without asking again.
     */
    close(): Promise<void>;
    /**
     * Listens to events sent to this window. Top-level document only: in a
     * frame it rejects before anything is sent. Listeners of
     * "veloria:close-requested" only observe; they never hold the window.
     */
    listen<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
    /** Like listen, for the first event only. */
    once<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
    /** Sends an event to every listener (the same as event.emit). */
    emit(event: string, payload?: unknown): Promise<void>;
    /**
     * Decides on close requests of this window (top-level document only).
     * Every handler is asked once per request, in registration order; the
     * window closes once all have returned (or their promises settled) unless
     * one called preventDefault(). A page that does not answer within about 5
     * seconds, or that goes (window.close(), a reload, a dead or unresponsive
     * renderer), does not hold the window.
     */
    onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn>;
  }
}

declare namespace Veloria {
  /** Bytes the image calls take (a File is a Blob). */
  type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView | Blob | number[];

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

declare namespace Veloria {
  /** Physical pixels; positions are screen coordinates unless said otherwise. */
  interface Position { x: number; y: number }
  interface Size { width: number; height: number }

  interface Monitor {
    name: string;
    position: Position;
    size: Size;
    /** The part not taken by task bars and docks. */
    workArea: { position: Position; size: Size };
    /** The monitor's DPI / 96. */
    scaleFactor: number;
  }

  /** The system's colour preference. */
  type Theme = 'light' | 'dark';

  /** Payload of veloria:window-scale-changed (onScaleChange). */
  interface ScaleChange {
    scaleFactor: number;
    /** The new inner size. */
    size: Size;
  }

  /** Queries and change listeners of the current window; reads are made when asked. */
  interface WindowState {
    isMaximized(): Promise<boolean>;
    isMinimized(): Promise<boolean>;
    isFocused(): Promise<boolean>;
    isDecorated(): Promise<boolean>;
    isResizable(): Promise<boolean>;
    isEnabled(): Promise<boolean>;
    isMaximizable(): Promise<boolean>;
    isMinimizable(): Promise<boolean>;
    isClosable(): Promise<boolean>;
    isVisible(): Promise<boolean>;
    isAlwaysOnTop(): Promise<boolean>;
    /** The client area's top-left corner. */
    innerPosition(): Promise<Position>;
    /** The frame's top-left corner. */
    outerPosition(): Promise<Position>;
    innerSize(): Promise<Size>;
    outerSize(): Promise<Size>;
    /** The window's DPI / 96. */
    scaleFactor(): Promise<number>;
    /** The mouse pointer, in screen coordinates. */
    cursorPosition(): Promise<Position>;
    /** The monitor holding most of the window, or null. */
    currentMonitor(): Promise<Monitor | null>;
    /** The monitor holding the screen point (0, 0), or null. */
    primaryMonitor(): Promise<Monitor | null>;
    availableMonitors(): Promise<Monitor[]>;
    /** The monitor holding a screen point (rounded down), or null. */
    monitorFromPoint(x: number, y: number): Promise<Monitor | null>;
    title(): Promise<string>;
    theme(): Promise<Theme>;
    /**
     * Maximizes or restores, only when the window is resizable, maximizable
     * and not fullscreen (otherwise changed is false and nothing happens).
     * maximized is the state asked for.
     */
    internalToggleMaximize(): Promise<{ changed: boolean; maximized: boolean }>;
    /** Always rejects: "a desktop window has no activity name". */
    activityName(): Promise<never>;
    /** Always rejects: "a desktop window has no scene identifier". */
    sceneIdentifier(): Promise<never>;

    /** veloria:window-resized: the new inner size. At most one per frame. */
    onResize(handler: EventCallback<Size>): Promise<UnlistenFn>;
    /** veloria:window-moved: the new outer position. */
    onMove(handler: EventCallback<Position>): Promise<UnlistenFn>;
    /** veloria:window-focus: whether the window has the focus. */
    onFocusChange(handler: EventCallback<boolean>): Promise<UnlistenFn>;
    /** veloria:window-scale-changed. */
    onScaleChange(handler: EventCallback<ScaleChange>): Promise<UnlistenFn>;
    /** veloria:window-theme-changed. */
    onThemeChange(handler: EventCallback<Theme>): Promise<UnlistenFn>;
  }

  /** The web view this document is shown in (window.veloriaShell.webview.getCurrentWebview()). */
  interface CurrentWebview {
    readonly label: string;
    /** Label of the window that holds it. */
    readonly windowLabel: string;
    /** Position in its window's client area, physical pixels. */
    position(): Promise<Position>;
    size(): Promise<Size>;
    /**
     * Opens the developer tools, or closes them when open, in the client's
     * developer build; the release client rejects with "developer tools are
     * turned off in this program".
     */
    internalToggleDevtools(): Promise<void>;
  }
}

declare namespace Veloria {
  /** Items that act by themselves instead of sending a menu event. */
  type PredefinedItem =
    | 'cut' | 'copy' | 'paste' | 'select_all' | 'undo' | 'redo' | 'minimize' | 'maximize'
    | 'fullscreen' | 'close_window' | 'quit' | 'separator';

  /** What an item's action receives when the player picks it. */
  interface MenuPick {
    /** The menu's resource id. */
    menu: number;
    id: string;
    /** A check item's new state (it has already toggled). */
    checked?: boolean;
  }

  interface MenuItemOptions {
    /** Unique within the menu; "item-<n>" is made when not given. */
    id?: string;
    /** Required: the host refuses an item without one. */
    text: string;
    enabled?: boolean;
    /**
     * E.g. "CmdOrCtrl+S", "Shift+F5" (Cmd and Ctrl both mean Ctrl here). The
     * desktop's keys are refused: Alt+F4, Alt+Space, Alt+Tab, Alt+Esc, any Super.
     */
    accelerator?: string;
    action?: (pick: MenuPick) => void;
  }
  interface CheckMenuItemOptions extends MenuItemOptions { checked?: boolean }
  interface IconMenuItemOptions extends MenuItemOptions {
    /** An image (or its resource id), or null. */
    icon?: Image | { rid: number } | number | null;
  }
  interface PredefinedMenuItemOptions { id?: string; text?: string }
  interface SubmenuOptions extends Omit<MenuItemOptions, 'action'> { items?: MenuEntry[] }

  /** An item for Menu.new, append, prepend and insert: an item object or a plain description. */
  type MenuEntry =
    | MenuItemBase
    | (MenuItemOptions & { kind?: 'normal' })
    | (CheckMenuItemOptions & { kind: 'check' })
    | (IconMenuItemOptions & { kind: 'icon' })
    | { kind: 'separator'; id?: string }
    | (PredefinedMenuItemOptions & { item: PredefinedItem })
    | (SubmenuOptions & { items: MenuEntry[] });

  /** An item as the client holds it (what items(), get() and remove() answer). */
  type MenuItemDescription =
    | { kind: 'normal'; id: string; text: string; enabled: boolean; accelerator: string | null }
    | { kind: 'check'; id: string; text: string; enabled: boolean; accelerator: string | null; checked: boolean }
    | { kind: 'icon'; id: string; text: string; enabled: boolean; accelerator: string | null; icon: number | null }
    | { kind: 'separator'; id: string }
    | { kind: 'submenu'; id: string; text: string; enabled: boolean; rid: number }
    | { kind: 'predefined'; id: string; item: PredefinedItem; text: string | null };

  /** Where a context menu opens: logical pixels of the web view. */
  interface MenuPoint { x: number; y: number }

  /** What every item class has. Not a value of its own in the page. */
  abstract class MenuItemBase {
    /** The item's id; given by the client once the item is in a menu, if it had none. */
    readonly id: string | null;
    /** Resource id of the menu holding it; null until it is added. */
    readonly menu: number | null;
    text(): Promise<string>;
    setText(text: string): Promise<void>;
    isEnabled(): Promise<boolean>;
    setEnabled(value: boolean): Promise<void>;
  }

  class MenuItem extends MenuItemBase {
    constructor(options: MenuItemOptions);
    setAccelerator(accelerator: string | null): Promise<void>;
  }

  class CheckMenuItem extends MenuItemBase {
    constructor(options: CheckMenuItemOptions);
    setAccelerator(accelerator: string | null): Promise<void>;
    isChecked(): Promise<boolean>;
    setChecked(value: boolean): Promise<void>;
  }

  class IconMenuItem extends MenuItemBase {
    constructor(options: IconMenuItemOptions);
    setAccelerator(accelerator: string | null): Promise<void>;
    setIcon(icon: Image | { rid: number } | number | null): Promise<void>;
  }

  class PredefinedMenuItem extends MenuItemBase {
    constructor(item: PredefinedItem, options?: PredefinedMenuItemOptions);
  }

  /** A native menu held by the client for this page; free it with close(). */
  class Menu {
    private constructor(rid: number);
    readonly rid: number;
    static new(options?: { items?: MenuEntry[] }): Promise<Menu>;
    /** The platform's default bar: edit and window submenus. */
    static default(): Promise<Menu>;
    /** Resolve with the item objects added, ids filled in. */
    append(items: MenuEntry | MenuEntry[]): Promise<MenuItemBase[]>;
    prepend(items: MenuEntry | MenuEntry[]): Promise<MenuItemBase[]>;
    insert(items: MenuEntry | MenuEntry[], position: number): Promise<MenuItemBase[]>;
    remove(item: MenuItemBase | string): Promise<MenuItemDescription>;
    removeAt(position: number): Promise<MenuItemDescription>;
    items(): Promise<MenuItemDescription[]>;
    get(id: string): Promise<MenuItemDescription>;
    /** A context menu in this window, at a point or (without one) at the cursor. */
    popup(at?: MenuPoint | null): Promise<void>;
    /** The menu bar of this window. */
    setAsWindowMenu(): Promise<void>;
    /** The menu bar of every window without one of its own. */
    setAsAppMenu(): Promise<void>;
    /** Always rejects: "not supported on this platform". */
    setAsHelpMenuForNsapp(): Promise<never>;
    /** Always rejects: "not supported on this platform". */
    setAsWindowsMenuForNsapp(): Promise<never>;
    close(): Promise<void>;
  }

  /** A menu shown as an item of another menu. */
  class Submenu extends MenuItemBase {
    constructor(menu: Menu, options: Omit<MenuItemOptions, 'action'>);
    static new(options: SubmenuOptions): Promise<Submenu>;
    /** Resource id of its own menu. */
    readonly rid: number;
    append(items: MenuEntry | MenuEntry[]): Promise<MenuItemBase[]>;
    prepend(items: MenuEntry | MenuEntry[]): Promise<MenuItemBase[]>;
    insert(items: MenuEntry | MenuEntry[], position: number): Promise<MenuItemBase[]>;
    remove(item: MenuItemBase | string): Promise<MenuItemDescription>;
    removeAt(position: number): Promise<MenuItemDescription>;
    items(): Promise<MenuItemDescription[]>;
    get(id: string): Promise<MenuItemDescription>;
    popup(at?: MenuPoint | null): Promise<void>;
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
    /** Labels of the open windows. */
    getAllWindows(): Promise<string[]>;
    currentMonitor(): Promise<Veloria.Monitor | null>;
    primaryMonitor(): Promise<Veloria.Monitor | null>;
    availableMonitors(): Promise<Veloria.Monitor[]>;
    cursorPosition(): Promise<Veloria.Position>;
    monitorFromPoint(x: number, y: number): Promise<Veloria.Monitor | null>;
  };
  readonly webview: {
    getCurrentWebview(): Veloria.CurrentWebview;
    getAllWebviews(): Promise<Array<{ label: string; windowLabel: string }>>;
  };
  readonly event: {
    /**
     * Only the window's top-level document listens: in a frame listen and once
     * reject before anything is sent. A frame may emit. A document holds at
     * most 1000 listeners (every way of listening together); past that listen
     * rejects with "too many listeners: ...".
     */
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
    /** How the running client was delivered: "nsis" on Windows, "deb" on Linux ("browser" from the stand-in). */
    getBundleType(): Promise<string>;
    /** Version of the client's page-script layer. */
    getShellVersion(): Promise<string>;
  };
  readonly path: Veloria.Path;
  readonly image: {
    readonly Image: typeof Veloria.Image;
  };
  readonly menu: {
    readonly Menu: typeof Veloria.Menu;
    readonly MenuItem: typeof Veloria.MenuItem;
    readonly CheckMenuItem: typeof Veloria.CheckMenuItem;
    readonly IconMenuItem: typeof Veloria.IconMenuItem;
    readonly PredefinedMenuItem: typeof Veloria.PredefinedMenuItem;
    readonly Submenu: typeof Veloria.Submenu;
  };
}

interface Window {
  /** Present only inside the Veloria client. */
  readonly veloriaShell?: VeloriaShell;
  /** true inside the Veloria client; absent elsewhere. */
  readonly isVeloriaShell?: true;
}
