import test from 'node:test';
import assert from 'node:assert/strict';
import { FakeHost, hostPage, plain, settle } from './harness.mjs';

// A host that keeps menus as the core does, enough for ids to round-trip.
function menuHost() {
  const menus = new Map();
  let nextRid = 1;
  const add = (rid, items) => {
    const menu = menus.get(rid);
    let generated = menu.length + 1;
    const added = items.map((item) => ({ ...item, id: item.id ?? `item-${generated++}` }));
    menu.push(...added);
    return added;
  };
  const host = new FakeHost({
    'plugin:menu|new': (args) => {
      const rid = nextRid++;
      menus.set(rid, []);
      return { rid, items: add(rid, args.items ?? []) };
    },
    'plugin:menu|create_default': () => ({ rid: nextRid++, items: [] }),
    'plugin:menu|append': (args) => add(args.rid, args.items),
    'plugin:menu|prepend': (args) => add(args.rid, args.items),
    'plugin:menu|insert': (args) => add(args.rid, args.items),
    'plugin:menu|remove': (args) => ({ id: args.id }),
    'plugin:menu|remove_at': () => ({ id: 'item-1' }),
  });
  const answer = () => 'answer';
  for (const cmd of ['items', 'get', 'popup', 'set_as_window_menu', 'set_as_app_menu',
    'set_as_help_menu_for_nsapp', 'set_as_windows_menu_for_nsapp', 'text', 'set_text',
    'is_enabled', 'set_enabled', 'is_checked', 'set_checked', 'set_accelerator', 'set_icon']) {
    host.handlers[`plugin:menu|${cmd}`] = answer;
  }
  host.handlers['plugin:resources|close'] = answer;
  return host;
}

test('a menu built from a plain description: one call, ids bound, actions fed by the event', async () => {
  const host = menuHost();
  const page = hostPage(host);
  const picked = [];
  page.window.__picked = picked;
  const menu = await page.run(`window.veloriaShell.menu.Menu.new({ items: [
    { id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+S', action: (e) => window.__picked.push(['save', e.id]) },
    { kind: 'check', text: 'Music', checked: true, action: (e) => window.__picked.push(['music', e.checked]) },
    { kind: 'separator' },
    { item: 'copy' },
    { text: 'Game', items: [{ id: 'quit-run', text: 'Leave run', action: (e) => window.__picked.push(['sub', e.menu]) }] },
  ] })`);
  const cmds = host.commands();
  assert.deepEqual(cmds.filter((c) => c === 'plugin:menu|new').length, 2, 'the submenu first, then the menu');
  const outer = host.calls.findLast((c) => c.cmd === 'plugin:menu|new');
  assert.deepEqual(plain(outer.args.items), [
    { kind: 'normal', text: 'Save', accelerator: 'CmdOrCtrl+S', id: 'save' },
    { kind: 'check', checked: true, text: 'Music', id: null },
    { kind: 'separator', id: null },
    { kind: 'predefined', item: 'copy', text: null, id: null },
    { kind: 'submenu', rid: 1, text: 'Game', id: null },
  ]);
  assert.equal(menu.rid, 2);
  assert.equal(cmds.filter((c) => c === 'plugin:event|listen').length, 1, 'one listener serves every item');

  host.deliver('veloria:menu-event', { menu: 2, id: 'save' });
  host.deliver('veloria:menu-event', { menu: 2, id: 'item-1', checked: false });
  host.deliver('veloria:menu-event', { menu: 1, id: 'quit-run' });
  host.deliver('veloria:menu-event', { menu: 1, id: 'save' });  // another menu's id: nobody
  await settle();
  assert.deepEqual(plain(picked), [['save', 'save'], ['music', false], ['sub', 1]]);
});

test('menu and item methods send their commands with the right arguments', async (t) => {
  const setup = `
    const m = window.veloriaShell.menu;
    window.__items = {
      normal: new m.MenuItem({ id: 'n', text: 'N' }),
      check: new m.CheckMenuItem({ id: 'c', text: 'C' }),
      icon: new m.IconMenuItem({ id: 'i', text: 'I', icon: { rid: 7 } }),
    };
    window.__menu = m.Menu.new({ items: Object.values(window.__items) });
  `;
  const cases = [
    ['menu.items()', 'plugin:menu|items', { rid: 1 }],
    ['menu.get("n")', 'plugin:menu|get', { rid: 1, id: 'n' }],
    ['menu.popup({ x: 3, y: 4 })', 'plugin:menu|popup', { rid: 1, at: { x: 3, y: 4 } }],
    ['menu.popup()', 'plugin:menu|popup', { rid: 1, at: null }],
    ['menu.setAsWindowMenu()', 'plugin:menu|set_as_window_menu', { rid: 1 }],
    ['menu.setAsAppMenu()', 'plugin:menu|set_as_app_menu', { rid: 1 }],
    ['menu.setAsHelpMenuForNsapp()', 'plugin:menu|set_as_help_menu_for_nsapp', { rid: 1 }],
    ['menu.setAsWindowsMenuForNsapp()', 'plugin:menu|set_as_windows_menu_for_nsapp', { rid: 1 }],
    ['menu.close()', 'plugin:resources|close', { rid: 1 }],
    ['items.normal.setText("x")', 'plugin:menu|set_text', { rid: 1, id: 'n', text: 'x' }],
    ['items.normal.text()', 'plugin:menu|text', { rid: 1, id: 'n' }],
    ['items.normal.setEnabled(false)', 'plugin:menu|set_enabled', { rid: 1, id: 'n', value: false }],
    ['items.normal.isEnabled()', 'plugin:menu|is_enabled', { rid: 1, id: 'n' }],
    ['items.normal.setAccelerator("Ctrl+K")', 'plugin:menu|set_accelerator', { rid: 1, id: 'n', accelerator: 'Ctrl+K' }],
    ['items.check.setChecked(true)', 'plugin:menu|set_checked', { rid: 1, id: 'c', value: true }],
    ['items.check.isChecked()', 'plugin:menu|is_checked', { rid: 1, id: 'c' }],
    ['items.icon.setIcon(9)', 'plugin:menu|set_icon', { rid: 1, id: 'i', icon: 9 }],
    ['items.icon.setIcon(null)', 'plugin:menu|set_icon', { rid: 1, id: 'i', icon: null }],
  ];
  for (const [expression, cmd, args] of cases) {
    await t.test(expression, async () => {
      const host = menuHost();
      const page = hostPage(host);
      page.run(setup);
      page.window.__menuObject = await page.run('window.__menu');
      const calls = host.calls.length;
      const value = await page.run(
        `(() => { const menu = window.__menuObject; const items = window.__items; return ${expression}; })()`);
      assert.equal(value, 'answer');
      assert.deepEqual(plain(host.calls.slice(calls)), [{ cmd, args }]);
    });
  }
});

test('adding, removing and the default menu', async () => {
  const host = menuHost();
  const page = hostPage(host);
  const menu = await page.run('window.veloriaShell.menu.Menu.new()');
  page.window.__menu = menu;
  await page.run('window.__menu.append({ text: "A" })');
  await page.run('window.__menu.prepend([{ text: "B" }])');
  await page.run('window.__menu.insert([new window.veloriaShell.menu.PredefinedMenuItem("quit")], 1)');
  await page.run('window.__menu.remove("item-1")');
  await page.run('window.__menu.removeAt(0)');
  await page.run('window.veloriaShell.menu.Menu.default()');
  assert.deepEqual(plain(host.calls.map(({ cmd, args }) => [cmd, args])), [
    ['plugin:menu|new', { items: [] }],
    ['plugin:menu|append', { rid: 1, items: [{ kind: 'normal', text: 'A', id: null }] }],
    ['plugin:menu|prepend', { rid: 1, items: [{ kind: 'normal', text: 'B', id: null }] }],
    ['plugin:menu|insert', { rid: 1, position: 1, items: [{ kind: 'predefined', item: 'quit', text: null, id: null }] }],
    ['plugin:menu|remove', { rid: 1, id: 'item-1' }],
    ['plugin:menu|remove_at', { rid: 1, position: 0 }],
    ['plugin:menu|create_default', {}],
  ]);
});

test('items outside a menu refuse, items cannot be added twice, classes are frozen', async () => {
  const host = menuHost();
  const page = hostPage(host);
  await assert.rejects(page.run('new window.veloriaShell.menu.MenuItem({ text: "x" }).setText("y")'),
    { message: 'add the item to a menu first' });
  page.run('window.__item = new window.veloriaShell.menu.MenuItem({ text: "x" })');
  await page.run('window.veloriaShell.menu.Menu.new({ items: [window.__item] })');
  await assert.rejects(page.run('window.veloriaShell.menu.Menu.new({ items: [window.__item] })'),
    { message: 'this item is already in a menu' });
  assert.equal(page.run('Object.isFrozen(window.veloriaShell.menu.Menu.prototype)'), true);
  assert.equal(page.run('Object.isFrozen(window.__item)'), true);
  assert.equal(host.calls.length, 1);
});

test('descriptions are checked before any call: a TypeError names the field', async (t) => {
  const cases = [
    ['Menu.new({ items: [{ id: "a" }] })', 'items[0].text must be a string'],
    ['Menu.new({ items: [{ kind: "chek", text: "C" }] })',
      'items[0].kind must be one of normal, check, icon, separator (or give `items` for a submenu)'],
    ['Menu.new({ items: [{ text: "S", items: [{ text: "ok" }, { text: 5 }] }] })', 'items[0].items[1].text must be a string'],
    ['Menu.new({ items: [{ text: "S", items: "none" }] })', 'items[0].items must be an array'],
    ['Menu.new({ items: [{ kind: "check", text: "C", checked: "yes" }] })', 'items[0].checked must be a boolean'],
    ['Menu.new({ items: [{ text: "A", enabled: 1 }] })', 'items[0].enabled must be a boolean'],
    ['Menu.new({ items: [{ text: "A", accelerator: 5 }] })', 'items[0].accelerator must be a string or null'],
    ['Menu.new({ items: [{ text: "A", id: "" }] })', 'items[0].id must be a non-empty string'],
    ['Menu.new({ items: [{ text: "A", action: "go" }] })', 'items[0].action must be a function'],
    ['Menu.new({ items: [{ kind: "icon", text: "I", icon: "face.png" }] })',
      'items[0].icon must be an image, its resource id, or null'],
    ['Menu.new({ items: [{ item: "print" }] })',
      'items[0].item must be one of cut, copy, paste, select_all, undo, redo, minimize, maximize, fullscreen, close_window, quit, separator'],
    ['Menu.new({ items: [null] })', 'items[0] must be a menu item or an item description'],
    ['Menu.new({ items: {} })', 'items must be an array'],
    ['new MenuItem({ id: "x" })', 'text must be a string'],
    ['new CheckMenuItem({ text: "C", checked: 1 })', 'checked must be a boolean'],
    ['new IconMenuItem({ text: "I", icon: -1 })', 'icon must be an image, its resource id, or null'],
    ['new PredefinedMenuItem("print")', 'item must be one of cut, copy, paste, select_all, undo, redo, minimize, maximize, fullscreen, close_window, quit, separator'],
    ['Submenu.new({ items: [] })', 'text must be a string'],
  ];
  for (const [expression, message] of cases) {
    await t.test(expression, async () => {
      const host = menuHost();
      const page = hostPage(host);
      const run = `(async () => { const { Menu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem, Submenu } =
        window.veloriaShell.menu; return ${expression}; })()`;
      await assert.rejects(page.run(run), (error) => {
        assert.equal(error.constructor.name, 'TypeError');
        assert.equal(error.message, message);
        return true;
      });
      assert.deepEqual(host.commands(), [], 'nothing reached the host');
    });
  }
});

// What the host answers when it refuses a command.
const refusal = (text) => new Response(text, { status: 400, headers: { 'Content-Type': 'text/plain' } });

test('a refusal by the host closes the submenus made for it, the latest first', async () => {
  const host = menuHost();
  const inner = host.handlers['plugin:menu|new'];
  let news = 0;
  host.handlers['plugin:menu|new'] = (args) => {
    news += 1;
    if (news === 3) {
      return refusal('menu would grow past its page\'s budget');
    }
    return inner(args);
  };
  const page = hostPage(host);
  await assert.rejects(page.run(`window.veloriaShell.menu.Menu.new({ items: [
    { text: 'Outer', items: [{ text: 'Inner', items: [{ text: 'deep' }] }] },
  ] })`));
  const closes = host.calls.filter((c) => c.cmd === 'plugin:resources|close').map((c) => c.args.rid);
  assert.deepEqual(closes, [2, 1], 'the outer submenu (2) before the one inside it (1)');

  // Appending: the same, and the menu appended to stays.
  const menu = await page.run('window.veloriaShell.menu.Menu.new()');
  page.window.__menu = menu;
  host.handlers['plugin:menu|append'] = () => refusal('refused');
  await assert.rejects(page.run('window.__menu.append([{ text: "S", items: [{ text: "x" }] }])'));
  const after = host.calls.filter((c) => c.cmd === 'plugin:resources|close').map((c) => c.args.rid);
  assert.deepEqual(after, [2, 1, menu.rid + 1]);
});
