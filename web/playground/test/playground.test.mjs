// The playground in headless Chromium against the native program: the
// findings as one types, playing, the worklet's samples, every download, a
// link, a MIDI file, the console's rows; screenshots kept in the build
// folder. Run by CTest (web.playground) with DEZAZUR_BINARY (the native
// program), DEZAZUR_WEB_BUILD (the built site), DEZAZUR_SOURCE_DIR and
// DEZAZUR_ARTEFACTS (where the screenshots go).
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { chromium } from "playwright-core";

import { serve } from "../serve.mjs";

const binary = process.env.DEZAZUR_BINARY;
const site = process.env.DEZAZUR_WEB_BUILD;
const source = process.env.DEZAZUR_SOURCE_DIR;
const artefacts = process.env.DEZAZUR_ARTEFACTS ?? tmpdir();
const examplesDir = join(source, "examples");
const examples = readdirSync(examplesDir).filter((f) => f.endsWith(".mus")).sort();

// The native program in a scratch folder holding the files given.
function native(args, files = {}, input = undefined) {
  const dir = mkdtempSync(join(tmpdir(), "dz-page-"));
  for (const [name, data] of Object.entries(files)) writeFileSync(join(dir, name), data);
  const r = spawnSync(binary, args, { cwd: dir, input, env: { ...process.env, SDL_AUDIODRIVER: "dummy" },
                                      maxBuffer: 64 << 20 });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr.toString(), dir,
           file: (name) => readFileSync(join(dir, name)) };
}

function wavSamples(bytes) {
  const data = bytes.subarray(44);
  return new Int16Array(data.buffer, data.byteOffset, data.length >> 1);
}

let server, url, browser;
const errors = [];

async function openPage(context, hash = "") {
  const page = await context.newPage();
  page.on("console", (m) => { if (m.type() == "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url + hash);
  await page.waitForFunction(() => window.dezazurPlayground?.ready, null, { timeout: 20000 });
  return page;
}

const testid = (id) => `[data-testid="${id}"]`;

before(async () => {
  ({ server, url } = await serve(site, 0));
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--autoplay-policy=no-user-gesture-required", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-gpu",
           "--no-sandbox"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

describe("the playground", () => {
  let context, page;
  before(async () => {
    context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 800 } });
    page = await openPage(context);
  });
  after(() => context.close());

  test("typing a tune shows the native compile's findings", async () => {
    const text = "SPEED fast\n4X 2\n4C 1\nJMP :NOWHERE\n:TOP\nENDPLW\n";
    await page.evaluate(() => window.dezazurPlayground.editor.setText(""));
    await page.click(".cm-content");
    await page.keyboard.type(text);
    const expected = native(["--compile", "demo.mus"], { "demo.mus": text }).stderr
      .split("\n").filter((l) => /^demo\.mus:\d+/.test(l));
    assert.ok(expected.length >= 2, expected.join("\n"));
    await page.waitForFunction((n) => document.querySelectorAll('[data-testid="diagnostics"] li')
      .length == n, expected.length);
    const shown = await page.$$eval(`${testid("diagnostics")} li`, (lis) => lis.map((l) => l.textContent));
    assert.deepEqual(shown, expected);
    // The findings are in the editor too, at their words.
    await page.waitForSelector(".cm-lintRange-error");
  });

  test("hover tells a note's pitch and completion offers the labels", async () => {
    await page.evaluate(() => window.dezazurPlayground.editor.setText(
      "SPEED fast\n:TOP\n4C 4\nJMP :TOP\nENDPLW\n"));
    const box = await page.locator(".cm-line").nth(2).boundingBox();
    await page.mouse.move(box.x + 6, box.y + box.height / 2);
    const hover = await page.waitForSelector(testid("hover"));
    assert.match(await hover.textContent(), /Hz/);
    await page.evaluate(() => {
      const v = window.dezazurPlayground.editor.view;
      v.dispatch({ selection: { anchor: v.state.doc.length } });
    });
    await page.click(".cm-content");
    await page.keyboard.press("Control+End");
    await page.keyboard.type("JMP :T");
    const option = await page.waitForSelector(".cm-tooltip-autocomplete li");
    assert.match(await option.textContent(), /:TOP/);
    await page.keyboard.press("Escape");
  });

  test("Play shows PLAY and the position moving on", async () => {
    await page.selectOption(testid("examples"), "demo.mus");
    await page.click(testid("play"));
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="status"]').textContent.includes("Plima: PLAY"));
    const position = () => page.evaluate(() =>
      Number(/Position:\s*(\d+)/.exec(document.querySelector('[data-testid="status"]').textContent)[1]));
    const first = await position();
    await page.waitForFunction((p) => Number(/Position:\s*(\d+)/.exec(
      document.querySelector('[data-testid="status"]').textContent)[1]) > p, first);
    // The sounding line is marked in the editor.
    await page.waitForSelector(".cm-playing");
    await page.click(testid("pause"));
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="status"]').textContent.includes("Plima: STOP"));
  });

  test("the worklet's samples equal the native render for every example", async () => {
    for (const name of examples) {
      const text = readFileSync(join(examplesDir, name), "utf8");
      const want = wavSamples(native(["--render", "out.wav", "--seconds", "4", name],
                                     { [name]: text }).file("out.wav"));
      const got = await page.evaluate(async ([t, n, frames]) => {
        const r = await window.dezazurPlayground.renderOffline(t, frames, { name: n });
        return Array.from(r.samples);
      }, [text, name, want.length]);
      assert.equal(got.length, want.length, name);
      // The render's last 50 ms are its end (--seconds: the tone stopped
      // there, band-limited); the worklet plays on.
      let firstDiff = -1;
      for (let i = 0; i < want.length - 2400 && firstDiff < 0; ++i) {
        if (got[i] != want[i]) firstDiff = i;
      }
      assert.equal(firstDiff, -1, `${name}: the samples differ from sample ${firstDiff}`);
    }
  });

  test("every download equals the native program's file", async () => {
    const name = "minuet_in_g.mus";
    const text = readFileSync(join(examplesDir, name), "utf8");
    await page.selectOption(testid("examples"), name);
    const cases = [
      ["plw", ["--compile", "-o", "x.PLW"], "x.PLW"],
      ["pas", ["--pas", "-o", "x.PAS"], "x.PAS"],
      ["h", ["--c", "-o", "x.H"], "x.H"],
      ["mid", ["--render", "x.mid"], "x.mid"],
      ["rtttl", ["--render", "x.rtttl"], "x.rtttl"],
      ["bas", ["--render", "x.bas"], "x.bas"],
      ["beep", ["--render", "x.beep"], "x.beep"],
      ["grub", ["--render", "x.grub"], "x.grub"],
      ["wav", ["--render", "x.wav"], "x.wav"],
      ["wav-loop", ["--render", "x.wav", "--loop"], "x.wav"],
    ];
    for (const [id, args, out] of cases) {
      const [download] = await Promise.all([
        page.waitForEvent("download", { timeout: 15000 }).catch(async () => {
          throw new Error(`download-${id}: no download (${await page.textContent(testid("message"))})`);
        }),
        page.click(testid(`download-${id}`))]);
      const got = readFileSync(await download.path());
      const want = native([...args, name], { [name]: text }).file(out);
      assert.ok(got.equals(want), `download-${id}: ${got.length} bytes, native ${want.length}`);
    }
    // The DOS program: the ready player's road, as the native program takes
    // it where there is no toolchain (a copy of the program with the player
    // alone beside it).
    if (existsSync(join(site, "dos/player.exe"))) {
      const alone = mkdtempSync(join(tmpdir(), "dz-exe-"));
      mkdirSync(join(alone, "dos"));
      writeFileSync(join(alone, "dezazur"), readFileSync(binary), { mode: 0o755 });
      writeFileSync(join(alone, "dos/player.exe"), readFileSync(join(site, "dos/player.exe")));
      writeFileSync(join(alone, name), text);
      const r = spawnSync(join(alone, "dezazur"), ["--exe", "MINUET_IN_G.EXE", name], { cwd: alone });
      assert.equal(r.status, 0, r.stderr.toString());
      assert.match(r.stderr.toString(), /ready player/);
      const exeTab = await openPage(context);
      await exeTab.selectOption(testid("examples"), name);
      const [download] = await Promise.all([exeTab.waitForEvent("download"),
                                            exeTab.click(testid("download-exe"))]);
      assert.ok(readFileSync(await download.path()).equals(readFileSync(join(alone, "MINUET_IN_G.EXE"))));
      await exeTab.close();
    } else {
      console.log("# no dos/player.exe in the site (make dos before make web): no .EXE checked");
    }
    // A tab that downloads many files at once is asked about the next ones:
    // the tiny player's two from a tab of their own.
    const tab = await openPage(context);
    for (const f of ["c", "h"]) {
      const [download] = await Promise.all([tab.waitForEvent("download"),
                                            tab.click(testid(`download-tiny-${f}`))]);
      assert.ok(readFileSync(await download.path()).equals(
        readFileSync(join(source, "tiny", `plima_tick.${f}`))));
    }
    await tab.close();
  });

  test("a share link opened in a fresh page gives the same text", async () => {
    const text = "; shared\nSPEED slow\n:A\n4C 2\n4D+ 2\nP 1\nJMP :A\n";
    await page.evaluate((t) => window.dezazurPlayground.editor.setText(t), text);
    await page.click(testid("share"));
    await page.waitForFunction(() => document.querySelector('[data-testid="share-link"]').value);
    const link = await page.inputValue(testid("share-link"));
    assert.match(link, /#v1\.[A-Za-z0-9_-]+$/);
    const fresh = await browser.newContext();
    const other = await openPage(fresh, link.slice(link.indexOf("#")));
    assert.equal(await other.evaluate(() => window.dezazurPlayground.editor.text()), text);
    // A broken link says so and loses nothing.
    const broken = await openPage(fresh, "#v1.AAAA!");
    assert.match(await broken.textContent(testid("message")), /cannot be opened/);
    await fresh.close();
    errors.length = 0;
  });

  test("a page once loaded opens again without the network, with the tune typed", async () => {
    const own = await browser.newContext();
    const first = await openPage(own);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.evaluate(() => window.dezazurPlayground.editor.setText("; kept\n4C 1\n"));
    await own.setOffline(true);
    await first.reload();
    await first.waitForFunction(() => window.dezazurPlayground?.ready, null, { timeout: 20000 });
    assert.equal(await first.evaluate(() => window.dezazurPlayground.editor.text()), "; kept\n4C 1\n");
    await own.close();
  });

  test("a MIDI file opened gives the native --list text, with its voices to choose", async () => {
    const song = native(["--render", "song.mid", "minuet_in_g.mus"],
                        { "minuet_in_g.mus": readFileSync(join(examplesDir, "minuet_in_g.mus")) })
      .file("song.mid");
    const path = join(mkdtempSync(join(tmpdir(), "dz-mid-")), "song.mid");
    writeFileSync(path, song);
    await page.setInputFiles(testid("open-file"), path);
    await page.waitForFunction(() => window.dezazurPlayground.name == "song.mus");
    const want = native(["--list", "song.mid"], { "song.mid": song }).stdout.toString();
    assert.equal(await page.evaluate(() => window.dezazurPlayground.editor.text()), want);
    const voices = await page.$$eval(`${testid("voice")} option`, (o) => o.map((x) => x.textContent));
    assert.ok(voices.some((v) => /^Channel 1\b.*: 252 notes, D4–B5$/.test(v)), voices.join("\n"));
    // The package's list, as --voices gives it: the voice the import plays marked.
    assert.equal(voices.filter((v) => /\(the tune\)/.test(v)).length, 1, voices.join("\n"));
  });

  test("the console's rows equal the native console's for the same keys", async () => {
    const name = "demo.mus";
    const text = readFileSync(join(examplesDir, name), "utf8");
    await page.selectOption(testid("examples"), name);
    await page.focus(testid("console"));
    for (const key of ["Enter", "+", "q"]) {
      await page.keyboard.press(key);
      await page.waitForTimeout(150);
    }
    await page.waitForFunction(() => window.dezazurPlayground.consoleRows().some((r) =>
      r.startsWith("Remember:")));
    const rows = await page.evaluate(() => window.dezazurPlayground.consoleRows());
    const out = native([name], { [name]: text }, "\r+Q").stdout.toString().split("\n");
    while (out.length && out[out.length - 1] == "") out.pop();
    assert.deepEqual(rows, out.slice(out.length - rows.length));
  });

  test("the console's range fields, T, S and an edit swapped in as --watch swaps a save",
       async () => {
    const name = "demo.mus";
    const text = readFileSync(join(examplesDir, name), "utf8");
    await page.selectOption(testid("examples"), name);
    const rows = () => page.evaluate(() => window.dezazurPlayground.consoleRows());
    const until = (f, arg) => page.waitForFunction(f, arg);
    await page.focus(testid("console"));
    await page.keyboard.press("Enter");
    await until(() => window.dezazurPlayground.consoleRows()[3]?.includes("Plima: PLAY"));
    assert.match((await rows())[17], /Watch: compile 1 ok, 9 phases/);
    // B: a value out of 1..End-1 is said on row 23 and the field stays; a
    // good one is taken into the status window.
    await page.keyboard.press("b");
    await page.waitForSelector(`${testid("field")}:not([hidden])`);
    await page.fill(testid("field-value"), "9");
    await page.keyboard.press("Enter");
    await until(() => window.dezazurPlayground.consoleRows()[22]?.includes("Out of range"));
    assert.match((await rows())[22], /Out of range: 1 to 8 only\. Correct it and hit \[ENTER\]\./);
    await page.fill(testid("field-value"), "3");
    await page.keyboard.press("Enter");
    await page.waitForSelector(`${testid("field")}[hidden]`, { state: "hidden" });
    await until(() => /Begin:\s+3 /.test(window.dezazurPlayground.consoleRows()[1]));
    // T unhooks the tick; S writes the .PAS the command line writes.
    await page.focus(testid("console"));
    await page.keyboard.press("t");
    await until(() => window.dezazurPlayground.consoleRows()[3]?.includes("UNLINKED"));
    const [pas] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("s")]);
    assert.ok(readFileSync(await pas.path()).equals(
      native(["--pas", "-o", "x.PAS", name], { [name]: text }).file("x.PAS")));
    await until(() => window.dezazurPlayground.consoleRows().some((r) => r.includes("* Saving DEMO.PAS")));
    // An edit is the watch's save: compiled, swapped in, said on row 18.
    await page.keyboard.press("t");
    await page.evaluate(() => {
      const v = window.dezazurPlayground.editor.view;
      v.dispatch({ changes: { from: v.state.doc.length, insert: "; more\n" } });
    });
    await until(() => window.dezazurPlayground.consoleRows()[17]?.includes("Watch: compile 2 ok, 9 phases"));
    await page.evaluate(() => window.dezazurPlayground.editor.view.dispatch({
      changes: { from: 0, insert: "JMP :NOWHERE\n" } }));
    await until(() => window.dezazurPlayground.consoleRows()[17]?.includes("Watch: compile 3 failed, old tune on"));
    await page.click(testid("stop"));
  });

  test("the screenshots, and no errors on the console", async () => {
    mkdirSync(artefacts, { recursive: true });
    await page.selectOption(testid("examples"), "ode_to_joy.mus");
    await page.click(testid("play"));
    await page.waitForTimeout(600);
    await page.screenshot({ path: join(artefacts, "playground-1280x800.png") });
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForTimeout(200);
    await page.screenshot({ path: join(artefacts, "playground-360x740.png") });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= 360, `the page is ${wide} pixels wide at 360`);
    assert.ok(existsSync(join(artefacts, "playground-360x740.png")));
    assert.deepEqual(errors, []);
  });
});
