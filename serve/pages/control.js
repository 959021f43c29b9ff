'use strict';
// The control page: the shared state shown and changed.
(() => {
  const $ = (id) => document.getElementById(id);
  const words = []; // the text of each unit's word
  let shownScene = null;

  function build(text) {
    words.length = 0;
    for (const paragraph of text.paragraphs)
      for (const [word, unit, count] of paragraph.w)
        for (let i = 0; i < count; ++i) words[unit + i] = word;
    const body = $('scenes');
    body.textContent = '';
    for (const scene of text.scenes) {
      const row = document.createElement('tr');
      row.dataset.unit = scene.unit;
      for (const cell of [scene.n > 0 ? scene.n : '-', FF.clock(scene.start), FF.clock(scene.length), scene.video]) {
        const td = document.createElement('td');
        td.textContent = cell;
        row.appendChild(td);
      }
      const td = document.createElement('td');
      const jump = document.createElement('button');
      jump.textContent = 'Go';
      jump.addEventListener('click', () => FF.send(scene.n > 0 ? { t: 'scene', n: scene.n } : { t: 'jump', unit: scene.unit }));
      td.appendChild(jump);
      row.appendChild(td);
      body.appendChild(row);
    }
    shownScene = null;
  }

  function showState(state) {
    $('play').textContent = state.playing ? 'Pause' : 'Play';
    if (document.activeElement !== $('wpm')) $('wpm').value = state.wpm;
  }

  function tick() {
    requestAnimationFrame(tick);
    if (!FF.text || !FF.state) return;
    const now = FF.serverNow();
    const state = FF.state;
    const u = FF.unitNow(now);
    const waiting = state.playing && now < state.start;
    $('state').textContent = waiting ? 'Starts in ' + Math.ceil((state.start - now) / 1000) : state.playing ? 'Playing' : 'Paused';
    const scene = FF.sceneAt(u);
    $('scene').textContent = 'Scene ' + (scene && scene.n > 0 ? scene.n : '-');
    $('run').textContent = FF.clock(FF.runMs(state, now)) + ' run';
    $('left').textContent = FF.clock(FF.leftMs(state, now)) + ' left';
    const word = words[Math.min(Math.floor(u), words.length - 1)] || '';
    if ($('word').textContent !== word) $('word').textContent = word;
    if (scene !== shownScene) {
      shownScene = scene;
      for (const row of $('scenes').children) row.classList.toggle('current', scene !== null && Number(row.dataset.unit) === scene.unit);
    }
  }

  const click = (id, message) => $(id).addEventListener('click', () => FF.send(message));
  click('play', { t: 'toggle' });
  click('countdown3', { t: 'countdown', s: 3 });
  click('restart', { t: 'restart' });
  click('previous', { t: 'previous' });
  click('next', { t: 'next' });
  click('start', { t: 'start' });
  click('slower', { t: 'slower' });
  click('faster', { t: 'faster' });
  $('wpm').addEventListener('change', () => {
    const wpm = Number($('wpm').value);
    if (wpm >= 10 && wpm <= 990) FF.send({ t: 'rate', wpm });
  });
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement) return;
    FF.key(event);
  });
  FF.on('text', build);
  FF.on('state', showState);
  FF.on('notice', (text) => { $('status').textContent = text; });
  FF.on('connection', (up) => { if (!up) $('status').textContent = 'Reconnecting...'; else $('status').textContent = ''; });
  FF.connect('control');
  requestAnimationFrame(tick);
})();
