// The page for everyone: no serious accessibility fault (axe-core), a
// phone's width, the keyboard alone, a screen reader's live region, both
// colour schemes. The run leaves screenshots at 1280 and 360 pixels wide for
// review in GLOAMDEEP_SCREENSHOTS.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const web = require('./site.js');

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const screenshots = process.env.GLOAMDEEP_SCREENSHOTS;

const shared = web.shareSiteAndBrowser();

async function seriousViolations(page) {
  await page.addScriptTag({ content: axeSource });
  const results = await page.evaluate(() => window.axe.run(document));
  return results.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => v.id + ': ' + v.help + ' (' + v.nodes.map((n) => n.target.join(' ')).join(', ') + ')');
}

const lines = ['read note', 'n', 'take lantern', 'xyzzy', '/undo', 'n'];

for (const view of [
  { width: 1280, height: 800, colorScheme: 'light' },
  { width: 360, height: 640, colorScheme: 'dark' },
]) {
  test(view.width + ' pixels wide, ' + view.colorScheme + ': replies one node each, the field in view and focused, no serious fault', async () => {
    const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0', view);
    await page.evaluate(() => {
      new MutationObserver((records) => {
        for (const r of records) window.added += r.addedNodes.length;
      }).observe(document.getElementById('output'), { childList: true, subtree: true, characterData: true });
    });
    for (const line of lines) {
      await page.evaluate(() => { window.added = 0; });
      await web.type(page, line);
      assert.equal(await page.evaluate(() => window.added), 1, line + ': one node');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'command', line + ': focused');
      const box = await page.locator('#command').boundingBox();
      assert.ok(box && box.y >= 0 && box.y + box.height <= view.height && box.x + box.width <= view.width,
        line + ': the field is in view');
    }
    // Nothing wider than the screen.
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
    assert.deepEqual(await seriousViolations(page), []);
    if (screenshots) {
      fs.mkdirSync(screenshots, { recursive: true });
      await page.screenshot({ path: path.join(screenshots, 'page-' + view.width + '.png') });
    }
    assert.deepEqual(page.problems, []);
    await context.close();
  });
}

test('the live region announces each reply once: the echo of a command is not read again', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  assert.equal(await page.getAttribute('#output #live', 'aria-live'), 'polite');
  await web.type(page, 'n');
  const last = await page.$eval('#output', (o) => {
    const reply = [...o.querySelectorAll('.reply')].pop();
    const echo = reply.querySelector('.command');
    return { echoHidden: echo.getAttribute('aria-hidden'), text: reply.textContent };
  });
  assert.equal(last.echoHidden, 'true');
  assert.match(last.text, /^n\n\nYou are in a narrow cleft/);
  await context.close();
});

test('the keyboard alone reaches every control, and the field takes the typing back', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  const reached = [];
  for (let i = 0; i < 9; ++i) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.parentNode.id));
  }
  for (const id of ['new-game', 'export-gsave', 'import-gsave', 'open-game', 'saves', 'settings', 'output', 'command']) {
    assert.ok(reached.includes(id), id + ' is reached by Tab: ' + reached.join(' '));
  }
  await page.focus('#export-gsave');
  await page.keyboard.press('Enter');
  assert.match(await page.textContent('#status'), /no GSAVE yet/);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'command');
  await context.close();
});

test('the colours follow the system\'s scheme', async () => {
  const colours = {};
  for (const colorScheme of ['light', 'dark']) {
    const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0', { colorScheme });
    colours[colorScheme] = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    await context.close();
  }
  assert.notEqual(colours.light, colours.dark);
});

// ---- Screen readers: the accessibility tree ------------------------------------

const words = (text) => text.replace(/\s+/g, ' ').trim();

test('a reload announces nothing of the kept history; a command announces its reply, once', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  // The status is in the tree from the start, empty, for its first message to be heard.
  assert.equal(await page.textContent('#status'), '');
  assert.ok(await web.hasRole(page, 'status'), 'an empty status is in the accessibility tree');
  await web.typeAll(page, ['n', 'take lantern']);
  await page.reload();
  await web.settled(page);
  assert.match((await web.shown(page)).toString('latin1'), /brass lantern/);
  const afterReload = (await web.spokenTexts(page)).filter((t) => t.live === 'log');
  assert.deepEqual(afterReload, [], 'no text of the history is in a live region');

  await web.type(page, 'i');
  const reply = await page.$eval('#live .reply:last-child', (r) => {
    const copy = r.cloneNode(true);
    for (const e of copy.querySelectorAll('.command')) e.remove();
    return copy.textContent;
  });
  const announced = (await web.spokenTexts(page)).filter((t) => t.live === 'log').map((t) => t.text).join('');
  assert.equal(words(announced), words(reply));
  assert.match(reply, /brass lantern/);
  await context.close();
});

// ---- Settings, the keyboard, the Saves panel ------------------------------------

const sizeOf = (page) => page.$eval('#output', (o) => getComputedStyle(o).fontSize);
const background = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

test('every setting is kept across a reload, and each theme has no serious fault', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0', { colorScheme: 'light' });
  const light = await background(page);
  const sizes = await page.$$eval('#text-size option', (list) => list.map((o) => o.value));
  assert.ok(sizes.length >= 4, 'at least four text sizes');
  await page.click('#settings summary');
  assert.deepEqual(await seriousViolations(page), [], 'the settings open');
  await page.selectOption('#text-size', sizes[sizes.length - 1]);
  await page.selectOption('#theme', 'dark');
  await page.selectOption('#font', 'proportional');
  const chosen = { size: await sizeOf(page), font: await page.$eval('#output', (o) => getComputedStyle(o).fontFamily) };
  assert.equal(chosen.size, sizes[sizes.length - 1] + 'px');
  assert.notEqual(await background(page), light, 'dark on a light system');
  assert.doesNotMatch(chosen.font, /mono/i);
  assert.deepEqual(await seriousViolations(page), [], 'dark, large, proportional');

  await page.reload();
  await web.settled(page);
  assert.equal(await sizeOf(page), chosen.size);
  assert.equal(await page.$eval('#output', (o) => getComputedStyle(o).fontFamily), chosen.font);
  assert.notEqual(await background(page), light);
  assert.deepEqual([await page.inputValue('#text-size'), await page.inputValue('#theme'), await page.inputValue('#font')],
    [sizes[sizes.length - 1], 'dark', 'proportional']);
  // As the system says: the system's light again.
  await page.click('#settings summary');
  await page.selectOption('#theme', 'system');
  assert.equal(await background(page), light);
  await context.close();

  // Each theme at a phone's width and a desktop's, for review.
  for (const width of [360, 1280]) {
    for (const theme of ['light', 'dark']) {
      const opened = await web.openPage(shared.browser, shared.server.url + '?clock=0',
        { width, height: width === 360 ? 740 : 800, colorScheme: theme === 'dark' ? 'light' : 'dark' });
      for (const panel of ['#saves', '#settings']) {
        await opened.page.click(panel + ' summary');
        const box = await opened.page.locator(panel + ' .panel-body').boundingBox();
        assert.ok(box.x >= 0 && box.x + box.width <= width, panel + ' fits in ' + width + ' pixels');
        if (panel === '#settings') await opened.page.selectOption('#theme', theme);
        await opened.page.click(panel + ' summary');
      }
      await web.typeAll(opened.page, ['read note', 'n', 'take lantern', 'n']);
      assert.deepEqual(await seriousViolations(opened.page), [], theme + ' at ' + width);
      if (screenshots) {
        fs.mkdirSync(screenshots, { recursive: true });
        await opened.page.screenshot({ path: path.join(screenshots, 'page-' + width + '-' + theme + '.png') });
      }
      await opened.context.close();
    }
  }
});

test('a printable key typed anywhere goes to the command field, but not in another field or with Ctrl', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  assert.equal(await page.getAttribute('#command', 'placeholder'), 'What now?');
  await page.focus('#output');
  await page.keyboard.type('lo');
  await page.focus('#new-game');
  await page.keyboard.type('ok');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'command');
  assert.equal(await page.inputValue('#command'), 'look');
  // Space on a button presses it; Ctrl with a key is the browser's.
  await page.focus('#export-gsave');
  await page.keyboard.press(' ');
  assert.match(await page.textContent('#status'), /no GSAVE yet/);
  await page.focus('#output');
  await page.keyboard.press('Control+a');
  assert.equal(await page.inputValue('#command'), 'look');
  await page.click('#saves summary');
  await page.focus('#slot-name');
  await page.keyboard.type('x');
  assert.equal(await page.inputValue('#slot-name'), 'x');
  assert.equal(await page.inputValue('#command'), 'look');
  await context.close();
});

// Presses Tab until the control named `name` has the focus.
async function tabTo(page, name) {
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Tab');
    const here = await page.evaluate(() => {
      const e = document.activeElement;
      return e.getAttribute('aria-label') || e.id || e.textContent.trim();
    });
    if (here === name) return;
  }
  throw new Error('Tab never reaches ' + name);
}

test('the Saves panel by the keyboard alone: save, list, restore, delete', async () => {
  const { context, page } = await web.openPage(shared.browser, shared.server.url + '?clock=0');
  page.on('dialog', (dialog) => dialog.accept());
  await web.type(page, 'n');
  await tabTo(page, 'Saves');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#saves', (d) => d.open), true);
  assert.match(await page.textContent('#slot-list'), /No games are saved yet/);
  await tabTo(page, 'slot-name');
  await page.keyboard.type('cleft');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('slot-list').textContent.includes('cleft'));
  assert.match(await page.textContent('#slot-list .slot'), /^cleft: turn 1, score 0, In a narrow cleft slick/);
  assert.match((await web.shown(page)).toString('latin1'), /\[Saved as 'cleft'\.\]\n\?$/);
  assert.deepEqual(await seriousViolations(page), [], 'the Saves panel with a slot');

  await page.focus('#command');
  await web.type(page, 'n');
  await tabTo(page, 'Restore cleft');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('output').textContent.includes('[Restored'));
  assert.match((await web.shown(page)).toString('latin1'), /\[Restored 'cleft': turn 1\.\]\n\n?You are in a narrow cleft[^\[]*\n\?$/);
  // The reply is announced where every reply is.
  assert.match(await page.$eval('#live .reply:last-child', (r) => r.textContent), /Restored 'cleft'/);

  await tabTo(page, 'Delete cleft');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('slot-list').textContent.includes('cleft'));
  assert.match(await page.textContent('#status'), /'cleft' is deleted/);
  await web.type(page, '/saves');
  assert.match((await web.shown(page)).toString('latin1'), /\[No games are saved yet/);
  await page.reload();
  await web.settled(page);
  await web.type(page, '/saves');
  assert.match((await web.shown(page)).toString('latin1'), /\[No games are saved yet/);
  await context.close();
});
