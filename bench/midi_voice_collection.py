#!/usr/bin/env python3
"""A collection of MIDI files, each with a known melody among its voices, for
the voice choice of the MIDI import and for the notes struck again.

   bench/midi_voice_collection.py build/dezazur [FOLDER]

Writes the files into FOLDER (default: a fresh temporary one), then asks
`dezazur --voices` which voice it takes and counts how often that is the
melody, against the old rule (the channel with the most notes, never the
drums). It also counts, in the made source, the notes that follow a note of
their pitch with no rest (heard as one tone): with --legato (the old way)
and by default. Every file is written here, note by note: nothing is
downloaded."""
import os
import subprocess
import sys
import tempfile

DIV = 96  # ticks a quarter; an eighth is 48


def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def track(events, name=None):
    """events: (tick, bytes) in any order; a name meta event first."""
    data = b""
    if name is not None:
        data += b"\0\xff\x03" + varlen(len(name)) + name.encode()
    last = 0
    for tick, ev in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        data += varlen(tick - last) + ev
        last = tick
    data += b"\0\xff\x2f\0"
    return b"MTrk" + len(data).to_bytes(4, "big") + data


def smf(tracks):
    return (b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") +
            len(tracks).to_bytes(2, "big") + DIV.to_bytes(2, "big") + b"".join(tracks))


def notes(seq, ch, start=0, unit=48, gap=0):
    """seq: (pitch or None, eighths); each note ends `gap` ticks early."""
    ev, t = [], start
    for p, d in seq:
        if p is not None:
            ev.append((t, bytes([0x90 | ch, p, 90])))
            ev.append((t + d * unit - gap, bytes([0x80 | ch, p, 0])))
        t += d * unit
    return ev, t


def program(ch, prog):
    return [(0, bytes([0xC0 | ch, prog - 1]))]


# Melodies in eighths (C4 = 60). Repeated pitches without rests on purpose.
C, D, E, F, G, A, B = 72, 74, 76, 77, 79, 81, 83
SONGS = {
    "mary": [(E, 3), (D, 1), (C, 2), (D, 2), (E, 2), (E, 2), (E, 4), (D, 2), (D, 2), (D, 4),
             (E, 2), (G, 2), (G, 4), (E, 3), (D, 1), (C, 2), (D, 2), (E, 2), (E, 2), (E, 2),
             (E, 2), (D, 2), (D, 2), (E, 2), (D, 2), (C, 8)],
    "frere": [(C, 2), (D, 2), (E, 2), (C, 2)] * 2 + [(E, 2), (F, 2), (G, 4)] * 2 +
             [(G, 1), (A, 1), (G, 1), (F, 1), (E, 2), (C, 2)] * 2 + [(C, 2), (67, 2), (C, 4)] * 2,
    "twinkle": [(C, 2), (C, 2), (G, 2), (G, 2), (A, 2), (A, 2), (G, 4), (F, 2), (F, 2), (E, 2),
                (E, 2), (D, 2), (D, 2), (C, 4)] * 2,
    "ode": [(E, 2), (E, 2), (F, 2), (G, 2), (G, 2), (F, 2), (E, 2), (D, 2), (C, 2), (C, 2),
            (D, 2), (E, 2), (E, 3), (D, 1), (D, 4)] * 2,
    "jingle": [(E, 2), (E, 2), (E, 4)] * 2 + [(E, 2), (G, 2), (C, 3), (D, 1), (E, 8),
                                              (F, 2), (F, 2), (F, 3), (F, 1), (F, 2), (E, 2),
                                              (E, 2), (E, 1), (E, 1), (E, 2), (D, 2), (D, 2),
                                              (E, 2), (D, 4), (G, 4)],
    "birthday": [(67, 1), (67, 1), (A - 12 + 12, 2), (67, 2), (C, 2), (B - 12, 4), (67, 1),
                 (67, 1), (A - 12, 2), (67, 2), (D, 2), (C, 4)],
    "bridge": [(G, 3), (A, 1), (G, 2), (F, 2), (E, 2), (F, 2), (G, 4), (D, 2), (E, 2), (F, 4),
               (E, 2), (F, 2), (G, 4)] * 2,
    "clair": [(C, 2), (C, 2), (C, 2), (D, 2), (E, 4), (D, 4), (C, 2), (E, 2), (D, 2), (D, 2),
              (C, 8)] * 2,
    "row": [(C, 3), (C, 3), (C, 2), (D, 1), (E, 3), (E, 2), (D, 1), (E, 2), (F, 1), (G, 6),
            (84, 1), (84, 1), (84, 1), (G, 1), (G, 1), (G, 1), (E, 1), (E, 1), (E, 1), (C, 1),
            (C, 1), (C, 1), (G, 2), (F, 1), (E, 2), (D, 1), (C, 6)],
    "yankee": [(C, 2), (C, 2), (D, 2), (E, 2), (C, 2), (E, 2), (D, 4), (C, 2), (C, 2), (D, 2),
               (E, 2), (C, 4), (B - 12, 4)] * 2,
}


def chords_for(length, ch, low=60, strum=True, unit=48):
    """A strummed chord (three notes) a half note, or a broken arpeggio."""
    ev, t, i = [], 0, 0
    shapes = [(0, 4, 7), (5, 9, 12), (7, 11, 14), (0, 4, 7)]
    while t < length:
        s = shapes[(t // (unit * 8)) % 4]
        if strum:
            for k in s:
                ev.append((t, bytes([0x90 | ch, low + k, 70])))
                ev.append((t + unit * 4, bytes([0x80 | ch, low + k, 0])))
            t += unit * 4
        else:
            k = s[i % 3] + (12 if i % 6 >= 3 else 0)
            ev.append((t, bytes([0x90 | ch, low + k, 70])))
            ev.append((t + unit, bytes([0x80 | ch, low + k, 0])))
            t += unit
            i += 1
    return ev


def bass_for(length, ch, unit=48):
    ev, t = [], 0
    roots = [36, 41, 43, 36]
    while t < length:
        r = roots[(t // (unit * 8)) % 4]
        ev.append((t, bytes([0x90 | ch, r, 80])))
        ev.append((t + unit * 2, bytes([0x80 | ch, r, 0])))
        t += unit * 2
    return ev


def drums_for(length, unit=48):
    ev, t = [], 0
    while t < length:
        for k in (36, 42):
            ev.append((t, bytes([0x99, k, 100])))
            ev.append((t + unit // 2, bytes([0x89, k, 0])))
        t += unit
    return ev


def arrangements(song):
    """(file name, tracks, the melody's (track, channel)) for each way of
    arranging the song, as piano lessons and game music do."""
    mel, length = notes(SONGS[song], 0)
    out = []
    # A piano lesson: right hand and left hand, one channel, the left hand an
    # arpeggio with more notes.
    out.append((song + "_lesson", [track([], "Lesson"),
                                    track(program(0, 1) + mel, "Right Hand"),
                                    track(program(0, 1) + chords_for(length, 0, 48, False),
                                          "Left Hand")], (2, 1)))
    # A lesson of unnamed tracks: the arpeggio high, above the tune's octave.
    m2, _ = notes(SONGS[song], 1)
    out.append((song + "_unnamed", [track([]),
                                     track(program(1, 1) + m2),
                                     track(program(0, 1) + chords_for(length, 0, 55, False)),
                                     track(program(2, 33) + bass_for(length, 2))], (2, 2)))
    # A band: flute melody, strummed guitar above it, bass, drums.
    m3, _ = notes(SONGS[song], 3)
    out.append((song + "_band", [track([], "Song"),
                                  track(program(0, 26) + chords_for(length, 0, 64, True),
                                        "Guitar"),
                                  track(program(3, 74) + m3, "Flute"),
                                  track(program(4, 34) + bass_for(length, 4), "Bass"),
                                  track(drums_for(length), "Drums")], (3, 4)))
    # Game music: a square lead, a busy synth bass, a high arpeggio, drums,
    # every track unnamed.
    m4, _ = notes(SONGS[song], 0)
    out.append((song + "_game", [track([]),
                                  track(program(0, 81) + m4),
                                  track(program(1, 39) + bass_for(length, 1) +
                                        [(t + 24, e) for t, e in bass_for(length, 1)
                                         if False]),
                                  track(program(2, 82) + chords_for(length, 2, 60, False)),
                                  track(drums_for(length))], (2, 1)))
    return out


def chosen(prog, path):
    out = subprocess.run([prog, "--voices", path], capture_output=True, text=True).stdout
    for line in out.splitlines()[1:]:
        if line.endswith("<- the tune"):
            f = line.split()
            return int(f[0]), int(f[1])
    return None


def most_notes(prog, path):
    out = subprocess.run([prog, "--voices", path], capture_output=True, text=True).stdout
    per = {}
    rows = []
    for line in out.splitlines()[1:]:
        f = line.split()
        t, c, n = int(f[0]), int(f[1]), int(f[2])
        per[c] = per.get(c, 0) + n
        rows.append((t, c, n))
    best = max((c for c in per if c != 10), key=lambda c: per[c])
    return best


def merges(prog, path, legato):
    args = [prog, "--list", path] + (["--legato"] if legato else [])
    out = subprocess.run(args, capture_output=True, text=True).stdout
    count, last = 0, None
    for line in out.splitlines():
        if line.startswith(";") or not line.strip():
            continue
        word = line.split()[0]
        if word[0].isdigit():
            if word == last:
                count += 1
            last = word
        else:
            last = None
    return count


def main():
    prog = os.path.realpath(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp()
    os.makedirs(folder, exist_ok=True)
    right = old_right = total = 0
    before = after = 0
    for song in SONGS:
        for name, tracks, melody in arrangements(song):
            path = os.path.join(folder, name + ".mid")
            with open(path, "wb") as f:
                f.write(smf(tracks))
            got = chosen(prog, path)
            old = most_notes(prog, path)
            total += 1
            right += got == melody
            old_right += old == melody[1] and not name.endswith("_lesson")
            b, a = merges(prog, path, True), merges(prog, path, False)
            before += b
            after += a
            print(f"{name}: the melody is track {melody[0]} channel {melody[1]}; chosen "
                  f"{got}{'' if got == melody else '  WRONG'}; old rule: channel {old}; "
                  f"repeated notes heard as one: {b} with --legato, {a} by default")
    print(f"the melody chosen: {right} of {total}; by the old rule: {old_right} of {total}")
    print(f"notes heard as one: {before} with --legato (the old way), {after} by default")


main()
