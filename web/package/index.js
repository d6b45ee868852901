// dezazur: the whole program, with the language server.
// The calls are program.js's.
import create from "./dezazur.mjs";
import { entry } from "./program.js";

export { Dezazur, DezazurError, LanguageServer, Player } from "./program.js";

export const { load, run, compile, importTune, midiVoices, exportTune, exportFormats, player,
                languageServer } =
    entry(create, () => new URL("./dezazur.wasm", import.meta.url), true);
