// Runs inside the Chromium page: a libwebrtc client of the service as the phone
// apps are, over the hub with the official SignalR client. Every peer
// connection measures what it hears with WebAudio.
/* global signalR */
'use strict';

(() => {
  const ctx = new AudioContext({ sampleRate: 48000 });
  const peers = new Map(); // code -> { pc, analyser, remoteSet, heldCandidates, answered }
  const events = [];
  let conn = null;
  let mic = null;
  let roomId = null;
  const incoming = [];

  const toPayload = (d) => JSON.stringify({ type: d.type, sdp: d.sdp });
  const candidatePayload = (c) => JSON.stringify({ candidate: c.candidate, sdpMid: c.sdpMid, sdpMLineIndex: c.sdpMLineIndex });

  function measure(analyser) {
    const bins = new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(bins);
    let best = 0;
    for (let i = 1; i < bins.length; i++) if (bins[i] > bins[best]) best = i;
    const time = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(time);
    let sum = 0;
    for (const v of time) sum += v * v;
    const rms = Math.sqrt(sum / time.length);
    return { frequencyHz: best * ctx.sampleRate / analyser.fftSize, rmsDb: rms > 0 ? 20 * Math.log10(rms) : -200 };
  }

  // A host candidate as libwebrtc announces it when it hides the address:
  // an mDNS name that only the local link resolves.
  let hideAddresses = false;
  function hidden(c) {
    const fields = c.candidate.split(' ');
    if (fields[7] === 'host') fields[4] = crypto.randomUUID() + '.local';
    return { candidate: fields.join(' '), sdpMid: c.sdpMid, sdpMLineIndex: c.sdpMLineIndex };
  }

  function newPeer(code, sendCandidate) {
    const pc = new RTCPeerConnection({ iceServers: [] });
    const entry = { pc, analyser: null, remoteSet: false, heldCandidates: [], outgoing: [], canSend: false,
      firstAudioAt: null };
    for (const track of mic.getAudioTracks()) pc.addTrack(track, mic);
    pc.onicecandidate = (e) => {
      if (!e.candidate || !e.candidate.candidate) return;
      const c = hideAddresses ? hidden(e.candidate) : e.candidate;
      if (entry.canSend) sendCandidate(c);
      else entry.outgoing.push(c);
    };
    pc.ontrack = (e) => {
      // Chromium only feeds WebAudio from a remote stream that also plays.
      const element = new Audio();
      element.muted = true;
      element.srcObject = e.streams[0] || new MediaStream([e.track]);
      element.play().catch(() => {});
      const source = ctx.createMediaStreamSource(element.srcObject);
      const analyser = ctx.createAnalyser();
      analyser.fftSize = 8192;
      analyser.smoothingTimeConstant = 0;
      source.connect(analyser);
      entry.analyser = analyser;
      // When the first sound is heard, for the benchmark's set-up time.
      const watch = setInterval(() => {
        if (!peers.has(code) || entry.firstAudioAt) { clearInterval(watch); return; }
        if (measure(analyser).rmsDb > -40) entry.firstAudioAt = Date.now();
      }, 5);
    };
    pc.onconnectionstatechange = () => events.push({ name: 'connection', code, state: pc.connectionState });
    entry.flushOutgoing = () => {
      entry.canSend = true;
      for (const c of entry.outgoing.splice(0)) sendCandidate(c);
    };
    peers.set(code, entry);
    return entry;
  }

  async function applyRemote(entry, description) {
    await entry.pc.setRemoteDescription(description);
    entry.remoteSet = true;
    for (const c of entry.heldCandidates.splice(0)) await entry.pc.addIceCandidate(c).catch(() => {});
  }

  async function addCandidate(entry, payload) {
    const c = JSON.parse(payload);
    if (!entry.remoteSet) entry.heldCandidates.push(c);
    else await entry.pc.addIceCandidate(c).catch((e) => events.push({ name: 'candidate-error', error: String(e) }));
  }

  function closePeer(code) {
    const entry = peers.get(code);
    if (entry) entry.pc.close();
    peers.delete(code);
  }

  async function answerOffer(entry, payload, refuse) {
    const offer = JSON.parse(payload);
    // To refuse, the page reads the offer as one with a single-channel Opus
    // line: libwebrtc itself then rejects the line (port 0), as it does for
    // any audio line it cannot take.
    if (refuse) offer.sdp = offer.sdp.replace(/(a=rtpmap:\d+ opus\/48000)\/2/gi, '$1');
    await applyRemote(entry, offer);
    const answer = await entry.pc.createAnswer();
    await entry.pc.setLocalDescription(answer);
    return entry.pc.localDescription;
  }

  window.phone = {
    async start(hubUrl, token) {
      await ctx.resume();
      mic = await navigator.mediaDevices.getUserMedia({ audio: true });
      conn = new signalR.HubConnectionBuilder()
        .withUrl(hubUrl, { accessTokenFactory: () => token, transport: signalR.HttpTransportType.WebSockets })
        .configureLogging(signalR.LogLevel.Warning)
        .build();
      conn.on('IncomingCall', (from, name, payload) => incoming.push({ from, payload }));
      conn.on('CallAnswered', async (from, payload) => {
        const entry = peers.get(from);
        if (!entry) return;
        events.push({ name: 'answered', code: from, sdp: JSON.parse(payload).sdp });
        await applyRemote(entry, JSON.parse(payload));
        entry.flushOutgoing();
      });
      conn.on('IceCandidate', async (from, payload) => {
        const entry = peers.get(from);
        if (!entry) return;
        // A description where a candidate would go renegotiates the call:
        // the other side restarts it (our client's ICE restart).
        const parsed = JSON.parse(payload);
        if (parsed.sdp && parsed.type === 'offer') {
          await entry.pc.setRemoteDescription(parsed);
          const answer = await entry.pc.createAnswer();
          await entry.pc.setLocalDescription(answer);
          await conn.invoke('SendIceCandidate', from, toPayload(entry.pc.localDescription));
          events.push({ name: 'reoffer-answered', code: from, offer: parsed.sdp, answer: entry.pc.localDescription.sdp });
        } else if (parsed.sdp && parsed.type === 'answer') {
          try {
            await entry.pc.setRemoteDescription(parsed);
            events.push({ name: 'restart-answered', code: from, answer: parsed.sdp });
          } catch (e) {
            events.push({ name: 'renegotiation-error', error: String(e), answer: parsed.sdp });
          }
        } else {
          await addCandidate(entry, payload);
        }
      });
      conn.on('CallEnded', (from) => {
        events.push({ name: 'ended', code: from });
        closePeer(from);
      });
      conn.on('CallRejected', (from) => events.push({ name: 'rejected', code: from }));
      conn.on('GroupRoomParticipants', async (room, list) => {
        if (room !== roomId) return;
        for (const p of list) {
          const entry = newPeer(p.velkariCode, (c) =>
            conn.invoke('SendGroupSignal', roomId, p.velkariCode, 'candidate', candidatePayload(c)));
          entry.flushOutgoing();
          const offer = await entry.pc.createOffer();
          await entry.pc.setLocalDescription(offer);
          await conn.invoke('SendGroupSignal', roomId, p.velkariCode, 'offer', toPayload(entry.pc.localDescription));
        }
      });
      conn.on('GroupParticipantLeft', (room, code) => { if (room === roomId) closePeer(code); });
      conn.on('GroupSignal', async (room, from, name, kind, payload) => {
        if (room !== roomId) return;
        let entry = peers.get(from);
        if (!entry) {
          entry = newPeer(from, (c) => conn.invoke('SendGroupSignal', roomId, from, 'candidate', candidatePayload(c)));
          entry.flushOutgoing();
        }
        if (kind === 'offer') {
          const answer = await answerOffer(entry, payload, false);
          await conn.invoke('SendGroupSignal', roomId, from, 'answer', toPayload(answer));
        } else if (kind === 'answer') {
          await applyRemote(entry, JSON.parse(payload));
        } else if (kind === 'candidate') {
          await addCandidate(entry, payload);
        }
      });
      await conn.start();
    },

    async call(code) {
      closePeer(code);
      const entry = newPeer(code, (c) => conn.invoke('SendIceCandidate', code, candidatePayload(c)));
      const offer = await entry.pc.createOffer();
      await entry.pc.setLocalDescription(offer);
      await conn.invoke('CallUser', code, toPayload(entry.pc.localDescription));
      return entry.pc.localDescription.sdp;
    },

    // Answers the first call that came in; resolves to both descriptions and
    // the moment the answer began (the user's "Aç").
    async answer(refuse) {
      const call = incoming.shift();
      if (!call) return null;
      const answeredAt = Date.now();
      closePeer(call.from);
      const entry = newPeer(call.from, (c) => conn.invoke('SendIceCandidate', call.from, candidatePayload(c)));
      entry.flushOutgoing();
      const answer = await answerOffer(entry, call.payload, refuse);
      await conn.invoke('AnswerCall', call.from, toPayload(answer));
      return { offer: JSON.parse(call.payload).sdp, answer: answer.sdp, answeredAt };
    },

    hasIncoming() { return incoming.length > 0; },

    // libwebrtc's own ICE restart of a running direct call: a fresh offer
    // with new credentials, sent where a candidate would go.
    async restart(code) {
      const entry = peers.get(code);
      if (!entry) return null;
      entry.pc.restartIce();
      const offer = await entry.pc.createOffer({ iceRestart: true });
      await entry.pc.setLocalDescription(offer);
      await conn.invoke('SendIceCandidate', code, toPayload(entry.pc.localDescription));
      return entry.pc.localDescription.sdp;
    },

    // Forgets what each connection heard, so hearing again proves audio after now.
    resetHearing() {
      for (const entry of peers.values()) entry.firstAudioAt = null;
    },

    setHideAddresses(on) { hideAddresses = on; },

    async hangUp(code) {
      closePeer(code);
      await conn.invoke('EndCall', code);
    },

    async joinRoom(id) {
      roomId = id;
      await conn.invoke('JoinGroupRoom', id);
    },

    async leaveRoom() {
      for (const code of [...peers.keys()]) closePeer(code);
      await conn.invoke('LeaveGroupRoom', roomId);
      roomId = null;
    },

    // What each connection hears now: { code: { frequencyHz, rmsDb } }.
    levels() {
      const out = {};
      for (const [code, entry] of peers) if (entry.analyser) out[code] = measure(entry.analyser);
      return out;
    },

    takeEvents() { return events.splice(0); },

    // When each connection first heard sound (Date.now() milliseconds), or null.
    firstAudio(code) {
      const entry = peers.get(code);
      return entry ? entry.firstAudioAt : null;
    },
  };
})();
