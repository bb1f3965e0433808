// Page glue of the web build: sets up the emscripten Module before velquin.js runs, shows the
// loading progress (wasm and packed data), turns the URL's query into program arguments, blocks
// the browser's own touch gestures, waits out a lost WebGL context (a reload button only when the
// browser does not restore it), and
// exposes window.velquin for tests. Input, canvas sizing, storage, haptics and visibility are the
// C++ web backend's; the contract between the two sides is in docs/web.md.
'use strict';

(function () {
  // Start-up phases on the performance timeline ("velquin:<name>"; bench/web/trace.js reads them).
  const mark = (name) => performance.mark(`velquin:${name}`);
  mark('page.js');
  const canvas = document.getElementById('canvas');
  const loadingScreen = document.getElementById('loading');
  const loadingBar = document.getElementById('loading-bar');
  const loadingText = document.getElementById('loading-text');
  const messageScreen = document.getElementById('message');

  // ---------------------------------------------------------------------------------------------
  // State seen by tests and by the page itself.
  const velquin = {
    ready: false,          // true once the first frame is on screen
    firstFrameMs: null,    // navigation start to first frame on screen, milliseconds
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
  // Loading screen. The bar follows the bytes that have arrived (after any content decoding, the
  // program's own bytes) against the real sizes the build wrote into the page; a server's
  // Content-Length is the compressed size and is not used. Downloads fill the bar to 90 %, the
  // program standing (compiled, started) to 95 %, and only the first frame on screen to 100 %.
  // It never moves back.
  const SIZES = {};  // file name -> bytes, from <meta name="velquin-sizes" content="a=1 b=2">
  for (const item of (document.querySelector('meta[name="velquin-sizes"]')?.content || '')
      .split(/\s+/)) {
    const [name, bytes] = item.split('=');
    if (name && Number(bytes) > 0) SIZES[name] = Number(bytes);
  }
  const parts = { wasm: { loaded: 0, total: SIZES['velquin.wasm'] || 0 } };
  if (SIZES['velquin.data']) parts.data = { loaded: 0, total: SIZES['velquin.data'] };
  const STAGE = { download: 0, started: 1, drawn: 2 };
  let stage = STAGE.download;
  let shown = 0;
  velquin.progressLog = [];  // [milliseconds since navigation, fraction] at every change
  function showProgress() {
    let loaded = 0;
    let total = 0;
    for (const p of Object.values(parts)) {
      loaded += Math.min(p.loaded, p.total || p.loaded);
      total += p.total || p.loaded;
    }
    const downloaded = total > 0 ? loaded / total : 0;
    const f = stage === STAGE.drawn ? 1 : stage === STAGE.started ? 0.95 : 0.9 * downloaded;
    if (f <= shown && shown > 0) return;
    shown = f;
    velquin.progress = f;
    velquin.progressLog.push([Math.round(performance.now()), f]);
    loadingBar.style.width = `${(f * 100).toFixed(1)}%`;
    loadingText.textContent = stage === STAGE.drawn ? 'Ready' :
        downloaded < 1 ? `Loading… ${Math.floor(f * 100)}%` : `Starting… ${Math.floor(f * 100)}%`;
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
  }

  document.getElementById('reload').addEventListener('click', () => location.reload());

  // The program is compiled while it streams in (WebAssembly.compileStreaming on the response,
  // which needs it served as application/wasm), and the bar counts a copy of the same stream as it
  // arrives. Started as soon as this script runs (the page's <head> already asked for the file),
  // in parallel with velquin.js; velquin.js then only instantiates the compiled module with its
  // imports. (The compiler consumes the response itself: a body read through a JS reader instead
  // is reported by the browser as aborted on a slow line, though every byte arrived.)
  async function compileStreaming(url, part) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
    const type = response.headers.get('Content-Type') || '';
    const streaming = typeof WebAssembly.compileStreaming === 'function' &&
        type.startsWith('application/wasm') && response.body;
    if (!streaming) {
      console.warn(`page: ${url} compiled after its download (served as "${type}")`);
      const bytes = await response.arrayBuffer();
      part.loaded = bytes.byteLength;
      showProgress();
      return WebAssembly.compile(bytes);
    }
    const reader = response.clone().body.getReader();
    (async () => {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        part.loaded += value.byteLength;
        showProgress();
      }
    })().catch(() => {});  // the count only; the compiler has the bytes
    return WebAssembly.compileStreaming(response);
  }
  const wasmModule = compileStreaming('velquin.wasm', parts.wasm);
  wasmModule.then(() => mark('compiled'), () => {});

  // Making the WebGL context takes the browser 20 ms and more (its command buffer, the drawing
  // buffer), and the main thread waits for it all along. The program makes it as it starts
  // (web_backend.cpp). While the program is still downloading, though, the main thread has nothing
  // else to do: when the download is still going EARLY_CONTEXT_MS after this script ran (a slow
  // line), the page makes it then, with the same attributes, and the browser hands the program
  // this very context. (Made here at once, it held a quick start up: the browser's GPU side is
  // busy with the new page's first frames then, and the wait was about twice as long.)
  // The drawing buffer gets the size the program gives it (web_backend.cpp: the CSS box times the
  // device pixel ratio, at most 3) before the context exists: resized later, it would be made twice.
  const box = canvas.getBoundingClientRect();
  const ratio = Math.min(Math.max(window.devicePixelRatio || 1, 1), 3);
  if (box.width > 0 && box.height > 0) {
    canvas.width = Math.round(box.width * ratio);
    canvas.height = Math.round(box.height * ratio);
  }
  const EARLY_CONTEXT_MS = 50;
  setTimeout(() => {
    if (parts.wasm.loaded >= parts.wasm.total) return;  // here already, or the program started
    try {
      canvas.getContext('webgl2', { alpha: false, depth: false, stencil: false, antialias: false,
        premultipliedAlpha: true, preserveDrawingBuffer: false });
    } catch (_) { /* the program reports a missing WebGL2 itself */ }
  }, EARLY_CONTEXT_MS);
  // The loading screen is for a slow line or a slow phone: it comes when the downloads take more
  // than LOADING_AFTER_MS, or the start more than a second. A quick start goes from the page's
  // colour straight to the game, with no loading screen flashing up for a moment (the browser's
  // drawing of it held the first picture up, and so did its first frames the context's making
  // waits for, which is why it is not in the page from the start: index.html).
  const LOADING_AFTER_MS = 200;
  const showLoading = (downloadsOnly) => {
    if (velquin.failed || stage === STAGE.drawn) return;
    if (!downloadsOnly || stage === STAGE.download) loadingScreen.hidden = false;
  };
  setTimeout(() => showLoading(true), LOADING_AFTER_MS);
  setTimeout(() => showLoading(false), 1000);
  wasmModule.catch(() => {});  // reported when velquin.js asks for it (instantiateWasm below)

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

  // The first picture is drawn in an animation frame callback: the loading screen leaves with
  // that frame (the compositor no longer draws it over the game), and the picture is on screen
  // when the next frame begins. The callback asked for here runs first in that next frame, before
  // the program's own (which asks for its next one only when its callback returns), so the time
  // is taken as the frame begins, not after the program's second frame.
  function firstFrameDrawn() {
    if (velquin.failed) return;
    stage = STAGE.drawn;
    showProgress();
    loadingScreen.hidden = true;
    requestAnimationFrame(() => {
      if (velquin.failed) return;
      velquin.ready = true;
      velquin.firstFrameMs = Math.round(performance.now());  // since the navigation began
      mark('first frame');
      keepForOffline();
    });
  }

  // ---------------------------------------------------------------------------------------------
  // The Module velquin.js picks up.
  let lastErrorLine = '';
  const frameTimes = new Float64Array(600);
  let frameCount = 0;
  velquin.frameTimes = () => Array.from(frameTimes.subarray(0, Math.min(frameCount,
      frameTimes.length)));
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
    instantiateWasm(imports, receive) {
      mark('velquin.js');
      wasmModule
          .then((module) => WebAssembly.instantiate(module, imports)
              .then((instance) => {
                mark('instantiated');
                receive(instance, module);
              }))
          .catch((e) => fail('The game could not load', String(e && e.message || e)));
      return {};  // filled in asynchronously
    },
    // Every download is in and the program is about to run main().
    onRuntimeInitialized: () => {
      mark('runtime');
      for (const p of Object.values(parts)) p.loaded = p.total = Math.max(p.total, p.loaded);
      stage = STAGE.started;
      showProgress();
    },
    onAbort: (what) => fail('The game stopped', String(what)),
    // The program's own time of each frame (milliseconds), the last 600: the frame bench reads it.
    // Called from inside the program's animation frame callback, once its frame is drawn.
    onFrameDone: (ms) => {
      frameTimes[frameCount++ % frameTimes.length] = ms;
      if (frameCount === 1) firstFrameDrawn();
    },
    // The frame loop ended without the program exiting (the graphics could not be made again
    // after a context loss, for one): its last error line says why.
    onFrameLoopEnd: () => fail('The game stopped', lastErrorLine || 'the frame loop ended'),
    postRun: [() => mark('main returned')],
  };
  // Emscripten reports packed-data downloads as "Downloading data... (loaded/total)". Only a page
  // with packed data is given the hook: with one, the runtime starts main() from a timer instead
  // of at once (a frame or more later).
  if (parts.data) {
    window.Module.setStatus = (text) => {
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) {
        parts.data.loaded = Number(m[1]);
        showProgress();
      }
    };
  }

  // ---------------------------------------------------------------------------------------------
  // Recorded input (?record=1): the program keeps every input event it applies, per step, in the
  // text form of the native --record (the seed, the way, the sizes and the saved values the run
  // started from in its first line). velquin.recording() is the text so far (null when the page
  // does not record); velquin.saveRecording() downloads it, as Ctrl+S (Cmd+S) and the page's
  // "Save recording" button do. `velquin --headless --replay FILE` plays the run again.
  velquin.recording = () => {
    const fn = window.Module && Module._velquin_recording_text;
    const ptr = velquin.ready && typeof fn === 'function' ? fn() : 0;
    return ptr ? Module.UTF8ToString(ptr) : null;
  };
  velquin.saveRecording = (name) => {
    const text = velquin.recording();
    if (text === null) return null;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = name ||
        `velquin-${/seed=(\d+)/.exec(text)[1]}-${/frames=(\d+)/.exec(text)[1]}.txt`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    return link.download;
  };
  if (velquin.args.includes('--record')) {
    addEventListener('keydown', (e) => {
      if ((e.ctrlKey || e.metaKey) && e.code === 'KeyS') {
        e.preventDefault();
        velquin.saveRecording();
      }
    });
    const save = document.createElement('button');
    save.id = 'save-recording';
    save.textContent = 'Save recording';
    save.style.cssText = 'position:fixed;left:8px;bottom:8px;z-index:1;padding:6px 12px;' +
        'font-size:12px;opacity:0.8';
    save.addEventListener('click', () => velquin.saveRecording());
    document.body.appendChild(save);
  }

  // ---------------------------------------------------------------------------------------------
  // Offline and installable (a page built OFFLINE links its manifest): the service worker sw.js
  // keeps this build's files, so the next visit needs no network. Registered once the game is on
  // screen, so its downloads never compete with the start. velquin.offline: 'none' (no service
  // worker here), 'pending', 'ready' (this build's files are kept), or the failure's text.
  velquin.offline = 'none';
  function keepForOffline() {
    if (!document.querySelector('link[rel="manifest"]') || !('serviceWorker' in navigator)) return;
    velquin.offline = 'pending';
    navigator.serviceWorker.register('sw.js')
        .then(() => navigator.serviceWorker.ready)
        .then(() => { velquin.offline = 'ready'; })
        .catch((e) => {
          velquin.offline = `failed: ${e && e.message || e}`;
          console.warn(`page: the game cannot be kept for offline play: ${velquin.offline}`);
        });
  }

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
