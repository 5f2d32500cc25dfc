// The page's side: draws the frames the game's worker sends, plays its tones
// and sends it the keys. The game never runs here, so the page answers while
// the computer thinks.
(() => {
  'use strict';

  const program = document.body.dataset.program;
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const statusLine = document.getElementById('status');
  const keypad = document.getElementById('keypad');
  const ctx = canvas.getContext('2d', { alpha: false });
  const AreaWidth = 640, AreaHeight = 480, BlinkMs = 250;

  // What a test (or a curious player) can read.
  const kivo = (window.kivo = {
    program, frames: 0, drawnFrames: 0, animationFrames: 0, longestFrameGapMs: 0, firstPictureMs: null,
    waiting: false, graphics: false, cursor: null, keysSent: 0, keysTaken: 0,
    states: [], tones: [], exitCode: null, errors: [],
    games: [], record: [],  // the finished games in PGN, the replay record's pieces
    gameSoFar: '',          // the game in progress, cut off where it stands
    // The game waits for a key, has every key sent so far, and the canvas shows its last frame.
    settled: () => kivo.drawnFrames === kivo.frames &&
      (kivo.exitCode !== null || (kivo.waiting && kivo.keysTaken === kivo.keysSent)),
  });

  function show(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', !!isError);
  }

  // ---- the picture ----
  let frame = null, shownFrame = null, shownCursor = null;

  function cursorShown(now) {
    return !!frame && frame.waiting && !frame.graphics && kivo.exitCode === null &&
      Math.floor(now / BlinkMs) % 2 === 0;
  }

  function draw(now) {
    const top = (AreaHeight - frame.height) >> 1;  // the 640x400 console sits in the middle
    if (frame.height < AreaHeight) {
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, AreaWidth, AreaHeight);
    }
    ctx.putImageData(new ImageData(new Uint8ClampedArray(frame.pixels), frame.width, frame.height), 0, top);
    const blinkOn = cursorShown(now);
    if (blinkOn) {
      const c = frame.cursor, rgb = c.rgb;
      ctx.fillStyle = `rgb(${rgb >> 16 & 255},${rgb >> 8 & 255},${rgb & 255})`;
      if (c.row >= 0 && c.row < 25) ctx.fillRect(Math.min(c.col, 79) * 8, top + c.row * 16 + 13, 8, 2);
    }
    shownFrame = frame;
    shownCursor = blinkOn;
    kivo.drawnFrames = frame.serial;
    if (kivo.firstPictureMs === null) kivo.firstPictureMs = performance.now();
  }

  let lastPaint = null;
  function paint(now) {
    ++kivo.animationFrames;
    if (lastPaint !== null) kivo.longestFrameGapMs = Math.max(kivo.longestFrameGapMs, now - lastPaint);
    lastPaint = now;
    if (frame && (frame !== shownFrame || cursorShown(now) !== shownCursor)) draw(now);
    requestAnimationFrame(paint);
  }
  requestAnimationFrame(paint);

  // The largest integer scale that fits (at least 1), nearest-neighbour.
  function fit() {
    const full = document.fullscreenElement === stage;
    const chrome = full ? 0 : stage.getBoundingClientRect().top + 8;
    const w = full ? window.innerWidth : document.documentElement.clientWidth;
    const h = window.innerHeight - chrome;
    const scale = Math.max(1, Math.floor(Math.min(w / AreaWidth, h / AreaHeight)));
    canvas.style.width = `${AreaWidth * scale}px`;
    canvas.style.height = `${AreaHeight * scale}px`;
    kivo.scale = scale;
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', () => { fit(); canvas.focus(); });
  fit();

  // ---- tones: a square wave at a quarter of full amplitude, 3 ms ramps ----
  let audio = null, oscillator = null, gain = null;
  const Level = 0.25, RampTimeConstant = 0.001;

  function startAudio() {
    if (audio !== null) return;
    audio = false;
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      const a = new Context();
      oscillator = a.createOscillator();
      oscillator.type = 'square';
      gain = a.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(a.destination);
      oscillator.start();
      if (a.resume) a.resume().catch(() => {});
      audio = a;
    } catch (e) {
      audio = false;  // no sound: silence
    }
  }

  function playTone(m) {
    if (!audio || audio.state !== 'running') return;
    try {
      const at = audio.currentTime + Math.max(0, m.at - m.now) / 1000;
      if (m.hz > 0) {
        oscillator.frequency.setValueAtTime(Math.min(m.hz, audio.sampleRate / 2), at);
        gain.gain.setTargetAtTime(Level, at, RampTimeConstant);
      } else {
        gain.gain.setTargetAtTime(0, at, RampTimeConstant);
      }
    } catch (e) { /* a tone the device cannot play stays silent */ }
  }

  // ---- the downloads: the games as --pgn appends them (and the game in progress,
  // cut off where it stands), the run as --record writes it ----
  const gamesLink = document.getElementById('download-games');
  const recordLink = document.getElementById('download-record');
  function offerDownload(link, pieces, type) {
    link.addEventListener('click', () => {
      // A fresh Blob per click: everything so far. The old URL is let go.
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob(pieces(), { type }));
      setTimeout(() => canvas.focus(), 0);
    });
    link.addEventListener('mousedown', (e) => e.preventDefault());  // the keys stay with the game
  }
  offerDownload(gamesLink, () => [...kivo.games, kivo.gameSoFar], 'application/vnd.chess-pgn');
  offerDownload(recordLink, () => kivo.record, 'text/plain');

  // ---- the game's worker ----
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search)) {
    args.push(`--${name}`);
    if (value !== '') args.push(value);
  }
  const worker = new Worker('worker.js');
  let serial = 0;
  worker.onmessage = (event) => {
    const m = event.data;
    switch (m.type) {
      case 'frame':
        m.serial = ++serial;
        frame = m;
        kivo.frames = serial;
        kivo.waiting = m.waiting;
        kivo.graphics = m.graphics;
        kivo.cursor = m.cursor;
        kivo.keysTaken = m.keysTaken;
        break;
      case 'tone':
        kivo.tones.push([m.gameMs, m.hz]);
        playTone(m);
        break;
      case 'state':
        kivo.states.push(m.text);
        break;
      case 'game':
        kivo.games.push(m.text);
        kivo.gameSoFar = '';
        gamesLink.hidden = false;
        break;
      case 'game-so-far':
        kivo.gameSoFar = m.text;
        gamesLink.hidden = false;
        break;
      case 'record':
        kivo.record.push(m.text);
        recordLink.hidden = false;
        break;
      case 'print':
        show(m.text, false);
        break;
      case 'error':
        kivo.errors.push(m.text);
        show(m.text, true);
        break;
      case 'exit':
        kivo.exitCode = m.code;
        kivo.waiting = false;
        if (frame) {  // drawn again, without the cursor
          frame = { ...frame, waiting: false, serial: ++serial };
          kivo.frames = serial;
        }
        if (m.code === 0) show(`${program} has ended. Reload the page to play again.`, false);
        else if (!kivo.errors.length) show(`${program} ended with code ${m.code}.`, true);
        break;
      default:
        break;
    }
  };
  worker.onerror = (e) => {
    kivo.errors.push(String(e.message));
    show(`${program} could not start: ${e.message}`, true);
  };
  worker.postMessage({ type: 'start', program, args });

  // Keys typed in one go (one task) reach the game together.
  let pendingKeys = [];
  function sendKeys(bytes) {
    if (kivo.exitCode !== null) return;
    startAudio();
    kivo.keysSent += bytes.length;
    kivo.waiting = false;
    if (!pendingKeys.length) {
      queueMicrotask(() => {
        worker.postMessage({ type: 'keys', bytes: pendingKeys });
        pendingKeys = [];
      });
    }
    pendingKeys.push(...bytes);
  }

  // ---- keys: as the window takes them ----
  const namedKeys = {
    ArrowUp: [0, 72], ArrowDown: [0, 80], ArrowLeft: [0, 75], ArrowRight: [0, 77],
    Enter: [13], Escape: [27], Backspace: [8],
  };
  // Keys whose default would scroll, go back or leave full screen.
  const heldKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'Backspace', ' ']);

  window.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    if (e.key === 'Enter' && e.altKey) {  // Alt+Enter: full screen, as in the window
      e.preventDefault();
      toggleFullScreen();
      return;
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return;  // the page's own shortcuts
    let bytes = namedKeys[e.key];
    if (!bytes && e.key.length === 1) {
      const code = e.key.charCodeAt(0);
      if (code >= 32 && code <= 126) bytes = [code];
    }
    if (!bytes) return;
    if (heldKeys.has(e.key)) e.preventDefault();
    sendKeys(bytes);
  });

  // ---- focus, full screen ----
  canvas.addEventListener('pointerdown', () => canvas.focus());
  for (const b of document.querySelectorAll('header button')) b.addEventListener('mousedown', (e) => e.preventDefault());

  const fullButton = document.getElementById('fullscreen');
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (!stage.requestFullscreen) return;
    stage.requestFullscreen().then(() => {
      // ESC goes to the game; holding it leaves full screen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
    }).catch(() => {});
  }
  if (!document.fullscreenEnabled) fullButton.hidden = true;
  fullButton.addEventListener('click', () => { toggleFullScreen(); canvas.focus(); });

  // ---- the touch keypad ----
  const keypadRows = [
    [['↑', [0, 72]]],
    [['←', [0, 75]], ['↓', [0, 80]], ['→', [0, 77]], ['Enter', [13]], ['ESC', [27]], ['⌫', [8]]],
    ['Y', 'N', 'A', 'Q', 'R', 'B'].map((c) => [c, [c.charCodeAt(0)]]),
    '1234567890'.split('').map((c) => [c, [c.charCodeAt(0)]]),
  ];
  // Typing in a position takes the files' letters.
  if (program === 'kivopos') keypadRows.push('abcdefgh'.split('').map((c) => [c, [c.charCodeAt(0)]]));
  for (const row of keypadRows) {
    const line = document.createElement('div');
    line.className = 'row';
    for (const [label, bytes] of row) {
      const b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1;
      b.textContent = label;
      b.dataset.key = label;
      b.addEventListener('mousedown', (e) => e.preventDefault());
      b.addEventListener('click', () => { sendKeys(bytes); canvas.focus(); });
      line.appendChild(b);
    }
    keypad.appendChild(line);
  }
  const touchOnly = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  keypad.hidden = !touchOnly;
  document.getElementById('keypad-toggle').addEventListener('click', () => {
    keypad.hidden = !keypad.hidden;
    fit();
    canvas.focus();
  });

  canvas.focus();
})();
