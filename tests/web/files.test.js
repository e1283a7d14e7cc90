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

test('a database of the wrong size gets the interpreter\'s own message', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  const wrong = web.demoDatabase().subarray(0, 13000);
  await page.setInputFiles('#open-game', { name: 'short.glo1', mimeType: 'application/octet-stream', buffer: wrong });
  await page.waitForSelector('#output .error');
  const native = web.playNative([], { database: wrong });
  assert.equal(await web.errorsShown(page), native.stderr.toString('latin1'));
  assert.match(native.stderr.toString('latin1'), /wrong size/);
  assert.deepEqual(await web.shown(page), native.stdout);
  assert.equal(await web.state(page), 'ended');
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
    assert.match(await page.textContent('#status'), /relative to this page/, refused);
    assert.equal(await web.state(page), 'ended');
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
