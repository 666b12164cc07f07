// serve_helpers.mjs - what the browser tests share: Debian's chromium,
// a `serve` of their own on a free port, and plain requests to it.
import { spawn, spawnSync } from 'node:child_process';
import http from 'node:http';

export const SIM = process.env.VTALARM_SIM || 'build/sim/vtalarm-sim';

export function chromiumPath() {
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout.trim() : null;
}

// Starts `serve` on any free port; resolves with the process and the address.
export function startServer(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(SIM, ['serve', ...args, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/);
      if (m) resolve({ child, url: m[0], port: Number(m[1]), token: m[2] });
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => reject(new Error('serve ended with ' + code + ': ' + err)));
  });
}

export function stopServer(server) {
  return new Promise((resolve) => {
    if (server.child.exitCode !== null) return resolve(server.child.exitCode);
    server.child.on('exit', (code) => resolve(code));
    server.child.kill('SIGTERM');
  });
}

// One request with the headers as given (Host included).
export function request(port, path, headers, method = 'GET', body = '') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path, method, headers }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

