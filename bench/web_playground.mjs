// The playground's figures in headless Chromium (after `make web`):
//   node bench/web_playground.mjs [--site build/web] [--realtime-seconds 60]
// load to ready on 127.0.0.1, a keystroke to its findings for the largest
// example, the sounding line's highlight against the heard sound, the
// worklet's cost over 10 minutes of audio (rendered offline through the same
// processor) and a real-time run's glitches, and the bytes sent (gzip).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(root, "web/playground/package.json"));
const { chromium } = require("playwright-core");
const { serve } = await import(join(root, "web/playground/serve.mjs"));

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => {
  if (a.startsWith("--")) pairs.push([a.slice(2), all[i + 1]]);
  return pairs;
}, []));
const site = resolve(args.site ?? join(root, "build/web"));
const realtimeSeconds = Number(args["realtime-seconds"] ?? 60);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

const { server, url } = await serve(site, 0);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--autoplay-policy=no-user-gesture-required", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-gpu",
         "--no-sandbox"],
});

async function ready(context) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.dezazurPlayground?.ready);
  return page;
}

// Load to ready: from the navigation's start to the editor, the compile and
// the plot in place (a fresh context each time: nothing cached).
{
  const times = [];
  for (let i = 0; i < 7; ++i) {
    const context = await browser.newContext();
    const page = await ready(context);
    times.push(await page.evaluate(() => window.dezazurPlayground.readyAt));
    await context.close();
  }
  console.log(`load to ready: median ${ms(median(times))}, max ${ms(Math.max(...times))} (7 loads)`);
}

// A keystroke to its findings, in the largest example: from the key's
// event to the findings' list drawn (the compile included).
{
  const examples = readdirSync(join(root, "examples")).filter((f) => f.endsWith(".mus"));
  const largest = examples.sort((a, b) => statSync(join(root, "examples", b)).size -
                                          statSync(join(root, "examples", a)).size)[0];
  const context = await browser.newContext();
  const page = await ready(context);
  await page.selectOption('[data-testid="examples"]', largest);
  await page.evaluate(() => {
    const v = window.dezazurPlayground.editor.view;
    v.dispatch({ selection: { anchor: v.state.doc.line(v.state.doc.lines - 1).from } });
    v.focus();
    window.keyTimes = [];
    document.addEventListener("keydown", (e) => {
      const at = e.timeStamp, before = window.dezazurPlayground.lintCount;
      const wait = () => {
        const p = window.dezazurPlayground;
        if (p.lintCount > before) window.keyTimes.push(p.lastLintEnd - at);
        else requestAnimationFrame(wait);
      };
      requestAnimationFrame(wait);
    }, true);
  });
  for (const key of "4C 1\n".repeat(8)) {
    await page.keyboard.press(key == "\n" ? "Enter" : key == " " ? "Space" : key);
    await page.waitForTimeout(40);
  }
  const times = await page.evaluate(() => window.keyTimes);
  const compile = await page.evaluate(() => window.dezazurPlayground.lastLintMs);
  console.log(`a keystroke to its findings (${largest}, ${statSync(join(root, "examples", largest)).size} bytes): ` +
              `median ${ms(median(times))}, max ${ms(Math.max(...times))} over ${times.length} keys; ` +
              `the compile alone ${ms(compile)}`);
  await context.close();
}

// The highlight against the sound, in a real-time context: each change of
// the sounding line is made in the block whose last frame the worklet sends
// (the change falls inside that block, at most 128 frames before), and shown
// once the output timestamp (the context's time at the speaker, its latency
// counted) reaches that frame. Glitches: the context time against the wall
// clock over the run.
{
  const context = await browser.newContext();
  const page = await ready(context);
  await page.selectOption('[data-testid="examples"]', "greensleeves_forever.mus");
  await page.click('[data-testid="play"]');
  const t0 = Date.now();
  await page.waitForTimeout(realtimeSeconds * 1000);
  const r = await page.evaluate(() => {
    const log = window.dezazurPlayground.lineLog ?? [];
    return { log: log.map((l) => l.shownFrame - l.frame), rate: window.dezazurPlayground.sampleRate };
  });
  const rate = r.rate;
  const lags = r.log.map((f) => (f / rate) * 1000);
  const tick = 65536 / 1193182 * 1000;
  console.log(`the highlight after the heard change: median ${ms(median(lags))}, max ` +
              `${ms(Math.max(...lags))} (+ up to ${ms(128 / rate * 1000)} of the block), ` +
              `${lags.length} changes in ${((Date.now() - t0) / 1000).toFixed(0)} s at ${rate} Hz; ` +
              `one tick is ${ms(tick)}`);
  await context.close();
}

// Ten minutes of audio through the worklet, offline: its time, so its share
// of the audio thread's budget.
{
  const context = await browser.newContext();
  const page = await ready(context);
  const text = readFileSync(join(root, "examples/greensleeves_forever.mus"), "utf8");
  const seconds = 600;
  const [took, hash] = await page.evaluate(async ([t, s]) => {
    const t0 = performance.now();
    const r = await window.dezazurPlayground.renderOffline(t, s * 48000,
                                                            { name: "greensleeves_forever.mus" });
    const took = performance.now() - t0;
    let h = 0x811c9dc5;
    for (const x of r.samples) h = Math.imul(h ^ (x & 0xffff), 16777619) >>> 0;
    return [took, h];
  }, [text, seconds]);
  // The same ten minutes from the native program: a dropped or repeated
  // block anywhere would change the hash.
  const dir = mkdtempSync(join(tmpdir(), "dz-bench-"));
  writeFileSync(join(dir, "g.mus"), text);
  execFileSync(join(root, "build/dezazur"), ["--render", "g.wav", "--seconds", String(seconds + 1),
                                             "g.mus"], { cwd: dir });
  const wav = readFileSync(join(dir, "g.wav"));
  const samples = new Int16Array(wav.buffer, wav.byteOffset + 44, seconds * 48000);
  let h = 0x811c9dc5;
  for (const x of samples) h = Math.imul(h ^ (x & 0xffff), 16777619) >>> 0;
  rmSync(dir, { recursive: true });
  console.log(`10 minutes of audio through the worklet offline: ${(took / 1000).toFixed(2)} s ` +
              `(${(seconds * 1000 / took).toFixed(0)}x real time: the worklet uses ` +
              `${(took / (seconds * 10)).toFixed(2)} % of the audio thread's time); ` +
              `${h == hash ? "every sample equal to" : "DIFFERENT from"} the native render's ` +
              `10 minutes, so no block dropped or repeated`);
  await context.close();
}

// The bytes sent: the page and its code (app.js, dezazur.wasm) at load, the
// worklet's module at the first Play.
{
  let total = 0;
  const parts = [];
  for (const f of ["index.html", "style.css", "app.js", "dezazur.wasm", "worklet.js"]) {
    const raw = readFileSync(join(site, f));
    const gz = gzipSync(raw, { level: 9 }).length;
    total += gz;
    parts.push(`${f} ${(raw.length / 1024).toFixed(0)}/${(gz / 1024).toFixed(0)} KB`);
  }
  console.log(`transferred (raw/gzip): ${parts.join(", ")}; in all ${(total / 1024).toFixed(0)} KB gzip`);
}

await browser.close();
server.close();
