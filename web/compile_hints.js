// Marks the functions the page calls while it starts (web/startup-functions.txt) as "compile
// first" in velquin.wasm, in a `metadata.code.compilation_priority` section. A browser that reads
// the section compiles them with the module, on its compiler threads, instead of one by one on the
// main thread at their first call (docs/web.md, "Compile hints"); one that does not read it skips
// it like any custom section. The build runs it after the link of the game's page:
//   node web/compile_hints.js <page-dir> <symbols-file> <startup-functions.txt>
// A fresh link leaves its symbol map (--emit-symbol-map) in the page as velquin.js.symbols: the
// tool marks velquin.wasm and moves the map to <symbols-file>. Without one (no new link) there is
// nothing to do. The map gives each function's index by name; a listed name the program no
// longer has is left out and counted in the line the tool prints.
'use strict';

const fs = require('fs');
const path = require('path');

const SECTION = 'metadata.code.compilation_priority';
const CODE = 10;
const CUSTOM = 0;
const PRIORITY = 0;  // the highest: compiled before the module is ready

function uleb(n) {
  const out = [];
  do {
    let b = n & 0x7f;
    n = Math.floor(n / 128);
    if (n) b |= 0x80;
    out.push(b);
  } while (n);
  return out;
}

function readUleb(bytes, at) {
  let value = 0;
  let scale = 1;
  for (;;) {
    if (at >= bytes.length) throw new Error('truncated number');
    const b = bytes[at++];
    value += (b & 0x7f) * scale;
    scale *= 128;
    if (b < 0x80) return [value, at];
  }
}

// The module's sections: { id, start, end (whole section), body (payload start), name }.
function sections(bytes) {
  if (bytes.length < 8 || bytes.readUInt32LE(0) !== 0x6d736100) {
    throw new Error('not a WebAssembly module');
  }
  const out = [];
  for (let at = 8; at < bytes.length;) {
    const start = at;
    const id = bytes[at++];
    let size;
    [size, at] = readUleb(bytes, at);
    const end = at + size;
    if (end > bytes.length) throw new Error('truncated section');
    const s = { id, start, end, body: at, name: null };
    if (id === CUSTOM) {
      const [length, p] = readUleb(bytes, at);
      s.name = bytes.toString('utf8', p, p + length);
    }
    out.push(s);
    at = end;
  }
  return out;
}

// How many functions the module has: the imported ones first, then those with bodies. Node's own
// WebAssembly reads the imports (and refuses a module that is not valid).
function functionCount(bytes, list) {
  const imported = WebAssembly.Module.imports(new WebAssembly.Module(bytes))
    .filter((i) => i.kind === 'function').length;
  const code = list.find((s) => s.id === CODE);
  return imported + (code ? readUleb(bytes, code.body)[0] : 0);
}

// "12:eng::World::step\28float\29" lines: the names with the map's escapes (\28 for "(") undone.
function readSymbols(text) {
  const byName = new Map();
  for (const line of text.split('\n')) {
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    const index = Number(line.slice(0, colon));
    if (!Number.isInteger(index)) continue;
    const name = line.slice(colon + 1)
      .replace(/\\([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
    byName.set(name, index);
  }
  return byName;
}

// The list: one function name a line; blank lines and lines starting with "#" are left out.
function readList(text) {
  return text.split('\n').map((l) => l.trimEnd()).filter((l) => l && !l.startsWith('#'));
}

function hintSection(indices) {
  const name = Buffer.from(SECTION, 'utf8');
  const body = [...uleb(name.length), ...name, ...uleb(indices.length)];
  const hint = uleb(PRIORITY);
  // Per function: its index, the hint's byte offset in the body (0: the whole function), the
  // hint's length, the priority.
  for (const i of indices) body.push(...uleb(i), 0, ...uleb(hint.length), ...hint);
  return Buffer.from([CUSTOM, ...uleb(body.length), ...body]);
}

// The module with the hint section for `names` (replacing one already there), and what was found.
function addHints(wasm, symbolsText, names) {
  const list = sections(wasm);
  const count = functionCount(wasm, list);
  const byName = readSymbols(symbolsText);
  const indices = new Set();
  let missing = 0;
  for (const n of names) {
    const i = byName.get(n);
    if (i === undefined || i >= count) {
      ++missing;
    } else {
      indices.add(i);
    }
  }
  const sorted = [...indices].sort((a, b) => a - b);
  const code = list.find((s) => s.id === CODE);
  if (!code) throw new Error('the module has no code section');
  const parts = [wasm.subarray(0, 8)];
  for (const s of list) {
    if (s.id === CUSTOM && s.name === SECTION) continue;
    // Hints for the code come before it, where a browser reads them as the code streams in.
    if (s === code && sorted.length) parts.push(hintSection(sorted));
    parts.push(wasm.subarray(s.start, s.end));
  }
  return { wasm: Buffer.concat(parts), hinted: sorted.length, missing, functions: count };
}

function main(argv) {
  if (argv.length !== 3) {
    console.error('usage: node web/compile_hints.js <page-dir> <symbols-file> <list>');
    return 2;
  }
  const [page, symbolsFile, listFile] = argv;
  const fresh = path.join(page, 'velquin.js.symbols');
  if (!fs.existsSync(fresh)) return 0;
  const wasmFile = path.join(page, 'velquin.wasm');
  try {
    const r = addHints(fs.readFileSync(wasmFile), fs.readFileSync(fresh, 'utf8'),
      readList(fs.readFileSync(listFile, 'utf8')));
    fs.writeFileSync(wasmFile, r.wasm);
    // Moved only once the module is marked: a failed step is tried again by the next build.
    fs.renameSync(fresh, symbolsFile);
    console.log(`compile hints: ${r.hinted} of the program's ${r.functions} functions marked ` +
      'to compile first' + (r.missing ? `; ${r.missing} listed names not in the program ` +
      '(bench/web/startup-functions.js makes the list again)' : ''));
    return 0;
  } catch (e) {
    console.error(`compile hints: ${wasmFile}: ${e.message}`);
    return 1;
  }
}

module.exports = { addHints, readList, readSymbols, SECTION };

if (require.main === module) process.exitCode = main(process.argv.slice(2));
