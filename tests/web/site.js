// What the browser's tests (and bench/web.js) share: the built site served
// over HTTP, the system's Chromium driven by Playwright, and the native
// gloamdeep the page is compared with. make web-test sets the environment.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const sourceDir = path.resolve(__dirname, '..', '..');

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(name + ' is not set: these tests run through make web-test');
  return value;
}

const site = () => setting('GLOAMDEEP_SITE');
const demoDatabase = () => fs.readFileSync(path.join(site(), 'glo1'));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
};

// Serves a folder as a plain static server does; `gzip` compresses what it
// sends, for the benchmark's transfer sizes.
function serve(root, { gzip = false } = {}) {
  const zlib = require('node:zlib');
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
      if (gzip) {
        bytes = zlib.gzipSync(bytes, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = bytes.length;
      response.writeHead(200, headers).end(bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: 'http://127.0.0.1:' + server.address().port + '/',
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// CHROMIUM, or chromium on PATH.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch (e) { /* not here */ }
  }
  throw new Error('no chromium on PATH: install it (scripts/install-deps web) or name it in CHROMIUM');
}

// Headless, with nothing of its own reaching the network.
function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}

// The commands a transcript types.
function commandsOf(transcript) {
  const text = fs.readFileSync(path.join(sourceDir, 'games', 'gloamdeep', 'transcripts', transcript), 'latin1');
  return text.split('\n').filter((line) => line.startsWith('> ')).map((line) => line.slice(2));
}

// The first run of a transcript: its clock and the commands typed before
// the first @restart or change of clock.
function firstRunOf(transcript) {
  const text = fs.readFileSync(path.join(sourceDir, 'games', 'gloamdeep', 'transcripts', transcript), 'latin1');
  let clock = 0;
  const lines = [];
  for (const line of text.split('\n')) {
    if (line === '@restart' || (line.startsWith('@clock ') && lines.length > 0)) break;
    if (line.startsWith('@clock ')) clock = Number(line.slice(7));
    if (line.startsWith('> ')) lines.push(line.slice(2));
  }
  return { clock, lines };
}

// The page's bytes against gloamdeep's for the same lines: the same, but that
// gloamdeep's input ends where the page waits for a line, which it answers
// with a new line and BYE.
async function assertPlayedAlike(page, native, message) {
  const bytes = await shown(page);
  const expected = (await state(page)) === 'waiting' && native.stdout.toString('latin1').endsWith('\nBYE\n')
    ? native.stdout.subarray(0, native.stdout.length - '\nBYE\n'.length)
    : native.stdout;
  require('node:assert/strict').deepEqual(bytes.toString('latin1'), expected.toString('latin1'), message);
}

// Plays the native gloamdeep in a folder of its own on the lines typed, with
// its clock fixed; gives its standard output and error and the folder's files.
function playNative(lines, { clock = 0, database = demoDatabase(), files = {} } = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'gloamdeep-web-'));
  try {
    fs.writeFileSync(path.join(folder, 'glo1'), database);
    for (const name of Object.keys(files)) fs.writeFileSync(path.join(folder, name), files[name]);
    const run = childProcess.spawnSync(setting('GLOAMDEEP_BINARY'), [], {
      cwd: folder,
      input: Buffer.from(lines.map((line) => line + '\n').join(''), 'latin1'),
      env: { PATH: process.env.PATH, LD_PRELOAD: setting('CLOCK_SHIM'), GLOAMDEEP_CLOCK_FIXED: String(clock) },
      maxBuffer: 1 << 30,  // a game that never asks for a line writes megabytes
    });
    if (run.error) throw run.error;
    const after = {};
    for (const name of fs.readdirSync(folder)) after[name] = fs.readFileSync(path.join(folder, name));
    return { stdout: run.stdout, stderr: run.stderr, files: after };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// gloam build on a source in a folder of its own, named as given.
function buildNative(name, source) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'gloamdeep-web-'));
  try {
    fs.writeFileSync(path.join(folder, name), source);
    const run = childProcess.spawnSync(setting('GLOAM_BINARY'), ['build', name, '-o', 'glo1'], { cwd: folder });
    const database = fs.existsSync(path.join(folder, 'glo1')) ? fs.readFileSync(path.join(folder, 'glo1')) : null;
    return { status: run.status, stderr: run.stderr, database };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// A page of the site in a browser context of its own (its own storage).
async function openPage(browser, url, { width = 1280, height = 800, colorScheme = 'light' } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme, acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.problems = problems;
  await page.goto(url);
  await settled(page);
  return { context, page };
}

// Waits until the page has started its game (or given up on it).
function settled(page) {
  return page.waitForSelector('body[data-state="waiting"], body[data-state="ended"]', { timeout: 10000 });
}

// Types a line into the command field as a player does, and waits for its reply.
async function type(page, line) {
  const before = await replies(page);
  await page.fill('#command', line);
  await page.press('#command', 'Enter');
  await page.waitForFunction((n) => document.querySelectorAll('#output .reply').length > n, before);
}

// How many replies the output shows.
const replies = (page) => page.$$eval('#output .reply', (list) => list.length);

async function typeAll(page, lines) {
  for (const line of lines) await type(page, line);
}

// What the output shows, each character as the byte of its Latin-1 value,
// with the commands' echo and (unless asked) the lines of standard error left
// out: what gloamdeep writes on standard output.
async function shown(page, { keepErrors = false, keepCommands = false } = {}) {
  const text = await page.$eval('#output', (output, keep) => {
    const copy = output.cloneNode(true);
    const gone = [];
    if (!keep.commands) gone.push('.command');
    if (!keep.errors) gone.push('.error');
    if (gone.length) for (const e of copy.querySelectorAll(gone.join(','))) e.remove();
    return copy.textContent;
  }, { errors: keepErrors, commands: keepCommands });
  for (let i = 0; i < text.length; ++i) {
    if (text.charCodeAt(i) > 255) throw new Error('the page shows a character beyond Latin-1 at ' + i);
  }
  return Buffer.from(text, 'latin1');
}

// The page's accessibility tree as Chromium gives it to a screen reader: each
// text with the live region it is announced by (the nearest ancestor with a
// `live` property other than off), or null.
async function spokenTexts(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const liveOf = (node) => {
    for (let n = node; n; n = byId.get(n.parentId)) {
      const live = (n.properties || []).find((p) => p.name === 'live');
      if (live && live.value.value !== 'off') return (n.role && n.role.value) || 'live';
    }
    return null;
  };
  return nodes.filter((n) => !n.ignored && n.role && n.role.value === 'StaticText')
    .map((n) => ({ text: n.name ? n.name.value : '', live: liveOf(n) }));
}

// Whether the AX tree holds a node of this role (an element hidden with
// display: none is not in it).
async function hasRole(page, role) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes.some((n) => !n.ignored && n.role && n.role.value === role);
}

const errorsShown = (page) => page.$$eval('#output .error', (list) => list.map((e) => e.textContent).join(''));
const state = (page) => page.getAttribute('body', 'data-state');

// The site served and Chromium launched for the tests of one file, and both
// closed after them: shared.server and shared.browser while the tests run.
function shareSiteAndBrowser() {
  const { before, after } = require('node:test');
  const shared = {};
  before(async () => {
    shared.server = await serve(site());
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser.close();
    await shared.server.close();
  });
  return shared;
}

module.exports = {
  sourceDir, site, shareSiteAndBrowser, demoDatabase, serve, launch, commandsOf, firstRunOf, playNative, buildNative, assertPlayedAlike,
  openPage, settled, type, typeAll, replies, shown, errorsShown, state, spokenTexts, hasRole,
};
