// The DEZAZUR playground: write a tune, hear it, see it, import one from
// elsewhere, take it out in every format the program writes, and share it.
// Everything runs here: the program's own code as WebAssembly, the page's
// instance for the compile, the imports, the exports and the language
// server, the AudioWorklet's for the player and the console.
import { exportFormats, load } from "dezazur/index.js";

import { makeEditor } from "./editor.js";
import { fragmentOf, textOf } from "./share.js";

// The examples, put into the bundle by the build (examples/*.mus).
const kExamples = EXAMPLES;
const kStoreCurrent = "dezazur.current";
const kStoreRecent = "dezazur.recent";
const kRecentMax = 20;
const kTuneExtensions = /\.(mus|plw|mid|midi|rtttl|rtx|bas|play)$/i;

const $ = (id) => document.querySelector(`[data-testid="${id}"]`);
const page = { name: "tune.mus", ready: false };

// The page's state for the tests and the benchmarks.
window.dezazurPlayground = page;

function say(text, kind = "info") {
  const el = $("message");
  el.textContent = text;
  el.className = `message ${kind}`;
}

// ---- The program on the page -------------------------------------------

const wasmUrl = new URL("dezazur.wasm", document.baseURI);
const moduleReady = WebAssembly.compileStreaming(fetch(wasmUrl));

let dz, words, server;

function shownBase(name) { return name.replace(/\.[^.]*$/, ""); }

// The language server's document, synced on demand with the editor's text.
let serverVersion = -1, textVersion = 0;
const kUri = "file:///playground/tune.mus";
function syncedServer() {
  if (serverVersion != textVersion) {
    server.open(kUri, editor.text());
    serverVersion = textVersion;
  }
  return { uri: kUri, ls: server };
}

// ---- Diagnostics --------------------------------------------------------

let lastCompile = null;
function compileNow(text, doc) {
  const t0 = performance.now();
  const r = dz.compile(text, { name: page.name.replace(/\.[^.]*$/, ".mus") });
  lastCompile = r;
  const list = $("diagnostics");
  list.replaceChildren(...r.diagnostics.map((d) => {
    const li = document.createElement("li");
    li.className = d.severity;
    const where = d.line ? `${d.line}:${d.byteColumn ? `${d.byteColumn}:` : ""}` : "";
    li.textContent = `${page.name}:${where} ${d.severity}: ${d.message}`;
    li.tabIndex = 0;
    li.onclick = li.onkeydown = (e) => {
      if (e.type == "keydown" && e.key != "Enter") return;
      editor.goToLine(d.line);
      editor.focus();
    };
    return li;
  }));
  $("compile-state").textContent = r.ok
    ? `${r.phases} phases${r.diagnostics.length ? `, ${r.diagnostics.length} findings` : ""}`
    : "does not compile";
  page.lastLintEnd = performance.now();
  page.lastLintMs = page.lastLintEnd - t0;
  page.lintCount = (page.lintCount ?? 0) + 1;
  return r.diagnostics.filter((d) => d.line >= 1 && d.line <= doc.lines).map((d) => {
    const line = doc.line(d.line);
    const from = d.column ? Math.min(line.from + d.column - 1, line.to) : line.from;
    const to = d.endColumn ? Math.min(line.from + d.endColumn - 1, line.to) : line.to;
    return { from, to: Math.max(to, from), severity: d.severity == "note" ? "info" : d.severity,
             message: d.message, source: "dezazur" };
  });
}

// ---- Keeping -------------------------------------------------------------

function recentList() {
  try {
    return JSON.parse(localStorage.getItem(kStoreRecent) ?? "[]");
  } catch {
    return [];
  }
}

// Every edit is kept: the current text, and the tune in the recent list
// (one entry a tune: its id stays while it is edited).
let keepTimer = 0;
function keep(now = false) {
  clearTimeout(keepTimer);
  const store = () => {
    const text = editor.text();
    try {
      localStorage.setItem(kStoreCurrent, JSON.stringify({ name: page.name, text, id: page.id }));
      const list = recentList().filter((r) => r.id != page.id);
      list.unshift({ id: page.id, name: page.name, text, time: Date.now() });
      localStorage.setItem(kStoreRecent, JSON.stringify(list.slice(0, kRecentMax)));
    } catch (e) {
      say(`The browser did not keep the tune: ${e.message}`, "error");
    }
    showRecent();
  };
  if (now) store();
  else keepTimer = setTimeout(store, 300);
}

function showRecent() {
  const select = $("recent");
  const list = recentList();
  select.replaceChildren(new Option("Recent tunes…", ""), ...list.map((r) => {
    const when = new Date(r.time).toLocaleString();
    return new Option(`${r.name} (${when})`, r.id);
  }));
}

function newId() { return `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`; }

// A tune put into the editor: a new entry of the recent list.
function setTune(name, text) {
  page.name = name;
  page.id = newId();
  $("tune-name").textContent = name;
  editor.setText(text);
  keep();
  stopSession();
}

// ---- Hearing ---------------------------------------------------------------

let audio = null;   // {context, node}
let session = { open: false, ended: false };
const timeline = [];   // states from the worklet, by the frame they end
let heard = null;
let fieldOpen = null;

async function ensureAudio() {
  if (audio) return audio;
  const context = new AudioContext({ latencyHint: "interactive" });
  await context.audioWorklet.addModule(new URL("worklet.js", document.baseURI));
  const node = new AudioWorkletNode(context, "dezazur", {
    numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
    processorOptions: { module: await moduleReady },
  });
  node.connect(context.destination);
  const ready = new Promise((resolve) => { audio = { context, node, ready: resolve }; });
  node.port.onmessage = (e) => fromWorklet(e.data);
  await ready;
  if (context.state != "running") await context.resume();
  page.sampleRate = context.sampleRate;
  requestAnimationFrame(frame);
  return audio;
}

function post(msg, transfer) { audio.node.port.postMessage(msg, transfer ?? []); }

let waiting = null;
function fromWorklet(msg) {
  if (msg.type == "ready") audio.ready();
  else if (msg.type == "state") {
    timeline.push(msg);
    // A page that is not drawn (a hidden tab) keeps the last states only.
    if (timeline.length > 4096) {
      const dropped = timeline.splice(0, 2048);
      const cellsLast = dropped.findLast((s) => s.cells);
      if (cellsLast && !timeline[0].cells) timeline[0].cells = cellsLast.cells;
    }
  }
  else if (msg.type == "opened") {
    session = { open: true, ended: false };
    waiting?.resolve();
  } else if (msg.type == "ended") {
    session = { open: false, ended: true };
    page.playing = false;
  } else if (msg.type == "error") {
    say(msg.message, "error");
    waiting?.reject(new Error(msg.message));
  } else if (msg.type == "saved") {
    download(msg.name, msg.bytes);
  } else if (msg.type == "field-open") {
    openField(msg.which, msg.value);
  } else if (msg.type == "field") {
    if (msg.ok) closeField();
  } else if (msg.type == "swapped") {
    page.swaps = (page.swaps ?? 0) + 1;
  }
}

// Opens the tune in the worklet; resolves once it is drawn.
async function openSession({ play, begin } = {}) {
  await ensureAudio();
  const tuneName = page.name.replace(/\.[^.]*$/, ".mus");
  const p = new Promise((resolve, reject) => { waiting = { resolve, reject }; });
  timeline.length = 0;
  shownLine = 0;
  post({ type: "open", name: tuneName, data: editor.text(), play, begin,
         speed: Number($("speed").value) });
  await p;
  page.sessionText = editor.text();
}

function stopSession() {
  if (audio && session.open) post({ type: "close" });
  session = { open: false, ended: false };
  shownLine = 0;
  editor?.showPlaying(0);
}

async function play() {
  try {
    if (!session.open) await openSession({ play: true });
    else post({ type: "control", what: "play" });
  } catch (e) {
    say(e.message, "error");
  }
}

let shownLine = 0;
async function control(what) {
  if (what == "stop") shownLine = 0;
  if (!session.open) return;
  post({ type: "control", what });
}

async function playFromCursor() {
  try {
    await openSession({ play: true, begin: `@${editor.cursorLine()}` });
  } catch (e) {
    say(e.message, "error");
  }
}

async function playFromPhase(phase) {
  try {
    await openSession({ play: true, begin: phase > 1 ? phase : undefined });
  } catch (e) {
    say(e.message, "error");
  }
}

// The frame of the stream that is being heard: the context's output
// timestamp (the time at the speaker), or its time less the latency.
function heardFrame() {
  const c = audio.context;
  const t = c.getOutputTimestamp?.().contextTime ??
            c.currentTime - (c.outputLatency || 0) - (c.baseLatency || 0);
  return Math.max(0, t) * c.sampleRate;
}

function frame() {
  requestAnimationFrame(frame);
  if (!audio) return;
  const now = heardFrame();
  let latest = null;
  while (timeline.length && timeline[0].frame <= now) {
    latest = timeline.shift();
    if (latest.cells) drawConsole(latest.cells);
  }
  if (!latest) return;
  const moved = latest.position != heard?.position;
  heard = latest;
  page.playing = latest.playing;
  page.position = latest.position;
  page.line = latest.line;
  page.heardAt = performance.now();
  if (moved) {
    (page.lineLog ??= []).push({ frame: latest.frame, line: latest.line,
                                 position: latest.position, shownFrame: now });
  }
  if (page.lineLog.length > 4096) page.lineLog.splice(0, 2048);
  // The line that sounds; after a pause the line it stopped on, after Stop
  // none.
  if (latest.playing) shownLine = latest.line;
  editor.showPlaying(shownLine);
  $("speed").value = String(latest.speed);
  drawPlot();
}

// After an edit, the tune plays on swapped as the watch swaps a save.
let swapTimer = 0;
function swapSoon() {
  clearTimeout(swapTimer);
  swapTimer = setTimeout(() => {
    if (!session.open || !lastCompile) return;
    const text = editor.text();
    if (text == page.sessionText) return;
    page.sessionText = text;
    post({ type: "swap", data: new TextEncoder().encode(text) });
  }, 400);
}

// ---- The console --------------------------------------------------------

// Code page 437 as Unicode, for the text page's bytes.
const kCp437 = (() => {
  const high = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
  const low = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  const t = [];
  for (let i = 0; i < 256; ++i) {
    t.push(i < 32 ? low[i] : i < 127 ? String.fromCharCode(i) : i == 127 ? "⌂" : high[i - 128]);
  }
  t[0] = " ";
  return t;
})();

const kColours = ["#000", "#00a", "#0a0", "#0aa", "#a00", "#a0a", "#a50", "#aaa",
                  "#555", "#55f", "#5f5", "#5ff", "#f55", "#f5f", "#ff5", "#fff"];

let cells = null;
// The rows as text (trailing blanks dropped), for the tests.
function rowsOf(bytes) {
  const rows = [];
  for (let r = 0; r < 25; ++r) {
    let s = "";
    for (let c = 0; c < 80; ++c) s += kCp437[bytes[r * 160 + c * 2]];
    rows.push(s.replace(/[ \u00a0]+$/, ""));
  }
  while (rows.length && !rows[rows.length - 1]) rows.pop();
  return rows;
}
page.consoleRows = () => (cells ? rowsOf(cells) : []);

function drawRows(el, from, to) {
  const frag = document.createDocumentFragment();
  for (let r = from; r <= to; ++r) {
    const row = document.createElement("div");
    row.className = "row";
    let run = null, runAttr = -1;
    for (let c = 0; c < 80; ++c) {
      const at = (r - 1) * 160 + c * 2;
      const attr = cells[at + 1];
      if (attr != runAttr) {
        run = document.createElement("span");
        run.style.color = kColours[attr & 15];
        if ((attr >> 4) & 7) run.style.background = kColours[(attr >> 4) & 7];
        row.append(run);
        runAttr = attr;
      }
      run.textContent += kCp437[cells[at]];
    }
    frag.append(row);
  }
  el.replaceChildren(frag);
}

function drawConsole(bytes) {
  cells = bytes;
  drawRows($("status"), 1, 5);
  drawRows($("log"), 6, 16);
  drawRows($("menu"), 17, 25);
}

// The console's keys as the PC gave them: a character, or 0 and a scan
// code, which the page sends as the scan code (Del is S, PgDn is Q).
const kScanKeys = { Delete: 0x53, PageDown: 0x51 };
async function consoleKey(e) {
  if (fieldOpen) return;
  let code = null;
  if (e.key == "Enter") code = 13;
  else if (kScanKeys[e.key]) code = e.key == "PageDown" ? "Q".charCodeAt(0) : "S".charCodeAt(0);
  else if (e.key.length == 1 && !e.ctrlKey && !e.metaKey && !e.altKey) code = e.key.charCodeAt(0);
  if (code == null) return;
  e.preventDefault();
  const upper = String.fromCharCode(code).toUpperCase();
  if (!"\rTBERS!+-Q".includes(upper)) return;
  if (!session.open) {
    if (upper == "Q" && session.ended) return;
    await openSession({ play: false });
  }
  post({ type: "key", code });
}

function openField(which, value) {
  const form = $("field");
  fieldOpen = which;
  form.hidden = false;
  $("field-label").textContent = which == 0 ? "Begin (B)" : "End (E)";
  const input = $("field-value");
  input.value = String(value);
  input.focus();
  input.select();
}
function closeField() {
  fieldOpen = null;
  $("field").hidden = true;
  $("console").focus();
}

// ---- Seeing ------------------------------------------------------------------

// The tune as it plays from its start: one row a tick (position, tone,
// line), from the program's --trace.
let trace = null;
const kTraceTicks = 4096;
let traceTimer = 0;
function traceSoon() {
  clearTimeout(traceTimer);
  traceTimer = setTimeout(makeTrace, 250);
}
async function makeTrace() {
  const text = editor.text();
  const name = page.name.replace(/\.[^.]*$/, ".mus");
  const r = await dz.run(["--trace", String(kTraceTicks), "--once", name], { [name]: text });
  if (r.code != 0) {
    trace = null;
    drawPlot();
    return;
  }
  const rows = r.stdout.trim().split("\n").map((l) => l.split(" ").map(Number));
  // tick position ticks_left playing speed tone line
  let ticks = rows.map(([tick, position, , playing, , tone, line]) =>
    ({ tick, position, playing, tone, line }));
  // Up to where the tune stops (at its end, played once).
  const last = ticks.findLastIndex((t) => t.playing);
  ticks = ticks.slice(0, last + 1);
  const bars = [];
  for (const t of ticks) {
    const last = bars[bars.length - 1];
    if (t.tone && last && last.tone == t.tone && last.position == t.position &&
        last.end == t.tick) {
      last.end = t.tick + 1;
    } else if (t.tone) {
      bars.push({ start: t.tick, end: t.tick + 1, tone: t.tone, position: t.position,
                  line: t.line });
    }
  }
  const firstTick = new Map();
  for (const t of ticks) if (!firstTick.has(t.position)) firstTick.set(t.position, t.tick);
  trace = { ticks, bars, firstTick, length: ticks.length ? ticks[ticks.length - 1].tick + 1 : 1 };
  playhead = 0;
  page.plotBars = bars.length;
  drawPlot();
}

function drawPlot() {
  const canvas = $("plot");
  const dpr = window.devicePixelRatio || 1;
  const w = canvas.clientWidth, h = canvas.clientHeight;
  if (canvas.width != Math.round(w * dpr)) canvas.width = Math.round(w * dpr);
  if (canvas.height != Math.round(h * dpr)) canvas.height = Math.round(h * dpr);
  const g = canvas.getContext("2d");
  g.setTransform(dpr, 0, 0, dpr, 0, 0);
  g.fillStyle = "#0b0b12";
  g.fillRect(0, 0, w, h);
  if (!trace || !trace.bars.length) {
    g.fillStyle = "#888";
    g.font = "12px monospace";
    g.fillText(trace ? "No tones." : "The tune does not compile.", 8, 18);
    return;
  }
  const pitch = (hz) => Math.log2(hz);
  const lo = Math.min(...trace.bars.map((b) => pitch(b.tone))) - 0.1;
  const hi = Math.max(...trace.bars.map((b) => pitch(b.tone))) + 0.1;
  const x = (tick) => (tick / trace.length) * w;
  const y = (hz) => h - 6 - ((pitch(hz) - lo) / Math.max(0.5, hi - lo)) * (h - 12);
  // The play range: from where the begin phase first sounds to the end's.
  const s = heard ?? {};
  if (s.begin && s.end) {
    const b = trace.firstTick.get(s.begin) ?? 0;
    const e = trace.firstTick.get(s.end) ?? trace.length;
    g.fillStyle = "rgba(80,120,255,0.12)";
    g.fillRect(x(b), 0, x(e) - x(b), h);
  }
  for (const bar of trace.bars) {
    g.fillStyle = bar.line == (hoverLine || cursorLine) ? "#ffd75f" : "#5fd7ff";
    g.fillRect(x(bar.start), y(bar.tone) - 2, Math.max(1, x(bar.end) - x(bar.start) - 0.5), 4);
  }
  const head = s.position ? playheadTick(s.position) : -1;
  if (head >= 0) {
    const at = x(head);
    g.fillStyle = "#ff5f5f";
    g.fillRect(at, 0, 2, h);
  }
}

// Where the playing phase stands in the plot: its next time in the trace
// from where the mark stood (a phase played again, in a repeat or after a
// jump, is found where it comes again), else its first.
let playhead = 0;
function playheadTick(position) {
  const ticks = trace.ticks;
  if (ticks[playhead]?.position == position) return ticks[playhead].tick;
  for (let i = playhead; i < ticks.length; ++i) {
    if (ticks[i].position == position) {
      playhead = i;
      return ticks[i].tick;
    }
  }
  const first = ticks.findIndex((t) => t.position == position);
  if (first < 0) return -1;
  playhead = first;
  return ticks[first].tick;
}

let hoverLine = 0, cursorLine = 0;
function plotAt(e) {
  if (!trace) return null;
  const canvas = $("plot");
  const r = canvas.getBoundingClientRect();
  const tick = Math.floor(((e.clientX - r.left) / r.width) * trace.length);
  return trace.ticks[Math.max(0, Math.min(trace.ticks.length - 1, tick))];
}

// ---- Tunes from elsewhere --------------------------------------------------

let midi = null;   // {name, bytes} of the MIDI file being chosen from

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const name = file.name;
  try {
    if (!/\.midi?$/i.test(name)) $("midi").hidden = true;
    if (/\.mus$/i.test(name)) {
      setTune(name, new TextDecoder().decode(bytes));
    } else if (/\.plw$/i.test(name) || (bytes[0] == 0x50 && bytes[1] == 0x4c)) {
      const r = await dz.run(["--list", name], { [name]: bytes });
      if (r.code != 0) throw new Error(r.stderr.trim() || `cannot read ${name}`);
      setTune(`${shownBase(name)}.mus`, r.stdout);
    } else if (/\.midi?$/i.test(name) || String.fromCharCode(...bytes.subarray(0, 4)) == "MThd") {
      midi = { name, bytes };
      showVoices();
      importMidi();
    } else if (kTuneExtensions.test(name)) {
      const r = dz.importTune(bytes, { name });
      if (!r.made) throw new Error(r.log[r.log.length - 1] ?? `cannot import ${name}`);
      setTune(`${shownBase(name)}.mus`, r.text);
    } else {
      throw new Error(`${name}: not a tune this page opens (.mus, .plw, .mid, .rtttl, .bas, .play)`);
    }
    say(`Opened ${name}.`);
  } catch (e) {
    say(e.message, "error");
  }
}

const kNoteNames = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
const noteName = (n) => `${kNoteNames[n % 12]}${Math.floor(n / 12) - 1}`;

// A voice of the package's list (the program's --voices): a channel of
// every track (track 0) or of one track, with what the file says of it.
function voiceLabel(v) {
  const where = v.track ? `Track ${v.track}, channel ${v.channel}` : `Channel ${v.channel}`;
  const name = v.name ? ` “${v.name}”` : "";
  const program = v.program ? `, ${v.programName ?? `program ${v.program}`}` : "";
  const chosen = v.chosen ? " (the tune)" : "";
  return `${where}${name}${program}${chosen}: ${v.notes} notes, ` +
         `${noteName(v.lowest)}–${noteName(v.highest)}`;
}

function showVoices() {
  let voices = [];
  try {
    voices = dz.midiVoices(midi.bytes);
  } catch (e) {
    say(e.message, "error");
  }
  const select = $("voice");
  const options = [new Option("The melody (the program's choice)", "")];
  for (const v of voices) options.push(new Option(voiceLabel(v), `${v.channel}:${v.track}`));
  select.replaceChildren(...options);
  $("midi").hidden = false;
}

function importMidi() {
  const [channel, track] = $("voice").value.split(":");
  const options = { name: midi.name };
  if (channel) options.channel = Number(channel);
  if (track && Number(track) > 0) options.track = Number(track);
  if ($("midi-lowest").checked) options.voice = "lowest";
  const transpose = $("midi-transpose").value.trim();
  if (transpose) options.transpose = Number(transpose);
  const seconds = $("midi-seconds").value.trim();
  if (seconds) options.seconds = Number(seconds);
  const r = dz.importTune(midi.bytes, options);
  if (!r.made) {
    say(r.log[r.log.length - 1] ?? `cannot import ${midi.name}`, "error");
    return;
  }
  setTune(`${shownBase(midi.name)}.mus`, r.text);
  say(r.log.filter((l) => /warning/.test(l)).join(" ") || `Imported ${midi.name}.`);
}

// ---- Taking it out ---------------------------------------------------------

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

async function exportAs(format, loop) {
  const name = page.name.replace(/\.[^.]*$/, ".mus");
  try {
    const bytes = await dz.exportTune({ name, data: editor.text() }, format, loop ? { loop } : {});
    const ext = format == "plw" ? "PLW" : format == "pas" ? "PAS" : format == "h" ? "H" : format;
    download(`${shownBase(name)}${loop ? "-loop" : ""}.${ext}`, bytes);
    say(`Wrote ${shownBase(name)}.${ext} (${bytes.length} bytes).`);
  } catch (e) {
    say(e.stderr?.trim() || e.message, "error");
  }
}

// The DOS program: the tune filled into the ready DOS player, as
// dezazur --exe does where no DOS toolchain is installed (the player from
// the site's dos/, fetched at the first use).
let dosPlayer = null;
async function exportExe() {
  const name = page.name.replace(/\.[^.]*$/, ".mus");
  const out = `${shownBase(name).toUpperCase()}.EXE`;
  try {
    if (!dosPlayer) {
      const r = await fetch(new URL("dos/player.exe", document.baseURI));
      if (!r.ok) {
        throw new Error("This site has no ready DOS player: it is made by make dos before " +
                        "make web.");
      }
      dosPlayer = new Uint8Array(await r.arrayBuffer());
    }
    const r = await dz.run(["--exe", out, name], { [name]: editor.text(),
                                                   "dos/player.exe": dosPlayer });
    if (r.code != 0 || !r.files[out]) throw new Error(r.stderr.trim() || `exit code ${r.code}`);
    download(out, r.files[out]);
    say(r.stderr.trim().split("\n").pop());
  } catch (e) {
    say(e.message, "error");
  }
}

// ---- Sharing -------------------------------------------------------------------

async function share() {
  const fragment = await fragmentOf(editor.text());
  const link = `${location.href.replace(/#.*$/, "")}#${fragment}`;
  history.replaceState(null, "", `#${fragment}`);
  const out = $("share-link");
  out.value = link;
  out.hidden = false;
  out.select();
  try {
    await navigator.clipboard.writeText(link);
    say("The link is in the clipboard.");
  } catch {
    say("Copy the link from the box.");
  }
}

async function openLink() {
  if (!location.hash || location.hash.length < 3) return false;
  try {
    const text = await textOf(location.hash);
    if (text == null) return false;
    setTune("shared.mus", text);
    say("Opened the tune of the link.");
    return true;
  } catch (e) {
    say(`This link's tune cannot be opened: ${e.message}. Your own tunes are under Recent.`,
        "error");
    return false;
  }
}

// The worklet's output for a tune, rendered offline through the same
// processor (for the tests and the benchmarks): Int16Array samples.
page.renderOffline = async (text, frames, { name = "tune.mus", sampleRate = 48000 } = {}) => {
  const context = new OfflineAudioContext(1, frames, sampleRate);
  await context.audioWorklet.addModule(new URL("worklet.js", document.baseURI));
  const node = new AudioWorkletNode(context, "dezazur", {
    numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
    processorOptions: { module: await moduleReady, open: { name, data: text, play: true } },
  });
  const states = [];
  await new Promise((resolve, reject) => {
    node.port.onmessage = (e) => {
      if (e.data.type == "ready") resolve();
      else if (e.data.type == "error") reject(new Error(e.data.message));
      else if (e.data.type == "state") states.push(e.data);
    };
  });
  node.connect(context.destination);
  const buffer = await context.startRendering();
  const f = buffer.getChannelData(0);
  const out = new Int16Array(f.length);
  for (let i = 0; i < f.length; ++i) out[i] = Math.round(f[i] * 32768);
  return { samples: out, states: states.map(({ frame, line, position, tick }) =>
    ({ frame, line, position, tick })) };
};

// ---- Start --------------------------------------------------------------------

let editor;

function wire() {
  $("play").onclick = play;
  $("pause").onclick = () => control("pause");
  $("stop").onclick = () => control("stop");
  $("restart").onclick = () => control("restart");
  $("play-from-cursor").onclick = playFromCursor;
  const speed = $("speed");
  speed.replaceChildren(...words.speeds.map((n, i) => new Option(n, String(i + 1))));
  speed.value = "3";
  speed.onchange = () => session.open && post({ type: "control", what: "speed",
                                                arg: Number(speed.value) });
  const examples = $("examples");
  examples.replaceChildren(new Option("Examples…", ""),
                           ...Object.keys(kExamples).map((n) => new Option(n, n)));
  examples.onchange = () => {
    if (examples.value) {
      say("");
      setTune(examples.value, kExamples[examples.value]);
      $("midi").hidden = true;
    }
    examples.value = "";
  };
  $("recent").onchange = (e) => {
    const r = recentList().find((x) => x.id == e.target.value);
    if (r) {
      page.name = r.name;
      page.id = r.id;
      $("tune-name").textContent = r.name;
      editor.setText(r.text);
      stopSession();
    }
    e.target.value = "";
  };
  const fileInput = $("open-file");
  fileInput.onchange = () => fileInput.files[0] && openFile(fileInput.files[0]);
  document.addEventListener("dragover", (e) => e.preventDefault());
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    const f = e.dataTransfer?.files?.[0];
    if (f) openFile(f);
  });
  $("voice").onchange = importMidi;
  $("midi-apply").onclick = importMidi;
  $("midi-close").onclick = () => { $("midi").hidden = true; };
  $("share").onclick = share;
  window.addEventListener("hashchange", openLink);
  for (const b of document.querySelectorAll("[data-format]")) {
    b.onclick = () => exportAs(b.dataset.format, b.dataset.loop == "1");
  }
  // The tiny C player's files beside the .H, as the site holds them.
  for (const b of document.querySelectorAll("[data-file]")) {
    b.onclick = async () => {
      const r = await fetch(new URL(b.dataset.file, document.baseURI));
      if (!r.ok) return say(`${b.dataset.file}: ${r.status}`, "error");
      download(b.dataset.file.split("/").pop(), new Uint8Array(await r.arrayBuffer()));
    };
  }
  $("download-exe").onclick = exportExe;
  $("format").onclick = () => editor.format();
  $("rename").onclick = () => editor.rename();
  $("definition").onclick = () => editor.goToLabel();
  const con = $("console");
  con.addEventListener("keydown", consoleKey);
  $("field").onsubmit = (e) => {
    e.preventDefault();
    const v = Number($("field-value").value);
    post({ type: "field", which: fieldOpen, value: Number.isInteger(v) ? v : -1 });
  };
  const plot = $("plot");
  plot.onmousemove = (e) => {
    const t = plotAt(e);
    hoverLine = t?.line ?? 0;
    plot.title = t ? `tick ${t.tick}: phase ${t.position}, line ${t.line}${t.tone ? `, ${t.tone} Hz` : ", rest"}` : "";
    $("plot-info").textContent = plot.title;
    drawPlot();
  };
  plot.onmouseleave = () => { hoverLine = 0; drawPlot(); };
  plot.onclick = (e) => {
    const t = plotAt(e);
    if (t) playFromPhase(t.position);
  };
  plot.onkeydown = (e) => {
    if (e.key == "Enter") playFromPhase(heard?.position || 1);
  };
  window.addEventListener("resize", drawPlot);
  // Space and the media keys outside the editor.
  document.addEventListener("keydown", (e) => {
    if (e.altKey && e.key == "p") { e.preventDefault(); play(); }
    if (e.altKey && e.key == "s") { e.preventDefault(); control("stop"); }
  });
}

async function start() {
  const t0 = performance.now();
  dz = await load({ module: await moduleReady });
  const m = dz.tools.m;
  words = JSON.parse(m.UTF8ToString(m._dz_language_words()));
  server = dz.languageServer();
  let kept = null;
  try {
    kept = JSON.parse(localStorage.getItem(kStoreCurrent) ?? "null");
  } catch { /* a broken entry: start from the example */ }
  page.name = kept?.name ?? "demo.mus";
  page.id = kept?.id ?? newId();
  editor = makeEditor($("editor"), {
    words,
    text: kept?.text ?? kExamples["demo.mus"] ?? "",
    compile: compileNow,
    server: syncedServer,
    onChange() {
      ++textVersion;
      keep();
      traceSoon();
      swapSoon();
    },
    // The phases of the cursor's line are marked in the plot.
    onCursor(line) {
      $("cursor").textContent = `line ${line}`;
      cursorLine = line;
      if (trace) drawPlot();
    },
    ask: (q, v) => window.prompt(q, v),
    tell: (t) => say(t, "error"),
  });
  $("tune-name").textContent = page.name;
  wire();
  // The last keys typed are kept when the tab goes.
  addEventListener("pagehide", () => keep(true));
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState == "hidden") keep(true);
  });
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register(new URL("sw.js", document.baseURI)).catch(() => {});
  }
  showRecent();
  await openLink();
  await makeTrace();
  page.ready = true;
  page.readyMs = performance.now() - t0;
  page.readyAt = performance.now();
  page.editor = editor;
  page.exportFormats = exportFormats;
  document.body.dataset.ready = "1";
}

start().catch((e) => {
  say(`The playground could not start: ${e.message}`, "error");
  console.error(e);
});
