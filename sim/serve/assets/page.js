// page.js - the served page: shows the device's screen, state and event
// log as the server streams them, and sends the person's inputs. The
// session token comes from the page's own address.
'use strict';
(function () {
  const SCALE = 2;            // the big screen's pixels per device pixel
  const MAX_ROWS = 3000;      // event log rows kept on the page
  const HAND_STEP = 3000;     // arc-milliseconds per Shift+arrow (about 90 m)
  const MAX_WAY = 25000;      // points of the way kept (the session sends at most 20,000)
  const token = new URLSearchParams(location.search).get('token') || '';
  const $ = (id) => document.getElementById(id);
  const vta = window.vta = { frames: 0, state: null, events: [], points: [] };
  let screenW = 240, screenH = 320;
  let state = null;
  let trail = [];  // the way driven, in the tool's datum; null where the fix was lost
  let wasLit = false, everLit = false;
  vta.way = () => trail;

  function post(path, body) {
    return fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Session-Token': token },
      body: JSON.stringify(body),
    }).then(async (r) => {
      const answer = await r.json().catch(() => ({}));
      $('status').textContent = r.ok ? '' : (answer.refused || ('refused: ' + r.status));
      return answer;
    });
  }
  // Inputs go one after another, in the order the person made them.
  let sending = Promise.resolve();
  const input = (kind, value, extra) =>
    (sending = sending.then(() => post('/input', Object.assign({ kind, value }, extra || {}))).catch(() => {}));

  // ---- the screen ----
  const big = $('screen');
  function devicePoint(e) {
    const r = big.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left - big.clientLeft) * screenW / big.clientWidth);
    const y = Math.floor((e.clientY - r.top - big.clientTop) * screenH / big.clientHeight);
    return { x: Math.max(0, Math.min(screenW - 1, x)), y: Math.max(0, Math.min(screenH - 1, y)) };
  }
  function tapAt(p, second) {
    const value = { x: p.x, y: p.y };
    if (second) value.double = true;
    const extra = {};
    if (state && state.box && state.box.kind === 'dialog') extra.pick = $('pick').value;
    return input('tap', value, extra);
  }
  big.addEventListener('click', (e) => tapAt(devicePoint(e), e.detail === 2));
  $('screen1').addEventListener('click', (e) => {
    const r = e.target.getBoundingClientRect();
    tapAt({ x: Math.floor(e.clientX - r.left), y: Math.floor(e.clientY - r.top) }, e.detail === 2);
  });

  function showBox(box) {
    const layer = $('boxbuttons');
    layer.textContent = '';
    $('boxpanel').hidden = !box;
    if (!box) return;
    $('boxtitle').textContent = box.title + (box.kind === 'dialog' ? ' (file dialog)' : '');
    $('boxtext').textContent = box.text;
    $('pickrow').hidden = box.kind !== 'dialog';
    const names = { yes: 'はい', no: 'いいえ', cancel: 'キャンセル', ok: 'OK' };
    $('boxanswers').textContent = 'Tap a button of the box on the screen: ' +
        box.buttons.map((b) => names[b.answer] || b.answer).join(' / ');
    for (const b of box.buttons) {
      const [x, y, w, h] = b.rect;
      const d = document.createElement('div');
      d.dataset.answer = b.answer;
      d.title = names[b.answer] || b.answer;
      // In shares of the screen, which may be drawn smaller than doubled.
      Object.assign(d.style, { left: (x / screenW * 100) + '%', top: (y / screenH * 100) + '%',
                               width: (w / screenW * 100) + '%', height: (h / screenH * 100) + '%' });
      layer.appendChild(d);
    }
  }

  // ---- keys, task switcher, menu, power ----
  for (const b of document.querySelectorAll('[data-key]')) {
    const k = b.dataset.key;
    b.addEventListener('click', () => input('key', /^\d+$/.test(k) ? Number(k) : k));
  }
  for (const b of document.querySelectorAll('[data-front]'))
    b.addEventListener('click', () => input('foreground', b.dataset.front));
  for (const b of document.querySelectorAll('[data-command]'))
    b.addEventListener('click', () => input('command', Number(b.dataset.command)));
  for (const r of document.querySelectorAll('input[name=power]'))
    r.addEventListener('change', () => input('power', r.value));
  const KEYS = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Enter: 'enter' };
  document.addEventListener('keydown', (e) => {
    if (e.target.tagName === 'INPUT' || e.target.tagName === 'SELECT' || e.target.tagName === 'BUTTON') return;
    const k = KEYS[e.key];
    if (!k) return;
    e.preventDefault();
    if (e.shiftKey && k !== 'enter') moveHost(k);
    else input('key', k);
  });

  // ---- the drive: the plot ----
  // Drawn in the tool's own proximity measure (about a tenth of a metre a
  // unit, north up), in which every ring of a point's ladder is a circle of
  // its threshold: the rings cross the way driven where the tool alerts.
  // Positions are the tool's, in the Tokyo datum of the points.
  const LON_UNITS = 1.03 * 0.24390243902439027, LAT_UNITS = 1.1363636363636362 * 0.24390243902439027;
  const MIN_SPAN = 30000;  // units (about 3 km) across at least
  const plot = $('plot');
  let view = null;  // the frame: its lower left corner and span, in units
  const units = (lon, lat) => [lon * LON_UNITS, lat * LAT_UNITS];
  function frame() {
    const xs = [], ys = [];
    const add = (lon, lat) => { const [x, y] = units(lon, lat); xs.push(x); ys.push(y); };
    // The way driven and where the device is; before any, the points.
    for (const p of trail) if (p) add(p[0], p[1]);
    const here = toolPosition();
    if (here) add(here[0], here[1]);
    if (!xs.length) for (const p of vta.points) add(p[1], p[2]);
    if (!xs.length) return null;
    const x0 = Math.min(...xs), x1 = Math.max(...xs), y0 = Math.min(...ys), y1 = Math.max(...ys);
    const aspect = plot.height / plot.width;
    let w = Math.max(x1 - x0, (y1 - y0) / aspect, MIN_SPAN) * 1.15;
    return { x0: (x0 + x1) / 2 - w / 2, y0: (y0 + y1) / 2 - w * aspect / 2, w, h: w * aspect };
  }
  const toPlot = (lon, lat) => {
    const [x, y] = units(lon, lat);
    return [(x - view.x0) / view.w * plot.width, plot.height - (y - view.y0) / view.h * plot.height];
  };
  function toolPosition() {
    const h = state && state.host;
    if (!h || !(h.lon || h.lat)) return null;
    return h.tool || [h.lon, h.lat];
  }
  function sizePlot() {
    const w = Math.round(plot.clientWidth * (window.devicePixelRatio || 1));
    if (w > 0 && w !== plot.width) { plot.width = w; plot.height = Math.round(w * 0.62); }
  }
  function drawPlot() {
    sizePlot();
    const g = plot.getContext('2d');
    const px = plot.width / Math.max(1, plot.clientWidth);
    g.fillStyle = '#f7f9fb';
    g.fillRect(0, 0, plot.width, plot.height);
    view = frame();
    if (!view) return;
    const scale = plot.width / view.w;  // pixels a unit
    // The points and their rings.
    g.lineWidth = px;
    g.font = (11 * px) + 'px sans-serif';
    for (const p of vta.points) {
      const [x, y] = toPlot(p[1], p[2]);
      for (const r of p[3] || []) {
        const radius = r * scale;
        if (radius < 3 * px || radius > 4 * plot.width) continue;
        g.strokeStyle = r >= 10000 ? '#e0b4ae' : '#c0392b88';
        g.beginPath();
        g.arc(x, y, radius, 0, 2 * Math.PI);
        g.stroke();
      }
      g.fillStyle = '#c0392b';
      g.fillRect(x - 3 * px, y - 3 * px, 6 * px, 6 * px);
      g.fillText(p[0], x + 5 * px, y - 4 * px);
    }
    // The way driven, broken where there was no fix.
    g.strokeStyle = '#1f6fb2';
    g.lineWidth = 2.5 * px;
    g.beginPath();
    let pen = false;
    for (const p of trail) {
      if (!p) { pen = false; continue; }
      const [x, y] = toPlot(p[0], p[1]);
      if (pen) g.lineTo(x, y); else g.moveTo(x, y);
      pen = true;
    }
    g.stroke();
    const here = toolPosition();
    if (here) {
      const [x, y] = toPlot(here[0], here[1]);
      g.fillStyle = state.host.indicator ? '#1565c0' : '#8a929c';
      g.beginPath();
      g.arc(x, y, 6 * px, 0, 2 * Math.PI);
      g.fill();
    }
    // A scale bar of a round distance.
    const metres = [100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000].find((m) => m * 10 * scale > plot.width / 6) || 50000;
    const bar = metres * 10 * scale;
    g.fillStyle = g.strokeStyle = '#333';
    g.lineWidth = 2 * px;
    g.beginPath();
    g.moveTo(8 * px, plot.height - 8 * px);
    g.lineTo(8 * px + bar, plot.height - 8 * px);
    g.stroke();
    g.fillText(metres >= 1000 ? metres / 1000 + ' km' : metres + ' m', 8 * px, plot.height - 12 * px);
  }
  window.addEventListener('resize', () => drawPlot());
  function handMovable() { return state && state.host && !state.host.driven; }
  function moveHost(dir) {
    if (!handMovable()) { $('status').textContent = 'a drive moves the host now'; return; }
    const h = state.host;
    const d = { up: [0, 1], down: [0, -1], left: [-1, 0], right: [1, 0] }[dir];
    input('position', { lon: h.lon + d[0] * HAND_STEP, lat: h.lat + d[1] * HAND_STEP });
  }
  plot.addEventListener('click', (e) => {
    if (!view || !handMovable()) { $('status').textContent = 'a drive moves the host now'; return; }
    const r = plot.getBoundingClientRect();
    const x = view.x0 + (e.clientX - r.left) / r.width * view.w;
    const y = view.y0 + (r.height - (e.clientY - r.top)) / r.height * view.h;
    // The click is in the tool's datum; the read-outs are the host's, off
    // it by the datum's shift here.
    const h = state.host, here = toolPosition() || [h.lon, h.lat];
    const shift = h.lon || h.lat ? [h.lon - here[0], h.lat - here[1]] : [0, 0];
    input('position', { lon: Math.round(x / LON_UNITS + shift[0]), lat: Math.round(y / LAT_UNITS + shift[1]) });
  });

  // ---- the drive: position, fix, receiver, end ----
  const ARC_MS = 3600000;
  function degrees(v, pos, neg) { return (Math.abs(v) / ARC_MS).toFixed(6) + '° ' + (v < 0 ? neg : pos); }
  function showDrive() {
    const h = state.host || {};
    const gps = state.gps;
    const lit = !!h.indicator;
    const fix = $('fix');
    fix.className = 'fix ' + (lit ? 'on' : 'off');
    fix.textContent = lit ? 'fix' : 'no fix';
    const words = { connected: 'connected, waiting for a fix', fix: 'fixes coming', 'no fix': 'no fix from the receiver',
                    'no receiver': 'the receiver is unplugged', lost: 'gpsd has gone: waiting for it to come back' };
    const line = $('gpsline');
    line.textContent = gps ? 'gpsd ' + gps.gpsd + ': ' + (words[gps.status] || gps.status) + ' · ' + gps.fixes + ' fixes' : '';
    line.classList.toggle('lost', !!gps && gps.status !== 'fix');
    let end = '';
    if (!state.running) end = 'The run has ended.';
    else if (gps && gps.status === 'lost') end = 'The receiver is gone (gpsd at ' + gps.gpsd + ' stopped answering): the drive stands at its last position until gpsd is back.';
    else if (state.driveEnd !== undefined && state.t >= state.driveEnd) end = 'The drive has ended: the track\u2019s last point was at ' + state.driveEnd.toFixed(1) + ' s; the device goes on.';
    $('driveend').hidden = !end;
    $('driveend').textContent = end;
    const pos = $('position');
    if (!(h.lon || h.lat)) {
      pos.textContent = gps ? 'No position yet: the host shows none until the receiver\u2019s first fix.' : 'No position yet.';
      return;
    }
    pos.textContent = '';
    const deg = document.createElement('span');
    deg.className = 'deg';
    deg.textContent = degrees(h.lat, 'N', 'S') + '  ' + degrees(h.lon, 'E', 'W');
    const ms = document.createElement('span');
    ms.className = 'ms';
    ms.textContent = ' read-outs ' + h.lat + ', ' + h.lon + ' arc-ms' + (h.driven ? ' (driven)' : '') +
        (lit ? '' : ' \u2014 no fix: the read-outs keep the last position');
    pos.append(deg, document.createElement('br'), ms);
  }

  // ---- sounds ----
  // The device's sounds (sounds.js), played at the device's time once
  // "Sound on" has been pressed (browsers play nothing before a click),
  // each sound event once; mute silences them.
  const audio = { ctx: null, fromT: Infinity, muted: false, met: new Set(), anchor: null };
  vta.sounds = [];  // {index, t, path, level, played}: each sound event met since sound on
  $('soundon').addEventListener('click', async () => {
    if (!audio.ctx) {
      const Context = window.AudioContext || window.webkitAudioContext;
      audio.ctx = new Context();
      audio.fromT = state ? state.t : 0;
    }
    await audio.ctx.resume();
    $('soundon').classList.add('on');
    $('soundon').textContent = 'Sound is on';
    $('mute').disabled = false;
  });
  $('mute').addEventListener('change', () => {
    audio.muted = $('mute').checked;
    if (audio.muted) window.vtaSounds.stop();
  });
  function soundEvent(e, index) {
    if (!audio.ctx || e.t < audio.fromT || audio.met.has(index)) return;
    audio.met.add(index);
    const sound = window.vtaSounds.soundFor(e.path);
    const entry = { index, t: e.t, path: e.path, level: sound ? sound.level : null, played: false };
    vta.sounds.push(entry);
    if (audio.muted || !sound) return;
    // At the device's time: the device's clock runs on from the last state
    // at the session's speed; a sound it has already reached starts now.
    let delay = 0;
    if (audio.anchor && typeof audio.anchor.speed === 'number') {
      const deviceNow = audio.anchor.t + (performance.now() - audio.anchor.at) / 1000 * audio.anchor.speed;
      delay = Math.min(2, Math.max(0, (e.t - deviceNow) / audio.anchor.speed));
    }
    window.vtaSounds.play(audio.ctx, e.path, audio.ctx.currentTime + delay);
    entry.played = true;
  }

  // ---- the event log ----
  const list = $('events');
  const kinds = new Set();
  function rowText(e) {
    const rest = Object.assign({}, e);
    delete rest.t; delete rest.event;
    return JSON.stringify(rest);
  }
  function noteKind(name) {
    if (kinds.has(name)) return;
    kinds.add(name);
    const o = document.createElement('option');
    o.value = o.textContent = name;
    $('kind').appendChild(o);
  }
  // Alerts and boxes: the alarm sounds with the banner that follows each,
  // boxes and dialogs, the receiver's changes, the end.
  const KEY_KINDS = new Set(['box', 'dialog', 'unanswered', 'gps', 'halt', 'exit']);
  let bannerDue = false;
  function isKey(e) {
    if (e.event === 'sound' && /\\alarm\d\.wav$/i.test(e.path || '')) { bannerDue = true; return true; }
    if (e.event === 'banner' && bannerDue) { bannerDue = false; return true; }
    return KEY_KINDS.has(e.event);
  }
  const keyRows = new Set();
  function shown(kind, index) {
    const filter = $('kind').value;
    return filter === 'alerts' ? keyRows.has(index) : !filter || filter === kind;
  }
  function rowOf(e, index) {
    const li = document.createElement('li');
    li.dataset.kind = e.event;
    li.dataset.index = index;
    if (keyRows.has(index)) li.classList.add('key');
    if (e.event === 'sound' && keyRows.has(index)) li.classList.add('alert');
    const b = document.createElement('b');
    b.textContent = e.t.toFixed(3) + ' ' + e.event + ' ';
    li.appendChild(b);
    li.appendChild(document.createTextNode(rowText(e)));
    if (!shown(e.event, index)) li.classList.add('hidden');
    return li;
  }
  // Events are kept as they come and drawn once a frame, at most the last
  // MAX_ROWS of them. A device at full speed sends thousands a second, more
  // than a page can lay out as rows: while more than ROWS_PER_FRAME arrive
  // between two frames, the log shows only the latest FLOOD_ROWS, redrawn
  // every FLOOD_INTERVAL ms, and is drawn whole again once the flood ends.
  const ROWS_PER_FRAME = 50;
  const FLOOD_ROWS = 100;
  const FLOOD_INTERVAL = 100;
  let unshown = [];
  let drawing = false;
  let partial = false;
  let lastFlood = 0;
  function scheduleLog(delay) {
    if (drawing) return;
    drawing = true;
    const go = () => requestAnimationFrame(drawLog);
    if (delay > 0) setTimeout(go, delay); else go();
  }
  function addEvents(events, first) {
    events.forEach((e, i) => {
      vta.events[first + i] = e;
      noteKind(e.event);
      if (isKey(e)) keyRows.add(first + i);
      if (e.event === 'sound') soundEvent(e, first + i);
      unshown.push(first + i);
    });
    scheduleLog(0);
  }
  function drawRows(indices, whole) {
    if (whole) list.textContent = '';
    const rows = document.createDocumentFragment();
    for (const index of indices) if (vta.events[index]) rows.appendChild(rowOf(vta.events[index], index));
    list.appendChild(rows);
    while (list.childElementCount > MAX_ROWS) list.removeChild(list.firstElementChild);
  }
  const latest = (n) => Array.from({ length: Math.min(n, vta.events.length) }, (_, i) => vta.events.length - Math.min(n, vta.events.length) + i);
  function drawLog() {
    drawing = false;
    if (unshown.length > ROWS_PER_FRAME) {
      const wait = FLOOD_INTERVAL - (performance.now() - lastFlood);
      if (wait > 0) { scheduleLog(wait); return; }
      lastFlood = performance.now();
      unshown = [];
      partial = true;
      drawRows(latest(FLOOD_ROWS), true);
    } else if (partial) {
      unshown = [];
      partial = false;
      drawRows(latest(MAX_ROWS), true);
    } else {
      const show = unshown;
      unshown = [];
      drawRows(show, false);
    }
    $('count').textContent = vta.events.length + ' events';
    if ($('follow').checked) list.scrollTop = list.scrollHeight;
  }
  $('kind').addEventListener('change', () => {
    for (const li of list.children) li.classList.toggle('hidden', !shown(li.dataset.kind, Number(li.dataset.index)));
  });
  function patch(p) {
    vta.events[p.index] = p.event;
    const li = list.querySelector('li[data-index="' + p.index + '"]');
    if (li) li.lastChild.textContent = rowText(p.event);
  }

  // ---- controls ----
  $('speed').addEventListener('change', () => {
    const v = $('speed').value;
    post('/control', { speed: v === 'max' ? 'max' : Number(v) });
  });
  $('pause').addEventListener('click', () => post('/control', { paused: !(state && state.paused) }));
  $('step').addEventListener('click', () => post('/control', { step: true }));
  // The runner writes the session into a folder of its own, beside copies
  // of the files it reads; the page says where.
  $('save').addEventListener('click', async () => {
    const r = await fetch('/save', { method: 'POST', headers: { 'X-Session-Token': token } });
    const answer = await r.json().catch(() => ({}));
    if (!r.ok || !answer.saved) {
      $('status').textContent = 'the session could not be saved' + (answer.refused ? ': ' + answer.refused : '');
      return;
    }
    vta.saved = answer.saved;
    $('status').textContent = 'saved: ' + answer.saved + ' (vtalarm-sim run plays it)';
  });

  // ---- the stream ----
  const stream = new EventSource('/stream?token=' + encodeURIComponent(token));
  stream.addEventListener('frame', (m) => {
    const space = m.data.indexOf(' ');
    const src = 'data:image/png;base64,' + m.data.slice(space + 1);
    big.src = src;
    $('screen1').src = src;
    vta.frames++;
    vta.frame = Number(m.data.slice(0, space));
  });
  stream.addEventListener('state', (m) => {
    state = vta.state = JSON.parse(m.data);
    if (state.screen && (state.screen.width !== screenW || state.screen.height !== screenH || !vta.sized)) {
      vta.sized = true;
      screenW = state.screen.width; screenH = state.screen.height;
      big.width = screenW * SCALE; big.height = screenH * SCALE;
      $('screen1').width = screenW; $('screen1').height = screenH;
    }
    $('clock').textContent = state.t.toFixed(3) + ' s';
    $('pause').textContent = state.paused ? 'Resume' : 'Pause';
    $('speed').value = String(state.speed);
    $('front').textContent = 'in front: ' + state.front;
    for (const r of document.querySelectorAll('input[name=power]')) r.checked = r.value === state.power;
    if (!state.running) $('status').textContent = 'the run has ended' + (state.problem ? ': ' + state.problem : '');
    const box = state.box ? JSON.stringify(state.box) : '';
    if (box !== vta.boxShown) { vta.boxShown = box; showBox(state.box); }
    for (const p of state.patches || []) patch(p);
    audio.anchor = { t: state.t, speed: state.speed, at: performance.now() };
    const h = state.host;
    if (h && (h.lon || h.lat)) {
      const here = h.tool || [h.lon, h.lat];
      // The fix lost: the way breaks, and goes on from where the next fix is.
      if (wasLit && !h.indicator) trail.push(null);
      wasLit = !!h.indicator;
      everLit = everLit || wasLit;
      const last = trail[trail.length - 1];
      if ((wasLit || !everLit) && (!last || last[0] !== here[0] || last[1] !== here[1])) trail.push([here[0], here[1]]);
      if (trail.length > MAX_WAY) trail = trail.filter((p, i) => !p || i % 2 === 0);
    }
    showDrive();
    plot.classList.toggle('driven', !!(h && h.driven));
    drawPlot();
  });
  // The way driven since the session began, first on each connection: the
  // states that follow continue it.
  stream.addEventListener('way', (m) => {
    const w = JSON.parse(m.data);
    trail = w.way;
    wasLit = w.lit;
    everLit = w.everLit;
    drawPlot();
  });
  stream.addEventListener('points', (m) => { vta.points = JSON.parse(m.data); drawPlot(); });
  stream.addEventListener('log', (m) => {
    const batch = JSON.parse(m.data);
    addEvents(batch.events, batch.first);
  });
  stream.onerror = () => { $('status').textContent = 'the connection to the device is lost'; };
})();
