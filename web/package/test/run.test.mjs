// The WebAssembly program against the native one: the same command lines on
// the same files give the same exit code, standard output and error, and
// the same files, byte for byte. DEZAZUR_BINARY names the native program,
// DEZAZUR_WEB_PACKAGE the assembled package (build/web/package),
// DEZAZUR_SOURCE_DIR the source tree (for examples/).
import { test } from "node:test";
import assert from "node:assert/strict";

import { assertSame, examples, fixtures, imports, pkg, runNative } from "./native.mjs";

const { load, run } = pkg;

// The modes, each on every example: the compile's .PLW, the listing, the
// Pascal program, the WAV render (a loop's smpl chunk too), and the writers
// of tunes for elsewhere.
const modes = [
  ["--compile"],
  ["--compile", "--map"],
  ["--list"],
  ["--pas"],
  ["--c"],
  ["--trace", "400"],
  ["--trace", "400", "--begin", "2", "--end", "5", "--once"],
  ["--render", "out.wav", "--begin", "2", "--end", "5", "--once"],
  ["--render", "out.wav", "--seconds", "20"],
  ["--render", "out.wav", "--loop", "--seconds", "120"],
  ["--render", "out.wav", "--rate", "22050", "--seconds", "5"],
  ["--render", "-", "--format", "wav", "--seconds", "5"],
  ["--render", "out.mid"],
  ["--render", "out.bas"],
  ["--render", "out.rtttl"],
  ["--render", "out.beep"],
  ["--render", "out.grub"],
  ["--render", "out.lmp"],
  ["--render", "out.pcs"],
  ["--render", "out.wad"],
  ["--render", "-", "--format", "pcs"],
];

test("every mode on every example gives the native program's bytes", async () => {
  await load();
  for (const { name, bytes } of examples) {
    const files = { [name]: bytes };
    for (const mode of modes) {
      const args = [...mode, name];
      assertSame(await run(args, files), runNative(args, files), args.join(" "));
    }
  }
});

// The compiler's fixtures (errors, warnings, notes among them) and the
// tunes from elsewhere, with the import options, in the modes that show
// what the load made of them.
test("the fixtures and the imports of each kind give the native program's bytes", async () => {
  const fixtureModes = [["--compile"], ["--compile", "--map"], ["--list"], ["--pas"],
                        ["--trace", "200"], ["--render", "out.wav", "--seconds", "10"]];
  for (const { name, bytes } of fixtures) {
    for (const mode of fixtureModes) {
      const args = [...mode, name];
      assertSame(await run(args, { [name]: bytes }), runNative(args, { [name]: bytes }),
                 args.join(" "));
    }
  }
  const importModes = [["--list"], ["--compile"], ["--list", "--transpose", "-12"],
                       ["--render", "out.wav", "--seconds", "4"],
                       ["--render", "out.mid", "--seconds", "3"], ["--render", "out.rtttl"]];
  const midiModes = [["--list", "--channel", "1"], ["--list", "--track", "2"],
                     ["--list", "--voice", "lowest"], ["--list", "--channel", "10"],
                     ["--compile", "--map", "--seconds", "2"]];
  for (const { name, bytes } of imports) {
    // A MIDI file's options on a tune of another kind: refused.
    const modes = name.endsWith(".mid") ? [...importModes, ...midiModes]
                                        : [...importModes, ["--list", "--channel", "1"]];
    for (const mode of modes) {
      const args = [...mode, name];
      assertSame(await run(args, { [name]: bytes }), runNative(args, { [name]: bytes }),
                 args.join(" "));
    }
  }
});

// A source of several 64 KiB loads: the text reader's line ends in every
// load (the web build maps them the portable way).
function longSource() {
  let text = "; a long tune: many loads of the text reader\r\nSPEED fast\r\n";
  for (let i = 0; text.length < 200000; ++i) {
    text += `; bar ${i}, the notes of the scale\r\n4C 1\n4D 1\r4E 2\r\n\r\nP 1\n`;
  }
  return text + "ENDPLW\r\n";
}

// A .PLW head with one byte wrong.
function brokenPlw() {
  const plw = runNative(["--compile", "demo.mus"],
                        { "demo.mus": examples.find((e) => e.name == "demo.mus").bytes })
      .files;
  const broken = Buffer.from(Object.values(plw)[0]);
  broken[3] ^= 0x20;
  return broken;
}

test("errors, standard input, long sources and tunes from elsewhere read alike", async () => {
  const demo = examples.find((e) => e.name == "demo.mus").bytes;
  const ringtone = "scale:d=4,o=5,b=140:c,d,e,8f,8g,2a,p,c6";
  const cases = [
    { args: ["--compile", "long.mus"], files: { "long.mus": longSource() } },
    { args: ["--list", "long.mus"], files: { "long.mus": longSource() } },
    { args: ["--list", "scale.rtttl"], files: { "scale.rtttl": ringtone } },
    { args: ["--render", "scale.wav", "scale.rtttl"], files: { "scale.rtttl": ringtone } },
    { args: ["--compile", "missing.mus"], files: {} },
    { args: ["--compile", "bad.mus"], files: { "bad.mus": "SPEED fast\r\nnot a statement\r\n" } },
    { args: ["--render", "out.flac", "demo.mus"], files: { "demo.mus": demo }, webOnly: true },
    { args: ["--list", "-"], files: {}, stdin: demo },
    // A limit too long to reserve the file's room for at once.
    { args: ["--render", "long.wav", "--seconds", "3000", "demo.mus"], files: { "demo.mus": demo } },
    { args: ["--no-such-option"], files: {} },
    // Broken and empty inputs of each kind.
    { args: ["--list", "broken.plw"], files: { "broken.plw": "\x09PLIMAFILE\x04" } },
    { args: ["--render", "x.wav", "short.plw"],
      files: { "short.plw": Buffer.concat([brokenPlw(), Buffer.from([1, 2])]) } },
    { args: ["--list", "broken.mid"], files: { "broken.mid": "MThd\0\0\0\x06\0\x01" } },
    { args: ["--compile", "empty.mid"], files: { "empty.mid": "" } },
    { args: ["--compile", "empty.mus"], files: { "empty.mus": "" } },
    { args: ["--list", "-"], files: {}, stdin: "" },
    { args: ["--compile", "-"], files: {}, stdin: brokenPlw() },
  ];
  for (const c of cases) {
    const web = await run(c.args, c.files, { stdin: c.stdin });
    if (c.webOnly) {
      // FLAC and Ogg Vorbis need libsndfile, which the web build lacks: a
      // clear error, no file.
      assert.notEqual(web.code, 0);
      assert.match(web.stderr, /WAV files only/);
      assert.deepEqual(Object.keys(web.files), []);
      continue;
    }
    assertSame(web, runNative(c.args, c.files, c.stdin), c.args.join(" "));
  }
});
