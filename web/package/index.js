// DEZAZUR's batch command line as WebAssembly, on a folder in memory.
//
//   import { load, run } from "dezazur";
//   await load();
//   const { code, stdout, stderr, files } =
//       await run(["--compile", "tune.mus"], { "tune.mus": text });
//
// Each run gets an instance of its own, made from the module compiled once
// by load (cheap: no compile again): the program's state starts afresh as
// in a new process, and a run cannot leave anything behind for the next.

import createDezazur from "./dezazur.mjs";

// The folder a run works in: the files given are put there, the program
// starts there, and what it leaves there is handed back.
const kFolder = "/work";

let compiled = null;

function onNode() {
  return typeof process == "object" && typeof process.versions == "object" &&
         typeof process.versions.node == "string";
}

async function wasmBytes(url) {
  if (onNode() && url.protocol == "file:") {
    const { readFile } = await import("node:fs/promises");
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url}: ${response.status}`);
  return response.arrayBuffer();
}

/// Compiles the program's WebAssembly once: from options.module (a
/// WebAssembly.Module), options.wasm (its bytes) or dezazur.wasm beside this
/// file. Later calls give the same module.
export async function load(options = {}) {
  if (compiled) return compiled;
  if (options.module instanceof WebAssembly.Module) {
    compiled = options.module;
  } else {
    const bytes = options.wasm ?? await wasmBytes(new URL("./dezazur.wasm", import.meta.url));
    compiled = await WebAssembly.compile(bytes);
  }
  return compiled;
}

function bytesOf(content) {
  if (typeof content == "string") return new TextEncoder().encode(content);
  if (content instanceof Uint8Array) return content;
  if (content instanceof ArrayBuffer) return new Uint8Array(content);
  throw new TypeError("a file's content is a string, a Uint8Array or an ArrayBuffer");
}

function sameBytes(a, b) {
  if (a.length != b.length) return false;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Every regular file below the folder, by its path from there.
function filesBelow(FS, folder, prefix = "", out = {}) {
  for (const name of FS.readdir(folder)) {
    if (name == "." || name == "..") continue;
    const path = `${folder}/${name}`;
    const mode = FS.stat(path).mode;
    if (FS.isDir(mode)) {
      filesBelow(FS, path, `${prefix}${name}/`, out);
    } else if (FS.isFile(mode)) {
      out[prefix + name] = FS.readFile(path);
    }
  }
  return out;
}

/// Runs the command line args (without the program's name) on a folder that
/// holds files ({path: string | Uint8Array}, paths from the folder, "/" for
/// subfolders); options.stdin is standard input (a string or bytes, empty
/// when not given). Gives the exit code, standard output and error (as text,
/// and as bytes in stdoutBytes and stderrBytes) and the files the run wrote
/// or changed, as bytes.
export async function run(args, files = {}, options = {}) {
  const module = await load();
  const input = bytesOf(options.stdin ?? "");
  let inputAt = 0;
  const stdout = [];
  const stderr = [];
  const given = new Map(Object.entries(files).map(([path, content]) => [path, bytesOf(content)]));

  const instance = await createDezazur({
    thisProgram: "dezazur",
    instantiateWasm(imports, receive) {
      const made = new WebAssembly.Instance(module, imports);
      receive(made, module);
      return made.exports;
    },
    // Bytes in and out as they are: no line buffering, no text decoding.
    preRun: [(m) => {
      m.FS.init(() => (inputAt < input.length ? input[inputAt++] : null),
                (byte) => { if (byte !== null) stdout.push(byte); },
                (byte) => { if (byte !== null) stderr.push(byte); });
    }],
    // The program's exit ends its instance, not the process or the page.
    quit(status, toThrow) { throw toThrow; },
  });
  const FS = instance.FS;
  // The file system in memory knows no owners; the program's umask there
  // (0777) would give its outputs no permissions at all.
  FS.ignorePermissions = true;
  FS.mkdir(kFolder);
  for (const [path, bytes] of given) {
    const parts = path.split("/");
    let dir = kFolder;
    for (const part of parts.slice(0, -1)) {
      dir += `/${part}`;
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    FS.writeFile(`${kFolder}/${path}`, bytes);
  }
  FS.chdir(kFolder);
  const code = instance.callMain(args.map(String));
  const written = {};
  for (const [path, bytes] of Object.entries(filesBelow(FS, kFolder))) {
    const before = given.get(path);
    if (!before || !sameBytes(before, bytes)) written[path] = bytes;
  }
  const decoder = new TextDecoder();
  const stdoutBytes = Uint8Array.from(stdout);
  const stderrBytes = Uint8Array.from(stderr);
  return {
    code,
    stdout: decoder.decode(stdoutBytes),
    stderr: decoder.decode(stderrBytes),
    stdoutBytes,
    stderrBytes,
    files: written,
  };
}
