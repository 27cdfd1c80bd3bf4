// Drives velkari-devserver's hub with the official JavaScript SignalR client:
// two demo users sign in over REST, connect with their tokens, receive message,
// refresh and room-invitation events, relay a direct call's signals and a voice
// room's signals, and get error completions for what they may not do.
//
// node hub_interop.cjs /path/to/velkari-devserver
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const signalR = require('@microsoft/signalr');

const serverBinary = process.argv[2];
const EVENTS = ['NewMessageNotification', 'DeviceNotificationRequested', 'RefreshRequested', 'IncomingCall',
  'CallAnswered', 'IceCandidate', 'CallRejected', 'CallEnded', 'GroupRoomInvitation', 'GroupRoomJoined',
  'GroupRoomParticipants', 'GroupParticipantJoined', 'GroupParticipantLeft', 'GroupSignal'];

function startServer(dir, passwordFile) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary, ['--port', '0', '--data', dir, '--seed-demo', '--demo-password-file', passwordFile],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error('server did not start: ' + out)), 20000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (http:\/\/[^\s]+)/);
      if (m) {
        clearTimeout(timer);
        resolve({ child, base: m[1] });
      }
    });
    child.on('exit', (code) => reject(new Error('server exited with ' + code + ': ' + out)));
  });
}

// A REST client that keeps the server's cookie, like the desktop client does.
class Rest {
  constructor(base) { this.base = base + 'api/mobile/'; this.cookie = ''; this.token = ''; }
  async call(method, p, body) {
    const headers = { accept: 'application/json' };
    if (this.cookie) headers.cookie = this.cookie;
    if (this.token) headers.authorization = 'Bearer ' + this.token;
    let payload;
    if (body instanceof FormData) payload = body;
    else if (body !== undefined) { headers['content-type'] = 'application/json'; payload = JSON.stringify(body); }
    const res = await fetch(this.base + p, { method, headers, body: payload });
    const setCookie = res.headers.get('set-cookie');
    if (setCookie) this.cookie = setCookie.split(';')[0];
    const json = await res.json();
    return { status: res.status, json };
  }
  async login(email, password) {
    const challenge = await this.call('GET', 'security-code/login');
    assert.equal(challenge.status, 200);
    const res = await this.call('POST', 'auth/login', {
      email, password, securityCode: challenge.json.data.code, devicePlatform: 'windows',
      deviceName: 'Velkari Windows', notificationsEnabled: true });
    assert.equal(res.status, 200, JSON.stringify(res.json));
    this.token = res.json.data.accessToken;
    this.user = res.json.data.user;
    return this.user;
  }
}

// Records every event of one connection; waitFor takes the first matching one.
class Events {
  constructor(connection) {
    this.seen = [];
    this.waiters = [];
    for (const name of EVENTS) {
      connection.on(name, (...args) => {
        const event = { name, args };
        const i = this.waiters.findIndex((w) => w.name === name && w.match(args));
        if (i >= 0) this.waiters.splice(i, 1)[0].resolve(args);
        else this.seen.push(event);
      });
    }
  }
  waitFor(name, match = () => true, timeoutMs = 5000) {
    const i = this.seen.findIndex((e) => e.name === name && match(e.args));
    if (i >= 0) return Promise.resolve(this.seen.splice(i, 1)[0].args);
    return new Promise((resolve, reject) => {
      const waiter = { name, match, resolve };
      this.waiters.push(waiter);
      setTimeout(() => {
        const j = this.waiters.indexOf(waiter);
        if (j >= 0) { this.waiters.splice(j, 1); reject(new Error('no ' + name + ' within ' + timeoutMs + ' ms')); }
      }, timeoutMs);
    });
  }
}

async function connect(rest) {
  const config = await rest.call('GET', 'realtime/config?clientPlatform=windows');
  assert.equal(config.status, 200);
  const url = new URL(config.json.data.hubUrl);
  url.searchParams.set('clientPlatform', 'windows');
  const connection = new signalR.HubConnectionBuilder()
    .withUrl(url.toString(), { accessTokenFactory: () => rest.token, transport: signalR.HttpTransportType.WebSockets })
    .configureLogging(signalR.LogLevel.Warning)
    .build();
  const events = new Events(connection);
  await connection.start();
  assert.equal(connection.state, signalR.HubConnectionState.Connected);
  return { connection, events };
}

async function expectRefused(promise, pattern) {
  await assert.rejects(promise, (err) => {
    assert.match(String(err.message), pattern);
    return true;
  });
}

async function main() {
  assert.ok(serverBinary, 'usage: node hub_interop.cjs <velkari-devserver>');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velkari-hub-'));
  const passwordFile = path.join(dir, 'demo-password');
  fs.writeFileSync(passwordFile, 'demo-password-' + process.pid + '\n');
  const password = fs.readFileSync(passwordFile, 'utf8').trim();
  const { child, base } = await startServer(path.join(dir, 'data'), passwordFile);
  try {
    const ayse = new Rest(base), mehmet = new Rest(base), zeynep = new Rest(base);
    const a = await ayse.login('ayse@velkari.test', password);
    const m = await mehmet.login('mehmet@velkari.test', password);
    await zeynep.login('zeynep@velkari.test', password);

    // Negotiation without a token is refused with 401.
    const anon = await fetch(base + 'hubs/chat/negotiate?negotiateVersion=1', { method: 'POST' });
    assert.equal(anon.status, 401);

    const A = await connect(ayse), M = await connect(mehmet), Z = await connect(zeynep);

    // A message over REST reaches its receiver as NewMessageNotification.
    const form = new FormData();
    form.append('ReceiverCode', m.velkariCode);
    form.append('Content', 'Merhaba hub');
    const sent = await ayse.call('POST', 'messages', form);
    assert.equal(sent.status, 200, JSON.stringify(sent.json));
    const [change] = await M.events.waitFor('NewMessageNotification');
    assert.equal(change.conversationKind, 'direct');
    assert.equal(change.messageId, sent.json.data.id);
    assert.equal(change.senderCode, a.velkariCode);
    assert.equal(change.senderId, a.id);
    assert.equal(change.receiverId, m.id);
    assert.equal(change.senderName, 'Ayşe');
    assert.equal(change.preview, 'Merhaba hub');
    assert.equal(change.notificationTitle, 'Ayşe');
    assert.equal(change.notificationBody, 'Merhaba hub');
    for (const key of ['conversationKey', 'groupId', 'groupName']) assert.ok(key in change, key);

    // A friendship change asks the other side to refresh.
    assert.equal((await mehmet.call('DELETE', 'friends/' + a.velkariCode)).status, 200);
    const [refresh] = await A.events.waitFor('RefreshRequested');
    assert.equal(refresh.eventType, 'refresh');

    // A direct call: offer, answer, candidates both ways, end.
    await A.connection.invoke('CallUser', m.velkariCode, '{"type":"offer","sdp":"v=0"}');
    const incoming = await M.events.waitFor('IncomingCall');
    assert.deepEqual(incoming, [a.velkariCode, 'Ayşe', '{"type":"offer","sdp":"v=0"}']);
    await M.connection.invoke('SendIceCandidate', a.velkariCode, '{"candidate":"c1"}');
    assert.deepEqual(await A.events.waitFor('IceCandidate'), [m.velkariCode, '{"candidate":"c1"}']);
    await M.connection.invoke('AnswerCall', a.velkariCode, '{"type":"answer","sdp":"v=0"}');
    assert.deepEqual(await A.events.waitFor('CallAnswered'), [m.velkariCode, '{"type":"answer","sdp":"v=0"}']);
    await A.connection.invoke('SendIceCandidate', m.velkariCode, '{"candidate":"c2"}');
    assert.deepEqual(await M.events.waitFor('IceCandidate'), [a.velkariCode, '{"candidate":"c2"}']);
    await M.connection.invoke('EndCall', a.velkariCode);
    assert.deepEqual(await A.events.waitFor('CallEnded'), [m.velkariCode]);
    // A rejected call.
    await M.connection.invoke('CallUser', a.velkariCode, 'offer-2');
    await A.events.waitFor('IncomingCall', (args) => args[2] === 'offer-2');
    await A.connection.invoke('RejectCall', m.velkariCode);
    assert.deepEqual(await M.events.waitFor('CallRejected'), [a.velkariCode]);

    // Signals outside a call, for someone else's call, or to unknown methods are refused.
    await expectRefused(Z.connection.invoke('SendIceCandidate', a.velkariCode, 'x'), /süren bir arama yok/);
    await expectRefused(Z.connection.invoke('AnswerCall', a.velkariCode, 'x'), /süren bir arama yok/);
    await expectRefused(A.connection.invoke('CallUser', a.velkariCode, 'x'), /Kendini arayamazsın/);
    await expectRefused(A.connection.invoke('NoSuchMethod'), /Bilinmeyen hub yöntemi/);
    await expectRefused(A.connection.invoke('JoinGroupRoom', 'abc'), /argümanlar geçersiz/);

    // A voice room: creating one invites the other members; joining, participants, signals, leaving.
    const dashboard = await ayse.call('GET', 'chats');
    const group = dashboard.json.data.groups.find((g) => g.name === 'Proje Ekibi');
    const created = await ayse.call('POST', 'groups/' + group.id + '/voice-rooms', { name: 'Test Odası' });
    assert.equal(created.status, 200);
    const roomId = created.json.data.id;
    const invitation = await M.events.waitFor('GroupRoomInvitation');
    assert.deepEqual(invitation, [roomId, group.id, 'Proje Ekibi', 'Test Odası', 'Ayşe']);

    await expectRefused(Z.connection.invoke('JoinGroupRoom', roomId), /grubun üyesi değilsin/);
    await A.connection.invoke('JoinGroupRoom', roomId);
    assert.deepEqual(await A.events.waitFor('GroupRoomJoined'), [roomId, 'Test Odası']);
    assert.deepEqual(await A.events.waitFor('GroupRoomParticipants'), [roomId, []]);
    await M.connection.invoke('JoinGroupRoom', roomId);
    assert.deepEqual(await M.events.waitFor('GroupRoomParticipants'),
      [roomId, [{ velkariCode: a.velkariCode, name: 'Ayşe' }]]);
    assert.deepEqual(await A.events.waitFor('GroupParticipantJoined'), [roomId, m.velkariCode, 'Memo']);

    await M.connection.invoke('SendGroupSignal', roomId, a.velkariCode, 'offer', '{"sdp":"o"}');
    assert.deepEqual(await A.events.waitFor('GroupSignal'), [roomId, m.velkariCode, 'Memo', 'offer', '{"sdp":"o"}']);
    await A.connection.invoke('SendGroupSignal', roomId, m.velkariCode, 'answer', '{"sdp":"a"}');
    assert.deepEqual(await M.events.waitFor('GroupSignal'), [roomId, a.velkariCode, 'Ayşe', 'answer', '{"sdp":"a"}']);
    await expectRefused(Z.connection.invoke('SendGroupSignal', roomId, a.velkariCode, 'offer', 'x'), /sesli odada değilsin/);
    await expectRefused(A.connection.invoke('SendGroupSignal', roomId, 'VKNOBODY', 'offer', 'x'), /odada değil/);
    await expectRefused(A.connection.invoke('SendGroupSignal', roomId, m.velkariCode, 'video', 'x'), /Sinyal türü/);

    await M.connection.invoke('LeaveGroupRoom', roomId);
    assert.deepEqual(await A.events.waitFor('GroupParticipantLeft'), [roomId, m.velkariCode]);
    // A dropped connection leaves the room too.
    await M.connection.invoke('JoinGroupRoom', roomId);
    await A.events.waitFor('GroupParticipantJoined', (args) => args[1] === m.velkariCode);
    await M.connection.stop();
    assert.deepEqual(await A.events.waitFor('GroupParticipantLeft'), [roomId, m.velkariCode]);

    // Nothing was relayed to the bystander.
    assert.deepEqual(Z.events.seen.filter((e) => e.name !== 'RefreshRequested'), []);
    await A.connection.stop();
    await Z.connection.stop();
    console.log('hub interop: all checks passed');
  } finally {
    child.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (err) => {
  console.error('hub interop FAILED:', err && err.stack ? err.stack : err);
  process.exit(1);
});
