'use strict';
// What the display and control pages share: the connection to the server,
// the clock measured against the server's, the script and its times, and
// the position worked out from the shared state and the clock.
const FF = (() => {
  const params = new URLSearchParams(location.search);
  const token = params.get('t') || '';
  const query = token ? '?t=' + encodeURIComponent(token) : '';
  const listeners = { state: [], text: [], notice: [], connection: [] };
  const api = {
    token, query, role: 'display', state: null, text: null, offset: 0, bestRtt: Infinity,
    connected: false, sent: 0, frames: [],
  };
  let ws = null;
  let wanted = 'display';
  let retry = 250;
  let textVersion = -1;
  let pingTimer = null;

  api.on = (kind, f) => listeners[kind].push(f);
  const emit = (kind, value) => listeners[kind].forEach((f) => f(value));
  // The server's steady clock, in ms, as this page reckons it.
  api.serverNow = () => performance.now() + api.offset;

  function ping() {
    if (ws && ws.readyState === 1) ws.send(JSON.stringify({ t: 'ping', c: performance.now() }));
  }

  async function loadText(version) {
    if (version === textVersion) return;
    const response = await fetch('/text.json' + query, { cache: 'no-store' });
    if (!response.ok) return;
    const text = await response.json();
    textVersion = text.tv;
    api.text = text;
    emit('text', text);
    if (api.state) emit('state', api.state);
  }

  function take(message) {
    switch (message.t) {
      case 'hello':
        api.role = message.role;
        // A first guess, made good by the pings.
        api.offset = message.s - performance.now();
        api.bestRtt = Infinity;
        for (let i = 0; i < 8; ++i) setTimeout(ping, i * 40);
        break;
      case 'pong': {
        const now = performance.now();
        const rtt = now - message.c;
        // The fastest exchange says the most about the offset.
        if (rtt >= 0 && rtt <= api.bestRtt) {
          api.bestRtt = rtt;
          api.offset = message.s - (message.c + now) / 2;
        }
        break;
      }
      case 'state':
        api.state = message;
        if (message.tv !== textVersion) loadText(message.tv);
        else emit('state', message);
        break;
      case 'text':
        loadText(message.tv);
        break;
      case 'notice':
        emit('notice', message.text);
        break;
    }
  }

  api.connect = (role) => {
    wanted = role;
    const url = 'ws://' + location.host + '/ws' + (query ? query + '&' : '?') + 'role=' + role;
    ws = new WebSocket(url);
    ws.onopen = () => {
      api.connected = true;
      retry = 250;
      emit('connection', true);
      clearInterval(pingTimer);
      pingTimer = setInterval(ping, 5000);
    };
    ws.onmessage = (event) => {
      try {
        take(JSON.parse(event.data));
      } catch (e) {
        // Not ours: nothing to do.
      }
    };
    ws.onclose = () => {
      api.connected = false;
      emit('connection', false);
      clearInterval(pingTimer);
      // The position comes back with the state: the clock has run on.
      setTimeout(() => api.connect(wanted), retry);
      retry = Math.min(retry * 2, 2000);
    };
  };
  api.drop = () => { if (ws) ws.close(); };

  api.send = (message) => {
    if (!ws || ws.readyState !== 1) return false;
    if (api.role !== 'control' && message.t !== 'ping') return false;
    ws.send(JSON.stringify(message));
    api.sent = api.serverNow();
    return true;
  };

  // Model time (ms at the script's own rates) <-> position in units.
  api.units = () => (api.text ? api.text.times.length : 0);
  api.timeOf = (u) => {
    const times = api.text.times;
    const n = times.length;
    if (n === 0) return 0;
    if (u <= 0) return times[0];
    if (u >= n) return api.text.total;
    const i = Math.floor(u);
    const to = i + 1 < n ? times[i + 1] : api.text.total;
    return times[i] + (u - i) * (to - times[i]);
  };
  api.unitAt = (t) => {
    const times = api.text.times;
    const n = times.length;
    if (n === 0) return 0;
    if (t >= api.text.total) return n;
    if (t <= times[0]) return 0;
    let lo = 0, hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (times[mid] <= t) lo = mid; else hi = mid - 1;
    }
    const to = lo + 1 < n ? times[lo + 1] : api.text.total;
    return lo + (to > times[lo] ? Math.min(1, Math.max(0, (t - times[lo]) / (to - times[lo]))) : 0);
  };
  api.factor = (state) => state.wpm / api.text.base;
  // The model time of the reading at server time `now`.
  api.modelTime = (state, now) => {
    const n = api.units();
    let t = api.timeOf(Math.min(Math.max(state.unit, 0), n));
    if (state.playing && now > state.start) t += (now - state.start) * api.factor(state);
    return Math.min(t, api.text.total);
  };
  api.unitNow = (now) => api.unitAt(api.modelTime(api.state, now));
  api.runMs = (state, now) => state.run + (state.playing && now > state.start ? now - state.start : 0);
  api.leftMs = (state, now) => Math.max(0, (api.text.total - api.modelTime(state, now)) / api.factor(state));
  api.clock = (ms) => {
    const s = Math.max(0, Math.round(ms / 1000));
    const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = s % 60;
    const mm = h > 0 ? String(m).padStart(2, '0') : String(m);
    return (h > 0 ? h + ':' : '') + mm + ':' + String(sec).padStart(2, '0');
  };
  api.sceneAt = (u) => {
    let found = null;
    for (const scene of api.text.scenes) if (scene.unit <= u + 1e-9) found = scene;
    return found;
  };

  // The keys of the terminal's prompter, for clickers and pedals: each
  // page that may control sends them on. Esc pauses and never leaves.
  let typed = '';
  api.typed = () => typed;
  api.key = (event) => {
    const k = event.key;
    const command = (t, extra) => { api.send(Object.assign({ t }, extra || {})); event.preventDefault(); };
    if (/^[0-9]$/.test(k)) { if (typed.length < 5) typed += k; event.preventDefault(); return true; }
    if (k === 'Backspace') { typed = typed.slice(0, -1); event.preventDefault(); return true; }
    if (k === 'Enter') {
      if (typed) { command('scene', { n: Number(typed) }); typed = ''; } else command('toggle');
      return true;
    }
    typed = '';
    switch (k) {
      case ' ': case 'F5': command('toggle'); return true;
      case 'Escape': command('pause'); return true;
      case 'ArrowUp': case 'ArrowRight': case '+': command('faster'); return true;
      case 'ArrowDown': case 'ArrowLeft': case '-': command('slower'); return true;
      case 'PageDown': command('next'); return true;
      case 'PageUp': command('previous'); return true;
      case 'Home': command('start'); return true;
      default: return false;
    }
  };
  return api;
})();
window.FF = FF;
