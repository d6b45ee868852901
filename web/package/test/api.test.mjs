// The package's calls against the native program: the compile's .PLW and
// diagnostics, the import's text, the exports' bytes, the player's samples
// against the native render's, the language server's answers against the
// native server's; and the instance after broken and empty inputs.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";

import { assertSame, entry, examples, fixtures, imports, native, packageDir, pkg, runNative,
         wavSamples } from "./native.mjs";

const dz = await pkg.load();
const demo = examples.find((e) => e.name == "demo.mus").bytes;

// The diagnostics as the native program prints them (byte columns).
function gnuLines(file, diagnostics) {
  return diagnostics.map((d) => {
    const at = d.line == 0 ? "" : d.byteColumn == 0 ? `:${d.line}` : `:${d.line}:${d.byteColumn}`;
    return `${file}${at}: ${d.severity}: ${d.message}`;
  });
}

function nativeDiagnostics(stderr, file) {
  return stderr.toString().split("\n").filter((l) => l.startsWith(`${file}:`));
}

// A source whose findings stand after characters of two and four UTF-8
// bytes (one and two UTF-16 code units).
const wide = "SPEED fast\n; \u00e9\n4C 1\n\u00e9\u20ac 4C\n4C 1 \u00e9 x\n" +
             "MOV X1 \u00e9\u{1F600} zz\nENDPLW\n";

test("compile gives the native .PLW, phase map and diagnostics", () => {
  for (const { name, bytes } of [...examples, ...fixtures, { name: "wide.mus", bytes: wide }]) {
    for (const werror of [false, true]) {
      const args = werror ? ["--compile", "-o", "out.plw", "-Werror", name]
                          : ["--compile", "-o", "out.plw", name];
      const nat = runNative(args, { [name]: bytes });
      const c = dz.compile(bytes, { name, werror });
      assert.equal(c.ok, nat.code == 0, `${name}: ok`);
      if (c.ok) {
        assert.ok(Buffer.from(c.plw).equals(nat.files["out.plw"]), `${name}: .PLW`);
        const map = runNative(["--compile", "--map", name], { [name]: bytes }).stdout.toString();
        assert.deepEqual(c.phaseLines, map.split("\n").filter(Boolean).map((l) => +l.split(" ")[1]),
                         `${name}: phase lines`);
        assert.equal(c.phases, c.phaseLines.length);
      } else {
        assert.equal(c.plw, null);
        const error = nat.stderr.toString().split("\n").find((l) => l.startsWith("! "));
        if (error) assert.ok(c.log.includes(error), `${name}: the error line`);
      }
      assert.deepEqual(gnuLines(name, c.diagnostics), nativeDiagnostics(nat.stderr, name),
                       `${name}: diagnostics`);
    }
  }
  // The columns in UTF-16 code units, the end past the word named.
  const found = dz.compile(wide, { name: "wide.mus" }).diagnostics
      .map(({ line, column, endColumn, byteColumn }) => [line, column, endColumn, byteColumn]);
  assert.deepEqual(found, [[4, 1, 3, 1], [5, 6, 7, 6], [6, 8, 11, 8], [6, 12, 14, 15]]);
});

test("importTune gives the native listing's text and diagnostics", () => {
  const options = [{}, { transpose: 5 }, { seconds: 2 }];
  const midiOptions = [{ channel: 1 }, { track: 2 }, { voice: "lowest" }];
  for (const { name, bytes } of imports) {
    for (const o of name.endsWith(".mid") ? [...options, ...midiOptions] : options) {
      const args = ["--list"];
      if (o.transpose != null) args.push("--transpose", String(o.transpose));
      if (o.seconds != null) args.push("--seconds", String(o.seconds));
      if (o.channel != null) args.push("--channel", String(o.channel));
      if (o.track != null) args.push("--track", String(o.track));
      if (o.voice != null) args.push("--voice", o.voice);
      const nat = runNative([...args, name], { [name]: bytes });
      const t = dz.importTune(bytes, { name, ...o });
      const what = `${name} ${JSON.stringify(o)}`;
      assert.equal(t.ok, nat.code == 0, `${what}: ok`);
      if (t.ok) assert.equal(t.text, nat.stdout.toString(), `${what}: text`);
      // The native listing also compiles the text made: its own findings
      // come after the import's.
      const said = nativeDiagnostics(nat.stderr, name);
      assert.deepEqual(gnuLines(name, t.diagnostics), said.slice(0, t.diagnostics.length), what);
    }
  }
});

// Each voice the list gives is one the native import takes, with as many
// notes as its listing says; a channel the list leaves out has none there.
test("midiVoices lists the voices --channel and --track take", () => {
  for (const { name, bytes } of imports.filter((i) => i.name.endsWith(".mid"))) {
    const voices = dz.midiVoices(bytes);
    assert.ok(voices.some((v) => v.track == 0), name);
    for (const v of voices) {
      const args = ["--list", "--channel", String(v.channel)];
      if (v.track) args.push("--track", String(v.track));
      const nat = runNative([...args, name], { [name]: bytes });
      const where = v.track ? `track ${v.track}` : "every track";
      assert.match(nat.stdout.toString(),
                   new RegExp(`^; channel ${v.channel} of ${where}: ${v.notes} notes?$`, "m"),
                   `${name} ${JSON.stringify(v)}`);
      assert.ok(v.lowest <= v.highest);
    }
    // The channels of one track carry what --voices says of them.
    const listed = runNative(["--voices", name], { [name]: bytes }).stdout.toString();
    for (const v of voices.filter((v) => v.track > 0)) {
      const row = listed.split("\n").find((l) => {
        const [track, channel] = l.trim().split(/\s+/);
        return Number(track) == v.track && Number(channel) == v.channel;
      });
      assert.ok(row, `${name}: --voices lists track ${v.track} channel ${v.channel}`);
      assert.equal(row.includes("<- the tune"), v.chosen, `${name}: ${row}`);
      if (v.programName) assert.ok(row.includes(`${v.program} ${v.programName}`), `${name}: ${row}`);
    }
    assert.equal(voices.filter((v) => v.chosen).length, 1, name);
    const missing = [...Array(16).keys()].map((c) => c + 1)
        .find((c) => !voices.some((v) => v.channel == c));
    assert.notEqual(runNative(["--list", "--channel", String(missing), name], { [name]: bytes }).code,
                    0, `${name}: channel ${missing}`);
  }
  assert.throws(() => dz.midiVoices("MThd"), (e) => e instanceof pkg.DezazurError &&
                /MIDI header/.test(e.message));
});

// Every format of the program's table that this build writes, with the
// options its row takes, against the command line's file.
test("exportTune writes each format as the command line does", async () => {
  const modes = { plw: ["--compile", "-o"], pas: ["--pas", "-o"], h: ["--c", "-o"] };
  const formats = dz.exportFormats();
  assert.deepEqual(formats.slice(0, 3), ["plw", "pas", "h"]);
  for (const f of dz.renderFormats) {
    assert.equal(formats.includes(f.name), f.written, f.name);
    assert.equal(f.written, f.kind != "audio" || f.name == "wav", `${f.name}: written`);
  }
  const cases = [];
  for (const format of formats) {
    const out = `export.${format}`;
    const row = dz.renderFormats.find((f) => f.name == format);
    cases.push([format, modes[format] ? [...modes[format], out] : ["--render", out], {}]);
    if (row?.rate) cases.push([format, ["--render", out, "--rate", "22050"], { rate: 22050 }]);
    if (row?.loop) {
      cases.push([format, ["--render", out, "--loop", "--seconds", "200"], { loop: true, seconds: 200 }]);
    }
    if (row) {
      cases.push([format, ["--render", out, "--begin", "2", "--end", "4", "--once"],
                  { begin: 2, end: 4, once: true }]);
    }
  }
  for (const { name, bytes } of examples) {
    for (const [format, args, options] of cases) {
      const nat = runNative([...args, name], { [name]: bytes });
      const what = `${name} ${format} ${JSON.stringify(options)}`;
      if (nat.code != 0) {
        await assert.rejects(dz.exportTune({ name, data: bytes }, format, options),
                             (e) => e.code == nat.code && e.stderr == nat.stderr.toString(), what);
        continue;
      }
      const made = await dz.exportTune({ name, data: bytes }, format, options);
      assert.ok(Buffer.from(made).equals(nat.files[`export.${format}`]), what);
    }
  }
  await assert.rejects(dz.exportTune(demo, "flac"), /no format flac/);
});

// The player's samples, asked for in an audio worklet's blocks, against the
// native render's file. A tune that plays on is cut by the render, which
// switches the tone off 65 samples (the synthesiser's edge and one) before
// its limit: the samples before that are compared.
test("player renders the native --render's samples", async () => {
  const kSoundOut = 65;
  const ranges = [{}, { begin: 2, end: 6, once: true }, { begin: 3 }];
  for (const { name, bytes } of examples) {
    for (const sampleRate of [48000, 44100]) {
      for (const range of ranges) {
        const args = ["--render", "out.wav", "--rate", String(sampleRate), "--seconds", "30"];
        if (range.begin) args.push("--begin", String(range.begin));
        if (range.end) args.push("--end", String(range.end));
        if (range.once) args.push("--once");
        const nat = runNative([...args, name], { [name]: bytes });
        const what = `${name} ${sampleRate} ${JSON.stringify(range)}`;
        if (nat.code != 0) {
          await assert.rejects(dz.player({ name, data: bytes }, { sampleRate, ...range }),
                               (e) => e.code == nat.code, what);
          continue;
        }
        const expected = wavSamples(nat.files["out.wav"]);
        const playsOn = /plays on/.test(nat.stderr.toString());
        const compared = playsOn ? expected.length - kSoundOut : expected.length;
        const p = await dz.player({ name, data: bytes }, { sampleRate, ...range });
        // A worklet's floats give the samples back exactly (each from an int16).
        const got = new Int16Array((Math.ceil(compared / 128) + 4) * 128);
        const block = new Float32Array(128);
        for (let at = 0; at < got.length; at += 128) {
          if (range.begin) {
            got.set(p.render(128), at);
          } else {
            p.renderInto(block);
            for (let i = 0; i < 128; ++i) got[at + i] = Math.round(block[i] * 32768);
          }
        }
        for (let i = 0; i < compared; ++i) {
          if (got[i] != expected[i]) assert.fail(`${what}: sample ${i}: ${got[i]} != ${expected[i]}`);
        }
        if (!playsOn) {
          assert.ok(got.subarray(compared).every((s) => s == 0), `${what}: silence after the end`);
          assert.equal(p.playing, false, `${what}: stopped at the end`);
        }
        p.close();
      }
    }
  }
});

// An audio worklet's scope has no TextEncoder, TextDecoder, URL or fetch:
// the player there gets its module from the page, and plays the same.
test("player works in a scope without text codecs, URL and fetch", async () => {
  const tune = "; a tune with a \u00e9 in its comment\nSPEED fast\n4C 1\n\u00e9\u{1F600} word\n4E 2\n";
  const script = `
    const pkg = await import(${JSON.stringify(new URL(`file://${packageDir}/${entry}`).href)});
    const wasm = ${JSON.stringify(entry == "core.js" ? "dezazur-core.wasm" : "dezazur.wasm")};
    const fs = await import("node:fs");
    const module = await WebAssembly.compile(fs.readFileSync(${JSON.stringify(packageDir)} + "/" + wasm));
    for (const name of ["TextEncoder", "TextDecoder", "URL", "fetch"]) delete globalThis[name];
    const dz = await pkg.load({ module });
    const p = await dz.player(${JSON.stringify(tune)}, { sampleRate: 44100 });
    const out = new Float32Array(44100);
    p.renderInto(out);
    process.stdout.write(JSON.stringify({ log: p.log, state: p.state,
                                          samples: Array.from(out, (x) => Math.round(x * 32768)) }));`;
  const r = spawnSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  const there = JSON.parse(r.stdout);
  const p = await dz.player(tune, { sampleRate: 44100 });
  assert.deepEqual(there.samples, Array.from(p.render(44100)));
  assert.deepEqual(there.state, p.state);
  assert.equal(there.log, p.log);
  assert.match(p.log, /unknown statement '├⌐≡ƒÿÇ'/);  // its bytes in code page 437
  p.close();
});

test("player's state and controls are the console's", async () => {
  const p = await dz.player({ name: "demo.mus", data: demo });
  let s = p.state;
  assert.deepEqual([s.tick, s.position, s.playing, s.linked, s.speed, s.cells.state],
                   [0, 0, true, true, 3, "PLAY"]);
  p.render(48000);
  s = p.state;
  assert.equal(s.tick, 19);  // ticks 0..18 fall in the first second (18.2 a second)
  assert.ok(s.position >= 1 && s.line > 0);
  assert.equal(s.cells.position, String(s.position).padStart(4));
  p.stop();
  assert.deepEqual([p.playing, p.state.cells.state], [false, "STOP"]);
  p.render(4800);  // the last tone's edge dies away
  const quiet = p.render(4800);
  assert.ok(quiet.every((x) => x == 0), "stopped: silence");
  p.setSpeed(1);
  assert.equal(p.speed, 1);
  assert.equal(p.state.cells.speed.trim(), "HYPERFAST");
  assert.throws(() => p.setSpeed(7), RangeError);
  p.setRange(2, 4);
  assert.deepEqual([p.state.begin, p.state.end], [2, 4]);
  assert.throws(() => p.setRange(4, 2), RangeError);
  assert.throws(() => p.setRange(1, 999), RangeError);
  assert.deepEqual([p.state.begin, p.state.end], [2, 4], "a range refused changes nothing");
  p.restart();
  assert.equal(p.position, 1);
  p.play();
  p.render(48000);
  assert.ok(p.position >= 2 && p.position <= 4);
  p.unlink();
  assert.deepEqual([p.state.linked, p.state.cells.link], [false, "UNLINKED"]);
  const { tick, position } = p.state;
  p.render(48000);
  assert.deepEqual([p.tick - tick, p.position], [18, position],
                   "unlinked: the clock ticks on, the player does not run");
  p.link();
  p.close();
  assert.throws(() => p.render(128), /closed/);
});

// The language server of the package against the native one (dezazur
// --lsp on pipes): the same messages give the same answers.
function frame(message) {
  const body = Buffer.from(JSON.stringify(message));
  return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
}

function nativeServer(messages) {
  const r = spawnSync(native, ["--lsp"], { input: Buffer.concat(messages.map(frame)) });
  const answers = new Map();
  const out = r.stdout;
  for (let at = 0; at < out.length;) {
    const head = out.indexOf("\r\n\r\n", at);
    const length = +/Content-Length: *(\d+)/.exec(out.toString("latin1", at, head))[1];
    const message = JSON.parse(out.toString("utf8", head + 4, head + 4 + length));
    if ("id" in message) answers.set(message.id, "result" in message ? message.result : message.error);
    at = head + 4 + length;
  }
  return answers;
}

test("the language server answers as the native one", async () => {
  if (entry == "core.js") {
    assert.throws(() => dz.languageServer(), /no language server/);
    assert.equal((await dz.run(["--lsp"])).stderr, "dezazur: this build has no language server\n");
    return;
  }
  const server = dz.languageServer();
  const uri = "file:///work/session.mus";
  const text = fixtures.find((f) => f.name == "session.mus").bytes.toString() +
               "MOV X1 \u00e9\u{1F600} zz\n";
  const lines = text.split("\n");
  const labelLine = lines.findIndex((l) => /^:/.test(l));
  const jumpLine = lines.findIndex((l) => /^\s*(JMP|CALL|LOOP)\b/i.test(l));
  const requests = [
    ["textDocument/hover", { position: { line: 1, character: 1 } }],
    ["textDocument/hover", { position: { line: lines.length - 2, character: 12 } }],
    ["textDocument/completion", { position: { line: 2, character: 0 } }],
    ["textDocument/definition", { position: { line: jumpLine, character: lines[jumpLine].length - 1 } }],
    ["textDocument/references", { position: { line: labelLine, character: 1 },
                                  context: { includeDeclaration: true } }],
    ["textDocument/prepareRename", { position: { line: labelLine, character: 1 } }],
    ["textDocument/rename", { position: { line: labelLine, character: 1 }, newName: ":AGAIN" }],
    ["textDocument/formatting", { options: { tabSize: 8, insertSpaces: true } }],
    ["textDocument/documentSymbol", {}],
  ];
  const messages = [
    { jsonrpc: "2.0", id: 0, method: "initialize", params: {
      processId: null, rootUri: null,
      capabilities: { textDocument: { hover: { contentFormat: ["markdown", "plaintext"] } } } } },
    { jsonrpc: "2.0", method: "initialized", params: {} },
    { jsonrpc: "2.0", method: "textDocument/didOpen",
      params: { textDocument: { uri, languageId: "dezazur-mus", version: 1, text } } },
    ...requests.map(([method, params], i) => ({
      jsonrpc: "2.0", id: i + 1, method, params: { textDocument: { uri }, ...params } })),
    { jsonrpc: "2.0", id: 99, method: "shutdown" },
    { jsonrpc: "2.0", method: "exit" },
  ];
  const expected = nativeServer(messages);
  assert.equal(expected.size, requests.length + 2);
  assert.deepEqual(server.capabilities, expected.get(0).capabilities);
  const diagnostics = server.open(uri, text);
  assert.ok(diagnostics.some((d) => d.range.start.character == 11), "UTF-16 positions");
  requests.forEach(([method, params], i) => {
    let got;
    try {
      got = server.request(method, { textDocument: { uri }, ...params });
    } catch (e) {
      got = { code: e.code, message: e.message };
    }
    assert.deepEqual(got, expected.get(i + 1), method);
  });
  // The calls by name, on the same positions.
  assert.deepEqual(server.symbols(uri), expected.get(requests.length));
  assert.deepEqual(server.hover(uri, 1, 1), expected.get(1));
  // A broken message: the protocol's error, and the server goes on.
  assert.throws(() => server.request("textDocument/hover", { textDocument: { uri } }),
                (e) => e.code == -32602);
  assert.throws(() => server.request("no/such/method", {}), (e) => e.code == -32601);
  assert.deepEqual(server.hover(uri, 1, 1), expected.get(1));
  server.close(uri);
});

test("broken and empty inputs give the native errors, and the instance works on", async () => {
  const good = dz.compile(demo, { name: "demo.mus" });
  const plw = Buffer.from(good.plw);
  const brokenPlw = Buffer.from(plw);
  brokenPlw[3] ^= 0x20;
  const inputs = [
    { name: "broken.plw", bytes: brokenPlw },
    { name: "short.plw", bytes: plw.subarray(0, plw.length - 2) },
    { name: "broken.mid", bytes: Buffer.from("MThd\0\0\0\x06\0\x01\0\x01") },
    { name: "noise.mid", bytes: Buffer.from("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x40\x90\x3c") },
    { name: "empty.mid", bytes: Buffer.alloc(0) },
    { name: "empty.rtttl", bytes: Buffer.alloc(0) },
    { name: "empty.mus", bytes: Buffer.alloc(0) },
    { name: "nul.mus", bytes: Buffer.alloc(300, 0) },
  ];
  for (const { name, bytes } of inputs) {
    const nat = runNative(["--render", "out.wav", "--seconds", "2", name], { [name]: bytes });
    assertSame(await dz.run(["--render", "out.wav", "--seconds", "2", name], { [name]: bytes }),
               nat, name);
    if (nat.code != 0) {
      await assert.rejects(dz.player({ name, data: bytes }),
                           (e) => e.code == nat.code && e.stderr == nat.stderr.toString(), name);
    } else {
      const p = await dz.player({ name, data: bytes });
      const samples = wavSamples(nat.files["out.wav"]);
      assert.deepEqual(p.render(samples.length), samples, name);
      p.close();
    }
    if (!name.endsWith(".plw")) {
      if (!name.endsWith(".mus")) {
        const t = dz.importTune(bytes, { name });
        const list = runNative(["--list", name], { [name]: bytes });
        assert.equal(t.ok, list.code == 0, name);
        if (!t.ok) {
          const error = list.stderr.toString().split("\n").find((l) => l.startsWith("! "));
          assert.ok(t.log.includes(error), `${name}: ${error}`);
        }
      }
    }
    if (name.endsWith(".mus")) {
      const c = dz.compile(bytes, { name });
      const nc = runNative(["--compile", name], { [name]: bytes });
      assert.equal(c.ok, nc.code == 0, name);
    }
    // The next call is right.
    assert.ok(Buffer.from(dz.compile(demo, { name: "demo.mus" }).plw).equals(plw), `after ${name}`);
  }
  assert.throws(() => dz.importTune(demo, { name: "x.mid", channel: 99 }), /channel/);
  assert.ok(Buffer.from(dz.compile(demo, { name: "demo.mus" }).plw).equals(plw));
});
