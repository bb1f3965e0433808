// The start-up functions marked "compile first" in velquin.wasm: the build step that writes the
// hint section (on a small hand-made module), and the built page in a browser told to read it,
// which then compiles the start's functions with the module instead of on their first call.
'use strict';

const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('./harness');
const hints = require('../../web/compile_hints');

const TOOL = path.join(__dirname, '..', '..', 'web', 'compile_hints.js');

// A module importing a function, a memory, a global and an exception tag, with three functions
// of its own (indices 1 to 3 after the imported one) and a custom section after the code.
function smallModule() {
  const section = (id, bytes) => [id, bytes.length, ...bytes];
  const text = (s) => [s.length, ...Buffer.from(s)];
  return Buffer.from([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    ...section(1, [1, 0x60, 0, 0]),
    ...section(2, [4, ...text('env'), ...text('f'), 0, 0, ...text('env'), ...text('m'), 2, 0, 1,
      ...text('env'), ...text('g'), 3, 0x7f, 0, ...text('env'), ...text('t'), 4, 0, 0]),
    ...section(3, [3, 0, 0, 0]),
    ...section(10, [3, 2, 0, 0x0b, 2, 0, 0x0b, 2, 0, 0x0b]),
    ...section(0, [...text('other'), 1, 2, 3]),
  ]);
}
const SYMBOLS = '0:f\n1:first\\28int\\2c\\20float\\29\n2:second\n3:third\n';

// Section ids in order, and the hint section's entries as [function, offset, length, priority].
function layout(wasm) {
  const ids = [];
  for (let at = 8; at < wasm.length;) {
    ids.push(wasm[at]);
    at += 2 + wasm[at + 1];  // every size here fits one byte
  }
  const found = WebAssembly.Module.customSections(new WebAssembly.Module(wasm), hints.SECTION);
  const entries = [];
  for (const s of found) {
    const b = new Uint8Array(s);
    for (let i = 1; i < b.length; i += 4) entries.push([...b.subarray(i, i + 4)]);
  }
  return { ids, sections: found.length, entries };
}

describe('compile hints', () => {
  it('marks the listed functions by name, before the code, once however often it runs', () => {
    const list = hints.readList('# comment\nfirst(int, float)\n\nthird\ngone\n');
    assert.deepEqual(list, ['first(int, float)', 'third', 'gone']);
    const once = hints.addHints(smallModule(), SYMBOLS, list);
    assert.deepEqual([once.hinted, once.missing, once.functions], [2, 1, 4]);
    assert.ok(WebAssembly.validate(once.wasm));
    assert.deepEqual(layout(once.wasm), {
      ids: [1, 2, 3, 0, 10, 0], sections: 1, entries: [[1, 0, 1, 0], [3, 0, 1, 0]],
    });
    // Again with another list: the section is replaced, not added; no names, no section.
    const twice = hints.addHints(once.wasm, SYMBOLS, ['second']);
    assert.deepEqual(layout(twice.wasm).entries, [[2, 0, 1, 0]]);
    assert.equal(layout(twice.wasm).sections, 1);
    assert.deepEqual(layout(hints.addHints(once.wasm, SYMBOLS, []).wasm).ids, [1, 2, 3, 10, 0]);
  });

  it('leaves out names of another build and refuses what is not a module', () => {
    // A symbol map with more functions than the module has (a stale map) marks nothing beyond it.
    const r = hints.addHints(smallModule(), SYMBOLS + '9:later\n', ['later', 'third']);
    assert.deepEqual([r.hinted, r.missing], [1, 1]);
    assert.throws(() => hints.addHints(Buffer.from('not wasm at all'), SYMBOLS, []),
      /not a WebAssembly module/);
    assert.throws(() => hints.addHints(smallModule().subarray(0, 30), SYMBOLS, []),
      /truncated/);
  });

  it('runs once per link: only a fresh symbol map in the page is taken, then moved out', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vq-hints-'));
    try {
      const page = path.join(dir, 'site');
      fs.mkdirSync(page);
      fs.writeFileSync(path.join(page, 'velquin.wasm'), smallModule());
      fs.writeFileSync(path.join(dir, 'list.txt'), 'third\n');
      const run = () => execFileSync(process.execPath,
        [TOOL, page, path.join(dir, 'velquin.js.symbols'), path.join(dir, 'list.txt')]).toString();
      assert.equal(run(), '');  // no link since: nothing to do
      fs.writeFileSync(path.join(page, 'velquin.js.symbols'), SYMBOLS);
      assert.match(run(), /^compile hints: 1 of the program's 4 functions marked/);
      assert.ok(!fs.existsSync(path.join(page, 'velquin.js.symbols')));
      assert.equal(fs.readFileSync(path.join(dir, 'velquin.js.symbols'), 'utf8'), SYMBOLS);
      assert.deepEqual(layout(fs.readFileSync(path.join(page, 'velquin.wasm'))).entries,
        [[3, 0, 1, 0]]);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  // Needs V8's switch for reading the section (this Chromium reads it only when told to).
  it('has a browser that reads them compile the start-up functions with the module', async () => {
    const game = h.pages().find((p) => p.name === 'game');
    assert.ok(game, 'the game page is built');
    const server = await h.serve(game.dir);
    const lazy = {};
    try {
      for (const read of [false, true]) {
        const browser = await h.launch([`--js-flags=--${read ? '' : 'no-'}wasm-compilation-hints`]);
        try {
          const context = await h.phoneContext(browser);
          const page = await context.newPage();
          lazy[read] = (await h.firstCallCompiles(browser, page, server.url)).length;
        } finally {
          await browser.close();
        }
      }
    } finally {
      server.stop();
    }
    // Read, the listed functions are compiled already; what is left is what the list lacks.
    assert.ok(lazy.false > 500, `without the hints: ${lazy.false} first-call compilations`);
    assert.ok(lazy.true < lazy.false / 5, `with them: ${lazy.true} (without: ${lazy.false})`);
  });
});
