// Page glue of the web build: sets up the emscripten Module before velquin.js runs, shows the
// loading progress (wasm and packed data), turns the URL's query into program arguments, blocks
// the browser's own touch gestures, waits out a lost WebGL context (a reload button only when the
// browser does not restore it), and
// exposes window.velquin for tests. Input, canvas sizing, storage, haptics and visibility are the
// C++ web backend's; the contract between the two sides is in docs/web.md.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const loadingScreen = document.getElementById('loading');
  const loadingBar = document.getElementById('loading-bar');
  const loadingText = document.getElementById('loading-text');
  const messageScreen = document.getElementById('message');
  const startedAt = performance.now();

  // ---------------------------------------------------------------------------------------------
  // State seen by tests and by the page itself.
  const velquin = {
    ready: false,          // true once the first frame is on screen
    firstFrameMs: null,    // page start to first frame, milliseconds
    progress: 0,           // loading progress 0..1
    contextLost: false,    // true from a context loss until the browser restores the context
    contextLosses: 0,      // losses seen since the page loaded
    failed: null,          // text of a load or run failure, else null
    args: [],              // program arguments made from the query string
    // The program's state as an object (docs/web.md), or null before the program can answer.
    state() {
      const fn = window.Module && Module._velquin_state_json;
      if (typeof fn !== 'function' || !velquin.ready) return null;
      const ptr = fn();
      return ptr ? JSON.parse(Module.UTF8ToString(ptr)) : null;
    },
  };
  window.velquin = velquin;

  // ---------------------------------------------------------------------------------------------
  // Query parameters become program arguments the way the command line has them: `k`, `k=1` or
  // `k=true` is the switch "--k", `k=0` or `k=false` is left out, `k=v` is "--k v". Only plain
  // names and values pass: the query is outside input and the program's parser should see no more.
  const KEY = /^[a-z][a-z0-9_-]{0,31}$/;
  const VALUE = /^[A-Za-z0-9_.,:-]{0,64}$/;
  function programArguments(search) {
    const out = [];
    for (const [key, value] of new URLSearchParams(search)) {
      if (!KEY.test(key) || !VALUE.test(value)) {
        console.warn(`page: ignored query parameter "${key.slice(0, 40)}"`);
        continue;
      }
      if (value === '' || value === '1' || value === 'true') {
        out.push(`--${key}`);
      } else if (value !== '0' && value !== 'false') {
        out.push(`--${key}`, value);
      }
    }
    return out;
  }
  velquin.args = programArguments(location.search);

  // ---------------------------------------------------------------------------------------------
  // Loading screen: wasm bytes (our own fetch, below) and packed data (emscripten's status text)
  // add up to one bar. Totals arrive as each download starts.
  const parts = { wasm: { loaded: 0, total: 0 }, data: { loaded: 0, total: 0 } };
  function showProgress() {
    let loaded = 0;
    let total = 0;
    for (const p of Object.values(parts)) {
      loaded += p.loaded;
      total += p.total;
    }
    const f = total > 0 ? Math.min(1, loaded / total) : 0;
    velquin.progress = f;
    loadingBar.style.width = `${(f * 100).toFixed(1)}%`;
    loadingText.textContent = f < 1 ? `Loading… ${Math.floor(f * 100)}%` : 'Starting…';
  }

  function showMessage(title, detail) {
    document.getElementById('message-title').textContent = title;
    document.getElementById('message-detail').textContent = detail || '';
    loadingScreen.hidden = true;
    messageScreen.hidden = false;
  }

  // The first failure names the cause; what follows from it (a lost context makes the frame
  // loop end, for one) is only logged.
  function fail(title, detail) {
    const text = `${title}${detail ? ': ' + detail : ''}`;
    if (velquin.failed) {
      console.warn(`page: then ${text}`);
      return;
    }
    velquin.failed = text;
    console.error(`page: ${text}`);
    showMessage(title, detail);
    if (window.Module && typeof Module.pauseMainLoop === 'function') Module.pauseMainLoop();
  }

  document.getElementById('reload').addEventListener('click', () => location.reload());

  // Fetches `url` as bytes, reporting progress into `part`. Content-Length is only a hint: a
  // server that compresses announces fewer bytes than the body gives. The bytes come from the
  // response itself, which settles when the network says the request is complete; a copy of the
  // body is only counted for the progress (a body read to its end through a stream reader alone
  // can leave the browser reporting the request as cancelled).
  async function fetchWithProgress(url, part) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
    part.total = Number(response.headers.get('Content-Length')) || 0;
    showProgress();
    let finished = false;  // a late chunk of the copy must not move the bar back
    if (response.body) {
      const reader = response.clone().body.getReader();
      (async () => {
        let at = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (done || finished) break;
          at += value.length;
          part.loaded = at;
          part.total = Math.max(part.total, at);
          showProgress();
        }
      })().catch(() => {});  // progress only: the bytes below are what counts
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    finished = true;
    part.loaded = part.total = bytes.length;
    showProgress();
    return bytes;
  }

  // ---------------------------------------------------------------------------------------------
  // Browser gestures: no scrolling, pinch or double-tap zoom, no long-press menu. Buttons of the
  // page itself keep their clicks; the canvas's touches are the backend's (it prevents their
  // emulated mouse events, so one touch is one input).
  const notOnButton = (e) => !(e.target instanceof HTMLButtonElement);
  for (const type of ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick']) {
    document.addEventListener(type, (e) => {
      if (notOnButton(e) && e.cancelable) e.preventDefault();
    }, { passive: false });
  }
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('wheel', (e) => { if (e.ctrlKey) e.preventDefault(); }, { passive: false });

  // navigator.vibrate before the first tap makes Chromium log a console error; such a pulse could
  // not be felt anyway, so it is dropped quietly.
  if (typeof navigator.vibrate === 'function') {
    const vibrate = navigator.vibrate.bind(navigator);
    navigator.vibrate = (pattern) => {
      if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return false;
      return vibrate(pattern);
    };
  }

  // A lost context takes every GL object with it. The program pauses and remakes them all when the
  // browser gives the context back (it asks for that by preventing the loss's default), so most
  // losses pass unseen. The message shows only when the context stays away: the browser refused
  // to restore it (or has not within a few seconds); a late restore still takes it away again.
  const RESTORE_WAIT_MS = 4000;
  let lostTimer = 0;
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    velquin.contextLost = true;
    velquin.contextLosses += 1;
    console.warn('page: WebGL context lost; waiting for the browser to restore it');
    clearTimeout(lostTimer);
    lostTimer = setTimeout(() => {
      if (!velquin.contextLost || velquin.failed) return;
      showMessage('The graphics stopped',
          'The browser took the WebGL context away and did not give it back (another app may ' +
          'need the graphics memory). Reload to go on; your progress is saved.');
    }, RESTORE_WAIT_MS);
  });
  canvas.addEventListener('webglcontextrestored', () => {
    clearTimeout(lostTimer);
    velquin.contextLost = false;
    console.log('page: WebGL context restored');
    if (!velquin.failed) messageScreen.hidden = true;
  });

  // ---------------------------------------------------------------------------------------------
  // Log lines may carry colour tags ("<color=#FF0000>text</color>", or a colour name); the console
  // shows them as %c styles and the text between the tags byte for byte (a literal % is doubled
  // so the console does not read it as a directive). A line without tags goes out as it is.
  const TAG = /<color=(#[0-9A-Fa-f]{6}|[A-Za-z]+)>|<\/color>/g;
  function consoleArgs(line) {
    if (!line.includes('<color=')) return [line];
    let format = '';
    const styles = [];
    const stack = [];
    let at = 0;
    const text = (s) => {
      if (!s) return;
      format += `%c${s.replace(/%/g, '%%')}`;
      styles.push(stack.length ? `color:${stack[stack.length - 1]}` : '');
    };
    for (const m of line.matchAll(TAG)) {
      if (m[1] === undefined && stack.length === 0) continue;  // a stray </color> stays text
      text(line.slice(at, m.index));
      at = m.index + m[0].length;
      if (m[1] !== undefined) stack.push(m[1]); else stack.pop();
    }
    text(line.slice(at));
    return [format, ...styles];
  }
  velquin.consoleArgs = consoleArgs;

  // ---------------------------------------------------------------------------------------------
  // The Module velquin.js picks up.
  let lastErrorLine = '';
  window.Module = {
    canvas,
    arguments: velquin.args,
    print: (text) => console.log(...consoleArgs(text)),
    printErr: (text) => {
      lastErrorLine = text;
      console.warn(...consoleArgs(text));
    },
    // The program ends only on a failure: main() returned a code (a bad argument, no WebGL2)
    // or the frame loop stopped (no code). Its last error line says why.
    onExit: (code) => {
      if (code === 0) return;
      const reason = lastErrorLine || 'no reason given';
      fail('The game stopped', typeof code === 'number' ? `${reason} (exit code ${code})` : reason);
    },
    // Emscripten reports packed-data downloads as "Downloading data... (loaded/total)".
    setStatus: (text) => {
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) {
        parts.data.loaded = Number(m[1]);
        parts.data.total = Number(m[2]);
        showProgress();
      }
    },
    instantiateWasm(imports, receive) {
      fetchWithProgress('velquin.wasm', parts.wasm)
          .then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((result) => receive(result.instance, result.module))
          .catch((e) => fail('The game could not load', String(e && e.message || e)));
      return {};  // filled in asynchronously
    },
    onAbort: (what) => fail('The game stopped', String(what)),
    // The frame loop ended without the program exiting (the graphics could not be made again
    // after a context loss, for one): its last error line says why.
    onFrameLoopEnd: () => fail('The game stopped', lastErrorLine || 'the frame loop ended'),
    postRun: [() => {
      // The main loop's frame callback was registered in main(); the next animation frame
      // after it has the first picture on screen.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (velquin.failed) return;
        velquin.ready = true;
        velquin.firstFrameMs = Math.round(performance.now() - startedAt);
        loadingScreen.hidden = true;
      }));
    }],
  };

  window.addEventListener('error', (e) => {
    if (!velquin.ready && !velquin.failed) fail('The game could not start', e.message);
  });
  showProgress();

  const program = document.createElement('script');
  program.src = 'velquin.js';
  program.async = true;
  program.onerror = () => fail('The game could not load', 'velquin.js is missing');
  document.body.appendChild(program);
})();
