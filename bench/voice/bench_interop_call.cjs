// Call set-up and CPU, printed (not asserted), for three kinds of call in the
// same run and on the same development server, taken in turn:
// two of ours (velkari-cli), ours calling Chromium, and two Chromium pages.
// - "Aç" to first audio: from the moment the callee answers (our callee
//   answers as the call arrives, a page when told to) to the first audio at
//   the callee and at the caller. Our side's first audio is the first packet
//   reaching its renderer (the status "Ses bağlantısı aktif"); a page's is the
//   first sound its WebAudio meter hears.
// - CPU per participant: CPU time over wall time during a few seconds of
//   steady two-way audio; for Chromium the whole browser (all its processes).
//
// node bench_interop_call.cjs VELKARI_CLI VELKARI_DEVSERVER [CALLS]
'use strict';

const { World, waitUntil, cpuSeconds } = require('./interop_world.cjs');

const [cliBinary, serverBinary, callsArg] = process.argv.slice(2);
const CALLS = Number(callsArg || 5);
const STEADY_MS = 4000;

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };

// CPU percent of each pid over the steady window.
async function cpuOver(pids) {
  const before = pids.map(cpuSeconds);
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, STEADY_MS));
  const wall = (Date.now() - t0) / 1000;
  return pids.map((p, i) => (cpuSeconds(p) - before[i]) / wall * 100);
}

const statusAt = (session, text) => (session.lines.find((l) => l.event === 'status' && l.status === text) || {}).at;

async function oursOurs(world, a, z) {
  const callee = world.voice('z', ['answer', '--tone', '660', '--sink', 'measure', '--seconds', '120']);
  await waitUntil('callee waiting', () => callee.lines.some((l) => l.event === 'waiting'), 20000);
  const caller = world.voice('a', ['call', z.velkariCode, '--tone', '440', '--sink', 'measure', '--seconds', '120']);
  const answeredAt = (await waitUntil('incoming', () => callee.lines.find((l) => l.event === 'incoming'), 20000)).at;
  await waitUntil('callee hears', () => statusAt(callee, 'Ses bağlantısı aktif'), 30000);
  await waitUntil('caller hears', () => statusAt(caller, 'Ses bağlantısı aktif'), 30000);
  await waitUntil('steady', () => caller.hears(z.velkariCode, 660) && callee.hears(a.velkariCode, 440), 30000);
  const cpu = await cpuOver([caller.child.pid, callee.child.pid]);
  caller.hangUp();
  await caller.done; await callee.done;
  return { callee: statusAt(callee, 'Ses bağlantısı aktif') - answeredAt, caller: statusAt(caller, 'Ses bağlantısı aktif') - answeredAt, cpu };
}

async function oursPhone(world, a, phone) {
  const caller = world.voice('a', ['call', phone.user.velkariCode, '--tone', '440', '--sink', 'measure', '--seconds', '120']);
  await waitUntil('incoming at Chromium', () => phone.eval(() => window.phone.hasIncoming()), 20000);
  const { answeredAt } = await phone.eval(() => window.phone.answer(false));
  const calleeAt = await waitUntil('Chromium hears', () => phone.eval((c) => window.phone.firstAudio(c), a.velkariCode), 30000);
  await waitUntil('caller hears', () => statusAt(caller, 'Ses bağlantısı aktif'), 30000);
  await waitUntil('steady', async () => caller.hears(phone.user.velkariCode, phone.hz) && await phone.hears(a.velkariCode, 440), 30000);
  const cpu = await cpuOver([caller.child.pid, phone.pid]);
  caller.hangUp();
  await caller.done;
  await phone.eval(() => window.phone.takeEvents());
  return { callee: calleeAt - answeredAt, caller: statusAt(caller, 'Ses bağlantısı aktif') - answeredAt, cpu };
}

async function phonePhone(p1, p2) {
  await p1.eval((c) => window.phone.call(c), p2.user.velkariCode);
  await waitUntil('incoming at Chromium 2', () => p2.eval(() => window.phone.hasIncoming()), 20000);
  const { answeredAt } = await p2.eval(() => window.phone.answer(false));
  const calleeAt = await waitUntil('callee page hears', () => p2.eval((c) => window.phone.firstAudio(c), p1.user.velkariCode), 30000);
  const callerAt = await waitUntil('caller page hears', () => p1.eval((c) => window.phone.firstAudio(c), p2.user.velkariCode), 30000);
  await waitUntil('steady', async () => await p1.hears(p2.user.velkariCode, p2.hz) && await p2.hears(p1.user.velkariCode, p1.hz), 30000);
  const cpu = await cpuOver([p1.pid, p2.pid]);
  await p1.eval((c) => window.phone.hangUp(c), p2.user.velkariCode);
  await waitUntil('callee page sees the end', async () =>
    (await p2.eval(() => window.phone.takeEvents())).some((e) => e.name === 'ended'), 15000);
  await p1.eval(() => window.phone.takeEvents());
  return { callee: calleeAt - answeredAt, caller: callerAt - answeredAt, cpu };
}

async function main() {
  const world = new World(cliBinary, serverBinary);
  await world.start();
  try {
    const a = world.cliLogin('a', 'ayse@velkari.test');
    const z = world.cliLogin('z', 'zeynep@velkari.test');
    const phone = await world.phone('mehmet@velkari.test', 880);
    const phone2 = await world.phone('admin@velkari.test', 1320);
    const kinds = [
      ['ours -> ours', () => oursOurs(world, a, z)],
      ['ours -> Chromium', () => oursPhone(world, a, phone)],
      ['Chromium -> Chromium', () => phonePhone(phone, phone2)],
    ];
    const results = new Map(kinds.map(([k]) => [k, []]));
    // Interleaved, so a slow moment of the machine falls on every kind alike.
    for (let i = 0; i < CALLS; i++)
      for (const [kind, run] of kinds) results.get(kind).push(await run());
    console.log('calls of each kind: ' + CALLS + ' (the first of each includes the first DTLS certificate)');
    console.log('kind                   Aç->first audio at callee / at caller (median ms)   CPU caller / callee (median %)');
    for (const [kind, rs] of results) {
      const later = rs.length > 1 ? rs.slice(1) : rs;
      console.log(kind.padEnd(22) + ' ' + (median(later.map((r) => r.callee)).toFixed(0) + ' / ' + median(later.map((r) => r.caller)).toFixed(0)).padEnd(52)
        + ' ' + median(rs.map((r) => r.cpu[0])).toFixed(1) + ' / ' + median(rs.map((r) => r.cpu[1])).toFixed(1));
    }
    for (const [kind, rs] of results)
      console.log(kind + ' each call (callee ms, caller ms, CPU %): ' + rs.map((r) => `${r.callee.toFixed(0)},${r.caller.toFixed(0)},${r.cpu.map((c) => c.toFixed(1)).join('/')}`).join('  '));
  } finally {
    await world.stop();
  }
}

main().then(() => process.exit(0), (err) => { console.error(err); process.exit(1); });
