// What the Chromium interoperability test and its benchmark share: a
// velkari-devserver process, velkari-cli voice sessions read line by line,
// and headless Chromium pages playing a phone with a tone as microphone.
'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.VELKARI_CHROMIUM || '/usr/bin/chromium';

// Resolves when `check` gives a truthy value; polls, since what it reads
// (a page, a process's output) has no event of its own here.
async function waitUntil(what, check, timeoutMs = 30000, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > end) throw new Error('timed out waiting for ' + (typeof what === 'function' ? what() : what));
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

// A mono 16-bit WAV of a sine tone; Chromium's fake capture loops it.
function writeTone(file, hz, seconds = 4, rate = 48000) {
  const n = rate * seconds;
  const data = Buffer.alloc(n * 2);
  for (let i = 0; i < n; i++) data.writeInt16LE(Math.round(Math.sin(2 * Math.PI * hz * i / rate) * 0.3 * 32767), i * 2);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + data.length, 4); header.write('WAVE', 8);
  header.write('fmt ', 12); header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24); header.writeUInt32LE(rate * 2, 28); header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34); header.write('data', 36); header.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([header, data]));
}

function near(hz, want) { return Math.abs(hz - want) <= want * 0.05; }

class World {
  constructor(cliBinary, serverBinary) {
    this.cliBinary = cliBinary;
    this.serverBinary = serverBinary;
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velkari-interop-'));
    this.password = 'demo-Sifre-' + process.pid;
    this.browsers = [];
    this.processes = new Set();
  }

  async start() {
    const pw = path.join(this.dir, 'pw');
    fs.writeFileSync(pw, this.password + '\n');
    this.server = spawn(this.serverBinary, ['--port', '0', '--data', path.join(this.dir, 'data'), '--seed-demo',
      '--demo-password-file', pw], { stdio: ['ignore', 'pipe', 'inherit'] });
    this.processes.add(this.server);
    let out = '';
    this.base = await new Promise((resolve, reject) => {
      this.server.stdout.on('data', (chunk) => {
        out += chunk;
        const m = out.match(/listening on (http:\/\/[^\s]+)/);
        if (m) resolve(m[1]);
      });
      this.server.on('exit', (code) => reject(new Error('server exited with ' + code + ': ' + out)));
    });
    if (!this.base.endsWith('/')) this.base += '/';
  }

  async stop() {
    for (const b of this.browsers) await b.close().catch(() => {});
    for (const p of this.processes) if (p.exitCode === null) p.kill('SIGKILL');
    fs.rmSync(this.dir, { recursive: true, force: true });
  }

  // One velkari-cli command to its end; its JSON output.
  cli(profile, ...args) {
    const text = execFileSync(this.cliBinary, ['--base-url', this.base, '--profile', path.join(this.dir, profile), ...args],
      { encoding: 'utf8', env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0:detect_odr_violation=0' } });
    return text.trim() ? JSON.parse(text) : null;
  }

  // Signs a demo user in on a CLI profile; gives the user.
  cliLogin(profile, email) {
    const code = this.cli(profile, 'security-code', 'login').data.code;
    this.cli(profile, 'login', email, this.password, '--code', code);
    return this.cli(profile, 'me').data;
  }

  // A running voice command (call, answer, room join) whose JSON lines are kept.
  voice(profile, args) {
    const child = spawn(this.cliBinary, ['--base-url', this.base, '--profile', path.join(this.dir, profile), ...args],
      { stdio: ['pipe', 'pipe', 'pipe'], env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0:detect_odr_violation=0' } });
    this.processes.add(child);
    const session = { child, lines: [], stderr: '', exited: null, started: Date.now() };
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      try { session.lines.push({ at: Date.now(), ...JSON.parse(line) }); } catch { session.lines.push({ at: Date.now(), raw: line }); }
    });
    child.stderr.on('data', (c) => { session.stderr += c; });
    session.done = new Promise((resolve) => child.on('exit', (code) => { session.exited = code; this.processes.delete(child); resolve(code); }));
    session.statuses = () => session.lines.filter((l) => l.event === 'status').map((l) => l.status);
    session.lastLevels = () => {
      for (let i = session.lines.length - 1; i >= 0; i--) if (session.lines[i].event === 'levels') return session.lines[i].levels;
      return {};
    };
    // Our side hears `code` at `hz` in its newest levels line.
    session.hears = (code, hz) => {
      const l = session.lastLevels()[code];
      return l && l.receiving && l.rmsDb > -40 && near(l.frequencyHz, hz);
    };
    session.hangUp = () => child.stdin.write('end\n');
    session.describe = () => JSON.stringify(session.lines.slice(-4)) + (session.exited !== null ? ' exited ' + session.exited + ' ' + session.stderr.slice(-400) : '');
    return session;
  }

  // A Chromium with a tone of `hz` as its microphone, signed in as `email`.
  async phone(email, hz) {
    const wav = path.join(this.dir, 'tone-' + hz + '.wav');
    writeTone(wav, hz);
    const before = childPids();
    const browser = await chromium.launch({
      executablePath: CHROMIUM, headless: true,
      args: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
        '--use-file-for-fake-audio-capture=' + wav, '--autoplay-policy=no-user-gesture-required',
        '--allow-loopback-in-peer-connection',
        // The server is on this machine: Chromium would otherwise block the page's hub socket.
        '--disable-features=LocalNetworkAccessChecks,LocalNetworkAccessChecksWebSockets'],
    });
    this.browsers.push(browser);
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    const rest = await this.restLogin(email);
    // Served from the server's origin, so the page talks to it as a same-origin client.
    const pageUrl = this.base + 'velkari-interop-phone.html';
    await page.route(pageUrl, (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>phone</title>' }));
    await page.goto(pageUrl);
    await page.addScriptTag({ path: require.resolve('@microsoft/signalr/dist/browser/signalr.min.js') });
    await page.addScriptTag({ path: path.join(__dirname, 'phone_page.js') });
    await page.evaluate(([hub, token]) => window.phone.start(hub, token), [rest.hubUrl, rest.token]);
    // The browser's own process: the child of ours that this launch added.
    const pid = childPids().find((p) => !before.includes(p)) || null;
    return { page, browser, user: rest.user, hz, pid,
      eval: (fn, arg) => page.evaluate(fn, arg),
      hears: async (code, want) => {
        const l = (await page.evaluate(() => window.phone.levels()))[code];
        return l && l.rmsDb > -40 && near(l.frequencyHz, want) ? l : null;
      },
      levels: () => page.evaluate(() => window.phone.levels()),
    };
  }

  async restLogin(email) {
    const api = this.base + 'api/mobile/';
    let cookie = '';
    const call = async (method, p, body) => {
      const headers = { accept: 'application/json' };
      if (cookie) headers.cookie = cookie;
      if (body) headers['content-type'] = 'application/json';
      const res = await fetch(api + p, { method, headers, body: body ? JSON.stringify(body) : undefined });
      const c = res.headers.get('set-cookie');
      if (c) cookie = c.split(';')[0];
      return res.json();
    };
    const challenge = await call('GET', 'security-code/login');
    const login = await call('POST', 'auth/login', { email, password: this.password, securityCode: challenge.data.code,
      devicePlatform: 'android', deviceName: 'Chromium', notificationsEnabled: false });
    assert.ok(login.data && login.data.accessToken, JSON.stringify(login));
    const token = login.data.accessToken;
    const res = await fetch(api + 'realtime/config?clientPlatform=android', { headers: { authorization: 'Bearer ' + token, cookie } });
    const config = await res.json();
    const hub = new URL(config.data.hubUrl);
    hub.searchParams.set('clientPlatform', 'android');
    return { token, user: login.data.user, hubUrl: hub.toString() };
  }
}

function childPids() {
  try {
    return fs.readdirSync('/proc/self/task').flatMap((t) =>
      fs.readFileSync('/proc/self/task/' + t + '/children', 'utf8').trim().split(' ').filter(Boolean).map(Number));
  } catch { return []; }
}

// CPU seconds (user + system) a process and its children have used so far.
function cpuSeconds(pid) {
  const tick = 100;
  let total = 0;
  const visit = (p) => {
    try {
      const stat = fs.readFileSync('/proc/' + p + '/stat', 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / tick;
      for (const t of fs.readdirSync('/proc/' + p + '/task')) {
        const children = fs.readFileSync('/proc/' + p + '/task/' + t + '/children', 'utf8').trim();
        for (const c of children ? children.split(' ') : []) visit(c);
      }
    } catch { /* gone */ }
  };
  visit(pid);
  return total;
}

module.exports = { World, waitUntil, near, cpuSeconds };
