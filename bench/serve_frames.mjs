// serve_frames.mjs - a measured check of the served page at --speed max: a
// three-hour drive north through the demo points (one position a second)
// is played once by `run` (the scenario `replay` makes of it) and once
// served at --speed max with the page open in headless Chromium, which
// counts the screen updates it shows. Prints both figures side by side (the
// page's screen updates a second, the served device's pace over the
// runner's) and fails when the page shows fewer than 30 screen updates a
// second or the served device plays the drive slower than the runner.
//
//   node bench/serve_frames.mjs [RUNNER]    (./run bench-serve)
// playwright-core comes from tests/browser/node_modules; chromium from PATH.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { POINTS, SIM, launchChromium } from './page_bench.mjs';

const MIN_FRAMES_PER_SECOND = 30;
const MIN_SPEED_RATIO = 1.0;
const RUNS = 3;
const DRIVE_SECONDS = 3 * 3600;

const folder = mkdtempSync(join(tmpdir(), 'vtalarm-serve-bench-'));
const TRACK = join(folder, 'drive.csv');
try {
  // North along 139.745 E from 35.55 N, about 10 m a second, in degrees.
  const lines = [];
  for (let t = 0; t <= DRIVE_SECONDS; ++t) lines.push(`${t},139.745000,${(35.55 + t * 0.00009).toFixed(6)}`);
  writeFileSync(TRACK, lines.join('\n') + '\n');

  // The runner's own pace, device seconds per wall second, on the scenario
  // the replay plays (which the replay leaves as replay.json).
  const replay = spawnSync(SIM, ['replay', '--points', POINTS, '--track', TRACK, '--out', join(folder, 'replay')],
                           { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
  if (replay.status !== 0) throw new Error('replay failed: ' + replay.stderr);
  // The median of RUNS runs, as the machine's load comes and goes.
  const walls = [];
  for (let i = 0; i < RUNS; ++i) {
    const started = process.hrtime.bigint();
    const run = spawnSync(SIM, ['run', join(folder, 'replay', 'replay.json'), '--events', join(folder, 'replay.jsonl'),
                                '--out', join(folder, 'run')], { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
    walls.push(Number(process.hrtime.bigint() - started) / 1e9);
    if (run.status !== 0) throw new Error('run failed: ' + run.stderr);
  }
  const runWall = walls.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  const events = readFileSync(join(folder, 'replay.jsonl'), 'utf8').trim().split('\n');
  const deviceSeconds = JSON.parse(events[events.length - 1]).t;
  const runPace = deviceSeconds / runWall;

  // The same drive served at max speed, started paused so the page is ready.
  const server = await new Promise((ok, fail) => {
    const child = spawn(SIM, ['serve', '--points', POINTS, '--track', TRACK, '--speed', 'max', '--paused',
                              '--port', '0', '--out', join(folder, 'served')], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/);
      if (m) ok({ child, url: m[0], token: m[2] });
    });
    child.on('exit', (code) => fail(new Error('serve ended with ' + code)));
  });
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.vta.frames > 0 && window.vta.state);
    // The page counts the screen updates it shows; the device's pace comes
    // from the session's own clock in the states (device time t at session
    // wall time), so the page's delay in showing them does not count.
    const result = await page.evaluate(async (until) => {
      const frames0 = window.vta.frames;
      const paused = window.vta.state;
      const t0 = performance.now();
      await fetch('/control', { method: 'POST', headers: { 'Content-Type': 'application/json',
        'X-Session-Token': new URLSearchParams(location.search).get('token') }, body: JSON.stringify({ paused: false }) });
      let first = null;
      await new Promise((done) => {
        const look = () => {
          const s = window.vta.state;
          if (!first && s.t > paused.t) first = s;
          return s.t >= until ? done() : setTimeout(look, 5);
        };
        look();
      });
      const last = window.vta.state;
      return { frames: window.vta.frames - frames0, wall: (performance.now() - t0) / 1000,
               pace: (last.t - first.t) / (last.wall - first.wall) };
    }, deviceSeconds);
    const fps = result.frames / result.wall;
    const servePace = result.pace;
    console.log(`drive: ${deviceSeconds.toFixed(1)} device seconds`);
    console.log(`run:    ${runWall.toFixed(2)} s wall (median of ${RUNS}), ${runPace.toFixed(0)} device seconds a second`);
    console.log(`served: ${result.wall.toFixed(2)} s wall in the page, ${servePace.toFixed(0)} device seconds a second`);
    console.log(`page: ${fps.toFixed(1)} screen updates a second   served device pace / run pace: ${(servePace / runPace).toFixed(2)}`);
    let failed = false;
    if (fps < MIN_FRAMES_PER_SECOND) { console.log(`FAIL: fewer than ${MIN_FRAMES_PER_SECOND} screen updates a second`); failed = true; }
    if (servePace < runPace * MIN_SPEED_RATIO) { console.log(`FAIL: the served device is slower than ${MIN_SPEED_RATIO} times run's pace`); failed = true; }
    process.exitCode = failed ? 1 : 0;
  } finally {
    await browser.close();
    server.child.kill('SIGTERM');
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
