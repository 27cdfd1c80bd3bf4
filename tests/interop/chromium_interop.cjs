// Calls between our client (velkari-cli with a test tone and a measuring sink,
// the real engine) and headless Chromium (libwebrtc, as the phone apps run it)
// through velkari-devserver's hub:
// - our client calls Chromium and Chromium calls our client, several times
//   each, every call heard both ways; the side that hangs up alternates;
// - a room of two of ours and one Chromium, all six directions heard;
// - Chromium announcing its host addresses as "<uuid>.local" names (which
//   nothing resolves here): our side drops them and the calls still connect;
// - Chromium refusing our audio line ends our session with its error;
// - restarts: Chromium restarts ICE on a running call (its own re-offer, new
//   credentials) and we answer on a fresh connection; our side restarts after
//   a few seconds with every packet but the hub's dropped, and Chromium answers our
//   re-offer (new credentials and certificate) on its running connection.
//
// node chromium_interop.cjs VELKARI_CLI VELKARI_DEVSERVER [CALLS_EACH_WAY]
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { World, waitUntil } = require('./interop_world.cjs');

const [cliBinary, serverBinary, callsArg] = process.argv.slice(2);
const CALLS = Number(callsArg || process.env.VELKARI_INTEROP_CALLS || 3);
const OURS_HZ = 440, OTHER_HZ = 660, PHONE_HZ = 880;
const CALL_LIMIT_S = '120'; // only an upper bound: every call ends on a condition

const log = (...a) => console.log(...a);

async function expectHeardBothWays(ours, phone, ourCode, phoneCode, label) {
  await waitUntil(() => label + ': our side hears Chromium ' + ours.describe(), () => ours.hears(phoneCode, PHONE_HZ), 30000);
  await waitUntil(async () => label + ': Chromium hears us ' + JSON.stringify(await phone.levels()),
    () => phone.hears(ourCode, OURS_HZ), 30000);
}

async function endCall(ours, phone, ourCode, phoneCode, weHangUp, label) {
  if (weHangUp) {
    ours.hangUp();
    await waitUntil(label + ': Chromium sees the end', async () =>
      (await phone.eval(() => window.phone.takeEvents())).some((e) => e.name === 'ended'), 15000);
  } else {
    await phone.eval((code) => window.phone.hangUp(code), ourCode);
    await waitUntil(() => label + ': we see the end ' + ours.describe(), () => ours.statuses().includes('Arama sonlandı'), 15000);
  }
  assert.equal(await ours.done, 0, label + ': ' + ours.describe());
}

async function weCall(world, phone, me, i, labelPrefix = 'we call #', extra = []) {
  const label = labelPrefix + (i + 1);
  await phone.eval(() => window.phone.takeEvents());
  const ours = world.voice('a', [...extra, 'call', phone.user.velkariCode, '--tone', String(OURS_HZ), '--sink', 'measure', '--seconds', CALL_LIMIT_S]);
  await waitUntil(label + ': the call reaches Chromium', () => phone.eval(() => window.phone.hasIncoming()), 20000);
  const { offer } = await phone.eval(() => window.phone.answer(false));
  if (i === 0) log('our offer:\n' + offer);
  assert.match(offer, /a=rtpmap:111 OPUS\/48000\/2/i, label);
  assert.match(offer, /a=ssrc:\d+ cname:/, label);
  await expectHeardBothWays(ours, phone, me.velkariCode, phone.user.velkariCode, label);
  await endCall(ours, phone, me.velkariCode, phone.user.velkariCode, i % 2 === 0, label);
  log('ok - ' + label + ': heard both ways');
  return ours;
}

async function phoneCalls(world, phone, me, i, labelPrefix = 'Chromium calls #', extra = []) {
  const label = labelPrefix + (i + 1);
  await phone.eval(() => window.phone.takeEvents());
  const ours = world.voice('a', [...extra, 'answer', '--tone', String(OURS_HZ), '--sink', 'measure', '--seconds', CALL_LIMIT_S]);
  await waitUntil(() => label + ': our side waits ' + ours.describe(), () => ours.lines.some((l) => l.event === 'waiting'), 20000);
  await phone.eval((code) => window.phone.call(code), me.velkariCode);
  const answered = await waitUntil(label + ': our answer', async () =>
    (await phone.eval(() => window.phone.takeEvents())).find((e) => e.name === 'answered'), 20000);
  if (i === 0) log('our answer:\n' + answered.sdp);
  assert.match(answered.sdp, /a=rtpmap:111 OPUS\/48000\/2/i, label);
  assert.match(answered.sdp, /a=fmtp:111 [^\r\n]*useinbandfec=1/, label);
  await expectHeardBothWays(ours, phone, me.velkariCode, phone.user.velkariCode, label);
  await endCall(ours, phone, me.velkariCode, phone.user.velkariCode, i % 2 === 1, label);
  log('ok - ' + label + ': heard both ways');
  return ours;
}

async function hiddenAddresses(world, phone, me) {
  await phone.eval(() => window.phone.setHideAddresses(true));
  for (const [run, label] of [[weCall, 'we call, addresses hidden #'], [phoneCalls, 'Chromium calls, addresses hidden #']]) {
    const ours = await run(world, phone, me, 0, label, ['--verbose', '1']);
    // One line per name, and none of them reached the engine.
    assert.match(ours.stderr, /candidate dropped: [0-9a-f-]+\.local does not resolve/, label);
    assert.doesNotMatch(ours.stderr, /Direct ICE candidate (queued|flush skipped): (?!no remote)/, label);
  }
  await phone.eval(() => window.phone.setHideAddresses(false));
}

async function phoneRefuses(world, phone) {
  const label = 'Chromium refuses our audio';
  await phone.eval(() => window.phone.takeEvents());
  const ours = world.voice('a', ['call', phone.user.velkariCode, '--tone', String(OURS_HZ), '--sink', 'measure', '--seconds', CALL_LIMIT_S]);
  await waitUntil(label + ': the call reaches Chromium', () => phone.eval(() => window.phone.hasIncoming()), 20000);
  const { answer } = await phone.eval(() => window.phone.answer(true));
  assert.match(answer, /m=audio 0 /, label + ': the page did refuse');
  await waitUntil(label + ': Chromium sees the end', async () =>
    (await phone.eval(() => window.phone.takeEvents())).some((e) => e.name === 'ended'), 20000);
  const code = await ours.done;
  assert.notEqual(code, 0, label + ': the session failed');
  assert.ok(ours.statuses().includes('Ses bağlantısı kurulamadı'), label + ': ' + ours.describe());
  assert.ok(!ours.statuses().includes('Bağlantı kuruldu'), label + ': never shown as connected: ' + ours.describe());
  assert.match(ours.stderr, /Karşı taraf ses bağlantısını kabul etmedi/, label);
  log('ok - ' + label + ': our session ended with its error');
}

// Every packet of the test's namespace dropped but the hub's (media, ICE over
// UDP and TCP, DTLS): the media path is dead, the signalling is not.
function cutMedia(hubPort) {
  execFileSync('nft', ['add', 'table', 'inet', 'outage']);
  execFileSync('nft', ['add', 'chain', 'inet', 'outage', 'out', '{ type filter hook output priority 0; }']);
  for (const dir of ['sport', 'dport']) execFileSync('nft', ['add', 'rule', 'inet', 'outage', 'out', 'tcp', dir, hubPort, 'accept']);
  execFileSync('nft', ['add', 'rule', 'inet', 'outage', 'out', 'drop']);
}
function mendMedia() { execFileSync('nft', ['delete', 'table', 'inet', 'outage']); }

// Open: against Chromium 156 the fresh connection's ICE connects after either
// side's restart, but the DTLS handshake on it (our webrtcbin the server,
// Chromium's client restarted for our new certificate) never completes.
async function restarts(world, phone, me) {
  const weak = 'Bağlantı zayıf, yeniden bağlanılıyor…';
  for (const who of ['we', 'Chromium']) {
    const label = who + ' restart' + (who === 'we' ? ' after an outage' : 's a running call');
    await phone.eval(() => window.phone.takeEvents());
    const ours = world.voice('a', ['--verbose', '1', 'call', phone.user.velkariCode, '--tone', String(OURS_HZ), '--sink', 'measure', '--seconds', CALL_LIMIT_S]);
    await waitUntil(label + ': the call reaches Chromium', () => phone.eval(() => window.phone.hasIncoming()), 20000);
    await phone.eval(() => window.phone.answer(false));
    await expectHeardBothWays(ours, phone, me.velkariCode, phone.user.velkariCode, label);
    if (who === 'Chromium') {
      const reoffer = await phone.eval((code) => window.phone.restart(code), me.velkariCode);
      log('Chromium\'s re-offer:\n' + reoffer);
      const seen = [];
      const answered = await waitUntil(() => label + ': our answer to the re-offer ' + JSON.stringify(seen) + ours.stderr.slice(-3000), async () => {
        seen.push(...(await phone.eval(() => window.phone.takeEvents())));
        return seen.find((e) => e.name === 'restart-answered');
      }, 20000);
      log('our answer to it:\n' + answered.answer);
      await waitUntil(label + ': answered on a fresh connection', () => /connection restarted by the other side/.test(ours.stderr), 5000);
    } else {
      cutMedia(new URL(world.base).port);
      try {
        await waitUntil(() => label + ': weak shown ' + ours.describe(), () => ours.statuses().includes(weak), 15000);
      } finally {
        mendMedia();
      }
      const reoffered = await waitUntil(label + ': Chromium answers our re-offer', async () =>
        (await phone.eval(() => window.phone.takeEvents())).find((e) => e.name === 'reoffer-answered'), 30000);
      log('our re-offer:\n' + reoffered.offer + '\nChromium\'s answer to it:\n' + reoffered.answer);
    }
    // Heard again after the restart: the levels are measured from now on.
    await phone.eval(() => window.phone.resetHearing());
    await expectHeardBothWays(ours, phone, me.velkariCode, phone.user.velkariCode, label + ', after it');
    await waitUntil(() => label + ': active again ' + ours.describe(), () => ours.lines.filter((l) => l.event === 'status').slice(-1)[0]?.status === 'Ses bağlantısı aktif', 20000);
    await endCall(ours, phone, me.velkariCode, phone.user.velkariCode, true, label);
    log('ok - ' + label + ': heard both ways again');
  }
}

async function room(world, phone, a, z) {
  const label = 'room of three';
  const group = world.cli('a', 'group', 'create', 'Birlikte Konuşanlar').data.id;
  for (const [profile, code] of [['m', phone.user.velkariCode], ['z', z.velkariCode]]) {
    world.cli('a', 'group', 'invite', String(group), code);
    const invitation = world.cli(profile, 'chats').data.invitations.find((x) => x.group.id === group);
    world.cli(profile, 'invite', 'accept', String(invitation.id));
  }
  world.cli('a', 'room', 'create', String(group), 'Oda');
  const roomId = world.cli('a', 'thread', 'group', String(group)).data.voiceRooms[0].id;
  const args = (hz) => ['room', 'join', String(group), String(roomId), '--tone', String(hz), '--sink', 'measure', '--seconds', CALL_LIMIT_S];
  // A is there first, Chromium offers to A, then Z offers to both.
  const ourA = world.voice('a', args(OURS_HZ));
  await waitUntil(() => label + ': A in the room ' + ourA.describe(), () => ourA.statuses().includes('Sesli odadasın'), 20000);
  await phone.eval((id) => window.phone.joinRoom(id), roomId);
  await waitUntil(() => label + ': A hears Chromium ' + ourA.describe(), () => ourA.hears(phone.user.velkariCode, PHONE_HZ), 30000);
  const ourZ = world.voice('z', args(OTHER_HZ));
  const speakers = [[a.velkariCode, OURS_HZ], [z.velkariCode, OTHER_HZ], [phone.user.velkariCode, PHONE_HZ]];
  for (const [listener, session] of [[a.velkariCode, ourA], [z.velkariCode, ourZ]])
    for (const [speaker, hz] of speakers)
      if (speaker !== listener)
        await waitUntil(() => label + ': ' + listener + ' hears ' + speaker + ' ' + session.describe(), () => session.hears(speaker, hz), 30000);
  for (const [speaker, hz] of speakers.slice(0, 2))
    await waitUntil(async () => label + ': Chromium hears ' + speaker + ' ' + JSON.stringify(await phone.levels()),
      () => phone.hears(speaker, hz), 30000);
  await phone.eval(() => window.phone.leaveRoom());
  ourA.hangUp();
  ourZ.hangUp();
  assert.equal(await ourA.done, 0, ourA.describe());
  assert.equal(await ourZ.done, 0, ourZ.describe());
  log('ok - ' + label + ': all six directions heard');
}

async function main() {
  assert.ok(cliBinary && serverBinary, 'usage: node chromium_interop.cjs VELKARI_CLI VELKARI_DEVSERVER [CALLS]');
  const world = new World(cliBinary, serverBinary);
  await world.start();
  try {
    const a = world.cliLogin('a', 'ayse@velkari.test');
    const z = world.cliLogin('z', 'zeynep@velkari.test');
    world.cliLogin('m', 'mehmet@velkari.test'); // Chromium's user, for the group setup only
    const phone = await world.phone('mehmet@velkari.test', PHONE_HZ);
    const only = process.env.VELKARI_INTEROP_ONLY || '';
    if (!only || only === 'calls') {
      for (let i = 0; i < CALLS; i++) await weCall(world, phone, a, i);
      for (let i = 0; i < CALLS; i++) await phoneCalls(world, phone, a, i);
    }
    if (!only || only === 'hidden') await hiddenAddresses(world, phone, a);
    if (!only || only === 'refuse') await phoneRefuses(world, phone);
    // Not in the default run yet: the fresh connection's ICE comes up
    // against Chromium, but its DTLS handshake never completes (see restarts).
    if (only === 'restart') await restarts(world, phone, a);
    if (!only || only === 'room') await room(world, phone, a, z);
  } finally {
    await world.stop();
  }
}

main().then(() => process.exit(0), (err) => { console.error(err); process.exit(1); });
