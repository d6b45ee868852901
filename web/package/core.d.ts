// dezazur/core: the calls of dezazur on the program without the language
// server (languageServer() throws).
export * from "./index.js";
