// Put before emscripten's glue of the web build (an ES module): under node
// the glue asks for require and __dirname, which an ES module does not have.
// Elsewhere (a page, a worker) both stay undefined and the glue does not use
// them. The module's name is held in a variable so that a bundler for the
// web leaves it alone.
const dezazurNodeModule = "node:module";
const dezazurOnNode = typeof process == "object" && typeof process.versions == "object" &&
                      typeof process.versions.node == "string";
var require = dezazurOnNode
    ? (await import(dezazurNodeModule)).createRequire(import.meta.url) : undefined;
var __dirname = dezazurOnNode ? new URL(".", import.meta.url).pathname : undefined;
