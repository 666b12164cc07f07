// car_page.test.mjs - the served page as a driver uses it, in headless
// Chromium: the device's sounds played by the page once "Sound on" is
// pressed, each sound event started once and in the device's order with
// its own level's tones (Web Audio's oscillators are counted where they
// start), the key sound too, and none once muted; the page fits a
// 1280 x 800 screen and a phone held upright (390 x 844) without scrolling
// sideways, showing the way driven (from the drive's start, in a page
// opened mid-drive too) and the position in degrees; a replay
// report's alert rows play their sounds.
//
// Environment: VTALARM_SIM, VTA_SOURCE_DIR; VTA_SCREENSHOT_DIR, when set,
// receives the pictures of the page (docs/car-page-*.png).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { SIM, chromiumPath, startServer, stopServer } from './serve_helpers.mjs';

const SOURCE = process.env.VTA_SOURCE_DIR || '.';
const DEMO = join(SOURCE, 'scenarios', 'demo');
const skip = !chromiumPath() && 'chromium is not on PATH';

// Counts every oscillator started, with its frequency, before the page's
// own script runs.
function countOscillators() {
  window.__started = [];
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (...args) {
    window.__started.push(this.frequency.value);
    return start.apply(this, args);
  };
}

const soundEvents = (page) => page.evaluate(() => window.vta.events
  .map((e, index) => e && e.event === 'sound' ? { index, t: e.t, path: e.path } : null).filter(Boolean));

test('the page plays each sound of the device once, in order, with its level\'s tones; mute silences them',
     { skip, timeout: 240000 }, async () => {
  // The demo drive at 60 times its pace: 41 alerts of all four levels in
  // about ten seconds. Paused until the sound is on.
  const server = await startServer(['--points', join(DEMO, 'demo.rcm'), '--track', join(DEMO, 'demo.gpx'),
                                    '--speed', '60', '--paused']);
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.addInitScript(countOscillators);
    await page.goto(server.url);
    await page.waitForFunction(() => window.vta.state && window.vta.frames > 0);
    assert.equal(await page.locator('#mute').isDisabled(), true);
    await page.click('#soundon');
    await page.waitForFunction(() => document.getElementById('soundon').classList.contains('on'));
    await page.click('#pause');

    // Through the ladder of the tower ("!!": levels 1 to 4).
    await page.waitForFunction(() => window.vta.sounds.filter((s) => s.level === 4).length >= 3, null,
                               { timeout: 60000, polling: 50 });
    // The key sound: Right with the host in front.
    await page.click('[data-key=right]');
    await page.waitForFunction(() => window.vta.sounds.some((s) => /Infbeg/.test(s.path)), null, { timeout: 30000 });
    const heard = await page.evaluate(() => ({ sounds: window.vta.sounds.slice(), started: window.__started.slice() }));
    const events = (await soundEvents(page)).filter((e) => e.index <= heard.sounds[heard.sounds.length - 1].index);
    assert.deepEqual(heard.sounds.map((s) => s.index), events.map((e) => e.index), 'each sound event met once, in order');
    assert.ok(heard.sounds.every((s) => s.played), 'every sound played');
    const levels = heard.sounds.map((s) => s.level);
    assert.deepEqual(levels, events.map((e) => {
      const m = /Alarm(\d)\.wav$/.exec(e.path);
      return m ? Number(m[1]) : 0;
    }));
    for (const l of [1, 2, 3, 4]) assert.ok(levels.includes(l), 'level ' + l + ' heard');
    // The tower's ladder ("!!") climbs through 2, 3 and 4 without going down.
    const alarms = levels.filter((l) => l > 0);
    let from = alarms.indexOf(4);
    while (from > 0 && alarms[from - 1] <= alarms[from]) from--;
    const climb = alarms.slice(from, alarms.lastIndexOf(4) + 1);
    assert.ok(climb.every((l, i) => i === 0 || l >= climb[i - 1]), 'the ladder climbs: ' + climb);
    for (const l of [2, 3, 4]) assert.ok(climb.includes(l), 'the climb passes level ' + l + ': ' + climb);
    // Every oscillator that started belongs to the sound played, in order;
    // the levels' tones differ.
    const tones = await page.evaluate((paths) => paths.map((p) => window.vtaSounds.soundFor(p).tones.map((t) => t[0])),
                                      heard.sounds.map((s) => s.path));
    assert.deepEqual(heard.started, tones.flat());
    const signature = new Map();
    heard.sounds.forEach((s, i) => signature.set(s.level, tones[i].join(',')));
    assert.equal(new Set(signature.values()).size, signature.size, 'each level sounds its own way');

    // Muted, the rest of the drive's alerts start nothing.
    await page.check('#mute');
    const { before, metBefore } = await page.evaluate(() => ({ before: window.__started.length, metBefore: window.vta.sounds.length }));
    await page.waitForFunction(() => !window.vta.state.running || window.vta.state.t > window.vta.state.driveEnd, null,
                               { timeout: 120000, polling: 100 });
    const after = await page.evaluate(() => ({ sounds: window.vta.sounds.slice(), started: window.__started.length }));
    assert.ok(after.sounds.length > metBefore, 'alerts came while muted');
    assert.ok(after.sounds.slice(metBefore).every((s) => !s.played));
    assert.equal(after.started, before);
    // The end of the drive is shown.
    await page.waitForFunction(() => !document.getElementById('driveend').hidden);
    assert.match(await page.textContent('#driveend'), /drive has ended/);
  } finally {
    await browser.close();
    await stopServer(server);
  }
});

test('the page fits a 1280 x 800 screen and a phone held upright, with the drive in degrees',
     { skip, timeout: 240000 }, async () => {
  const server = await startServer(['--points', join(DEMO, 'demo.rcm'), '--track', join(DEMO, 'demo.gpx'), '--speed', '60']);
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  try {
    let firstPoint = null;
    for (const [width, height] of [[1280, 800], [390, 844]]) {
      const page = await browser.newPage({ viewport: { width, height } });
      await page.goto(server.url);
      // Well into the drive: the way driven and an alert in the log.
      await page.waitForFunction(() => window.vta.state && window.vta.state.t > 240 &&
                                 document.querySelectorAll('#events li.alert:not(.hidden)').length > 0,
                                 null, { timeout: 60000, polling: 100 });
      // The second page opens mid-drive and draws the way from its start.
      const way = await page.evaluate(() => window.vta.way().filter(Boolean));
      assert.ok(way.length > 10, `${width}x${height}: ${way.length} points of the way`);
      if (firstPoint) assert.deepEqual(way[0], firstPoint, 'the way driven before the page was opened');
      firstPoint = way[0];
      const fit = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, inner: window.innerWidth }));
      assert.ok(fit.scroll <= fit.inner, `${width}x${height}: ${fit.scroll} px wide in a window of ${fit.inner}`);
      assert.match(await page.textContent('#position'), /\d+\.\d{6}° N +\d+\.\d{6}° E/);
      assert.match(await page.textContent('#position'), /\d{9}, \d{9} arc-ms/);
      assert.equal(await page.textContent('#fix'), 'fix');
      // Alerts and boxes only, until the rest is asked for.
      assert.equal(await page.locator('#events li:not(.hidden)[data-kind=label]').count(), 0);
      await page.selectOption('#kind', '');
      assert.ok(await page.locator('#events li:not(.hidden)[data-kind=label]').count() > 0);
      await page.selectOption('#kind', 'alerts');
      if (process.env.VTA_SCREENSHOT_DIR)
        await page.screenshot({ path: join(process.env.VTA_SCREENSHOT_DIR, `car-page-${width}x${height}.png`), fullPage: true });
      await page.close();
    }
  } finally {
    await browser.close();
    await stopServer(server);
  }
});

test('a replay report\'s alert row plays its sound', { skip, timeout: 120000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'vtalarm-report-sound-'));
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  try {
    execFileSync(SIM, ['replay', '--points', join(DEMO, 'demo.rcm'), '--track', join(DEMO, 'demo.gpx'), '--out', folder],
                 { stdio: 'ignore' });
    const page = await browser.newPage();
    await page.addInitScript(countOscillators);
    await page.goto('file://' + join(folder, 'report.html'));
    const rows = page.locator('#alert-table tr.alert');
    assert.equal(await rows.count(), 41);
    for (const level of [4, 1]) {
      const row = rows.filter({ has: page.locator('.chip.l' + level) }).first();
      const path = await row.locator('button.play').getAttribute('data-sound');
      assert.equal(path, '\\Windows\\Alarm' + level + '.wav');
      const before = await page.evaluate(() => window.__started.length);
      await row.locator('button.play').click();
      await page.waitForFunction((n) => window.__started.length > n, before);
      const started = await page.evaluate((n) => window.__started.slice(n), before);
      const tones = await page.evaluate((p) => window.vtaSounds.soundFor(p).tones.map((t) => t[0]), path);
      assert.deepEqual(started, tones);
    }
  } finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
