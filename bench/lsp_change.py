#!/usr/bin/env python3
"""What a change costs the language server, over its pipes, against its round trip.

bench/lsp_change.py DEZAZUR [LINES ...] [--rounds N]

Starts `DEZAZUR --lsp`, opens a document of LINES lines (the tune of 2000
phases of src/lsp/server_bench.cc, spread with comment lines), and times,
alternately, N round trips of a request that does nothing (a hover where no
word stands) and N one-character changes (a ';' put at the start of line 3
and taken away again), each from its bytes written to its answer (the
diagnostics of that version) read, and bursts of 20 such changes written at
once (typing faster than the compile) to the diagnostics of the last. Prints
the medians and ranges, the median of the ratio of each change to the round
trip beside it, and a burst's time a change. Python's own time is in all.
"""
import json
import os
import statistics
import subprocess
import sys
import time

BURST = 20


def tune2000():
    out = ["; 2000 phases"]
    for b in range(200):
        label = ":B%d" % b
        out += [label, "  4C 4", "  4E+ 2", "  P 1", "  MOV X1 3", "  DEC X1", "  JNZ X1 " + label,
                "  REPEAT 2", "  ENDREP", "  SPEED fast", "  JMP :B%d" % (b + 1)]
    return out + [":B200"]


def document(lines):
    tune = tune2000()
    if lines <= len(tune):
        return "\n".join(tune[:lines]) + "\n"
    # Line 3, the one changed, stays the tune's first note.
    per = (lines - len(tune)) // (len(tune) - 3)
    out = tune[:3]
    for line in tune[3:]:
        out.append(line)
        out += ["; a note on the phrase"] * per
    out += ["; a note on the phrase"] * (lines - len(out))
    return "\n".join(out) + "\n"


class Client:
    def __init__(self, prog):
        self.p = subprocess.Popen([prog, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, bufsize=0)
        self.buf = b""

    def send(self, method, params, id=None):
        m = {"jsonrpc": "2.0", "method": method, "params": params}
        if id is not None:
            m["id"] = id
        body = json.dumps(m).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def read(self):
        while True:
            head = self.buf.find(b"\r\n\r\n")
            if head >= 0:
                length = int(self.buf[:head].split(b":")[1])
                if len(self.buf) >= head + 4 + length:
                    body = self.buf[head + 4:head + 4 + length]
                    self.buf = self.buf[head + 4 + length:]
                    return json.loads(body)
            chunk = os.read(self.p.stdout.fileno(), 1 << 20)
            if not chunk:
                raise SystemExit("the server ended")
            self.buf += chunk

    def until(self, test):
        while True:
            m = self.read()
            if test(m):
                return m


def measure(prog, lines, rounds):
    c = Client(prog)
    uri = "file:///bench.mus"
    c.send("initialize", {"capabilities": {}}, 1)
    c.until(lambda m: m.get("id") == 1)
    c.send("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "mus", "version": 1,
                                                     "text": document(lines)}})
    c.until(lambda m: m.get("method") == "textDocument/publishDiagnostics")
    trips, changes, ratios, bursts = [], [], [], []
    version = 1
    for i in range(rounds):
        t0 = time.perf_counter()
        c.send("textDocument/hover", {"textDocument": {"uri": uri},
                                      "position": {"line": 0, "character": 0}}, 100 + i)
        c.until(lambda m: m.get("id") == 100 + i)
        t1 = time.perf_counter()
        version += 1
        put = version % 2 == 0
        rng = {"start": {"line": 2, "character": 0}, "end": {"line": 2, "character": 0 if put else 1}}
        c.send("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                          "contentChanges": [{"range": rng, "text": ";" if put else ""}]})
        c.until(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                and m["params"].get("version") == version)
        t2 = time.perf_counter()
        # A burst: BURST changes written at once (typing faster than the
        # compile), to the diagnostics of the last; the time a change.
        for k in range(BURST):
            version += 1
            put = version % 2 == 0
            rng = {"start": {"line": 2, "character": 0},
                   "end": {"line": 2, "character": 0 if put else 1}}
            c.send("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                              "contentChanges": [{"range": rng,
                                                                  "text": ";" if put else ""}]})
        c.until(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                and m["params"].get("version") == version)
        t3 = time.perf_counter()
        if i >= 5:  # the first few warm up
            trips.append(t1 - t0)
            changes.append(t2 - t1)
            ratios.append((t2 - t1) / (t1 - t0))
            bursts.append((t3 - t2) / BURST)
    c.send("shutdown", None, 2)
    c.until(lambda m: m.get("id") == 2)
    c.send("exit", None)
    c.p.wait()
    return trips, changes, ratios, bursts


def main():
    args = sys.argv[1:]
    rounds = 200
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    prog = args[0]
    sizes = [int(a) for a in args[1:]] or [400, 40000]
    ms = lambda v: "%.3f ms" % (v * 1000)
    print("%-7s %-28s %-28s %-22s %s" % ("lines", "round trip", "change", "change / round trip",
                                         "a change in a burst of %d" % BURST))
    for lines in sizes:
        trips, changes, ratios, bursts = measure(prog, lines, rounds)
        span = lambda v: "%s (%s-%s)" % (ms(statistics.median(v)), ms(min(v)), ms(max(v)))
        print("%-7d %-28s %-28s %-22s %s" % (
            lines, span(trips), span(changes),
            "%.2f (%.2f-%.2f)" % (statistics.median(ratios), min(ratios), max(ratios)),
            span(bursts)))


main()
