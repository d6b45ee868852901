// The voices of a Standard MIDI File for the chooser: each channel and
// each track with its name, program, count of notes and range. Only what
// the chooser shows is read here; the import itself is the program's.

function readVarLen(b, at) {
  let value = 0;
  for (let i = 0; i < 4; ++i) {
    const c = b[at.i++];
    value = (value << 7) | (c & 0x7f);
    if (!(c & 0x80)) break;
  }
  return value;
}

const kNames = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
export function noteName(n) { return `${kNames[n % 12]}${Math.floor(n / 12) - 1}`; }

function voice(kind, number) {
  return { kind, number, name: "", program: null, notes: 0, low: 127, high: 0 };
}

/// {channels: [...], tracks: [...]}, each voice {kind, number, name,
/// program, notes, low, high}, only those with notes; null for bytes that
/// are no MIDI file.
export function midiVoices(bytes) {
  const b = bytes;
  if (b.length < 14 || String.fromCharCode(...b.subarray(0, 4)) != "MThd") return null;
  const channels = Array.from({ length: 16 }, (_, i) => voice("channel", i + 1));
  const tracks = [];
  let at = 8 + ((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]);
  while (at + 8 <= b.length) {
    const id = String.fromCharCode(...b.subarray(at, at + 4));
    const size = ((b[at + 4] << 24) | (b[at + 5] << 16) | (b[at + 6] << 8) | b[at + 7]) >>> 0;
    const end = Math.min(b.length, at + 8 + size);
    if (id == "MTrk") {
      const track = voice("track", tracks.length + 1);
      tracks.push(track);
      const p = { i: at + 8 };
      let status = 0;
      while (p.i < end) {
        readVarLen(b, p);
        let s = b[p.i];
        if (s & 0x80) {
          ++p.i;
        } else {
          s = status;
        }
        if (s == 0xff) {
          const type = b[p.i++];
          const len = readVarLen(b, p);
          if (type == 0x03 && !track.name) {
            track.name = new TextDecoder("latin1").decode(b.subarray(p.i, p.i + len));
          }
          p.i += len;
          continue;
        }
        if (s == 0xf0 || s == 0xf7) {
          p.i += readVarLen(b, p);
          continue;
        }
        status = s;
        const kind = s & 0xf0, ch = channels[s & 0x0f];
        const a = b[p.i], v = b[p.i + 1];
        p.i += kind == 0xc0 || kind == 0xd0 ? 1 : 2;
        if (kind == 0x90 && v > 0) {
          for (const x of [ch, track]) {
            ++x.notes;
            x.low = Math.min(x.low, a);
            x.high = Math.max(x.high, a);
          }
        } else if (kind == 0xc0) {
          ch.program ??= a;
          track.program ??= a;
        }
      }
    }
    at = end;
  }
  return { channels: channels.filter((c) => c.notes), tracks: tracks.filter((t) => t.notes) };
}

/// The chooser's text of a voice.
export function voiceLabel(v) {
  const name = v.name ? ` “${v.name}”` : "";
  const program = v.program != null ? `, program ${v.program + 1}` : "";
  return `${v.kind == "channel" ? "Channel" : "Track"} ${v.number}${name}${program}: ` +
         `${v.notes} notes, ${noteName(v.low)}–${noteName(v.high)}`;
}
