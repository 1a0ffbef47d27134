// Page classes for native menus: a menu the host holds by resource id, and
// one class per kind of item. Picks arrive as the host's menu event and are
// handed to the picked item's action.
(function () {
  'use strict';
  const core = window.__veloriaShellCore;
  const invoke = core.invoke;
  const events = core.event;
  const menuEvent = 'veloria:menu-event';
  const freeze = Object.freeze;
  const isArray = Array.isArray;
  const assign = Object.assign;
  const MapClass = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const apply = Reflect.apply;
  const PromiseClass = Promise;
  const TypeErrorClass = TypeError;

  // "<menu rid>/<item id>" -> the item's action.
  const actions = new MapClass();
  let listening = null;

  const actionKey = (rid, id) => String(rid) + '/' + String(id);

  const kinds = ['normal', 'check', 'icon', 'separator'];
  const predefinedItems = ['cut', 'copy', 'paste', 'select_all', 'undo', 'redo', 'minimize',
    'maximize', 'fullscreen', 'close_window', 'quit', 'separator'];
  const includes = (list, value) => apply(Array.prototype.includes, list, [value]);

  // Checked before any call to the host, so a bad description leaves
  // nothing made: each refusal names the field.
  function fail(where, field, what) {
    throw new TypeErrorClass((where === '' ? '' : where + '.') + field + ' must be ' + what);
  }

  function checkOptional(options, where, field, type, what) {
    const value = options[field];
    if (value !== undefined && value !== null && typeof value !== type) {
      fail(where, field, what);
    }
  }

  function checkCommon(options, where, needsText) {
    if (options === null || typeof options !== 'object') {
      throw new TypeErrorClass((where === '' ? 'options' : where) + ' must be an object');
    }
    if (needsText ? typeof options.text !== 'string' : (options.text !== undefined && options.text !== null &&
        typeof options.text !== 'string')) {
      fail(where, 'text', 'a string');
    }
    const id = options.id;
    if (id !== undefined && id !== null && (typeof id !== 'string' || id === '')) {
      fail(where, 'id', 'a non-empty string');
    }
    if (options.enabled !== undefined && typeof options.enabled !== 'boolean') {
      fail(where, 'enabled', 'a boolean');
    }
    checkOptional(options, where, 'accelerator', 'string', 'a string or null');
    if (options.action !== undefined && typeof options.action !== 'function') {
      fail(where, 'action', 'a function');
    }
  }

  function checkIcon(options, where) {
    const rid = toRid(options.icon);
    if (rid !== null && (typeof rid !== 'number' || !Number.isInteger(rid) || rid < 0)) {
      fail(where, 'icon', 'an image, its resource id, or null');
    }
  }

  function checkEntry(entry, where) {
    if (entry instanceof MenuItemBase) {
      return;  // checked when it was made
    }
    if (entry === null || typeof entry !== 'object') {
      throw new TypeErrorClass(where + ' must be a menu item or an item description');
    }
    if (entry.item !== undefined) {
      if (!includes(predefinedItems, entry.item)) {
        fail(where, 'item', 'one of ' + predefinedItems.join(', '));
      }
      checkCommon(entry, where, false);
      return;
    }
    if (entry.items !== undefined) {
      checkCommon(entry, where, true);
      checkList(entry.items, where + '.items');
      return;
    }
    const kind = entry.kind === undefined ? 'normal' : entry.kind;
    if (!includes(kinds, kind)) {
      fail(where, 'kind', 'one of ' + kinds.join(', ') + ' (or give `items` for a submenu)');
    }
    if (kind === 'separator') {
      return;
    }
    checkCommon(entry, where, true);
    if (kind === 'check' && entry.checked !== undefined && typeof entry.checked !== 'boolean') {
      fail(where, 'checked', 'a boolean');
    }
    if (kind === 'icon') {
      checkIcon(entry, where);
    }
  }

  function checkList(list, where) {
    if (!isArray(list)) {
      throw new TypeErrorClass(where + ' must be an array');
    }
    for (let i = 0; i < list.length; i += 1) {
      checkEntry(list[i], where + '[' + i + ']');
    }
  }

  function listenOnce() {
    if (listening === null) {
      listening = events.listen(menuEvent, (delivered) => {
        const payload = delivered.payload;
        const action = apply(mapGet, actions, [actionKey(payload.menu, payload.id)]);
        if (typeof action === 'function') {
          action(freeze({ menu: payload.menu, id: payload.id, checked: payload.checked }));
        }
      });
      listening.then(undefined, () => { listening = null; });
    }
    return listening;
  }

  function toRid(value) {
    if (value === undefined || value === null) {
      return null;
    }
    return typeof value === 'object' && 'rid' in value ? value.rid : value;
  }

  // Closes the submenus made for a description the host then refused: the
  // latest first, so each is out of its parent before it is closed.
  async function discard(made) {
    for (let i = made.length - 1; i >= 0; i -= 1) {
      try {
        await made[i].close();
      } catch (ignored) {
        // Gone with its page already.
      }
    }
  }

  // What the host is asked to add: the description of one item. A plain
  // object with `items` becomes a submenu, created first and listed in `made`.
  async function describe(item, made) {
    if (item instanceof MenuItemBase) {
      return { item, description: item.options() };
    }
    if (item.items !== undefined) {
      const menu = await createMenu(item.items, made);
      const sub = new Submenu(menu, item);
      return { item: sub, description: sub.options() };
    }
    const plainItem = fromPlain(item);
    return { item: plainItem, description: plainItem.options() };
  }

  function fromPlain(plain) {
    if (plain.item !== undefined) {
      return new PredefinedMenuItem(plain.item, plain);
    }
    switch (plain.kind) {
      case 'check': return new CheckMenuItem(plain);
      case 'icon': return new IconMenuItem(plain);
      case 'separator': return new PredefinedMenuItem('separator', plain);
      default: return new MenuItem(plain);
    }
  }

  // Makes the submenus the (checked) entries describe and their
  // descriptions for the host.
  async function prepare(items, made) {
    const prepared = [];
    const descriptions = [];
    for (let i = 0; i < items.length; i += 1) {
      const entry = await describe(items[i], made);
      prepared[prepared.length] = entry.item;
      descriptions[descriptions.length] = entry.description;
    }
    return { prepared, descriptions };
  }

  async function createMenu(list, made) {
    const { prepared, descriptions } = await prepare(list, made);
    const created = await invoke('plugin:menu|new', { items: descriptions });
    const menu = new Menu(created.rid);
    made[made.length] = menu;
    await bindAll(created.rid, prepared, created.items);
    return menu;
  }

  // Runs `build` with a list for the menus it makes; should anything fail,
  // they are closed again and the error goes on.
  async function allOrNothing(build) {
    const made = [];
    try {
      return await build(made);
    } catch (error) {
      await discard(made);
      throw error;
    }
  }

  // Ties each item object to the id the host gave it.
  async function bindAll(rid, prepared, added) {
    for (let i = 0; i < prepared.length; i += 1) {
      await prepared[i].bind(rid, added[i].id);
    }
    return prepared;
  }

  async function addItems(menu, command, list, extra) {
    const items = isArray(list) ? list : [list];
    checkList(items, 'items');
    return allOrNothing(async (made) => {
      const { prepared, descriptions } = await prepare(items, made);
      const added = await invoke('plugin:menu|' + command,
        assign({ rid: menu.rid, items: descriptions }, extra));
      made.length = 0;  // the menu holds them now
      return bindAll(menu.rid, prepared, added);
    });
  }

  class Menu {
    #rid;

    constructor(rid) {
      this.#rid = rid;
      freeze(this);
    }

    get rid() { return this.#rid; }

    // Menu.new({ items: [...] }): items as objects of the item classes or
    // plain descriptions ({text, id, action, accelerator, enabled},
    // {kind: 'check', checked}, {kind: 'separator'}, {item: 'copy'},
    // {text, items: [...]} for a submenu).
    static async new(options = {}) {
      if (options === null || typeof options !== 'object') {
        throw new TypeErrorClass('options must be an object');
      }
      const list = options.items === undefined ? [] : options.items;
      if (!isArray(list)) {
        throw new TypeErrorClass('items must be an array');
      }
      checkList(list, 'items');
      return allOrNothing((made) => createMenu(list, made));
    }

    // The platform's default menu bar: edit and window submenus.
    static async default() {
      const created = await invoke('plugin:menu|create_default', {});
      return new Menu(created.rid);
    }

    append(items) { return addItems(this, 'append', items, {}); }
    prepend(items) { return addItems(this, 'prepend', items, {}); }
    insert(items, position) { return addItems(this, 'insert', items, { position }); }

    async remove(item) {
      const id = typeof item === 'object' && item !== null ? item.id : item;
      const removed = await invoke('plugin:menu|remove', { rid: this.#rid, id });
      apply(mapDelete, actions, [actionKey(this.#rid, id)]);
      return removed;
    }

    async removeAt(position) {
      const removed = await invoke('plugin:menu|remove_at', { rid: this.#rid, position });
      apply(mapDelete, actions, [actionKey(this.#rid, removed.id)]);
      return removed;
    }

    // Descriptions of the items, as the host holds them.
    items() { return invoke('plugin:menu|items', { rid: this.#rid }); }
    get(id) { return invoke('plugin:menu|get', { rid: this.#rid, id }); }

    // At {x, y} in the window's client area (logical pixels), or at the cursor.
    popup(at) {
      return invoke('plugin:menu|popup', { rid: this.#rid, at: at === undefined ? null : at });
    }

    setAsWindowMenu() { return invoke('plugin:menu|set_as_window_menu', { rid: this.#rid }); }
    setAsAppMenu() { return invoke('plugin:menu|set_as_app_menu', { rid: this.#rid }); }
    setAsHelpMenuForNsapp() { return invoke('plugin:menu|set_as_help_menu_for_nsapp', { rid: this.#rid }); }
    setAsWindowsMenuForNsapp() {
      return invoke('plugin:menu|set_as_windows_menu_for_nsapp', { rid: this.#rid });
    }

    close() { return invoke('plugin:resources|close', { rid: this.#rid }); }
  }

  // What every item has: its place (menu rid and id) once added, its text,
  // enabled state and action.
  class MenuItemBase {
    #menu = null;
    #id;
    #options;
    #action;

    constructor(options, description) {
      this.#id = options.id === undefined ? null : options.id;
      this.#action = typeof options.action === 'function' ? options.action : null;
      this.#options = description;
    }

    get id() { return this.#id; }
    get menu() { return this.#menu; }

    options() {
      if (this.#menu !== null) {
        throw new TypeErrorClass('this item is already in a menu');
      }
      return assign({}, this.#options, { id: this.#id });
    }

    async bind(menu, id) {
      this.#menu = menu;
      this.#id = id;
      if (this.#action !== null) {
        apply(mapSet, actions, [actionKey(menu, id), this.#action]);
        await listenOnce();
      }
    }

    call(command, extra) {
      if (this.#menu === null) {
        return PromiseClass.reject(new TypeErrorClass('add the item to a menu first'));
      }
      return invoke('plugin:menu|' + command, assign({ rid: this.#menu, id: this.#id }, extra));
    }

    text() { return this.call('text', {}); }
    setText(text) { return this.call('set_text', { text }); }
    isEnabled() { return this.call('is_enabled', {}); }
    setEnabled(value) { return this.call('set_enabled', { value }); }
  }

  function common(options) {
    const out = { text: options.text };
    if (options.enabled !== undefined) {
      out.enabled = options.enabled;
    }
    if (options.accelerator !== undefined) {
      out.accelerator = options.accelerator;
    }
    return out;
  }

  class MenuItem extends MenuItemBase {
    constructor(options = {}) {
      checkCommon(options, '', true);
      super(options, assign({ kind: 'normal' }, common(options)));
      freeze(this);
    }

    setAccelerator(accelerator) { return this.call('set_accelerator', { accelerator }); }
  }

  class CheckMenuItem extends MenuItemBase {
    constructor(options = {}) {
      checkCommon(options, '', true);
      if (options.checked !== undefined && typeof options.checked !== 'boolean') {
        fail('', 'checked', 'a boolean');
      }
      super(options, assign({ kind: 'check', checked: Boolean(options.checked) }, common(options)));
      freeze(this);
    }

    setAccelerator(accelerator) { return this.call('set_accelerator', { accelerator }); }
    isChecked() { return this.call('is_checked', {}); }
    setChecked(value) { return this.call('set_checked', { value }); }
  }

  class IconMenuItem extends MenuItemBase {
    constructor(options = {}) {
      checkCommon(options, '', true);
      checkIcon(options, '');
      super(options, assign({ kind: 'icon', icon: toRid(options.icon) }, common(options)));
      freeze(this);
    }

    setAccelerator(accelerator) { return this.call('set_accelerator', { accelerator }); }
    // An image resource (its id or an object with `rid`), or null.
    setIcon(icon) { return this.call('set_icon', { icon: toRid(icon) }); }
  }

  // cut, copy, paste, select_all, undo, redo, minimize, maximize,
  // fullscreen, close_window, quit, separator: they act by themselves.
  class PredefinedMenuItem extends MenuItemBase {
    constructor(item, options = {}) {
      if (!includes(predefinedItems, item)) {
        throw new TypeErrorClass('item must be one of ' + predefinedItems.join(', '));
      }
      checkCommon(options, '', false);
      const description = item === 'separator'
        ? { kind: 'separator' }
        : { kind: 'predefined', item, text: options.text === undefined ? null : options.text };
      super(assign({}, options, { action: undefined }), description);
      freeze(this);
    }
  }

  // A menu of its own (its rid) that shows as an item (its text) in another.
  class Submenu extends MenuItemBase {
    #menu;

    constructor(menu, options = {}) {
      if (!(menu instanceof Menu)) {
        throw new TypeErrorClass('menu must be a Menu');
      }
      checkCommon(options, '', true);
      super(options, assign({ kind: 'submenu', rid: menu.rid }, common(options)));
      this.#menu = menu;
      freeze(this);
    }

    static async new(options = {}) {
      checkCommon(options, '', true);
      const list = options.items === undefined ? [] : options.items;
      checkList(list, 'items');
      return allOrNothing(async (made) => new Submenu(await createMenu(list, made), options));
    }

    get rid() { return this.#menu.rid; }
    append(items) { return this.#menu.append(items); }
    prepend(items) { return this.#menu.prepend(items); }
    insert(items, position) { return this.#menu.insert(items, position); }
    remove(item) { return this.#menu.remove(item); }
    removeAt(position) { return this.#menu.removeAt(position); }
    items() { return this.#menu.items(); }
    get(id) { return this.#menu.get(id); }
    popup(at) { return this.#menu.popup(at); }
    close() { return this.#menu.close(); }
  }

  const classes = [Menu, MenuItemBase, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem, Submenu];
  for (let i = 0; i < classes.length; i += 1) {
    freeze(classes[i].prototype);
    freeze(classes[i]);
  }
  Object.defineProperty(core, 'menu', {
    value: freeze({ Menu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem, Submenu }),
    enumerable: true,
  });
})();
