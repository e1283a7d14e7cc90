// The browser's figures (make web-bench): the site's transfer size with gzip,
// the first reply's time after the page's load event, the time the page
// takes to answer a command, and the reflow's share of it, in headless
// Chromium driven by Playwright.
//
// usage: node bench/web.js   (make web-bench sets the environment; see
//        tests/web/site.js). WEB_BENCH_LOADS (20) page loads for the first
//        reply, WEB_BENCH_COMMANDS (2,000) commands for the time per command.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const web = require('../tests/web/site.js');

const loads = Number(process.env.WEB_BENCH_LOADS || 20);
const commands = Number(process.env.WEB_BENCH_COMMANDS || 2000);
const cycle = fs.readFileSync(path.join(__dirname, 'gloamdeep-session.txt'), 'latin1').split('\n').filter((l) => l);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const ms = (n) => n.toFixed(2) + ' ms';

function row(name, figure, goal) {
  console.log(name.padEnd(42) + figure.padStart(14) + (goal ? '   goal ' + goal : ''));
}

async function main() {
  // ---- Size: every file of the site, gzipped as a server sends it (-9) -------
  const site = web.site();
  let plain = 0;
  let gzipped = 0;
  for (const name of fs.readdirSync(site).sort()) {
    const bytes = fs.readFileSync(path.join(site, name));
    const z = zlib.gzipSync(bytes, { level: 9 }).length;
    plain += bytes.length;
    gzipped += z;
    row('  ' + name + ' (gzip)', kb(z));
  }
  row('site, as stored', kb(plain));
  row('site transfer size (gzip)', kb(gzipped), '< 400 KB');

  const server = await web.serve(site, { gzip: true });
  const browser = await web.launch();
  try {
    // What Chromium itself fetched from a server that gzips.
    {
      const context = await browser.newContext();
      const page = await context.newPage();
      let wire = 0;
      page.on('response', async (response) => {
        const sizes = await response.request().sizes();
        wire += sizes.responseBodySize + sizes.responseHeadersSize;
      });
      await page.goto(server.url + '?clock=0');
      await web.settled(page);
      await page.waitForTimeout(100);
      row('fetched by Chromium (gzip, with headers)', kb(wire));
      await context.close();
    }

    // ---- The first reply after the load event, on a fresh visit each time ---
    const firsts = [];
    for (let i = 0; i < loads; ++i) {
      const context = await browser.newContext();
      // The moment the transcript gets its first node.
      await context.addInitScript(() => {
        new MutationObserver((changes, observer) => {
          const output = document.getElementById('output');
          if (!output || !output.querySelector('.reply')) return;
          window.firstReplyAt = performance.now();
          observer.disconnect();
        }).observe(document, { childList: true, subtree: true });
      });
      const page = await context.newPage();
      await page.goto(server.url + '?clock=0');
      await web.settled(page);
      const t = await page.evaluate(() => ({
        load: performance.getEntriesByType('navigation')[0].loadEventStart,
        reply: window.firstReplyAt,
      }));
      firsts.push(Math.max(0, t.reply - t.load));
      await context.close();
    }
    row('first reply after the load event, median', ms(median(firsts)), '< 150 ms');
    row('first reply after the load event, slowest', ms(Math.max(...firsts)));

    // ---- A command answered in the page: from the Enter to the reply shown --
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url + '?clock=0');
    await web.settled(page);
    const times = await page.evaluate(({ cycle, commands }) => {
      const field = document.getElementById('command');
      const output = document.getElementById('output');
      const out = [];
      for (let i = 0; i < commands; ++i) {
        field.value = cycle[i % cycle.length];
        const before = output.getElementsByClassName('reply').length;
        const start = performance.now();
        field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
        const end = performance.now();
        if (output.getElementsByClassName('reply').length !== before + 1) throw new Error('no reply to ' + field.value);
        void output.scrollHeight;  // the layout the reply needs before it can be painted
        out.push([end - start, performance.now() - start]);
      }
      return out;
    }, { cycle, commands });
    const answered = times.map((t) => t[0]);
    const laidOut = times.map((t) => t[1]);
    const mean = answered.reduce((a, b) => a + b, 0) / answered.length;
    row('a command answered in the page, median', ms(median(answered)), '< 2 ms');
    row('a command answered in the page, mean', ms(mean));
    row('a command answered in the page, 95th centile', ms(quantile(answered, 0.95)));
    row('answered and laid out, median', ms(median(laidOut)));
    row('answered and laid out, 95th centile', ms(quantile(laidOut, 0.95)));
    row('  (commands played)', String(commands));

    // ---- The reflow's cost per reply: the engine finding its soft line ends,
    // with the copies in and out (part of the time per command above) --------
    const reflow = await page.evaluate(() => {
      const texts = [...document.querySelectorAll('#output .reply')].map((reply) => {
        const copy = reply.cloneNode(true);
        for (const e of copy.querySelectorAll('.command, .error')) e.remove();
        const bytes = new Uint8Array(copy.textContent.length);
        for (let i = 0; i < bytes.length; ++i) bytes[i] = copy.textContent.charCodeAt(i) & 255;
        return bytes;
      });
      const rounds = 20;
      let ends = 0;
      const start = performance.now();
      for (let round = 0; round < rounds; ++round) {
        for (const bytes of texts) {
          const p = Module._malloc(bytes.length || 1);
          HEAPU8.set(bytes, p);
          Module._web_soft_ends(p, bytes.length);
          ends += HEAPU8.slice(Module._web_result(), Module._web_result() + Module._web_result_size()).length / 4;
          Module._free(p);
        }
      }
      return { perReply: (performance.now() - start) / (rounds * texts.length), replies: texts.length, ends: ends / rounds };
    });
    row('the reflow of a reply (soft line ends), mean', (reflow.perReply * 1000).toFixed(1) + ' us');
    row('  (replies, soft line ends among them)', reflow.replies + ', ' + reflow.ends);
    await context.close();
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
