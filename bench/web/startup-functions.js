// Makes web/startup-functions.txt again: the program's functions that a second visit of the page
// calls before its first frame is on screen, by name. The build marks them "compile first" in
// velquin.wasm (web/compile_hints.js). Run it after changes to what the start-up calls (the build
// prints how many listed names it no longer finds), on a page built from the same sources:
//   bash scripts/build-web.sh build-web velquin_page
//   NODE_PATH=web/node_modules node bench/web/startup-functions.js [build-dir] [--loads N]
// Functions come from Chromium's trace (wasm.CompileLazy events, with the browser told to ignore
// the hints, so it compiles every function on its first call), names from the symbol map the link
// writes beside the page (<build-dir>/velquin.js.symbols). A function seen in any load is listed.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const h = require('../../tests/web/harness');
const { readSymbols } = require('../../web/compile_hints');

const ROOT = path.resolve(__dirname, '..', '..');
const argv = process.argv.slice(2);
const loadsAt = argv.indexOf('--loads');
const LOADS = loadsAt >= 0 ? Number(argv[loadsAt + 1]) : 3;
const BUILD = path.resolve(argv.find((a, i) => !a.startsWith('--') && argv[i - 1] !== '--loads') ||
  path.join(ROOT, 'build-web'));
const SITE = path.join(BUILD, 'site');
const SYMBOLS = path.join(BUILD, 'velquin.js.symbols');
const OUT = path.join(ROOT, 'web', 'startup-functions.txt');

// Function indices compiled on first call from the navigation to the first frame on screen.
async function secondVisit(browser, url) {
  const context = await h.phoneContext(browser);
  try {
    return await h.firstCallCompiles(browser, await h.secondVisitTab(context, url), url);
  } finally {
    await context.close();
  }
}

(async () => {
  for (const f of [path.join(SITE, 'velquin.wasm'), SYMBOLS]) {
    if (!fs.existsSync(f)) throw new Error(`${f} is missing; build the page first`);
  }
  const names = new Map([...readSymbols(fs.readFileSync(SYMBOLS, 'utf8'))].map(([n, i]) => [i, n]));
  const server = await h.serve(SITE);
  // The hints already in the page must not hide the functions they name.
  const browser = await h.launch(['--js-flags=--no-wasm-compilation-hints']);
  const seen = new Set();
  try {
    for (let i = 0; i < LOADS; ++i) {
      for (const index of await secondVisit(browser, server.url)) seen.add(index);
    }
  } finally {
    await browser.close();
    server.stop();
  }
  const listed = [...seen].map((i) => names.get(i)).filter(Boolean).sort();
  const header = [
    '# The functions a second visit of the page calls before its first frame is on screen, by',
    '# name: the build marks them "compile first" (web/compile_hints.js, docs/web.md "Compile',
    '# hints"). Made by bench/web/startup-functions.js; do not edit by hand.',
  ];
  fs.writeFileSync(OUT, [...header, ...listed, ''].join('\n'));
  console.log(`startup-functions: ${listed.length} functions (${LOADS} loads) in ${OUT}`);
})().catch((e) => {
  console.error(`startup-functions: ${e.message}`);
  process.exit(1);
});
