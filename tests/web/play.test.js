// Playing in the page: the same bytes as gloamdeep, the player's commands,
// and the game kept in the browser's storage.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const { test } = require('node:test');
const web = require('./site.js');

const shared = web.shareSiteAndBrowser();

async function fresh(query = '?clock=0', options = {}) {
  const opened = await web.openPage(shared.browser, shared.server.url + query, options);
  return opened;
}

test('the walkthrough typed into the page shows exactly what gloamdeep writes', async () => {
  const { context, page } = await fresh('?clock=0');
  const lines = web.commandsOf('walkthrough.transcript');
  await web.typeAll(page, lines);
  const native = web.playNative(lines, { clock: 0 });
  assert.equal(await web.state(page), 'ended');
  assert.deepEqual(await web.shown(page), native.stdout);
  // Each command is echoed once, after the question it answers.
  const echoed = await page.$$eval('#output .command', (list) => list.map((e) => e.textContent));
  assert.deepEqual(echoed, lines.map((line) => line + '\n'));
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('every transcript\'s first run, and clocks that pick each random reply, give the console\'s bytes', async () => {
  for (const transcript of fs.readdirSync(web.sourceDir + '/games/gloamdeep/transcripts').sort()) {
    const run = web.firstRunOf(transcript);
    const { context, page } = await fresh('?clock=' + run.clock);
    await web.typeAll(page, run.lines);
    await web.assertPlayedAlike(page, web.playNative(run.lines, { clock: run.clock }), transcript);
    await context.close();
  }
  // A word the game does not know gets one of two messages, drawn from the
  // generator seeded with the clock: over these clocks both are drawn.
  const unknown = ['xyzzy'];
  const drawn = new Set();
  for (const clock of [0, 1, 2, 3, 4, 5, 1234567890, 2147483648, 4294967295]) {
    const { context, page } = await fresh('?clock=' + clock);
    await web.typeAll(page, unknown);
    const native = web.playNative(unknown, { clock });
    await web.assertPlayedAlike(page, native, 'clock ' + clock);
    const reply = native.stdout.toString('latin1').match(/\?(That word is lost on Gloamdeep\.|The dusk swallows that word\.)\n/);
    assert.ok(reply, 'clock ' + clock + ': one of the two messages');
    drawn.add(reply[1]);
    await context.close();
  }
  assert.equal(drawn.size, 2);
});

test('/undo takes back a death, at its question and after the game has ended', async () => {
  const { context, page } = await fresh();
  const toDeath = ['n', 'n', 'u', 'u', 'eat toadstools'];
  await web.typeAll(page, toDeath);
  assert.match((await web.shown(page)).toString('latin1'), /Ex-adventurer[\s\S]*another go\?$/);
  await web.type(page, '/undo');
  // The notice, then the reply on the screen at the state it went back to.
  assert.match((await web.shown(page)).toString('latin1'), /\[Took back one command\.\]\n\n?You are in the Moth Loft[^\[]*\n\?$/);
  await web.type(page, 'score');
  assert.match((await web.shown(page)).toString('latin1'), /You have taken 5 turns\n\n\?$/);

  // Dying again and declining another go ends the game; /undo brings it back.
  await web.type(page, 'eat toadstools');
  await web.type(page, 'n');
  assert.equal(await web.state(page), 'ended');
  assert.match((await web.shown(page)).toString('latin1'), /BYE\n$/);
  await web.type(page, 'look');
  // Only what the page can do: it has no /quit.
  assert.match((await web.shown(page)).toString('latin1'), /\[Only \/undo or \/restart now\.\]\n$/);
  assert.equal(await web.state(page), 'ended');
  await web.type(page, '/undo');
  assert.equal(await web.state(page), 'waiting');
  assert.match((await web.shown(page)).toString('latin1'), /\[Took back one command\.\]\n[^\[]*Ex-adventurer[^\[]*another go\?$/);
  await context.close();
});

test('a reload resumes the game where it stood, with the transcript so far', async () => {
  const { context, page } = await fresh();
  const first = ['n', 'n', 'take lantern'];
  await web.typeAll(page, first);
  const sofar = await web.shown(page, { keepCommands: true });
  await page.reload();
  await web.settled(page);
  assert.deepEqual(await web.shown(page, { keepCommands: true }), sofar);
  assert.equal(await web.state(page), 'waiting');
  const rest = ['i', 'u', 'score'];
  await web.typeAll(page, rest);
  await web.assertPlayedAlike(page, web.playNative(first.concat(rest)));

  // New game asks first; declined, nothing changes; accepted, the game starts again.
  let answer = false;
  page.on('dialog', (dialog) => (answer ? dialog.accept() : dialog.dismiss()));
  const before = await web.shown(page);
  await page.click('#new-game');
  assert.deepEqual(await web.shown(page), before);
  answer = true;
  await page.click('#new-game');
  await web.settled(page);
  assert.deepEqual(await web.shown(page), web.playNative([]).stdout.subarray(0, (await web.shown(page)).length));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'command');
  await page.reload();
  await web.settled(page);
  assert.doesNotMatch((await web.shown(page)).toString('latin1'), /lantern/);
  await context.close();
});

test('the player\'s commands: slots kept across a reload, the transcript downloaded, the clock', async () => {
  const { context, page } = await fresh();
  await web.typeAll(page, ['n', '/save cleft', 'n', '/saves']);
  assert.match((await web.shown(page)).toString('latin1'), /\[Saved games:\n cleft: turn 1, score 0, In a narrow cleft slick with seep-water\]/);
  await page.reload();
  await web.settled(page);
  await web.type(page, '/restore cleft');
  assert.match((await web.shown(page)).toString('latin1'), /\[Restored 'cleft': turn 1\.\]\n\n?You are in a narrow cleft[^\[]*\n\?$/);
  await web.type(page, '/redo');
  assert.match((await web.shown(page)).toString('latin1'), /\[There is nothing to redo\.\]\n\?$/);

  const downloaded = page.waitForEvent('download');
  await web.type(page, '/transcript');
  const file = await downloaded;
  const bytes = fs.readFileSync(await file.path());
  assert.deepEqual(bytes, await web.shown(page, { keepCommands: true, keepErrors: true }));

  await web.type(page, '/clock 3');
  assert.match((await web.shown(page)).toString('latin1'), /\[The clock stands at 3\.\]\n\?$/);
  await web.type(page, '/help');
  assert.match((await web.shown(page)).toString('latin1'), /\/transcript +download the session so far/);
  await web.type(page, '/restart');
  assert.match((await web.shown(page)).toString('latin1'), /\[Starting again\.\]\nPLEASE WAIT FOR THE SECOND PART TO LOAD\nWELCOME TO GLOAMDEEP\n[\s\S]*You can see a folded note\n\?$/);
  await web.type(page, '//xyzzy');
  assert.match((await web.shown(page)).toString('latin1'), /\n\?\n?[^\n]+\n\?$/);
  await context.close();
});

test('without local storage, or with it full, one message and play goes on', async () => {
  for (const broken of ['missing', 'full']) {
    const context = await shared.browser.newContext();
    await context.addInitScript((how) => {
      if (how === 'missing') {
        Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
      } else {
        Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
      }
    }, broken);
    const page = await context.newPage();
    await page.goto(shared.server.url + '?clock=0');
    await web.settled(page);
    const lines = ['n', 'n', 'take lantern', 'i'];
    await web.typeAll(page, lines);
    await web.assertPlayedAlike(page, web.playNative(lines), broken);
    assert.match(await page.textContent('#status'), /not keeping the game/);
    assert.equal(await page.$$eval('#status', (s) => s.length), 1);
    await context.close();
  }
});

test('a question typed history comes back with Up and Down', async () => {
  const { context, page } = await fresh();
  await web.typeAll(page, ['n', 'look']);
  await page.press('#command', 'ArrowUp');
  assert.equal(await page.inputValue('#command'), 'look');
  await page.press('#command', 'ArrowUp');
  assert.equal(await page.inputValue('#command'), 'n');
  await page.press('#command', 'ArrowDown');
  assert.equal(await page.inputValue('#command'), 'look');
  await page.press('#command', 'ArrowDown');
  assert.equal(await page.inputValue('#command'), '');
  await context.close();
});

// ---- Reading: the text reflowed to the page, replies that start in view --------

// The lines the browser laid out in each reply, as words, each with the
// length of the game's line its last word comes from.
function laidOutLines(page) {
  return page.$$eval('#output .reply', (replies) => replies.map((reply) => {
    const words = [];
    let gameLine = 0;
    const walker = document.createTreeWalker(reply, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement.closest('.command, .error')) continue;
      for (const match of node.data.matchAll(/\S+|\n/g)) {
        if (match[0] === '\n') {
          ++gameLine;
          continue;
        }
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        words.push({ text: match[0], top: range.getClientRects()[0].top, gameLine });
      }
    }
    const copy = reply.cloneNode(true);
    for (const e of copy.querySelectorAll('.command, .error')) e.remove();
    const gameLines = copy.textContent.split('\n');
    const lines = [];
    for (const word of words) {
      const last = lines[lines.length - 1];
      if (last && Math.abs(last.top - word.top) < 2) {
        last.words.push(word.text);
        last.gameLine = gameLines[word.gameLine].length;
      } else {
        lines.push({ top: word.top, words: [word.text], gameLine: gameLines[word.gameLine].length });
      }
    }
    return lines;
  }));
}

for (const view of [{ width: 360, height: 740 }, { width: 768, height: 900 }, { width: 1280, height: 800 }]) {
  test('at ' + view.width + ' pixels the walkthrough reads as paragraphs, with gloamdeep\'s bytes', async () => {
    const { context, page } = await fresh('?clock=0', view);
    const lines = web.commandsOf('walkthrough.transcript');
    await web.typeAll(page, lines);
    assert.deepEqual(await web.shown(page), web.playNative(lines, { clock: 0 }).stdout);
    // No line of fewer than three words inside a paragraph: that the text
    // goes on from, where the game's line was a full one (over two thirds of
    // its 72 columns; a short one, such as an object in a list, is the
    // game's own).
    const ragged = [];
    for (const reply of await laidOutLines(page)) {
      for (let i = 0; i + 1 < reply.length; ++i) {
        const line = reply[i];
        if (line.words.length < 3 && line.gameLine > 48 && /^[a-z0-9]/.test(reply[i + 1].words[0])) {
          ragged.push(line.words.join(' ') + ' / ' + reply[i + 1].words.join(' '));
        }
      }
    }
    assert.deepEqual(ragged, []);
    if (view.width === 1280) {
      // Wider than the game's 72 columns: its lines are joined.
      const intro = (await laidOutLines(page))[0].map((l) => l.words.join(' '));
      assert.ok(intro.some((l) => l.includes('a cavern where the day never')), intro.join('\n'));
    }
    await context.close();
  });
}

// Waits for the page's scrolling, done in the next frame.
const frame = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

test('a long reply starts in view on a short screen: the command at the top, the player scrolls on', async () => {
  const { context, page } = await fresh('?clock=0', { width: 360, height: 380 });
  await web.typeAll(page, ['n', 'n']);
  await web.type(page, '/help');
  await frame(page);
  const at = await page.evaluate(() => {
    const output = document.getElementById('output').getBoundingClientRect();
    const command = [...document.querySelectorAll('#output .command')].pop().getBoundingClientRect();
    const o = document.getElementById('output');
    return { top: output.top, bottom: output.bottom, commandTop: command.top, commandBottom: command.bottom,
      toEnd: o.scrollHeight - o.scrollTop - o.clientHeight };
  });
  assert.ok(at.commandTop >= at.top && at.commandBottom <= at.top + 40, JSON.stringify(at));
  assert.ok(at.toEnd > 0, 'the rest of the reply is below, to scroll to');
  // A short reply shows its end.
  await web.type(page, 'look');
  await frame(page);
  assert.ok(await page.$eval('#output', (o) => o.scrollHeight - o.scrollTop - o.clientHeight <= 1));
  await context.close();
});

test('a status message never covers the newest lines, and the next command clears it', async () => {
  const { context, page } = await fresh('?clock=0', { width: 360, height: 640 });
  await web.typeAll(page, ['read note', 'n', 'take lantern', 'n']);
  await frame(page);
  const atEnd = () => page.$eval('#output', (o) => o.scrollHeight - o.scrollTop - o.clientHeight);
  assert.ok(await atEnd() <= 1);
  await page.click('#export-gsave');
  assert.match(await page.textContent('#status'), /no GSAVE yet/);
  await frame(page);
  assert.ok(await atEnd() <= 1, 'the transcript still shows its end');
  await web.type(page, 'look');
  assert.equal(await page.textContent('#status'), '');
  await context.close();
});
