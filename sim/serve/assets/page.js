// page.js - the served page: shows the device's screen, state and event
// log as the server streams them, and sends the person's inputs. The
// session token comes from the page's own address.
'use strict';
(function () {
  const SCALE = 2;            // the big screen's pixels per device pixel
  const MAX_ROWS = 3000;      // event log rows kept on the page
  const HAND_STEP = 3000;     // arc-milliseconds per Shift+arrow (about 90 m)
  const token = new URLSearchParams(location.search).get('token') || '';
  const $ = (id) => document.getElementById(id);
  const vta = window.vta = { frames: 0, state: null, events: [], points: [] };
  let screenW = 240, screenH = 320;
  let state = null;
  let trail = [];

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
      Object.assign(d.style, { left: (x * SCALE + 1) + 'px', top: (y * SCALE + 1) + 'px',
                               width: (w * SCALE) + 'px', height: (h * SCALE) + 'px' });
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

  // ---- the host's position ----
  const plot = $('plot');
  let view = null;  // lon/lat bounds of the plot
  function bounds() {
    const xs = [], ys = [];
    for (const p of vta.points) { xs.push(p[1]); ys.push(p[2]); }
    for (const p of trail) { xs.push(p[0]); ys.push(p[1]); }
    if (state && state.host && (state.host.lon || state.host.lat)) { xs.push(state.host.lon); ys.push(state.host.lat); }
    if (!xs.length) return null;
    let x0 = Math.min(...xs), x1 = Math.max(...xs), y0 = Math.min(...ys), y1 = Math.max(...ys);
    const span = Math.max(x1 - x0, y1 - y0, 36000) * 1.15;
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    return { x0: cx - span / 2, y0: cy - span / 2, span };
  }
  const toPlot = (lon, lat) => [(lon - view.x0) / view.span * plot.width, plot.height - (lat - view.y0) / view.span * plot.height];
  function drawPlot() {
    const g = plot.getContext('2d');
    g.fillStyle = '#f7f9fb';
    g.fillRect(0, 0, plot.width, plot.height);
    view = bounds();
    if (!view) return;
    g.strokeStyle = '#7aa7c7';
    g.beginPath();
    trail.forEach((p, i) => { const [x, y] = toPlot(p[0], p[1]); if (i) g.lineTo(x, y); else g.moveTo(x, y); });
    g.stroke();
    g.fillStyle = '#c0392b';
    g.font = '10px sans-serif';
    for (const p of vta.points) {
      const [x, y] = toPlot(p[1], p[2]);
      g.fillRect(x - 2, y - 2, 5, 5);
      g.fillText(p[0], x + 4, y - 3);
    }
    if (state && state.host) {
      const [x, y] = toPlot(state.host.lon, state.host.lat);
      g.fillStyle = '#1565c0';
      g.beginPath();
      g.arc(x, y, 5, 0, 2 * Math.PI);
      g.fill();
    }
  }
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
    const lon = Math.round(view.x0 + (e.clientX - r.left) / plot.width * view.span);
    const lat = Math.round(view.y0 + (plot.height - (e.clientY - r.top)) / plot.height * view.span);
    input('position', { lon, lat });
  });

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
  function rowOf(e, index) {
    const li = document.createElement('li');
    li.dataset.kind = e.event;
    li.dataset.index = index;
    const b = document.createElement('b');
    b.textContent = e.t.toFixed(3) + ' ' + e.event + ' ';
    li.appendChild(b);
    li.appendChild(document.createTextNode(rowText(e)));
    const filter = $('kind').value;
    if (filter && filter !== e.event) li.classList.add('hidden');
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
    events.forEach((e, i) => { vta.events[first + i] = e; noteKind(e.event); unshown.push(first + i); });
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
    const filter = $('kind').value;
    for (const li of list.children) li.classList.toggle('hidden', !!filter && li.dataset.kind !== filter);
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
    const h = state.host;
    if (h && (h.lon || h.lat)) {
      const last = trail[trail.length - 1];
      if (!last || last[0] !== h.lon || last[1] !== h.lat) trail.push([h.lon, h.lat]);
      if (trail.length > 5000) trail = trail.filter((_, i) => i % 2 === 0);
      $('position').textContent = 'host at ' + h.lon + ', ' + h.lat + (h.driven ? ' (driven)' : '');
    }
    plot.classList.toggle('driven', !!(h && h.driven));
    drawPlot();
  });
  stream.addEventListener('points', (m) => { vta.points = JSON.parse(m.data); drawPlot(); });
  stream.addEventListener('log', (m) => {
    const batch = JSON.parse(m.data);
    addEvents(batch.events, batch.first);
  });
  stream.onerror = () => { $('status').textContent = 'the connection to the device is lost'; };
})();
