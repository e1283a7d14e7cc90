// Files in and out of the page: GSAVE exported and imported, a game source
// or database picked or dropped, a game beside the page named in ?game=.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const web = require('./site.js');

const shared = web.shareSiteAndBrowser();

async function exportGsave(page) {
  const downloaded = page.waitForEvent('download');
  await page.click('#export-gsave');
  const file = await downloaded;
  assert.equal(file.suggestedFilename(), 'GSAVE');
  return fs.readFileSync(await file.path());
}

async function importGsave(page, bytes) {
  await page.setInputFiles('#import-gsave', { name: 'GSAVE', mimeType: 'application/octet-stream', buffer: bytes });
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  return page.textContent('#status');
}

// Drops a file on the page as a file manager would.
async function drop(page, name, bytes) {
  await page.evaluate(({ name, data }) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(data)], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, { name, data: [...bytes] });
}

test('GSAVE exported is the console\'s GSAVE after the same commands; a short one is refused on import', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  const lines = ['n', 'take lantern', 'n', 'save', 'y'];
  await web.typeAll(page, lines);
  const native = web.playNative(lines);
  assert.ok(native.files.GSAVE, 'gloamdeep wrote GSAVE');
  assert.deepEqual(await exportGsave(page), native.files.GSAVE);

  // Kept across a reload, and unchanged by a file too short to restore.
  await page.reload();
  await web.settled(page);
  assert.equal(await importGsave(page, native.files.GSAVE.subarray(0, 20)), 'The file GSAVE is too short!');
  assert.deepEqual(await exportGsave(page), native.files.GSAVE);

  await context.close();

  // An imported GSAVE restores as the console restores it from that file.
  const other = web.playNative(['n', 'n', 'w', 'save', 'y']).files.GSAVE;
  const second = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  assert.match(await importGsave(second.page, other), /GSAVE is imported/);
  assert.deepEqual(await exportGsave(second.page), other);
  const restore = ['load', 'y', 'look'];
  await web.typeAll(second.page, restore);
  await web.assertPlayedAlike(second.page, web.playNative(restore, { files: { GSAVE: other } }));
  await second.context.close();
});

test('a dropped source is compiled by the same compiler: its errors as gloam build prints them, or its game', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  const demo = fs.readFileSync(path.join(web.sourceDir, 'games', 'gloamdeep', 'gloamdeep.gloam'), 'latin1');
  const broken = Buffer.from(demo.replace('message unknown_2 "The dusk swallows that word."', 'message unknown_2 The dusk swallows that word.'), 'latin1');
  const build = web.buildNative('broken.gloam', broken);
  assert.equal(build.status, 1);
  assert.match(build.stderr.toString('latin1'), /^broken\.gloam:\d+:\d+: error: /);
  const before = await web.shown(page);
  await drop(page, 'broken.gloam', broken);
  await page.waitForSelector('#output .error');
  assert.equal(await web.errorsShown(page), build.stderr.toString('latin1'));
  // The game in progress goes on.
  assert.deepEqual(await web.shown(page), before);
  assert.equal(await web.state(page), 'waiting');

  // A source that compiles is played at once, and again after a reload.
  const mine = Buffer.from(demo.replace('That word is lost on Gloamdeep.', 'That word means nothing here.'), 'latin1');
  const compiled = web.buildNative('mine.gloam', mine);
  assert.equal(compiled.status, 0);
  await drop(page, 'mine.gloam', mine);
  await page.waitForFunction(() => !document.getElementById('output').textContent.includes('error:'));
  await web.settled(page);
  await web.type(page, 'xyzzy');
  await web.assertPlayedAlike(page, web.playNative(['xyzzy'], { database: compiled.database }));
  await page.reload();
  await web.settled(page);
  await web.assertPlayedAlike(page, web.playNative(['xyzzy'], { database: compiled.database }));

  // Its database, picked as a file, plays the same.
  const picked = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  await web.type(picked.page, 'n');
  await picked.page.setInputFiles('#open-game', { name: 'mine.glo1', mimeType: 'application/octet-stream', buffer: compiled.database });
  await picked.page.waitForFunction(() => document.querySelectorAll('#output .command').length === 0);
  await web.settled(picked.page);
  await web.type(picked.page, 'xyzzy');
  await web.assertPlayedAlike(picked.page, web.playNative(['xyzzy'], { database: compiled.database }));
  await picked.context.close();
  await context.close();
});

// A PNG's first bytes, and the rest of a small image.
const png = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(2000, 7)]);

test('a file that cannot be played gets one message, and the game in progress goes on, also after a reload', async () => {
  const demo = fs.readFileSync(path.join(web.sourceDir, 'games', 'gloamdeep', 'gloamdeep.gloam'), 'latin1');
  const broken = Buffer.from(demo.replace('message unknown_2 "The dusk swallows that word."', 'message unknown_2 The dusk'), 'latin1');
  for (const wrong of [
    { name: 'map.png', bytes: png, message: /map\.png cannot be played: .* 13,056 bytes, and this file has 2,008\. The game in progress goes on\./ },
    { name: 'notes.txt', bytes: Buffer.from('north\ntake lantern\n'), message: /notes\.txt cannot be played: .*this file has 19\./ },
    { name: 'empty.glo1', bytes: Buffer.alloc(0), message: /empty\.glo1 cannot be played: .*this file has 0\./ },
    { name: 'short.glo1', bytes: web.demoDatabase().subarray(0, 13000), message: /short\.glo1 cannot be played/ },
    { name: 'bad.gloam', bytes: broken, message: /bad\.gloam has errors, shown above\. The game in progress goes on\./ },
  ]) {
    const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
    await web.type(page, 'n');
    const before = await web.shown(page);
    await page.setInputFiles('#open-game', { name: wrong.name, mimeType: 'application/octet-stream', buffer: wrong.bytes });
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.match(await page.textContent('#status'), wrong.message, wrong.name);
    assert.deepEqual(await web.shown(page), before, wrong.name + ': the game in progress is still shown');
    await web.type(page, 'n');
    await web.assertPlayedAlike(page, web.playNative(['n', 'n']), wrong.name + ': play goes on');
    // The next command clears the message.
    assert.equal(await page.textContent('#status'), '');
    await page.reload();
    await web.settled(page);
    await web.assertPlayedAlike(page, web.playNative(['n', 'n']), wrong.name + ': a reload brings the game back');
    await context.close();
  }
});

test('a database of the right size that ends at once is played as gloamdeep plays it, and Back to the demo returns', async () => {
  // Zeros: the game runs on without asking for a line until the
  // interpreter's step limit ends it, writing some 150 MB.
  const zeros = Buffer.alloc(13056);
  const native = web.playNative([], { database: zeros });
  assert.match(native.stderr.toString('latin1'), /without asking for input/);
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  assert.equal(await page.isHidden('#back-to-demo'), true, 'the demo is playing');
  await web.type(page, 'n');
  await page.setInputFiles('#open-game', { name: 'zeros.glo1', mimeType: 'application/octet-stream', buffer: zeros });
  await page.waitForFunction(() => !document.getElementById('output').textContent.includes('cleft'), null, { timeout: 60000 });
  await web.settled(page);
  assert.equal(await web.state(page), 'ended');
  // The page shows its first and last 64 KiB or more, and says how much it left out between.
  const shown = await web.shown(page);
  const head = 64 * 1024;
  assert.ok(shown.length > 2 * head && shown.length <= 3 * head, String(shown.length));
  assert.deepEqual(shown.subarray(0, head), native.stdout.subarray(0, head));
  assert.deepEqual(shown.subarray(head), native.stdout.subarray(native.stdout.length - (shown.length - head)));
  const left = (native.stdout.length - shown.length).toLocaleString('en');
  assert.equal(await web.errorsShown(page), '[' + left + ' more bytes of the game\'s output are left out here: it wrote them ' +
    'without asking for a line.]\n' + native.stderr.toString('latin1'));
  assert.match(shown.toString('latin1'), /ERROR\n$/);

  // Not kept: a reload brings back the game that was in progress.
  await page.reload();
  await web.settled(page);
  await web.assertPlayedAlike(page, web.playNative(['n']));
  await page.setInputFiles('#open-game', { name: 'zeros.glo1', mimeType: 'application/octet-stream', buffer: zeros });
  await page.waitForFunction(() => !document.getElementById('output').textContent.includes('cleft'));
  await page.click('#back-to-demo');
  await page.waitForFunction(() => document.getElementById('output').textContent.includes('cleft'));
  await web.settled(page);
  await web.type(page, 'n');
  await web.assertPlayedAlike(page, web.playNative(['n', 'n']));
  assert.equal(await page.isHidden('#back-to-demo'), true);
  await context.close();
});

test('a bad file kept by an older page, or ?game= with a bad path, still gives a playable game', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  await page.evaluate((data) => localStorage.setItem('gloamdeep/opened', JSON.stringify({ name: 'map.png', database: data })),
    png.toString('base64'));
  await page.reload();
  await web.settled(page);
  assert.match(await page.textContent('#status'), /map\.png cannot be played.*The demo is played instead\./);
  await web.type(page, 'n');
  await web.assertPlayedAlike(page, web.playNative(['n']));
  assert.equal(await page.evaluate(() => localStorage.getItem('gloamdeep/opened')), null);

  await context.close();

  for (const query of ['?game=missing.glo1', '?game=index.html']) {
    const opened = await web.openPage(shared.browser, shared.server.url + '?clock=0');
    await web.type(opened.page, 'n');
    await opened.page.goto(shared.server.url + query + '&clock=0');
    await web.settled(opened.page);
    assert.match(await opened.page.textContent('#status'), /(could not be fetched: 404|cannot be played).*The demo is played instead\./, query);
    await web.type(opened.page, 'look');
    await web.assertPlayedAlike(opened.page, web.playNative(['n', 'look']), query);
    await opened.page.reload();
    await web.settled(opened.page);
    await web.assertPlayedAlike(opened.page, web.playNative(['n', 'look']), query + ', reloaded');
    await opened.context.close();
  }
});

test('an imported GSAVE must be this game\'s: its size and its objects; else the kept one stays', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  const lines = ['n', 'take lantern', 'n', 'save', 'y'];
  await web.typeAll(page, lines);
  const kept = web.playNative(lines).files.GSAVE;
  const otherObjects = Buffer.from(kept);
  otherObjects[2] ^= 1;  // the first object's description pointer
  for (const wrong of [
    { bytes: png, message: new RegExp('not a GSAVE of this game: this game\'s GSAVE has exactly ' + kept.length + ' bytes, and the file has 2008\\. The GSAVE kept here is unchanged\\.') },
    { bytes: Buffer.concat([kept, Buffer.from([0])]), message: /exactly \d+ bytes, and the file has \d+\./ },
    { bytes: otherObjects, message: /not a GSAVE of this game: its objects are another game's\./ },
    { bytes: Buffer.alloc(0), message: /^The file GSAVE is too short!$/ },
  ]) {
    assert.match(await importGsave(page, wrong.bytes), wrong.message);
    assert.deepEqual(await exportGsave(page), kept);
    await page.reload();
    await web.settled(page);
    assert.deepEqual(await exportGsave(page), kept);
  }
  // The kept GSAVE restores the game it saved.
  await web.typeAll(page, ['load', 'y', 'score']);
  await web.assertPlayedAlike(page, web.playNative(lines.concat(['load', 'y', 'score'])));
  await context.close();
});

test('?game= plays a database beside the page, and refuses anything but a relative path', async () => {
  const context = await shared.browser.newContext();
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(shared.server.url + '?game=glo1&clock=0');
  await web.settled(page);
  await web.assertPlayedAlike(page, web.playNative([]));
  for (const refused of ['http://example.invalid/glo1', '//example.invalid/glo1', '/glo1', 'data:,x', 'javascript:alert(1)']) {
    await page.goto(shared.server.url + '?game=' + encodeURIComponent(refused));
    await web.settled(page);
    assert.match(await page.textContent('#status'), /relative to this page.*The demo is played instead/, refused);
    assert.equal(await web.state(page), 'waiting');
  }
  await page.goto(shared.server.url + '?game=missing.glo1');
  await web.settled(page);
  assert.match(await page.textContent('#status'), /missing\.glo1 could not be fetched: 404/);
  assert.deepEqual(requests.filter((url) => !url.startsWith(shared.server.url)), []);
  await context.close();
});

test('the site plays from a plain static server (python3 -m http.server)', async (t) => {
  const childProcess = require('node:child_process');
  const python = childProcess.spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'], {
    cwd: web.site(), stdio: ['ignore', 'pipe', 'pipe'],
  });
  t.after(() => python.kill());
  const port = await new Promise((resolve, reject) => {
    python.on('error', reject);
    python.stdout.on('data', (data) => {
      const found = /port (\d+)/.exec(data.toString());
      if (found) resolve(found[1]);
    });
  });
  const { context, page } = await web.openPage(shared.browser, 'http://127.0.0.1:' + port + '/?clock=0');
  await web.type(page, 'n');
  await web.assertPlayedAlike(page, web.playNative(['n']));
  assert.deepEqual(page.problems, []);
  await context.close();
});
