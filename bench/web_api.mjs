// The web package against the native program, under node: the compile of
// the largest example and of a 2000-phase tune (the package's lint compile
// in its instance, a whole run in a fresh instance, the native process),
// the render of 600 s (a run, the player in audio-worklet blocks and in
// large ones, the native process), and the package's size (raw and gzip).
//
//   node bench/web_api.mjs [PACKAGE_DIR] [NATIVE_PROGRAM] [ENTRY]
//
// (defaults build/web/package, from make web, build/dezazur and index.js;
// core.js measures the program without the language server.)
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";

const packageDir = resolve(process.argv[2] ?? "build/web/package");
const nativeProgram = resolve(process.argv[3] ?? "build/dezazur");
const entry = process.argv[4] ?? "index.js";
const { load } = await import(join(packageDir, entry));
const examplesDir = new URL("../examples/", import.meta.url);

// The compiler benchmark's 2000-phase tune (src/compiler/compile_bench.cc).
function tune2000() {
  let tune = "; 2000 phases\n";
  for (let b = 0; b < 200; ++b) {
    const label = `:B${b}`;
    tune += `${label}\n  4C 4\n  4E+ 2\n  P 1\n  MOV X1 3\n  DEC X1\n  JNZ X1 ${label}\n` +
            `  REPEAT 2\n  ENDREP\n  SPEED fast\n  JMP :B${b + 1}\n`;
  }
  return `${tune}:B200\n`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The median of n timings of f, in ms.
async function time(n, f) {
  const spans = [];
  for (let i = 0; i < n; ++i) {
    const start = performance.now();
    await f();
    spans.push(performance.now() - start);
  }
  return median(spans);
}

const scratch = mkdtempSync(join(tmpdir(), "dezazur-bench-"));
function nativeRun(args, files) {
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(scratch, name), bytes);
  const r = spawnSync(nativeProgram, args, { cwd: scratch });
  if (r.status !== 0) throw new Error(`${args.join(" ")}: ${r.stderr}`);
}

const fmt = (ms) => `${ms.toFixed(ms < 10 ? 3 : 1)} ms`;
let start = performance.now();
const dz = await load();
console.log(`load (compile the wasm, start an instance): ${fmt(performance.now() - start)}`);

const largest = readdirSync(examplesDir).filter((n) => n.endsWith(".mus"))
    .map((n) => ({ name: n, bytes: readFileSync(new URL(n, examplesDir)) }))
    .sort((a, b) => b.bytes.length - a.bytes.length)[0];
const sources = [largest, { name: "tune2000.mus", bytes: Buffer.from(tune2000()) }];
const startUp = await time(50, () => nativeRun(["--version"], {}));
console.log(`native process start (--version): ${fmt(startUp)}`);
for (const { name, bytes } of sources) {
  for (let i = 0; i < 20; ++i) dz.compile(bytes, { name });  // warm
  const lint = await time(200, () => dz.compile(bytes, { name }));
  const run = await time(50, () => dz.run(["--compile", name], { [name]: bytes }));
  const nat = await time(50, () => nativeRun(["--compile", name], { [name]: bytes }));
  console.log(`compile ${name} (${bytes.length} bytes): package compile() ${fmt(lint)}, ` +
              `run() ${fmt(run)}; native process ${fmt(nat)} ` +
              `(${fmt(Math.max(0, nat - startUp))} past its start)`);
}

const forever = { "greensleeves_forever.mus": readFileSync(new URL("greensleeves_forever.mus",
                                                                   examplesDir)) };
const renderArgs = ["--render", "out.wav", "--seconds", "600", "greensleeves_forever.mus"];
const nat = await time(5, () => nativeRun(renderArgs, forever));
const run = await time(5, () => dz.run(renderArgs, forever));
const frames = 600 * 48000;
// The player in blocks of frames, each a new Int16Array (render) or into a
// worklet's Float32Array (renderInto).
async function playerTime(block, into) {
  return time(3, async () => {
    const p = await dz.player({ name: "greensleeves_forever.mus",
                                data: forever["greensleeves_forever.mus"] });
    const out = new Float32Array(block);
    for (let done = 0; done < frames; done += block) {
      if (into) p.renderInto(out); else p.render(block);
    }
    p.close();
  });
}
const worklet = await playerTime(128, true);
const large = await playerTime(8192, false);
console.log(`render 600 s at 48000 Hz: native process ${fmt(nat)}; run() ${fmt(run)} ` +
            `(${(run / nat).toFixed(2)}x); player renderInto 128-frame Float32Array blocks ${fmt(worklet)} ` +
            `(${(worklet / nat).toFixed(2)}x, ${(worklet / (frames / 128) * 1000).toFixed(2)} us ` +
            `a block), render 8192-frame blocks ${fmt(large)} (${(large / nat).toFixed(2)}x)`);

for (const file of ["dezazur.wasm", "dezazur.mjs", "dezazur-core.wasm", "dezazur-core.mjs",
                    "program.js", "index.d.ts"]) {
  const bytes = readFileSync(join(packageDir, file));
  console.log(`${file}: ${(statSync(join(packageDir, file)).size / 1000).toFixed(1)} kB raw, ` +
              `${(gzipSync(bytes, { level: 9 }).length / 1000).toFixed(1)} kB gzip`);
}
rmSync(scratch, { recursive: true, force: true });
