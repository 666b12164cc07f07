// gpsd_fixes.mjs - how soon a receiver's fix reaches the served device: a
// real gpsd under gpsfake replays a drive at 10 fixes a second to
// `serve --gpsd` (at the real pace, --speed 1) with the page open in
// headless Chromium, sound on. A watcher of its own on the same gpsd notes
// when gpsd sends each fix; the session's state says when the device took
// it (the system clock, both). Prints the median, the 99th percentile and
// the largest delay over the fixes measured, and fails when the median
// passes 50 ms or the 99th percentile 200 ms.
//
//   node bench/gpsd_fixes.mjs [RUNNER]    (./run bench-gpsd)
// playwright-core comes from tests/browser/node_modules; chromium, gpsd
// and gpsfake from PATH.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { POINTS, SIM, launchChromium } from './page_bench.mjs';

const FIXES_PER_SECOND = 10;
const FIXES = 600;             // a minute of driving
const LEAD_IN = 20;            // fixes gpsd may spend finding the receiver
const MAX_MEDIAN_MS = 50;
const MAX_P99_MS = 200;
const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function nmea(body) {
  let c = 0;
  for (const ch of body) c ^= ch.charCodeAt(0);
  return '$' + body + '*' + c.toString(16).toUpperCase().padStart(2, '0') + '\r\n';
}
const dm = (v, digits) => {
  const d = Math.floor(v);
  return String(d).padStart(digits, '0') + ((v - d) * 60).toFixed(5).padStart(8, '0');
};

// A drive north along 139.745 E from 35.60 N at 15 m/s, a fix every tenth
// of a second (RMC and GGA each), timed from 2027-01-15T08:00:00Z.
function writeLog(file) {
  const lines = [];
  const t0 = Date.UTC(2027, 0, 15, 8, 0, 0);
  for (let i = 0; i < FIXES + LEAD_IN; ++i) {
    const t = new Date(t0 + i * 1000 / FIXES_PER_SECOND);
    const hms = t.toISOString().slice(11, 23).replace(/:/g, '').slice(0, 9);
    const date = t.toISOString().slice(8, 10) + t.toISOString().slice(5, 7) + t.toISOString().slice(2, 4);
    const lat = dm(35.60 + Math.max(0, i - LEAD_IN) * 1.5 / 111000, 2), lon = dm(139.745, 3);
    lines.push(nmea(`GPRMC,${hms},A,${lat},N,${lon},E,29.2,0.0,${date},,,A`));
    lines.push(nmea(`GPGGA,${hms},${lat},N,${lon},E,1,08,0.9,10.0,M,39.0,M,,`));
  }
  writeFileSync(file, lines.join(''));
}

function freePort() {
  return new Promise((res) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => res(p)); });
  });
}

async function connect(port) {
  for (let i = 0; i < 300; ++i) {
    try {
      return await new Promise((res, rej) => {
        const c = net.connect(port, '127.0.0.1', () => res(c));
        c.on('error', rej);
      });
    } catch { await sleep(100); }
  }
  throw new Error('gpsfake\'s gpsd did not come up on port ' + port);
}

// The session's states from its event stream, as they come.
async function readStates(url, onState, signal) {
  const m = url.match(/^(http:\/\/[^/]+)\/\?token=(\w+)/);
  const res = await fetch(m[1] + '/stream?token=' + m[2], { signal });
  const decoder = new TextDecoder();
  let text = '';
  for await (const chunk of res.body) {
    text += decoder.decode(chunk, { stream: true });
    let end;
    while ((end = text.indexOf('\n\n')) >= 0) {
      const message = text.slice(0, end);
      text = text.slice(end + 2);
      const name = /^event: (.*)$/m.exec(message), data = /^data: (.*)$/m.exec(message);
      if (name && data && name[1] === 'state') onState(JSON.parse(data[1]));
    }
  }
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];

const folder = mkdtempSync(join(tmpdir(), 'vtalarm-gpsd-bench-'));
let gpsfake = null, serve = null;
let browser = null;
const abort = new AbortController();
try {
  const log = join(folder, 'drive.nmea');
  writeLog(log);
  const port = await freePort();
  gpsfake = spawn('gpsfake', ['-q', '-1', '-W', '2', '-P', String(port), '-c', String(1 / FIXES_PER_SECOND / 2), log],
                        { stdio: 'ignore', detached: true });
  // The watcher: when gpsd sends each fix.
  const watcher = await connect(port);
  const sent = new Map();
  let pending = '';
  watcher.on('data', (d) => {
    const at = now();
    pending += d;
    let nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, nl);
      pending = pending.slice(nl + 1);
      const m = /"class":"TPV".*"time":"([^"]+)"/.exec(line);
      if (m && !sent.has(m[1])) sent.set(m[1], at);
    }
  });
  watcher.write('?WATCH={"enable":true,"json":true};\n');

  serve = spawn(SIM, ['serve', '--points', POINTS, '--gpsd', '127.0.0.1:' + port, '--port', '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((res, rej) => {
    let out = '';
    serve.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/);
      if (m) res(m[0]);
    });
    serve.on('exit', (code) => rej(new Error('serve ended with ' + code)));
  });
  const taken = new Map();
  let lost = false;
  readStates(url, (s) => {
    if (s.gps && s.gps.fix && s.gps.fix.appliedMs && !taken.has(s.gps.fix.time)) taken.set(s.gps.fix.time, s.gps.fix.appliedMs);
    if (s.gps && s.gps.status === 'lost') lost = true;
  }, abort.signal).catch(() => {});

  browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(url);
  await page.click('#soundon');

  const deadline = Date.now() + (FIXES + LEAD_IN) * 1000 / FIXES_PER_SECOND + 60000;
  while (!lost && Date.now() < deadline) await sleep(200);
  const delays = [];
  for (const [time, at] of taken) if (sent.has(time)) delays.push(at - sent.get(time));
  delays.sort((a, b) => a - b);
  if (delays.length < FIXES / 2) throw new Error(`only ${delays.length} of ${FIXES} fixes were measured`);
  const median = percentile(delays, 50), p99 = percentile(delays, 99), max = delays[delays.length - 1];
  console.log(`gpsd at ${FIXES_PER_SECOND} fixes a second to the served device (page open): ${delays.length} fixes, ` +
              `median ${median.toFixed(2)} ms, 99th percentile ${p99.toFixed(2)} ms, largest ${max.toFixed(2)} ms ` +
              `(at most ${MAX_MEDIAN_MS} and ${MAX_P99_MS} ms)`);
  if (median > MAX_MEDIAN_MS || p99 > MAX_P99_MS) process.exitCode = 1;
} catch (e) {
  console.error('gpsd_fixes: ' + e.message);
  process.exitCode = 1;
} finally {
  abort.abort();
  if (browser) await browser.close();
  // serve, then gpsfake's process group (it and its gpsd).
  for (const [pid, what] of [[serve && serve.pid, 1], [gpsfake && gpsfake.pid, -1]]) {
    try { if (pid) process.kill(what * pid, 'SIGTERM'); } catch { /* gone */ }
  }
  rmSync(folder, { recursive: true, force: true });
}
