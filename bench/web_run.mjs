// The web package's cost a run under node: the module compiled once (load),
// then an instance a run. node bench/web_run.mjs [PACKAGE_DIR]
// (default build/web/package, from make web).
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";

const packageDir = resolve(process.argv[2] ?? "build/web/package");
const { load, run } = await import(join(packageDir, "index.js"));
const examples = new URL("../examples/", import.meta.url);
const files = { "demo.mus": readFileSync(new URL("demo.mus", examples)) };

let start = performance.now();
await load();
console.log(`load: ${(performance.now() - start).toFixed(1)} ms`);
await run(["--compile", "demo.mus"], files);  // warm
for (const [args, n] of [[["--compile", "demo.mus"], 200], [["--render", "x.wav", "demo.mus"], 50]]) {
  start = performance.now();
  for (let i = 0; i < n; ++i) await run(args, files);
  console.log(`${args.join(" ")}: ${((performance.now() - start) / n).toFixed(2)} ms a run`);
}
