// What the package's tests share: the native program run on a scratch
// folder, the comparison of a run with it, the WAV reader and the tunes of
// the source tree. DEZAZUR_BINARY names the native program,
// DEZAZUR_WEB_PACKAGE the assembled package (build/web/package),
// DEZAZUR_SOURCE_DIR the source tree; DEZAZUR_WEB_ENTRY the package's entry
// under test (index.js, the default, or core.js).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";

export const native = process.env.DEZAZUR_BINARY;
export const packageDir = process.env.DEZAZUR_WEB_PACKAGE;
export const sourceDir = process.env.DEZAZUR_SOURCE_DIR;
if (!native || !packageDir || !sourceDir) {
  throw new Error("set DEZAZUR_BINARY, DEZAZUR_WEB_PACKAGE and DEZAZUR_SOURCE_DIR");
}
export const entry = process.env.DEZAZUR_WEB_ENTRY ?? "index.js";
export const pkg = await import(join(packageDir, entry));

/// The native program in a folder of its own holding the files; what it
/// wrote or changed there comes back, as run() gives it.
export function runNative(args, files, stdin = "") {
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

export function assertSame(web, nat, what) {
  assert.equal(web.code, nat.code, `${what}: exit code`);
  assert.equal(web.stderr, nat.stderr.toString(), `${what}: standard error`);
  assert.ok(Buffer.from(web.stdoutBytes).equals(nat.stdout), `${what}: standard output`);
  assert.deepEqual(Object.keys(web.files).sort(), Object.keys(nat.files).sort(), `${what}: files`);
  for (const [name, bytes] of Object.entries(nat.files)) {
    assert.ok(Buffer.from(web.files[name]).equals(bytes), `${what}: ${name}`);
  }
}

/// The 16-bit mono samples of a WAV file's data chunk.
export function wavSamples(bytes) {
  const b = Buffer.from(bytes);
  assert.equal(b.toString("latin1", 0, 4), "RIFF");
  for (let at = 12; at + 8 <= b.length;) {
    const id = b.toString("latin1", at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id == "data") {
      return new Int16Array(b.buffer.slice(b.byteOffset + at + 8, b.byteOffset + at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error("a WAV file without data");
}

function tunesIn(dir, pattern) {
  return readdirSync(join(sourceDir, dir)).filter((n) => pattern.test(n)).sort()
      .map((n) => ({ name: n, bytes: readFileSync(join(sourceDir, dir, n)) }));
}

/// The examples, the compiler's fixtures (sources and their diagnostics'),
/// and tunes of every kind from elsewhere.
export const examples = tunesIn("examples", /\.mus$/);
export const fixtures = [...tunesIn("src/compiler/testdata", /\.mus$/),
                         ...tunesIn("src/compiler/testdata/diagnostics", /\.mus$/),
                         ...tunesIn("src/lsp/testdata", /\.mus$/)];
export const imports = [...tunesIn("fuzz/seeds/midi", /\.mid$/),
                        ...tunesIn("fuzz/seeds/rtttl", /\.(rtttl|rtx)$/),
                        ...tunesIn("fuzz/seeds/play", /\.(bas|play)$/)];
export { basename };
