// Every call of the package as a TypeScript program writes it: the
// declarations must type it (tsc --strict --noEmit, in the install test).
import { load, compile, run, importTune, midiVoices, exportTune, player, languageServer, exportFormats,
         DezazurError, Player, type Diagnostic, type ExportFormat } from "dezazur";
import * as core from "dezazur/core";

async function main(): Promise<void> {
  const dz = await load({ wasm: new Uint8Array(0) });
  const c = dz.compile("4C 1\n", { name: "a.mus", werror: true });
  const first: Diagnostic | undefined = c.diagnostics[0];
  const columns: number = (first?.column ?? 0) + (first?.endColumn ?? 0);
  const plwLength: number = c.plw?.length ?? columns + c.phases + c.phaseLines.length;
  const r = await dz.run(["--list", "a.mus"], { "a.mus": "4C 1\n" }, { stdin: "" });
  const outputs: Uint8Array[] = Object.values(r.files);
  const t = dz.importTune(new Uint8Array(0), { name: "x.mid", channel: 1, track: 2, voice: "lowest",
                                               transpose: -12, seconds: 3 });
  const text: string = t.ok ? t.text : t.log.join("\n");
  const voices = dz.midiVoices(new Uint8Array(0)).map((v) => v.channel + v.track + v.notes);
  const format: ExportFormat = dz.exportFormats()[0] ?? (await exportFormats())[0];
  const loops: string[] = dz.renderFormats.filter((f) => f.loop && f.written).map((f) => f.name);
  const bytes: Uint8Array = await dz.exportTune({ name: "a.mus", data: text }, format,
                                                { loop: true, rate: 44100, begin: ":TOP", once: true });
  const p: Player = await dz.player(bytes, { sampleRate: 44100, begin: 2, end: "@7", once: false });
  const samples: Int16Array = p.render(128);
  const floats: Float32Array = p.renderInto(new Float32Array(128));
  p.play().stop().setSpeed(2).setRange(1, 2).restart().link().unlink().reset();
  const state = p.state;
  const shown: string = state.cells.position + state.cells.speed + p.cells.state;
  const ls = dz.languageServer();
  ls.onNotification = (m) => console.log(m.method);
  const found = ls.open("file:///a.mus", "4C 1\n").map((d) => d.range.start.character);
  const hover = ls.hover("file:///a.mus", 0, 0)?.contents.value;
  const items = ls.completion("file:///a.mus", 0, 0)?.items.map((i) => i.label);
  const edits = ls.rename("file:///a.mus", 0, 0, ":B")?.changes;
  const symbols = ls.symbols("file:///a.mus")?.map((s) => s.name);
  ls.formatting("file:///a.mus");
  ls.definition("file:///a.mus", 0, 0);
  ls.close("file:///a.mus");
  try {
    await exportTune("4C 1\n", "wav");
  } catch (e) {
    if (e instanceof DezazurError) console.log(e.code, e.stderr);
  }
  const alone = [await compile("4C 1\n"), await run([]), await importTune(""), await midiVoices(""),
                 await player("4C 1\n"), await languageServer(),
                 await (await core.load()).compile("4C 1\n")];
  console.log(voices, loops, plwLength, outputs, samples, floats, shown, found, hover, items, edits, symbols, alone);
}
main();
