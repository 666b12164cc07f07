// report_page.test.mjs - a replay's report and a batch's index in headless
// Chromium (Debian's chromium on PATH, driven by playwright-core), from
// files the runner writes here: the alert table's columns of speed,
// warning seconds and the tool's own distance; the plot's marks, grouped
// where alerts pile up, and the points' labels, no two of which overlap,
// on the demo drive and on a drive of more than 80 alerts; a group's mark
// opening its list; a point's close-up from the plot and from its row; and
// a batch index whose failed drive says why and links its log.
//
// Environment: VTALARM_SIM (the runner), VTA_SOURCE_DIR (the source tree).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const SIM = process.env.VTALARM_SIM || 'build/sim/vtalarm-sim';
const SOURCE = process.env.VTA_SOURCE_DIR || '.';
const DEMO_RCM = join(SOURCE, 'scenarios', 'demo', 'demo.rcm');
const DEMO_GPX = join(SOURCE, 'scenarios', 'demo', 'demo.gpx');

function chromiumPath() {
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout.trim() : null;
}
const skip = !chromiumPath() && 'chromium is not on PATH';

function sim(args) {
  return execFileSync(SIM, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// Six "!!" points 1.2 km apart along a parallel, driven through east at
// 15 m/s: each raises its 1 km step and every fine step.
function crowdedDrive(folder) {
  const places = ['name,lat,lon'];
  for (let i = 0; i < 6; ++i) places.push(`地点${i + 1}!!,35.680000,${(139.70 + i * 0.0133).toFixed(6)}`);
  writeFileSync(join(folder, 'places.csv'), places.join('\n') + '\n');
  sim(['make-points', join(folder, 'places.csv'), join(folder, 'points.rcm')]);
  const lines = ['time,lon,lat'];
  const perSecond = 15 / (111320 * Math.cos(35.68 * Math.PI / 180));
  for (let t = 0; 139.688 + t * perSecond < 139.70 + 5 * 0.0133 + 0.012; ++t)
    lines.push(`${t},${(139.688 + t * perSecond).toFixed(7)},35.680000`);
  writeFileSync(join(folder, 'drive.csv'), lines.join('\n') + '\n');
  return { points: join(folder, 'points.rcm'), track: join(folder, 'drive.csv') };
}

const boxesOf = (page, selector) => page.$$eval(selector, (els) => els.map((e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, what: e.textContent };
}));
const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

// No two marks, no two labels, and no label and mark of the plot overlap;
// every alert is in one mark.
async function checkPlot(page) {
  const discs = await boxesOf(page, '#route-plot circle.alert-disc');
  const labels = await boxesOf(page, '#route-plot text.label');
  // Discs by their centres and radii, labels by their boxes.
  for (let i = 0; i < discs.length; ++i)
    for (let j = i + 1; j < discs.length; ++j) {
      const a = discs[i], b = discs[j];
      const apart = Math.hypot((a.left + a.right - b.left - b.right) / 2, (a.top + a.bottom - b.top - b.bottom) / 2);
      assert.ok(apart >= (a.right - a.left + b.right - b.left) / 2 - 0.5, `marks "${a.what}" and "${b.what}" overlap`);
    }
  for (let i = 0; i < labels.length; ++i)
    for (const other of [...labels.slice(i + 1), ...discs])
      assert.ok(!overlap(labels[i], other), `"${labels[i].what}" and "${other.what}" overlap`);
  const counted = await page.$$eval('#route-plot .alert-mark', (marks) => marks.reduce((n, m) => n + Number(m.dataset.count), 0));
  assert.equal(counted, await page.locator('#alert-table tbody tr').count());
  return { discs: discs.length, labels: labels.length };
}

test('the report shows the new columns, clear marks, group lists and close-ups', { skip, timeout: 180000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'vtalarm-report-'));
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  try {
    sim(['replay', '--points', DEMO_RCM, '--track', DEMO_GPX, '--out', join(folder, 'demo')]);
    const crowded = crowdedDrive(folder);
    sim(['replay', '--points', crowded.points, '--track', crowded.track, '--out', join(folder, 'crowded')]);
    const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
    const requests = [];
    page.on('request', (r) => { if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) requests.push(r.url()); });

    await page.goto(pathToFileURL(join(folder, 'demo', 'report.html')).href);
    const heads = await page.$$eval('#alert-table thead th', (ths) => ths.map((t) => t.textContent));
    for (const h of ['Distance', "Tool's distance", 'Speed', 'To closest', 'To point', 'Level'])
      assert.ok(heads.includes(h), `the alert table has a column "${h}"`);
    const rows = await page.$$eval('#alert-table tbody tr', (trs) => trs.map((tr) => ({
      dist: tr.querySelector('.dist').textContent, tool: tr.querySelector('.tool').textContent,
      speed: tr.querySelector('.speed').textContent, closest: tr.querySelector('.closest').textContent,
      text: tr.querySelector('.text').textContent })));
    assert.ok(rows.length >= 10);
    for (const r of rows) {
      assert.match(r.dist, /^\d+ m$/);
      assert.match(r.tool, /^\d+ \(\d+ m\)$/);
      assert.match(r.closest, /^\d+ s$/);
    }
    assert.ok(rows.slice(0, -1).every((r) => /^\d+ km\/h$/.test(r.speed)), 'a speed for every alert on the way');
    const demo = await checkPlot(page);
    assert.ok(demo.labels >= 4, 'the demo points are named on the plot');

    // A group's mark opens the list of its alerts.
    const group = page.locator('#route-plot .alert-group').first();
    const count = Number(await group.getAttribute('data-count'));
    assert.ok(count > 1);
    const target = (await page.locator('#route-plot a:has(.alert-group)').first().getAttribute('href')).slice(1);
    assert.equal(await page.locator('#' + target).isVisible(), false);
    await group.click();
    await page.locator('#' + target).waitFor({ state: 'visible' });
    assert.equal(await page.locator(`#${target} li`).count(), count);

    // A point on the plot opens its close-up: rings, the drive's way, its alerts.
    assert.equal(await page.locator('#closeup-2').isVisible(), false);
    await page.locator('#plot-point-2 rect').click();
    await page.locator('#closeup-2').waitFor({ state: 'visible' });
    assert.ok(await page.locator('#closeup-2 circle.ring').count() >= 10);
    assert.equal(await page.locator('#closeup-2 path.closeup-track').count(), 1);
    assert.ok(await page.locator('#closeup-2 circle.alert-disc').count() >= 10);
    // ...as does its number in the points table.
    await page.locator('#point-3 a[href="#closeup-3"]').click();
    await page.locator('#closeup-3').waitFor({ state: 'visible' });
    assert.equal(await page.locator('#closeup-2').isVisible(), false);

    // A drive of more than 80 alerts round six points.
    await page.goto(pathToFileURL(join(folder, 'crowded', 'report.html')).href);
    assert.ok(await page.locator('#alert-table tbody tr').count() >= 80);
    const many = await checkPlot(page);
    assert.ok(many.discs < 80, 'the piled-up alerts are grouped');
    assert.deepEqual(requests, [], 'nothing is loaded from elsewhere');
  } finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the batch index links a failed drive\'s log with its reason and sorts', { skip, timeout: 180000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'vtalarm-index-'));
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  try {
    const tracks = join(folder, 'tracks');
    mkdirSync(tracks);
    const drive = (n) => ['time,lon,lat', ...Array.from({ length: n }, (_, t) => `${t},139.74${(1000 + t * 3)},35.658`)].join('\n') + '\n';
    writeFileSync(join(tracks, 'short.csv'), drive(20));
    writeFileSync(join(tracks, 'long.csv'), drive(200));
    writeFileSync(join(tracks, 'broken.csv'), 'time,lon,lat\n0,139.74,35.65\n1,1.0,1.0\n');
    writeFileSync(join(tracks, 'places.csv'), 'name,lat,lon\n東京タワー,35.6586,139.7454\n');
    const batch = spawnSync(SIM, ['replay', '--points', DEMO_RCM, '--track', tracks, '--out', join(folder, 'out')], { encoding: 'utf8' });
    assert.equal(batch.status, 2, batch.stderr);
    const page = await browser.newPage();
    await page.goto(pathToFileURL(join(folder, 'out', 'index.html')).href);
    const failed = page.locator('#drives tbody tr.failed');
    assert.equal(await failed.count(), 1);
    const result = await failed.locator('td.result').textContent();
    assert.match(result, /^exit code 2: .*broken\.csv:3: .* — replay\.log$/);
    assert.match(await page.locator('#left-out').textContent(), /places\.csv: left out: a places CSV/);
    assert.match(await page.locator('#drives tfoot').textContent(), /3 drives.*2 done, 1 not/);
    // Sorted by wall time, then the other way.
    const names = () => page.$$eval('#drives tbody tr td:first-child', (tds) => tds.map((t) => t.textContent));
    await page.locator('#drives thead th', { hasText: 'Duration' }).click();
    assert.deepEqual((await names()).slice(0, 2), ['broken', 'short']);
    await page.locator('#drives thead th', { hasText: 'Duration' }).click();
    assert.equal((await names())[0], 'long');
    // The log link opens the drive's log.
    await failed.locator('a.log').click();
    await page.waitForURL(/broken\/replay\.log$/);
    assert.match(await page.textContent('body'), /broken\.csv:3:/);
  } finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
