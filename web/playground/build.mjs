// Builds the playground into a folder any static host serves:
//   node build.mjs --package build/web/package --out build/web --examples examples --tiny tiny
// index.html, style.css, sw.js (the offline cache), app.js (the page with CodeMirror and the package),
// worklet.js (the audio processor with the package), dezazur.wasm, the
// tiny C player's files, and the examples inside app.js; with
// --dos-player PATH, when that file is there (a native build's ready DOS
// player, made by `make dos`), dos/player.exe for the DOS program's download.
import { existsSync } from "node:fs";
import { copyFile, mkdir, readdir, readFile, rm } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const { build } = await import("esbuild").catch(() => {
  console.error("build.mjs: esbuild is not installed in web/playground/node_modules: " +
                "run tools/install-deps.sh web");
  process.exit(1);
});
const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => {
  if (a.startsWith("--")) pairs.push([a.slice(2), all[i + 1]]);
  return pairs;
}, []));
for (const need of ["package", "out", "examples", "tiny"]) {
  if (!args[need]) {
    console.error(`build.mjs: --${need} DIR is missing`);
    process.exit(2);
  }
}
const pkg = resolve(args.package), out = resolve(args.out);

const examples = {};
for (const f of (await readdir(args.examples)).filter((f) => f.endsWith(".mus")).sort()) {
  examples[f] = await readFile(join(args.examples, f), "utf8");
}

const common = {
  bundle: true, format: "esm", minify: true, target: "chrome100", logLevel: "warning",
  alias: { dezazur: pkg }, external: ["node:*"], legalComments: "none",
};
await mkdir(join(out, "tiny"), { recursive: true });
await Promise.all([
  build({ ...common, entryPoints: [join(here, "src/main.js")], outfile: join(out, "app.js"),
          define: { EXAMPLES: JSON.stringify(examples) } }),
  build({ ...common, entryPoints: [join(here, "src/worklet.js")], outfile: join(out, "worklet.js") }),
  copyFile(join(here, "src/index.html"), join(out, "index.html")),
  copyFile(join(here, "src/style.css"), join(out, "style.css")),
  copyFile(join(here, "src/sw.js"), join(out, "sw.js")),
  copyFile(join(pkg, "dezazur.wasm"), join(out, "dezazur.wasm")),
  copyFile(join(args.tiny, "plima_tick.c"), join(out, "tiny/plima_tick.c")),
  copyFile(join(args.tiny, "plima_tick.h"), join(out, "tiny/plima_tick.h")),
]);
if (args["dos-player"] && existsSync(args["dos-player"])) {
  await mkdir(join(out, "dos"), { recursive: true });
  await copyFile(args["dos-player"], join(out, "dos/player.exe"));
} else {
  await rm(join(out, "dos"), { recursive: true, force: true });
}
