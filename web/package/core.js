// dezazur/core: the program without the language server, a smaller wasm for
// a page or a worklet that needs no editor.
// The calls are program.js's.
import create from "./dezazur-core.mjs";
import { entry } from "./program.js";

export { Dezazur, DezazurError, LanguageServer, Player } from "./program.js";

export const { load, run, compile, importTune, midiVoices, exportTune, exportFormats, player,
                languageServer } =
    entry(create, () => new URL("./dezazur-core.wasm", import.meta.url), false);
