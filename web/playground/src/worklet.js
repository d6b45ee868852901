// The playground's AudioWorklet processor: the program's own player (the
// package's Player: its tick clock and synthesiser) renders every sample,
// the console's code draws the operator screen on the same instance, and
// the page hears the samples, sees the cells and sends the keys.
//
// The tune's clock is the audio: each block of frames asked for fires the
// ticks that fall in it, so nothing here counts time.
//
// Messages from the page: open {name, data, begin, play, speed}, control
// {what, arg}, key {code}, field {which, value}, swap {data}, close.
// To the page: ready, state {frame, tick, position, line, playing, speed,
// begin, end, phases, cells?}, saved {name, bytes}, ended, error {message}.

// The glue asks for URL while it starts, which a worklet's global scope
// lacks; the file names it makes are never fetched here (the module comes
// compiled from the page), so a name that stays as it is will do.
if (typeof globalThis.URL == "undefined") {
  globalThis.URL = class {
    constructor(url, base) {
      this.href = String(url);
      this.pathname = this.href;
      this.base = base;
    }
    toString() { return this.href; }
  };
}

// Nor has it TextEncoder and TextDecoder, which the package passes its
// texts through: UTF-8 both ways, as they do it.
if (typeof globalThis.TextEncoder == "undefined") {
  globalThis.TextEncoder = class {
    encode(text = "") {
      const out = [];
      for (const ch of String(text)) {
        const c = ch.codePointAt(0);
        if (c < 0x80) out.push(c);
        else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
        else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
        else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63),
                      0x80 | (c & 63));
      }
      return Uint8Array.from(out);
    }
  };
}
if (typeof globalThis.TextDecoder == "undefined") {
  globalThis.TextDecoder = class {
    decode(bytes = new Uint8Array(0)) {
      const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes.buffer ?? bytes);
      let s = "";
      for (let i = 0; i < b.length;) {
        const c = b[i];
        let n = 0, cp = c;
        if (c >= 0xf0) { n = 3; cp = c & 7; } else if (c >= 0xe0) { n = 2; cp = c & 15; }
        else if (c >= 0xc0) { n = 1; cp = c & 31; }
        let ok = n == 0 ? c < 0x80 : i + n < b.length;
        for (let k = 1; ok && k <= n; ++k) {
          if ((b[i + k] & 0xc0) != 0x80) ok = false;
          else cp = (cp << 6) | (b[i + k] & 63);
        }
        if (!ok) { s += "\ufffd"; ++i; continue; }
        s += String.fromCodePoint(cp);
        i += n + 1;
      }
      return s;
    }
  };
}

// Imported after the stand-ins are in place (an import is hoisted: the
// package comes in through a dynamic import in the constructor's chain).
const packageReady = import("dezazur/index.js");

// How often the cells are compared for a change when the position did not
// move (the tick watch turns on every tick, 55 ms; a block is 2.7 ms).
const kStateEvery = 4;

class DezazurProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.module = options.processorOptions.module;
    this.player = null;
    this.frame = 0;
    this.blocks = 0;
    this.lastCells = null;
    this.last = "";
    this.pending = Promise.resolve();
    this.port.onmessage = (e) => {
      // One message after another: an open is awaited before the next.
      this.pending = this.pending.then(() => this.take(e.data)).catch((err) => this.fail(err));
    };
    const first = options.processorOptions.open;
    this.pending = packageReady.then(({ load }) => load({ module: this.module }))
      .then((dz) => { this.dz = dz; })
      .then(() => (first ? this.open(first) : null))
      .then(() => this.port.postMessage({ type: "ready" }))
      .catch((err) => this.fail(err));
  }

  fail(err) {
    this.port.postMessage({ type: "error", message: String(err?.message ?? err),
                            stderr: err?.stderr ?? "" });
  }

  get m() { return this.player.calls.m; }

  async open({ name, data, begin, play, speed }) {
    this.close();
    const player = await this.dz.player({ name, data }, { sampleRate, begin });
    if (!play) player.stop();
    if (speed) player.setSpeed(speed);
    this.player = player;
    this.name = name;
    const at = player.calls.text(name);
    this.m._dz_console_draw(at);
    this.m._free(at);
    this.lastCells = null;
    this.sendState(true);
    this.port.postMessage({ type: "opened", log: player.log });
  }

  close() {
    if (!this.player) return;
    try { this.player.close(); } catch { /* an instance that exited */ }
    this.player = null;
  }

  take(msg) {
    if (msg.type == "open") return this.open(msg);
    if (msg.type == "close") {
      this.close();
      return null;
    }
    if (!this.player) return null;
    const m = this.m;
    if (msg.type == "control") {
      const p = this.player;
      if (msg.what == "play") p.play();
      else if (msg.what == "pause") p.stop();
      else if (msg.what == "stop") p.stop().restart();
      else if (msg.what == "restart") p.restart().play();
      else if (msg.what == "speed") p.setSpeed(msg.arg);
    } else if (msg.type == "key") {
      return this.key(msg.code);
    } else if (msg.type == "field") {
      const ok = m._dz_console_field(msg.which, msg.value);
      this.port.postMessage({ type: "field", ok: ok == 1, which: msg.which });
    } else if (msg.type == "swap") {
      m.FS.writeFile(`/work/${this.name}`, msg.data);
      const ok = m._dz_console_recompile();
      this.port.postMessage({ type: "swapped", ok: ok == 1 });
    }
    this.sendState(true);
    return null;
  }

  key(code) {
    const m = this.m;
    const upper = String.fromCharCode(code).toUpperCase();
    if (upper == "Q") {
      try {
        m._dz_console_key(code);
      } catch (e) {
        // The program's exit: the instance is over, its cells stay.
        if (e?.name != "ExitStatus" && e?.constructor?.name != "ExitStatus") throw e;
      }
      this.sendState(true);
      this.player = null;
      this.port.postMessage({ type: "ended" });
      return;
    }
    const pas = `/work/${this.name.replace(/\.[^.]*$/, "")}.PAS`;
    const before = m.FS.analyzePath(pas).exists ? m.FS.stat(pas).mtime.getTime() : -1;
    const r = m._dz_console_key(code);
    if ((upper == "B" || upper == "E") && r == 1) {
      this.port.postMessage({ type: "field-open", which: upper == "B" ? 0 : 1,
                              value: upper == "B" ? this.player.state.begin
                                                  : this.player.state.end });
    }
    if (upper == "S" || code == 0x53) {
      // The .PAS beside the source, whatever case the writer gave it.
      for (const f of m.FS.readdir("/work")) {
        if (f.toUpperCase() == pas.slice(6).toUpperCase()) {
          const path = `/work/${f}`;
          if (m.FS.stat(path).mtime.getTime() != before || before == -1) {
            this.port.postMessage({ type: "saved", name: f, bytes: m.FS.readFile(path) });
          }
        }
      }
    }
    this.sendState(true);
  }

  sendState(withCells, state = null) {
    if (!this.player) return;
    let s = state;
    try {
      s ??= this.player.state;
    } catch {
      return;
    }
    const at = this.m._dz_console_cells();
    const cells = this.m.HEAPU8.slice(at, at + 4000);
    let changed = withCells || !this.lastCells;
    if (!changed) {
      for (let i = 0; i < 4000; ++i) {
        if (cells[i] != this.lastCells[i]) { changed = true; break; }
      }
    }
    const key = `${s.position}|${s.playing}|${s.speed}|${s.begin}|${s.end}`;
    if (!changed && key == this.last) return;
    this.last = key;
    this.lastCells = cells;
    this.port.postMessage({ type: "state", frame: this.frame, tick: s.tick,
                            position: s.position, line: s.line, playing: s.playing,
                            speed: s.speed, begin: s.begin, end: s.end, phases: s.phases,
                            atEnd: s.atEnd, cells: changed ? cells : null });
  }

  process(_inputs, outputs) {
    const out = outputs[0][0];
    if (!out) return true;
    if (!this.player) {
      out.fill(0);
      this.frame += out.length;
      return true;
    }
    let samples;
    try {
      samples = this.player.render(out.length);
    } catch (err) {
      this.fail(err);
      this.player = null;
      out.fill(0);
      return true;
    }
    for (let i = 0; i < out.length; ++i) out[i] = samples[i] / 32768;
    for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
    this.frame += out.length;
    // Each change of the position is sent at once, with the frame that ends
    // the block it happened in: the page places the highlight by that frame.
    // The cells alone (the tick watch) are looked at every few blocks.
    ++this.blocks;
    const s = this.player.state;
    const key = `${s.position}|${s.playing}|${s.speed}|${s.begin}|${s.end}`;
    if (key != this.last || this.blocks % kStateEvery == 0) this.sendState(false, s);
    return true;
  }
}

registerProcessor("dezazur", DezazurProcessor);
