// The page's side: draws the frames the game's worker sends, plays its tones
// and sends it the keys. The game never runs here, so the page answers while
// the computer thinks.
(() => {
  'use strict';

  const program = document.body.dataset.program;
  // The game's worker starts first: loading the program is most of the wait
  // for the first picture. (Options come from the address: ?seed=5.)
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search)) {
    args.push(`--${name}`);
    if (value !== '') args.push(value);
  }
  const startWorker = () => {
    const w = new Worker('worker.js');
    w.postMessage({ type: 'start', program, args });
    return w;
  };
  let nextWorker = startWorker();

  const canvas = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const keypad = document.getElementById('keypad');
  const play = document.getElementById('play');
  const side = document.getElementById('side');
  const ctx = canvas.getContext('2d', { alpha: false });
  const AreaWidth = 640, AreaHeight = 480, BlinkMs = 250;

  // What a test (or a curious player) can read.
  const kivo = (window.kivo = {
    program, frames: 0, drawnFrames: 0, animationFrames: 0, longestFrameGapMs: 0, firstPictureMs: null,
    // the game's longest stretch of computing (the computer's search) since a test set it to 0
    longestComputedMs: 0,
    // the rounds of searches the game's worker ran to warm up while it waited for keys, and whether that is over
    warmUpRounds: 0, warmedUp: false,
    waiting: false, graphics: false, cursor: null, keysSent: 0, keysTaken: 0,
    states: [], tones: [], exitCode: null, errors: [], audibleTones: 0, runs: 0,
    // the computer's threads (the cores where the page has shared memory, else 1)
    isolated: window.crossOriginIsolated === true, searchThreads: null,
    games: [], record: [],  // the finished games in PGN, the replay record's pieces
    gameSoFar: '',          // the game in progress, cut off where it stands
    // The game waits for a key, has every key sent so far, and the canvas shows its last frame.
    settled: () => kivo.drawnFrames === kivo.frames &&
      (kivo.exitCode !== null || (kivo.waiting && kivo.keysTaken === kivo.keysSent)),
  });

  function show(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', !!isError);
    fit();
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
    if (kivo.firstPictureMs === null) {
      kivo.firstPictureMs = performance.now();
      // Once the game shows, the site is cached for the next visits, offline too
      // (service-worker.js).
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('service-worker.js').catch(() => {});
    }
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

  // The screen at the largest size that fits the window together with the
  // status line, the keypad and the keys: below the screen or beside it,
  // whichever leaves the larger screen. From 1x up the scale is a whole
  // number and the pixels stay sharp; below 1x it is any fraction, smoothed.
  // The notes give way when they would cost the screen more than a little.
  const SideWidth = 340, Gap = 8, MinScale = 0.25;
  const shownScale = (s) => (s >= 1 ? Math.floor(s) : Math.max(s, MinScale));
  function fit() {
    const full = document.fullscreenElement === play;
    const w = full ? window.innerWidth : document.documentElement.clientWidth;
    const h = window.innerHeight - (full ? 0 : play.offsetTop);
    const room = { w, h: full ? h : h - Gap };  // less the padding below
    const optional = [...side.querySelectorAll('.optional')].reverse();
    const arrange = (arrangement, folded) => {
      optional.forEach((e, i) => e.classList.toggle('folded', i < folded));
      play.className = arrangement;
    };
    // Beside the screen, the side takes what a screen as high as the window
    // leaves, and at least SideWidth.
    const sideWidth = Math.max(SideWidth, Math.floor(room.w - Gap - AreaWidth * shownScale(room.h / AreaHeight)));
    play.style.setProperty('--side-width', `${sideWidth}px`);
    let best = null;
    for (let folded = 0; folded <= optional.length; ++folded) {
      for (const arrangement of ['below', 'beside']) {
        arrange(arrangement, folded);
        const sideH = side.offsetHeight;
        const free = arrangement === 'below' ? { w: room.w, h: room.h - sideH - Gap }
          : { w: room.w - sideWidth - Gap, h: sideH <= room.h ? room.h : 0 };
        const scale = shownScale(Math.min(free.w / AreaWidth, free.h / AreaHeight));
        if (!best || scale > best.scale * 1.02) best = { arrangement, folded, scale };
      }
    }
    arrange(best.arrangement, best.folded);
    const width = Math.floor(AreaWidth * best.scale);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${Math.floor(width * AreaHeight / AreaWidth)}px`;
    canvas.classList.toggle('smooth', best.scale < 1);
    kivo.scale = best.scale;
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', () => { fit(); canvas.focus(); });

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

  // The mute button: the page's own switch, over whatever the game's sound
  // question said; kept for the next visit.
  const muteButton = document.getElementById('mute');
  const MutedKey = 'kivo.muted';
  let muted = false, lastTone = null;
  try { muted = localStorage.getItem(MutedKey) === '1'; } catch (e) { /* no storage: sound on */ }

  function showMuted() {
    muteButton.textContent = muted ? 'Sound off' : 'Sound on';
    muteButton.setAttribute('aria-pressed', String(muted));
    kivo.muted = muted;
  }

  function playTone(m) {
    lastTone = m;
    if (muted || !audio || audio.state !== 'running') return;
    try {
      const at = audio.currentTime + Math.max(0, m.at - m.now) / 1000;
      if (m.hz > 0) {
        oscillator.frequency.setValueAtTime(Math.min(m.hz, audio.sampleRate / 2), at);
        gain.gain.setTargetAtTime(Level, at, RampTimeConstant);
      } else {
        gain.gain.setTargetAtTime(0, at, RampTimeConstant);
      }
      ++kivo.audibleTones;
    } catch (e) { /* a tone the device cannot play stays silent */ }
  }

  muteButton.addEventListener('click', () => {
    muted = !muted;
    try { localStorage.setItem(MutedKey, muted ? '1' : '0'); } catch (e) { /* kept for this visit only */ }
    showMuted();
    if (audio && gain) {
      if (muted) {  // silent at once, also for the changes already scheduled
        gain.gain.cancelScheduledValues(audio.currentTime);
        gain.gain.setTargetAtTime(0, audio.currentTime, RampTimeConstant);
      } else if (lastTone && lastTone.hz > 0) {  // the tone sounding now
        playTone({ ...lastTone, at: 0, now: 0 });
      }
    }
    canvas.focus();
  });
  showMuted();

  // ---- the downloads: the games as --pgn appends them (and the game in progress,
  // cut off where it stands), the run as --record writes it ----
  const recordLine = document.getElementById('record');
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
  function showLink(link, shown) {
    if (link.hidden === !shown) return;
    link.hidden = !shown;
    recordLine.hidden = gamesLink.hidden && recordLink.hidden;
    fit();
  }

  // ---- the game's worker: one per run of the program ----
  const againButton = document.getElementById('again');
  let worker = null, serial = 0;

  function take(m) {
    switch (m.type) {
      case 'frame':
        m.serial = ++serial;
        frame = m;
        kivo.frames = serial;
        kivo.waiting = m.waiting;
        kivo.graphics = m.graphics;
        kivo.cursor = m.cursor;
        kivo.keysTaken = m.keysTaken;
        kivo.longestComputedMs = Math.max(kivo.longestComputedMs, m.computedMs);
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
        showLink(gamesLink, true);
        break;
      case 'game-so-far':
        kivo.gameSoFar = m.text;
        showLink(gamesLink, true);
        break;
      case 'record':
        kivo.record.push(m.text);
        showLink(recordLink, true);
        break;
      case 'search':
        kivo.searchThreads = m.threads;
        break;
      case 'warm-up':
        kivo.warmUpRounds += m.rounds;
        kivo.warmedUp = m.over;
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
        if (lastTone && lastTone.hz > 0) playTone({ ...lastTone, hz: 0 });
        if (m.code === 0) show(`${program} has ended.`, false);
        else if (!kivo.errors.length) show(`${program} ended with code ${m.code}.`, true);
        // A bad address stays bad; any other end can start again.
        againButton.hidden = m.code === 2;
        fit();
        break;
      default:
        break;
    }
  }

  // A fresh run: a new worker, the program from its start. The games kept so
  // far stay (as a --pgn file grows over runs); the record is the new run's.
  function startRun() {
    if (worker) worker.terminate();
    const mine = nextWorker || startWorker();
    nextWorker = null;
    worker = mine;
    Object.assign(kivo, { exitCode: null, waiting: false, keysSent: 0, keysTaken: 0, states: [], tones: [], errors: [],
      searchThreads: null, warmUpRounds: 0, warmedUp: false });
    kivo.record.length = 0;
    ++kivo.runs;
    pendingKeys = [];
    showLink(recordLink, false);
    againButton.hidden = true;
    show('', false);
    mine.onmessage = (event) => { if (worker === mine) take(event.data); };
    mine.onerror = (e) => {
      if (worker !== mine) return;
      kivo.errors.push(String(e.message));
      show(`${program} could not start: ${e.message}`, true);
      againButton.hidden = false;
    };
  }
  againButton.addEventListener('mousedown', (e) => e.preventDefault());
  againButton.addEventListener('click', () => { startRun(); canvas.focus(); });

  // Keys typed in one go (one task) reach the game together.
  let pendingKeys = [];
  function sendKeys(bytes) {
    if (kivo.exitCode !== null || !worker) return;
    startAudio();
    kivo.keysSent += bytes.length;
    kivo.waiting = false;
    if (!pendingKeys.length) {
      const to = worker;
      queueMicrotask(() => {
        if (to === worker) to.postMessage({ type: 'keys', bytes: pendingKeys });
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
    if (!play.requestFullscreen) return;
    play.requestFullscreen().then(() => {
      // ESC goes to the game; holding it leaves full screen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
    }).catch(() => {});
  }
  if (!document.fullscreenEnabled) fullButton.hidden = true;
  fullButton.addEventListener('click', () => { toggleFullScreen(); canvas.focus(); });

  // ---- the touch keypad: the arrows as an inverted T, then the letters and digits ----
  const typed = (text) => text.split('').map((c) => [c, [c.charCodeAt(0)]]);
  const keypadRows = [
    [null, ['↑', [0, 72]], null, ['ESC', [27]], ['⌫', [8]]],
    [['←', [0, 75]], ['↓', [0, 80]], ['→', [0, 77]], ['Enter', [13], 'wide']],
    typed('YNAQRB'),
    typed('1234567890'),
  ];
  // Typing in a position takes the files' letters.
  if (program === 'kivopos') keypadRows.push(typed('abcdefgh'));
  for (const row of keypadRows) {
    const line = document.createElement('div');
    line.className = 'row';
    for (const key of row) {
      if (!key) {
        line.appendChild(document.createElement('span'));
        continue;
      }
      const [label, bytes, kind] = key;
      const b = document.createElement('button');
      if (kind) b.className = kind;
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

  fit();
  startRun();
  canvas.focus();
})();
