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
  assert.equal(await page.getAttribute('#output', 'aria-live'), 'polite');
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
  for (let i = 0; i < 7; ++i) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
  }
  for (const id of ['new-game', 'export-gsave', 'import-gsave', 'open-game', 'output', 'command']) {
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
