// The reference receiver of bench_realtime: the official JavaScript SignalR
// client, signed in as one demo user, in the voice room the burst goes to.
//
// node burst_receiver.cjs BASE_URL EMAIL PASSWORD_FILE ROOM_ID
// stdout: "ready CODE" once connected and in the room. stdin, one command a line:
//   "pause GO_FILE COUNT": answers "paused", blocks its thread until GO_FILE
//   exists (the burst piles up unread meanwhile), then takes the burst and
//   answers "done COUNT MILLISECONDS", timed from the moment it resumed.
//   "quit": stops the connection and exits.
'use strict';

const fs = require('node:fs');
const readline = require('node:readline');
const { performance } = require('node:perf_hooks');
const signalR = require('@microsoft/signalr');

const [base, email, passwordFile, roomIdText] = process.argv.slice(2);
const password = fs.readFileSync(passwordFile, 'utf8').trim();
const roomId = Number(roomIdText);

function say(line) {
  fs.writeSync(1, line + '\n');
}

async function call(rest, method, path, body) {
  const headers = { accept: 'application/json' };
  if (rest.cookie) headers.cookie = rest.cookie;
  if (rest.token) headers.authorization = 'Bearer ' + rest.token;
  if (body !== undefined) headers['content-type'] = 'application/json';
  const res = await fetch(base + 'api/mobile/' + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const setCookie = res.headers.get('set-cookie');
  if (setCookie) rest.cookie = setCookie.split(';')[0];
  const json = await res.json();
  if (res.status !== 200) throw new Error(path + ': ' + res.status + ' ' + JSON.stringify(json));
  return json.data;
}

function blockUntil(file) {
  const cell = new Int32Array(new SharedArrayBuffer(4));
  while (!fs.existsSync(file)) Atomics.wait(cell, 0, 0, 2);
}

async function main() {
  const rest = { cookie: '', token: '' };
  const challenge = await call(rest, 'GET', 'security-code/login');
  const login = await call(rest, 'POST', 'auth/login', { email, password, securityCode: challenge.code,
    devicePlatform: 'windows', deviceName: 'Velkari Windows', notificationsEnabled: true });
  rest.token = login.accessToken;
  const config = await call(rest, 'GET', 'realtime/config?clientPlatform=windows');
  const url = new URL(config.hubUrl);
  url.searchParams.set('clientPlatform', 'windows');
  const connection = new signalR.HubConnectionBuilder()
    .withUrl(url.toString(), { accessTokenFactory: () => rest.token, transport: signalR.HttpTransportType.WebSockets })
    .configureLogging(signalR.LogLevel.Warning)
    .build();

  let expected = 0, received = 0, started = 0;
  const tick = () => {
    if (expected === 0) return;
    received += 1;
    if (received === expected) {
      say('done ' + received + ' ' + (performance.now() - started).toFixed(3));
      expected = 0;
    }
  };
  connection.on('GroupSignal', tick);
  connection.on('IceCandidate', tick);
  for (const name of ['IncomingCall', 'GroupRoomJoined', 'GroupRoomParticipants', 'GroupParticipantJoined',
    'GroupParticipantLeft']) connection.on(name, () => {});
  await connection.start();
  await connection.invoke('JoinGroupRoom', roomId);
  say('ready ' + login.user.velkariCode);

  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    const [command, file, count] = line.trim().split(' ');
    if (command === 'pause') {
      received = 0;
      expected = Number(count);
      say('paused');
      blockUntil(file);
      started = performance.now();
    } else if (command === 'quit') {
      break;
    }
  }
  await connection.stop();
  process.exit(0);
}

main().catch((error) => {
  say('error ' + String(error && error.message || error));
  process.exit(1);
});
