// DEZAZUR as WebAssembly: the program's own compiler, importers, writers,
// player and language server, for pages, workers, audio worklets and node.
// The calls on either program (index.js: the whole one; core.js: the one
// without the language server), which each entry names.
//
//   import { load } from "dezazur";
//   const dz = await load();
//   const { ok, plw, diagnostics } = dz.compile(text, { name: "tune.mus" });
//   const { code, stdout, stderr, files } =
//       await dz.run(["--list", "tune.mus"], { "tune.mus": text });
//
// The wasm is compiled once (load); each instance of it is one process of
// the program. A run gets an instance of its own, so it starts afresh as a
// new process would and leaves nothing behind; each player has its own too
// (the player's tables are process-wide); the compile, the import and the
// language server share one that lives as long as the page.

// The folder a run works in: the files given are put there, the program
// starts there, and what it leaves there is handed back.
const kFolder = "/work";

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

// UTF-8 both ways. An audio worklet's scope may lack TextEncoder and
// TextDecoder (and URL and fetch): the player's calls work there without.
function utf8Bytes(text) {
  if (typeof TextEncoder == "function") return new TextEncoder().encode(text);
  const out = [];
  for (const ch of text) {
    const c = ch.codePointAt(0);
    if (c < 0x80) {
      out.push(c);
    } else if (c < 0x800) {
      out.push(0xC0 | c >> 6, 0x80 | c & 63);
    } else if (c < 0x10000) {
      out.push(0xE0 | c >> 12, 0x80 | c >> 6 & 63, 0x80 | c & 63);
    } else {
      out.push(0xF0 | c >> 18, 0x80 | c >> 12 & 63, 0x80 | c >> 6 & 63, 0x80 | c & 63);
    }
  }
  return Uint8Array.from(out);
}

function utf8Text(bytes) {
  if (typeof TextDecoder == "function") return new TextDecoder().decode(bytes);
  let text = "";
  for (let i = 0; i < bytes.length;) {
    const b = bytes[i];
    const n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    let c = n ? b & (0x3F >> n) : b;
    let j = 1;
    for (; j <= n && (bytes[i + j] & 0xC0) == 0x80; ++j) c = c << 6 | bytes[i + j] & 63;
    text += j <= n || (b >= 0x80 && n == 0) ? "\uFFFD" : String.fromCodePoint(c);
    i += j;
  }
  return text;
}

function bytesOf(content) {
  if (typeof content == "string") return utf8Bytes(content);
  if (content instanceof Uint8Array) return content;
  if (content instanceof ArrayBuffer) return new Uint8Array(content);
  if (ArrayBuffer.isView(content)) {
    return new Uint8Array(content.buffer, content.byteOffset, content.byteLength);
  }
  throw new TypeError("a file's content is a string, a Uint8Array or an ArrayBuffer");
}

function sameBytes(a, b) {
  if (a.length != b.length) return false;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A file's bytes when the instance is done with them: the memory file
// system's own array where it holds exactly the file (what it keeps after
// a truncation), as a copy of a long render's file costs what its render
// does; else a copy.
function fileBytes(FS, path) {
  const node = FS.lookupPath(path).node;
  if (node.contents instanceof Uint8Array && node.contents.length == node.usedBytes) {
    return node.contents;
  }
  return FS.readFile(path);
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
      out[prefix + name] = fileBytes(FS, path);
    }
  }
  return out;
}

function putFiles(FS, given) {
  for (const [path, bytes] of given) {
    const parts = path.split("/");
    let dir = kFolder;
    for (const part of parts.slice(0, -1)) {
      dir += `/${part}`;
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    FS.writeFile(`${kFolder}/${path}`, bytes);
  }
}

/// The error of a call whose command line the program refused or failed:
/// its exit code and what it said on standard error.
export class DezazurError extends Error {
  constructor(message, code, stderr) {
    super(message);
    this.name = "DezazurError";
    this.code = code;
    this.stderr = stderr;
  }
}

// A tune as the calls take it: a ".MUS" text, bytes, or { name, data }.
function tuneOf(tune, name) {
  if (tune && typeof tune == "object" && !ArrayBuffer.isView(tune) &&
      !(tune instanceof ArrayBuffer)) {
    return { name: tune.name ?? name ?? "tune.mus", bytes: bytesOf(tune.data) };
  }
  return { name: name ?? "tune.mus", bytes: bytesOf(tune) };
}

// A command line's words as the entry points take them: each ended by a NUL.
function wordsOf(args) {
  return bytesOf(args.map((a) => `${a}\0`).join(""));
}

// The import options of a command line.
function importArgs(o = {}) {
  const args = [];
  if (o.channel != null) args.push("--channel", String(o.channel));
  if (o.track != null) args.push("--track", String(o.track));
  if (o.voice != null) args.push("--voice", String(o.voice));
  if (o.transpose != null) args.push("--transpose", String(o.transpose));
  if (o.seconds != null) args.push("--seconds", String(o.seconds));
  return args;
}

// The play range's options of a command line (a phase, ":LABEL", "@LINE").
function rangeArgs(o = {}) {
  const args = [];
  if (o.begin != null) args.push("--begin", String(o.begin));
  if (o.end != null) args.push("--end", String(o.end));
  if (o.once) args.push("--once");
  return args;
}

// The files of the modes beside the render: the compile's .PLW, the Pascal
// program, the C header. The render's formats are the program's table.
const kExportModes = {
  plw: (out) => ["--compile", "-o", out],
  pas: (out) => ["--pas", "-o", out],
  h: (out) => ["--c", "-o", out],
};

// One instance of the program: its file system, its standard streams
// captured, the entry points of src/web.
async function instantiate(program, input = new Uint8Array(0)) {
  let inputAt = 0;
  const streams = { stdout: [], stderr: [] };
  const { module, create } = program;
  const m = await create({
    thisProgram: "dezazur",
    // The wasm is instantiated from the compiled module, never fetched: its
    // name is not made into a URL (a worklet's scope has no URL).
    locateFile: (path) => path,
    instantiateWasm(imports, receive) {
      const made = new WebAssembly.Instance(module, imports);
      receive(made, module);
      return made.exports;
    },
    // Bytes in and out as they are: no line buffering, no text decoding.
    preRun: [(mod) => {
      mod.FS.init(() => (inputAt < input.length ? input[inputAt++] : null),
                  (byte) => { if (byte !== null) streams.stdout.push(byte); },
                  (byte) => { if (byte !== null) streams.stderr.push(byte); });
    }],
    // The program's exit ends its instance, not the process or the page.
    quit(status, toThrow) { throw toThrow; },
  });
  // The file system in memory knows no owners; the program's umask there
  // (0777) would give its outputs no permissions at all.
  m.FS.ignorePermissions = true;
  m.FS.mkdir(kFolder);
  m.FS.chdir(kFolder);
  m.streams = streams;
  return m;
}

// Calls into an instance: strings and bytes in through its heap, the JSON
// answers out.
class Calls {
  constructor(m) {
    this.m = m;
    m._dz_start();
  }

  text(s) {
    const size = this.m.lengthBytesUTF8(s) + 1;
    const at = this.m._malloc(size);
    this.m.stringToUTF8(s, at, size);
    return at;
  }

  bytes(b) {
    const at = this.m._malloc(Math.max(1, b.length));
    this.m.HEAPU8.set(b, at);
    return at;
  }

  // Calls fn with the arguments, strings and bytes put into the heap first
  // (and freed after); the answer parsed.
  call(fn, ...args) {
    const held = [];
    const passed = args.map((a) => {
      if (typeof a == "string") return held[held.push(this.text(a)) - 1];
      if (a instanceof Uint8Array) return held[held.push(this.bytes(a)) - 1];
      return a;
    });
    try {
      return JSON.parse(this.m.UTF8ToString(this.m[fn](...passed)));
    } finally {
      for (const at of held) this.m._free(at);
    }
  }

  answerBytes() {
    const at = this.m._dz_bytes();
    return this.m.HEAPU8.slice(at, at + this.m._dz_bytes_size());
  }

  takeStderr() {
    const text = utf8Text(Uint8Array.from(this.m.streams.stderr));
    this.m.streams.stderr.length = 0;
    this.m.streams.stdout.length = 0;
    return text;
  }
}

/// The player of one tune: the program's own tick clock and synthesiser,
/// driven by the samples asked for (an audio callback's, a worklet's).
export class Player {
  constructor(calls, sampleRate) {
    this.calls = calls;
    this.sampleRate = sampleRate;
  }

  /// The next frames of sound (mono, 16 bits), with the ticks that fall in
  /// them. Float samples for Web Audio are value / 32768.
  render(frames) {
    return this.renderInto(new Int16Array(frames));
  }

  /// The next out.length frames into out: an Int16Array gets the samples, a
  /// Float32Array (an audio worklet's output) them / 32768. Nothing is
  /// allocated: for an audio callback.
  renderInto(out) {
    const m = this.calls.m;
    const at = m._dz_player_render(out.length);
    if (at == 0) throw new Error("the player is closed");
    const samples = m.HEAP16.subarray(at >> 1, (at >> 1) + out.length);
    if (out instanceof Int16Array) {
      out.set(samples);
    } else {
      for (let i = 0; i < out.length; ++i) out[i] = samples[i] / 32768;
    }
    return out;
  }

  /// The player's state: tick (fired since the start), sample (rendered),
  /// phases (the tune's count), position, line (of the source), playing, linked,
  /// speed, begin, end, atEnd, and the status window's cells as texts.
  get state() {
    const s = this.calls.call("_dz_player_state");
    if (!s.ok) throw new Error(s.error);
    delete s.ok;
    return s;
  }
  get tick() { return this.state.tick; }
  get position() { return this.state.position; }
  get line() { return this.state.line; }
  get playing() { return this.state.playing; }
  get speed() { return this.state.speed; }
  get cells() { return this.state.cells; }

  control(what, arg = 0) {
    const r = this.calls.call("_dz_player_control", what, arg);
    if (!r.ok) throw new RangeError(r.error);
    return this;
  }
  /// The console's keys: Enter (play, stop), T (link, unlink), ! (reset),
  /// R (restart), + and - (setSpeed), the range editor (setRange).
  play() { return this.control("play"); }
  stop() { return this.control("stop"); }
  link() { return this.control("link"); }
  unlink() { return this.control("unlink"); }
  reset() { return this.control("reset"); }
  restart() { return this.control("restart"); }
  /// 1 (HYPERFAST) .. 6 (HYPERSLOW); 3 is NORMAL.
  setSpeed(speed) { return this.control("speed", speed); }
  /// The play range's phases, 1 <= begin < end <= the tune's phases (the
  /// range editor's rule); a range refused changes nothing.
  setRange(begin, end) {
    const s = this.state;
    if (!(Number.isInteger(begin) && Number.isInteger(end) && begin >= 1 && begin < end &&
          end <= s.phases)) {
      throw new RangeError(`the range is 1 <= begin < end <= ${s.phases}`);
    }
    // The bounds in the order that keeps begin < end at every step.
    if (begin >= s.end) {
      this.control("end", end).control("begin", begin);
    } else {
      this.control("begin", begin).control("end", end);
    }
    return this;
  }
  close() { this.calls.m._dz_player_close(); }
}

// The messages in a run of frames "Content-Length: N\r\n\r\n" + N bytes.
function unframe(bytes) {
  const messages = [];
  let at = 0;
  while (at < bytes.length) {
    let end = at;
    while (end + 3 < bytes.length &&
           !(bytes[end] == 13 && bytes[end + 1] == 10 && bytes[end + 2] == 13 &&
             bytes[end + 3] == 10)) ++end;
    const head = utf8Text(bytes.subarray(at, end));
    const length = Number(/Content-Length: *(\d+)/i.exec(head)?.[1] ?? 0);
    const body = end + 4;
    messages.push(JSON.parse(utf8Text(bytes.subarray(body, body + length))));
    at = body + length;
  }
  return messages;
}

/// The language server's answers for an editor, as calls on documents (the
/// server's own code, positions in UTF-16 code units, lines from 0).
export class LanguageServer {
  constructor(calls) {
    this.calls = calls;
    this.nextId = 1;
    /// The diagnostics last published for each URI.
    this.diagnostics = new Map();
    /// Called with every notification the server sends.
    this.onNotification = null;
    this.capabilities = this.request("initialize", {
      processId: null, rootUri: null,
      capabilities: { textDocument: { hover: { contentFormat: ["markdown", "plaintext"] } } },
    }).capabilities;
    this.notify("initialized", {});
    this.versions = new Map();
  }

  // One message; the notifications it brings are kept and passed on, the
  // answer to a request returned.
  send(message) {
    const body = bytesOf(JSON.stringify(message));
    const r = this.calls.call("_dz_lsp", body, body.length);
    if (!r.ok) throw new Error(r.error);
    let answer = null;
    for (const msg of unframe(this.calls.answerBytes())) {
      if ("id" in msg && !("method" in msg)) {
        answer = msg;
        continue;
      }
      if (msg.method == "textDocument/publishDiagnostics") {
        this.diagnostics.set(msg.params.uri, msg.params.diagnostics);
      }
      this.onNotification?.(msg);
    }
    return answer;
  }

  /// A request of the protocol: its result, or a thrown error.
  request(method, params) {
    const id = this.nextId++;
    const answer = this.send({ jsonrpc: "2.0", id, method, params });
    if (answer?.error) {
      const e = new Error(answer.error.message);
      e.code = answer.error.code;
      throw e;
    }
    return answer?.result ?? null;
  }

  notify(method, params) { this.send({ jsonrpc: "2.0", method, params }); }

  /// Opens (or replaces) a document's text; gives its diagnostics.
  open(uri, text) {
    const version = (this.versions.get(uri) ?? 0) + 1;
    this.versions.set(uri, version);
    if (version == 1) {
      this.notify("textDocument/didOpen",
                  { textDocument: { uri, languageId: "dezazur-mus", version, text } });
    } else {
      this.notify("textDocument/didChange",
                  { textDocument: { uri, version }, contentChanges: [{ text }] });
    }
    return this.diagnostics.get(uri) ?? [];
  }
  close(uri) {
    this.versions.delete(uri);
    this.diagnostics.delete(uri);
    this.notify("textDocument/didClose", { textDocument: { uri } });
  }
  at(uri, line, character) { return { textDocument: { uri }, position: { line, character } }; }
  hover(uri, line, character) { return this.request("textDocument/hover", this.at(uri, line, character)); }
  completion(uri, line, character) {
    return this.request("textDocument/completion", this.at(uri, line, character));
  }
  definition(uri, line, character) {
    return this.request("textDocument/definition", this.at(uri, line, character));
  }
  references(uri, line, character) {
    return this.request("textDocument/references",
                        { ...this.at(uri, line, character), context: { includeDeclaration: true } });
  }
  highlight(uri, line, character) {
    return this.request("textDocument/documentHighlight", this.at(uri, line, character));
  }
  prepareRename(uri, line, character) {
    return this.request("textDocument/prepareRename", this.at(uri, line, character));
  }
  rename(uri, line, character, newName) {
    return this.request("textDocument/rename", { ...this.at(uri, line, character), newName });
  }
  formatting(uri, options = { tabSize: 8, insertSpaces: true }) {
    return this.request("textDocument/formatting", { textDocument: { uri }, options });
  }
  symbols(uri) { return this.request("textDocument/documentSymbol", { textDocument: { uri } }); }
}

/// The program: the wasm compiled once, the calls of the package on it.
export class Dezazur {
  constructor(module, create, hasLanguageServer) {
    this.module = module;
    this.program = { module, create };
    this.hasLanguageServer = hasLanguageServer;
    this.tools = null;
    this.server = null;
  }

  async start() {
    this.tools = new Calls(await instantiate(this.program));
    /// The render's formats as the program's table has them: { name,
    /// alias, kind ("audio", "midi", "text", "game"), loop, rate, written }
    /// (written: this build writes it; its audio files are WAV alone).
    this.renderFormats = Object.freeze(this.tools.call("_dz_formats").formats);
    return this;
  }

  /// The formats exportTune writes: plw, pas, h and the render's written.
  exportFormats() {
    return [...Object.keys(kExportModes),
            ...this.renderFormats.filter((f) => f.written).map((f) => f.name)];
  }

  /// Runs the command line args (without the program's name) on a folder
  /// that holds files ({path: string | Uint8Array}, "/" for subfolders);
  /// options.stdin is standard input. Gives the exit code, standard output
  /// and error (as text, and as bytes in stdoutBytes and stderrBytes) and the
  /// files the run wrote or changed, as bytes.
  async run(args, files = {}, options = {}) {
    const given = new Map(Object.entries(files).map(([path, content]) => [path, bytesOf(content)]));
    const instance = await instantiate(this.program, bytesOf(options.stdin ?? ""));
    const FS = instance.FS;
    putFiles(FS, given);
    const code = instance.callMain(args.map(String));
    const written = {};
    for (const [path, bytes] of Object.entries(filesBelow(FS, kFolder))) {
      const before = given.get(path);
      if (!before || !sameBytes(before, bytes)) written[path] = bytes;
    }
      const stdoutBytes = Uint8Array.from(instance.streams.stdout);
    const stderrBytes = Uint8Array.from(instance.streams.stderr);
    return {
      code,
      stdout: utf8Text(stdoutBytes),
      stderr: utf8Text(stderrBytes),
      stdoutBytes,
      stderrBytes,
      files: written,
    };
  }

  /// Compiles a ".MUS" text as the file `name` would be (default
  /// "tune.mus"). ok, the .PLW's bytes (plw, null when it failed), the
  /// count of phases, the source line of each (phaseLines[i] for phase
  /// i + 1), the diagnostics ({line, column, endColumn, byteColumn,
  /// severity, message}: lines from 1, columns from 1 in UTF-16 code units,
  /// 0 where there is none) and the log lines.
  compile(text, { name = "tune.mus", werror = false } = {}) {
    const r = this.tools.call("_dz_compile", name, bytesOf(text), bytesOf(text).length,
                              werror ? 1 : 0);
    if (r.ok === false && r.error) throw new Error(r.error);
    const plw = r.ok ? this.tools.answerBytes() : null;
    this.tools.takeStderr();
    return { ok: r.ok, plw, phases: r.phases, phaseLines: r.phaseLines,
             diagnostics: r.diagnostics, log: r.log };
  }

  /// Makes a tune from elsewhere (a MIDI file, a ringtone, BASIC PLAY
  /// music, known by the name's extension or the bytes) into a ".MUS" text:
  /// ok, text, the diagnostics (positions in the text made), the log lines.
  importTune(bytes, { name = "tune.mid", ...options } = {}) {
    const data = bytesOf(bytes);
    const args = wordsOf([...importArgs(options), name]);
    const r = this.tools.call("_dz_import", name, data, data.length, args, args.length);
    this.tools.takeStderr();
    if (r.error) throw new DezazurError(r.error, 2, r.error);
    return { ok: r.ok, made: r.made, text: r.text, diagnostics: r.diagnostics, log: r.log };
  }

  /// The voices of a MIDI file, for a chooser: each channel with notes, of
  /// every track (track 0) and of each track that has it, as { channel,
  /// track, notes, lowest, highest } (MIDI note numbers), which importTune's
  /// channel and track options take. Throws a DezazurError for a file that
  /// cannot be read.
  midiVoices(bytes) {
    const data = bytesOf(bytes);
    const r = this.tools.call("_dz_midi_voices", data, data.length);
    this.tools.takeStderr();
    if (!r.ok) throw new DezazurError(r.error, 1, r.error);
    return r.voices;
  }

  /// The tune written in a format of exportFormats() (plw, pas, h, and the
  /// render's: wav, mid, rtttl, bas, beep, grub, ...), as the command line
  /// writes it: options are the import options, the play range (begin, end,
  /// once) and, for the renders, seconds, rate and loop (where the format
  /// takes them). Throws a DezazurError with the program's message when it
  /// cannot.
  async exportTune(tune, format, options = {}) {
    const { name, bytes } = tuneOf(tune, options.name);
    const out = `export.${format}`;
    let args;
    if (kExportModes[format]) {
      args = [...kExportModes[format](out), ...importArgs(options)];
    } else if (this.renderFormats.some((f) => f.name == format && f.written)) {
      args = ["--render", out, ...importArgs(options), ...rangeArgs(options)];
      if (options.rate != null) args.push("--rate", String(options.rate));
      if (options.loop) args.push("--loop");
      if (options.seconds != null && !args.includes("--seconds")) {
        args.push("--seconds", String(options.seconds));
      }
    } else {
      throw new DezazurError(`no format ${format} (${this.exportFormats().join(", ")})`, 2, "");
    }
    const r = await this.run([...args, name], { [name]: bytes });
    const made = r.files[out];
    if (r.code != 0 || !made) {
      throw new DezazurError(r.stderr.trim().split("\n").pop() || `exit code ${r.code}`, r.code,
                             r.stderr);
    }
    return made;
  }

  /// A player of the tune (a ".MUS" text, bytes, or { name, data }) at the
  /// sample rate (default 48000), on the play range given (begin, end as
  /// the command line takes them; once), with the import options: an
  /// instance of its own. Throws a DezazurError with the program's message
  /// when the tune does not compile or the range is refused.
  async player(tune, options = {}) {
    const { name, bytes } = tuneOf(tune, options.name);
    const sampleRate = options.sampleRate ?? 48000;
    const calls = new Calls(await instantiate(this.program));
    putFiles(calls.m.FS, [[name, bytes]]);
    const args = ["--render", "player.wav", "--rate", String(sampleRate), ...importArgs(options),
                  ...rangeArgs(options), name];
    const words = wordsOf(args);
    const r = calls.call("_dz_player_open", words, words.length, sampleRate);
    const said = calls.takeStderr();
    if (!r.ok) throw new DezazurError(r.error ?? (said.trim().split("\n").pop() || "cannot play"),
                                      r.code ?? 2, r.error ?? said);
    const p = new Player(calls, sampleRate);
    p.log = said;
    return p;
  }

  /// The language server of this instance (one a page; made at the first
  /// call). dezazur/core has none: it throws.
  languageServer() {
    if (!this.hasLanguageServer) {
      throw new Error("dezazur/core has no language server: import dezazur for it");
    }
    this.server ??= new LanguageServer(this.tools);
    return this.server;
  }
}

/// The calls of an entry on its program: create is the emscripten glue's
/// factory, wasmUrl() where its wasm lies by default (asked only when no
/// module or bytes are given: a worklet's scope has no URL).
export function entry(create, wasmUrl, hasLanguageServer) {
  let loaded = null;
  // Compiles the program's WebAssembly once: from options.module (a
  // WebAssembly.Module, as a worklet gets it from its page), options.wasm
  // (its bytes) or the wasm beside the entry; gives the program's instance.
  // Later calls give the same.
  function load(options = {}) {
    loaded ??= (async () => {
      let module;
      if (options.module instanceof WebAssembly.Module) {
        module = options.module;
      } else {
        module = await WebAssembly.compile(options.wasm ?? await wasmBytes(wasmUrl()));
      }
      return new Dezazur(module, create, hasLanguageServer).start();
    })();
    loaded.catch(() => { loaded = null; });
    return loaded;
  }
  return {
    load,
    run: async (args, files, options) => (await load()).run(args, files, options),
    compile: async (text, options) => (await load()).compile(text, options),
    importTune: async (bytes, options) => (await load()).importTune(bytes, options),
    midiVoices: async (bytes) => (await load()).midiVoices(bytes),
    exportTune: async (tune, format, options) => (await load()).exportTune(tune, format, options),
    player: async (tune, options) => (await load()).player(tune, options),
    languageServer: async () => (await load()).languageServer(),
    exportFormats: async () => (await load()).exportFormats(),
  };
}
