import test from 'node:test';
import assert from 'node:assert/strict';
import { FakeHost, createPage, hostPage, hostScripts, plain, settle } from './harness.mjs';

test('path members send their commands with the right arguments', async (t) => {
  const cases = [
    ['basename("/a/b.png", ".png")', 'plugin:path|basename', { path: '/a/b.png', ext: '.png' }],
    ['basename("/a/b.png")', 'plugin:path|basename', { path: '/a/b.png', ext: null }],
    ['dirname("/a/b")', 'plugin:path|dirname', { path: '/a/b' }],
    ['extname("b.png")', 'plugin:path|extname', { path: 'b.png' }],
    ['isAbsolute("b")', 'plugin:path|is_absolute', { path: 'b' }],
    ['join("a", "b", "c")', 'plugin:path|join', { paths: ['a', 'b', 'c'] }],
    ['normalize("a/./b")', 'plugin:path|normalize', { path: 'a/./b' }],
    ['resolve("a", "b")', 'plugin:path|resolve', { paths: ['a', 'b'] }],
    ['resolveDirectory(window.veloriaShell.path.folders.appLocalData, "saves")', 'plugin:path|resolve_directory',
      { directory: 'app_local_data', path: 'saves' }],
    ['resolveDirectory("downloads")', 'plugin:path|resolve_directory', { directory: 'downloads', path: null }],
  ];
  for (const [expression, cmd, args] of cases) {
    await t.test(expression, async () => {
      const host = new FakeHost({ [cmd]: () => 'answer' });
      const page = hostPage(host);
      assert.equal(await page.run(`window.veloriaShell.path.${expression}`), 'answer');
      assert.deepEqual(plain(host.calls), [{ cmd, args }]);
    });
  }
});

test('path constants: the platform punctuation and one frozen name per folder', () => {
  const windows = createPage().load(hostScripts({ pathSeparator: '\\', pathDelimiter: ';' }));
  assert.equal(windows.run('window.veloriaShell.path.sep'), '\\');
  assert.equal(windows.run('window.veloriaShell.path.delimiter'), ';');
  const page = createPage().load(hostScripts());
  assert.equal(page.run('window.veloriaShell.path.sep'), '/');
  const folders = plain(page.run('window.veloriaShell.path.folders'));
  assert.equal(Object.keys(folders).length, 24);
  assert.equal(folders.downloads, 'downloads');
  assert.equal(folders.appLog, 'app_log');
  assert.equal(page.run('Object.isFrozen(window.veloriaShell.path.folders)'), true);
});

test('images: bytes go out as the raw body and pixels come back as bytes', async () => {
  let nextRid = 40;
  const host = new FakeHost({
    'plugin:image|new': () => nextRid++,
    'plugin:image|from_bytes': () => nextRid++,
    'plugin:image|from_path': () => nextRid++,
    'plugin:image|rgba': () => new Uint8Array([9, 8, 7, 6]),
    'plugin:image|size': () => ({ width: 1, height: 1 }),
    'plugin:resources|close': () => null,
  });
  const page = hostPage(host);
  page.run('var Image = window.veloriaShell.image.Image;');

  const made = await page.run('Image.new(new Uint8Array([1, 2, 3, 4]), 1, 1)');
  assert.equal(made.rid, 40);
  const framed = host.calls[0].args;
  assert.equal(Object.prototype.toString.call(framed), '[object Uint8Array]', 'new sends bytes, not JSON');
  assert.deepEqual([...framed], [1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4]);
  assert.equal(page.requests[0].init.headers['Content-Type'], 'application/octet-stream');

  const decoded = await page.run('Image.fromBytes(new Uint8Array([0x89, 0x50, 0x4e, 0x47]).buffer)');
  assert.equal(decoded.rid, 41);
  assert.deepEqual([...host.calls[1].args], [0x89, 0x50, 0x4e, 0x47]);

  const dropped = await page.run('Image.fromPath("/home/p/shot.png")');
  assert.equal(dropped.rid, 42);
  assert.deepEqual(plain(host.calls[2].args), { path: '/home/p/shot.png' });

  const pixels = await dropped.rgba();
  assert.equal(Object.prototype.toString.call(pixels), '[object Uint8Array]');
  assert.deepEqual([...pixels], [9, 8, 7, 6]);
  assert.deepEqual(plain(await dropped.size()), { width: 1, height: 1 });
  assert.equal(await dropped.close(), null);
  assert.deepEqual(plain(host.calls.slice(3)), [
    { cmd: 'plugin:image|rgba', args: { rid: 42 } },
    { cmd: 'plugin:image|size', args: { rid: 42 } },
    { cmd: 'plugin:resources|close', args: { rid: 42 } },
  ]);
  assert.equal(page.run('Object.isFrozen(Image) && Object.isFrozen(Image.prototype)'), true);
  assert.throws(() => page.run('"use strict"; Image.new = null;'), { name: 'TypeError' });
});

test('images: bad input rejects without a call; pixels over the channel become bytes', async () => {
  const host = new FakeHost({});
  const page = hostPage(host);
  page.run('var Image = window.veloriaShell.image.Image;');
  await assert.rejects(page.run('Image.new("pixels", 1, 1)'), /rgba must be bytes/);
  await assert.rejects(page.run('Image.new([1, 2, 3, 4], -1, 1)'), /width must be a whole number/);
  await assert.rejects(page.run('Image.fromBytes({})'), /bytes must be bytes/);
  assert.equal(host.calls.length, 0);

  // No bridge origin: the call goes over the channel, bytes as numbers.
  const channelPage = createPage().load(hostScripts());
  const image = channelPage.run('new window.veloriaShell.image.Image(5)');
  const pixels = image.rgba();
  await settle();
  const [message] = channelPage.messages();
  assert.equal(message.cmd, 'plugin:image|rgba');
  channelPage.answer(message.callback, [1, 2, 3, 4]);
  const bytes = await pixels;
  assert.equal(Object.prototype.toString.call(bytes), '[object Uint8Array]');
  assert.deepEqual([...bytes], [1, 2, 3, 4]);
});
