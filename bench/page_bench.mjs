// page_bench.mjs - what the served page's benchmark scripts share: the
// runner to measure (the first argument, else the default build's), the
// demo points, and headless Chromium from PATH through the playwright-core
// that tests/browser installs.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(source, 'tests', 'browser', 'package.json'));
const { chromium } = require('playwright-core');

export const SIM = process.argv[2] || join(source, 'build', 'sim', 'vtalarm-sim');
export const POINTS = join(source, 'scenarios', 'demo', 'demo.rcm');

export function launchChromium() {
  const executablePath = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
  return chromium.launch({ executablePath, headless: true });
}
