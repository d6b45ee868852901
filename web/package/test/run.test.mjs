// The WebAssembly program against the native one: the same command lines on
// the same files give the same exit code, standard output and error, and
// the same files, byte for byte. DEZAZUR_BINARY names the native program,
// DEZAZUR_WEB_PACKAGE the assembled package (build/web/package),
// DEZAZUR_SOURCE_DIR the source tree (for examples/).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const native = process.env.DEZAZUR_BINARY;
const packageDir = process.env.DEZAZUR_WEB_PACKAGE;
const sourceDir = process.env.DEZAZUR_SOURCE_DIR;
if (!native || !packageDir || !sourceDir) {
  throw new Error("set DEZAZUR_BINARY, DEZAZUR_WEB_PACKAGE and DEZAZUR_SOURCE_DIR");
}
const { load, run } = await import(join(packageDir, "index.js"));

// The native program in a folder of its own holding the files; what it
// wrote or changed there comes back, as run() gives it.
function runNative(args, files, stdin = "") {
  const dir = mkdtempSync(join(tmpdir(), "dezazur-web-"));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
    const r = spawnSync(native, args, { cwd: dir, input: stdin, maxBuffer: 1 << 28 });
    const written = {};
    for (const name of readdirSync(dir)) {
      const bytes = readFileSync(join(dir, name));
      if (!(name in files) || !bytes.equals(Buffer.from(files[name]))) written[name] = bytes;
    }
    return { code: r.status, stdout: r.stdout, stderr: r.stderr, files: written };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function assertSame(web, nat, what) {
  assert.equal(web.code, nat.code, `${what}: exit code`);
  assert.equal(web.stderr, nat.stderr.toString(), `${what}: standard error`);
  assert.ok(Buffer.from(web.stdoutBytes).equals(nat.stdout), `${what}: standard output`);
  assert.deepEqual(Object.keys(web.files).sort(), Object.keys(nat.files).sort(), `${what}: files`);
  for (const [name, bytes] of Object.entries(nat.files)) {
    assert.ok(Buffer.from(web.files[name]).equals(bytes), `${what}: ${name}`);
  }
}

const examples = readdirSync(join(sourceDir, "examples")).filter((n) => n.endsWith(".mus"));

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
  ["--render", "out.wav", "--seconds", "20"],
  ["--render", "out.wav", "--loop", "--seconds", "120"],
  ["--render", "out.wav", "--rate", "22050", "--seconds", "5"],
  ["--render", "-", "--format", "wav", "--seconds", "5"],
  ["--render", "out.mid"],
  ["--render", "out.bas"],
  ["--render", "out.rtttl"],
  ["--render", "out.beep"],
  ["--render", "out.grub"],
];

test("every mode on every example gives the native program's bytes", async () => {
  await load();
  for (const example of examples) {
    const files = { [example]: readFileSync(join(sourceDir, "examples", example)) };
    for (const mode of modes) {
      const args = [...mode, example];
      assertSame(await run(args, files), runNative(args, files), args.join(" "));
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

test("errors, standard input, long sources and tunes from elsewhere read alike", async () => {
  const demo = readFileSync(join(sourceDir, "examples", "demo.mus"));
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
    { args: ["--no-such-option"], files: {} },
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
