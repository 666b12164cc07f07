// serve_page.test.mjs - the served page in headless Chromium (Debian's
// chromium on PATH, driven by playwright-core): the page shows the screen,
// a tapped list row changes the coordinate label, the point question is
// answered by tapping its button, the direction pad with the host in front
// makes the tool tap the host's zoom bar, and the session saved from the
// page plays with `run` to the same events, as does a served replay's. Requests from a foreign page or
// without the session token are refused. The test starts its own server on
// a free port and talks to nothing but the loopback address.
//
// Environment: VTALARM_SIM (the runner), VTA_SOURCE_DIR (the source tree).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { SIM, chromiumPath, startServer, stopServer, request } from './serve_helpers.mjs';

const SOURCE = process.env.VTA_SOURCE_DIR || '.';
const SCENARIO = join(SOURCE, 'scenarios', 'three_points.json');
const SCALE = 2;  // the page's big screen
// The middle of the tool's second list row: below the shell's task bar (26),
// the list's top (45), its border and the first row (16 high).
const ROW_1_Y = 26 + 45 + 1 + 16 + 8;

const deviceClick = (page, x, y, options) =>
  page.locator('#screen').click(Object.assign({ position: { x: x * SCALE + SCALE / 2, y: y * SCALE + SCALE / 2 } }, options));
// Waits for the page's log or state to hold something; on a timeout the
// page's state and its latest events are part of the failure.
const waitEvent = (page, predicate, timeout = 30000) =>
  page.waitForFunction(predicate, null, { timeout, polling: 50 }).catch(async (e) => {
    const seen = await page.evaluate(() => JSON.stringify({ state: window.vta.state, last: window.vta.events.slice(-15) }));
    throw new Error(e.message + '\n' + seen);
  });

const skip = !chromiumPath() && 'chromium is not on PATH';

// Saves the session with the page's button; the runner writes it into a
// folder of its own, which `run` plays (from another working folder) to
// the session's events before its end. Gives the saved scenario.
async function saveAndReplay(page, server, folder) {
  await page.click('#save');
  await page.waitForFunction(() => window.vta.saved, null, { timeout: 30000 });
  const savedFile = await page.evaluate(() => window.vta.saved);
  const saved = JSON.parse(readFileSync(savedFile, 'utf8'));
  const log = await request(server.port, '/log', { Host: '127.0.0.1:' + server.port, 'X-Session-Token': server.token });
  assert.equal(log.status, 200);
  const session = JSON.parse(log.text).filter((e) => e.t < saved.end);
  const replayed = execFileSync(SIM, ['run', savedFile, '--events', '-', '--out', join(folder, 'replayed')],
                                { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], cwd: folder })
      .trim().split('\n').map((l) => JSON.parse(l)).filter((e) => e.t < saved.end);
  assert.ok(session.length > 30, 'events before ' + saved.end + ': ' + session.length);
  assert.deepEqual(replayed, session);
  return saved;
}

test('the served page drives the device and saves a session that replays to the same events', { skip, timeout: 240000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'vtalarm-serve-'));
  const server = await startServer([SCENARIO, '--speed', '5', '--out', join(folder, 'served')]);
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  try {
    const page = await browser.newPage({ acceptDownloads: true });
    await page.goto(server.url);
    // The screen arrives, at its real size and scaled up.
    await page.waitForFunction(() => window.vta.frames > 0 && window.vta.state);
    assert.equal(await page.locator('#screen1').evaluate((i) => i.naturalWidth), 240);
    assert.equal(await page.locator('#screen').evaluate((i) => i.width), 480);

    // The tool in front, once the points are loaded into its list.
    await waitEvent(page, () => window.vta.events.some((e) => e && e.event === 'list'));
    await page.click('[data-front=tool]');
    await page.waitForFunction(() => window.vta.state.front === 'tool');

    // A tap on the list's second row: the label shows that point.
    await deviceClick(page, 60, ROW_1_Y);
    await waitEvent(page, () => window.vta.events.some((e) => e && e.event === 'label' && e.control === 'coord' &&
                                                          e.text === '503068860,129022120'));

    // A double tap on it asks the point question; its No button is tapped
    // where the device drew it.
    await deviceClick(page, 60, ROW_1_Y, { clickCount: 2 });
    await page.waitForFunction(() => window.vta.state.box && window.vta.state.box.text.includes('選択地点を表示します'));
    // The page's own picture for the documentation, when asked for.
    if (process.env.VTA_SCREENSHOT) {
      await page.setViewportSize({ width: 1500, height: 900 });
      await page.screenshot({ path: process.env.VTA_SCREENSHOT });
    }
    const no = await page.evaluate(() => window.vta.state.box.buttons.find((b) => b.answer === 'no').rect);
    await deviceClick(page, no[0] + Math.floor(no[2] / 2), no[1] + Math.floor(no[3] / 2));
    await waitEvent(page, () => window.vta.events.some((e) => e && e.event === 'box' && e.answer === 'no'));
    // The tool ends the host and starts it again at the point.
    await waitEvent(page, () => window.vta.events.some((e) => e && e.event === 'process' && e.commandLine.includes('/M_LAT=129022120')));

    // The host in front: Up on the direction pad taps the zoom bar.
    await page.click('[data-front=host]');
    await page.waitForFunction(() => window.vta.state.front === 'host');
    let tapped = false;
    for (let i = 0; i < 10 && !tapped; ++i) {
      await page.click('[data-key=up]');
      tapped = await waitEvent(page, () => window.vta.events.some((e) => e && e.event === 'post' && e.class === 'vtd3zoom'), 2000)
          .then(() => true, () => false);
    }
    assert.ok(tapped, 'the zoom bar was tapped');
    await page.selectOption('#kind', 'post');
    assert.ok(await page.locator('#events li:not(.hidden)', { hasText: 'vtd3zoom' }).count() > 0);

    // The session saved from the page.
    const saved = await saveAndReplay(page, server, folder);
    assert.ok(saved.timeline.some((s) => s.tap), 'the taps are steps');
    assert.ok(saved.answers.some((a) => a.answer === 'no' && a.match.includes('選択地点を表示します')));
  } finally {
    await browser.close();
    await stopServer(server);
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a served replay saved from the page replays to the same events', { skip, timeout: 120000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'vtalarm-serve-'));
  // A short drive north past the demo points, one position a second.
  const lines = [];
  for (let t = 0; t <= 120; ++t) lines.push(`${t},139.745000,${(35.6 + t * 0.00009).toFixed(6)}`);
  writeFileSync(join(folder, 'drive.csv'), lines.join('\n') + '\n');
  const server = await startServer(['--points', join(SOURCE, 'scenarios', 'demo', 'demo.rcm'), '--track',
                                    join(folder, 'drive.csv'), '--speed', '60', '--out', join(folder, 'served')]);
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.vta.state && window.vta.state.t > 30, null, { timeout: 60000 });
    await page.click('#pause');
    await page.waitForFunction(() => window.vta.state.paused);
    const saved = await saveAndReplay(page, server, folder);
    assert.ok(saved.device.files.some((f) => f.from === 'demo.rcm'), 'the points file is copied beside it');
  } finally {
    await browser.close();
    await stopServer(server);
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a foreign page or a request without the session token is refused', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'vtalarm-serve-'));
  const server = await startServer([SCENARIO, '--paused', '--out', folder]);
  try {
    const host = '127.0.0.1:' + server.port;
    const own = { Host: host, 'X-Session-Token': server.token };
    const cases = [
      ['the state without the token', '/log', { Host: host }, 'GET', 403],
      ['the screen without the token', '/screen.png', { Host: host }, 'GET', 403],
      ['a wrong token', '/log', { Host: host, 'X-Session-Token': 'f'.repeat(32) }, 'GET', 403],
      ['a foreign Origin with the token', '/log', { ...own, Origin: 'http://example.com' }, 'GET', 403],
      ['a foreign Origin driving the device', '/input', { ...own, Origin: 'http://example.com', 'Content-Type': 'application/json' }, 'POST', 403],
      ['input without the token', '/input', { Host: host, 'Content-Type': 'application/json' }, 'POST', 403],
      ['saving without the token', '/save', { Host: host }, 'POST', 403],
      ['saving from a foreign page', '/save', { ...own, Origin: 'http://example.com' }, 'POST', 403],
      ['a foreign Host (a rebound name)', '/log', { ...own, Host: 'attacker.example:' + server.port }, 'GET', 403],
      ['the page from a foreign Host', '/', { Host: 'attacker.example:' + server.port }, 'GET', 403],
      ['a file outside the assets', '/../../etc/passwd', own, 'GET', 404],
      ['the page', '/', { Host: host }, 'GET', 200],
      ['the screen with the token', '/screen.png', own, 'GET', 200],
      ['the own Origin', '/log', { ...own, Origin: 'http://' + host }, 'GET', 200],
    ];
    for (const [what, path, headers, method, status] of cases) {
      const body = method === 'POST' ? JSON.stringify({ kind: 'key', value: 'up' }) : '';
      const r = await request(server.port, path, headers, method, body);
      assert.equal(r.status, status, what);
    }
  } finally {
    await stopServer(server);
    rmSync(folder, { recursive: true, force: true });
  }
});
