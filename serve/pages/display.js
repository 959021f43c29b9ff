'use strict';
// The display: the script scrolled at the reader's pace, set at the page's
// width in its own font. Each frame works out the position from the shared
// state and the server's clock; nothing is added up from frame to frame.
(() => {
  const stage = document.getElementById('stage');
  const roll = document.getElementById('roll');
  const cue = document.getElementById('cue');
  const countdown = document.getElementById('countdown');
  const blank = document.getElementById('blank');
  const status = document.getElementById('status');
  const form = document.getElementById('look');
  const kLook = 'folioframe.display.look';
  const defaults = { mirrorH: false, mirrorV: false, size: 56, margin: 8, spacing: 1.4, cue: 1 / 3, reverse: false };
  let look = Object.assign({}, defaults);
  try { Object.assign(look, JSON.parse(localStorage.getItem(kLook) || '{}')); } catch (e) { /* kept as default */ }
  let blanked = false;
  let lines = [];     // {top, t}: each line of spoken words and the model time its first word starts
  let prefix = [];    // the integral of the line position over model time, at each line
  let lineHeight = 1;
  // Half the span of model time the scroll is evened over: a short line
  // moves no faster than its neighbours.
  const kHalfWindow = 2000;

  function saveLook() {
    try { localStorage.setItem(kLook, JSON.stringify(look)); } catch (e) { /* private mode */ }
  }

  function applyLook() {
    document.body.classList.toggle('reverse', !!look.reverse);
    roll.style.fontSize = look.size + 'px';
    roll.style.lineHeight = String(look.spacing);
    roll.style.paddingLeft = roll.style.paddingRight = look.margin + 'vw';
    stage.style.transform = 'scale(' + (look.mirrorH ? -1 : 1) + ',' + (look.mirrorV ? -1 : 1) + ')';
    cue.style.top = (look.cue * 100) + '%';
    for (const input of form.elements) {
      if (!(input.name in look)) continue;
      if (input.type === 'checkbox') input.checked = !!look[input.name]; else input.value = look[input.name];
    }
    measure();
  }

  form.addEventListener('input', (event) => {
    const input = event.target;
    look[input.name] = input.type === 'checkbox' ? input.checked : Number(input.value);
    saveLook();
    applyLook();
  });

  function build(text) {
    roll.textContent = '';
    const fragment = document.createDocumentFragment();
    for (const paragraph of text.paragraphs) {
      const p = document.createElement('p');
      if (paragraph.opens && paragraph.scene > 0) {
        const number = document.createElement('span');
        number.className = 'scene';
        number.textContent = paragraph.scene;
        p.appendChild(number);
      }
      let first = true;
      for (const [word, unit, , flags] of paragraph.w) {
        if (!first && !(flags & 2)) p.appendChild(document.createTextNode(' '));
        first = false;
        const span = document.createElement(flags & 1 ? 'em' : 'span');
        span.textContent = word;
        if (unit >= 0) span.dataset.u = unit;
        p.appendChild(span);
      }
      fragment.appendChild(p);
    }
    roll.appendChild(fragment);
    measure();
  }

  // The lines as the browser wrapped them: where each begins and when.
  function measure() {
    if (!FF.text) return;
    lines = [];
    const words = roll.querySelectorAll('[data-u]');
    let lastTop = -Infinity;
    for (const word of words) {
      // From the top of the roll: a paragraph is the words' own offset parent.
      let top = word.offsetTop;
      for (let parent = word.offsetParent; parent && parent !== roll; parent = parent.offsetParent)
        top += parent.offsetTop;
      if (top > lastTop + 1) {
        lines.push({ top, t: FF.timeOf(Number(word.dataset.u)) });
        lastTop = top;
      }
    }
    const probe = words[0];
    lineHeight = probe ? probe.offsetHeight || look.size * look.spacing : look.size * look.spacing;
    prefix = [0];
    for (let k = 1; k < lines.length; ++k)
      prefix.push(prefix[k - 1] + (lines[k - 1].top + lines[k].top) / 2 * (lines[k].t - lines[k - 1].t));
  }

  // The line position at model time t, between the lines, and its integral.
  function integral(t) {
    const n = lines.length;
    if (n === 0) return 0;
    if (t <= lines[0].t) return lines[0].top * (t - lines[0].t);
    if (t >= lines[n - 1].t) return prefix[n - 1] + lines[n - 1].top * (t - lines[n - 1].t);
    let lo = 0, hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (lines[mid].t <= t) lo = mid; else hi = mid - 1;
    }
    const a = lines[lo], b = lines[lo + 1];
    const dt = t - a.t;
    const y = b.t > a.t ? a.top + (b.top - a.top) * dt / (b.t - a.t) : b.top;
    return prefix[lo] + (a.top + y) / 2 * dt;
  }
  // The position evened over the window around t; the window narrows to
  // nothing at the first and the last line, so that these stand at the cue
  // at their times.
  function offsetAt(t) {
    const n = lines.length;
    if (n === 0) return 0;
    const half = Math.min(kHalfWindow, Math.max(0, t - lines[0].t), Math.max(0, lines[n - 1].t - t));
    if (half < 1) {
      const d = 0.5;
      return (integral(t + d) - integral(t - d)) / (2 * d);
    }
    return (integral(t + half) - integral(t - half)) / (2 * half);
  }

  function frame() {
    requestAnimationFrame(frame);
    if (!FF.text || !FF.state) return;
    const now = FF.serverNow();
    const state = FF.state;
    const t = FF.modelTime(state, now);
    const y = offsetAt(t);
    const cueY = stage.clientHeight * look.cue;
    roll.style.transform = 'translate3d(0,' + (cueY - y - lineHeight / 2).toFixed(2) + 'px,0)';
    const u = FF.unitAt(t);
    FF.frames.push({ s: now, u, y, t, playing: state.playing && now > state.start, v: state.v });
    if (window.ffFirstFrame === undefined) window.ffFirstFrame = performance.now();
    if (FF.frames.length > 2000) FF.frames.splice(0, 1000);
    const waiting = state.playing && now < state.start;
    countdown.hidden = !waiting;
    if (waiting) countdown.textContent = Math.ceil((state.start - now) / 1000);
  }

  function setStatus(text) {
    status.textContent = text;
    status.hidden = !text;
  }

  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement && event.key !== 'Escape') return;
    const k = event.key;
    const lookKey = { s: 'panel', S: 'panel', h: 'mirrorH', H: 'mirrorH', v: 'mirrorV', V: 'mirrorV',
      r: 'reverse', R: 'reverse', b: 'blank', B: 'blank', '.': 'blank', '[': 'smaller', ']': 'larger' }[k];
    if (lookKey) {
      if (lookKey === 'panel') form.hidden = !form.hidden;
      else if (lookKey === 'blank') { blanked = !blanked; blank.hidden = !blanked; }
      else if (lookKey === 'smaller') look.size = Math.max(16, look.size - 4);
      else if (lookKey === 'larger') look.size = Math.min(160, look.size + 4);
      else look[lookKey] = !look[lookKey];
      saveLook();
      applyLook();
      event.preventDefault();
      return;
    }
    FF.key(event);
  });

  // The cue moves where it is dragged.
  let dragging = false;
  cue.addEventListener('pointerdown', (event) => { dragging = true; cue.setPointerCapture(event.pointerId); });
  cue.addEventListener('pointermove', (event) => {
    if (!dragging) return;
    const rect = stage.getBoundingClientRect();
    let fraction = (event.clientY - rect.top) / rect.height;
    if (look.mirrorV) fraction = 1 - fraction;
    look.cue = Math.min(0.9, Math.max(0.05, fraction));
    applyLook();
  });
  cue.addEventListener('pointerup', () => { dragging = false; saveLook(); });

  window.addEventListener('resize', measure);
  FF.on('text', build);
  FF.on('notice', setStatus);
  FF.on('connection', (up) => setStatus(up ? '' : 'Reconnecting...'));
  window.ffDisplay = { look: () => look, lines: () => lines, lineHeight: () => lineHeight, offsetAt };
  applyLook();
  blank.hidden = true;
  FF.connect('display');
  requestAnimationFrame(frame);
})();
