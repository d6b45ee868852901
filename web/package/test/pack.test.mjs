// The package as a user gets it: npm pack makes the tarball, a plain node
// project installs it from the file (offline: it needs nothing else), and
// the README's example runs there and prints what the README says.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const packageDir = process.env.DEZAZUR_WEB_PACKAGE;
if (!packageDir) throw new Error("set DEZAZUR_WEB_PACKAGE");
const { version } = JSON.parse(readFileSync(join(packageDir, "package.json"), "utf8"));

function hasTsc() {
  try {
    execFileSync("tsc", ["--version"]);
    return true;
  } catch {
    return false;
  }
}

// The README's first js block and the output block after "It prints:".
function readmeExample() {
  const readme = readFileSync(join(packageDir, "README.md"), "utf8");
  const code = /```js\n([\s\S]*?)```/.exec(readme)[1];
  const prints = /It prints:\n\n```\n([\s\S]*?)```/.exec(readme)[1];
  return { code, prints };
}

test("npm pack's tarball installs offline and runs the README's example", () => {
  const scratch = mkdtempSync(join(tmpdir(), "dezazur-pack-"));
  try {
    const npm = (args, cwd) => execFileSync("npm", [...args, "--cache", join(scratch, "cache"),
                                                    "--offline", "--no-audit", "--no-fund",
                                                    "--loglevel", "error"],
                                            { cwd, encoding: "utf8" });
    const listed = JSON.parse(npm(["pack", "--json", "--pack-destination", scratch], packageDir));
    const tarball = `dezazur-${version}.tgz`;
    assert.equal(listed[0].filename, tarball);
    assert.deepEqual(listed[0].files.map((f) => f.path).sort(),
                     ["README.md", "core.d.ts", "core.js", "dezazur-core.mjs", "dezazur-core.wasm",
                      "dezazur.mjs", "dezazur.wasm", "index.d.ts", "index.js", "package.json",
                      "program.js"]);
    const project = join(scratch, "project");
    execFileSync("mkdir", [project]);
    writeFileSync(join(project, "package.json"),
                  JSON.stringify({ name: "scratch", private: true, type: "module" }));
    npm(["install", `../${tarball}`], project);
    const { code, prints } = readmeExample();
    writeFileSync(join(project, "example.mjs"), code);
    assert.equal(execFileSync(process.execPath, ["example.mjs"], { cwd: project, encoding: "utf8" }),
                 prints);
    // The program without the language server, by its own entry.
    const core = execFileSync(process.execPath, ["--input-type=module", "-e",
      "const dz = await (await import('dezazur/core')).load();" +
      "console.log(dz.compile('4C 1\\n').phases, dz.hasLanguageServer)"],
      { cwd: project, encoding: "utf8" });
    assert.equal(core, "1 false\n");
    // The declarations type a program that makes every call (with
    // TypeScript, where it is installed).
    if (hasTsc()) {
      writeFileSync(join(project, "uses.ts"), readFileSync(new URL("uses.ts", import.meta.url)));
      execFileSync("tsc", ["--strict", "--noEmit", "--target", "es2022", "--module", "nodenext",
                           "--moduleResolution", "nodenext", "uses.ts"],
                   { cwd: project, encoding: "utf8" });
    }
    // The declarations name every call the module exports.
    const declared = readFileSync(join(project, "node_modules/dezazur/index.d.ts"), "utf8");
    const exported = execFileSync(process.execPath, ["--input-type=module", "-e",
      "console.log(Object.keys(await import('dezazur')).join(' '))"], { cwd: project,
                                                                         encoding: "utf8" });
    for (const name of exported.trim().split(" ")) {
      assert.match(declared, new RegExp(`export (declare )?(function|class|const) ${name}\\b`), name);
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
