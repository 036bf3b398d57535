// A newcomer's first minutes, as the README gives them: `./run` in a fresh
// build folder of the tree with no display, then the real window by keyboard
// through the demo sign-in into the start stage's first question, and the exam
// page read back over the web engine's remote debugging: item texts are shown
// as formatted text (a fraction and an underline as elements), never as markup.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, "../..");
// The WebSocket client that ships inside the pinned playwright-core (the
// engine's remote debugging is spoken directly: it has no browser contexts).
const require = createRequire(path.join(root, "tests/pages/package.json"));
const { ws: WebSocket } = require(path.join(root, "tests/pages/node_modules/playwright-core/lib/utilsBundle.js"));

const shots = process.env.ZAVIRO_SCREENSHOTS_DIR ?? path.join(root, "build/default/tests/screenshots");
const buildDir = process.env.ZAVIRO_NEWCOMER_BUILD_DIR ?? path.join(root, "build/newcomer");

// Limits that only stop a hang: a fresh build on a small machine is slow.
const kBuildLimitMs = 50 * 60 * 1000;
const kScreenLimitMs = 90 * 1000;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function have(command) {
  try {
    execFileSync("sh", ["-c", `command -v ${command}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

// A page of the program over the engine's remote debugging protocol.
class DebuggedPage {
  static async open(port, pathEnd, limitMs) {
    // Polled until the program has the page open, within the limit.
    const until = Date.now() + limitMs;
    let list = [];
    let target;
    while (!target && Date.now() < until) {
      if (list.length > 0 || target === null) await new Promise((r) => setTimeout(r, 100));
      list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      target = list.find((p) => p.type === "page" && p.url.endsWith(pathEnd)) ?? null;
    }
    assert.ok(target, `the page ${pathEnd} is open: ${list.map((p) => p.url).join(", ")}`);
    const page = new DebuggedPage(target.webSocketDebuggerUrl, limitMs);
    await new Promise((resolve, reject) => {
      page.socket.once("open", resolve);
      page.socket.once("error", reject);
    });
    return page;
  }
  constructor(url, limitMs) {
    this.limitMs = limitMs;
    this.socket = new WebSocket(url);
    this.nextId = 1;
    this.calls = new Map();
    this.socket.on("message", (data) => {
      const message = JSON.parse(data.toString());
      const call = this.calls.get(message.id);
      if (!call) return;
      this.calls.delete(message.id);
      if (message.error) call.reject(new Error(message.error.message));
      else call.resolve(message.result);
    });
    this.socket.on("close", () => {
      for (const call of this.calls.values()) call.reject(new Error("the page went away"));
      this.calls.clear();
    });
  }
  // The value of `expression` in the page (a promise is waited for).
  async evaluate(expression) {
    const result = await this.call("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails)
      throw new Error(result.exceptionDetails.exception?.description ?? "exception in the page");
    return result.result.value;
  }
  // A picture of the page as the engine draws it.
  async capture(file) {
    const { data } = await this.call("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(file, Buffer.from(data, "base64"));
  }
  call(method, params, expression = method) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no answer within ${this.limitMs / 1000} s to ${expression.slice(0, 80)}`)), this.limitMs);
      this.calls.set(id, {
        resolve: (v) => { clearTimeout(timer); resolve(v); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }
  // Resolves once `condition` (an expression) holds, watching the page's DOM change.
  async waitFor(condition) {
    // A page that loads again meanwhile is watched again (a few times only).
    for (let reloads = 0; ; ++reloads) {
      try {
        return await this.watch(condition);
      } catch (e) {
        if (reloads >= 3 || !/context was destroyed/.test(e.message)) throw e;
      }
    }
  }
  watch(condition) {
    return this.evaluate(`new Promise((resolve) => {
      const holds = () => { try { return !!(${condition}); } catch { return false; } };
      if (holds()) return resolve(true);
      const watch = new MutationObserver(() => { if (holds()) { watch.disconnect(); resolve(true); } });
      watch.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    })`);
  }
  close() {
    this.socket.close();
  }
}

// The output of ./run, line by line, with a way to wait for a line.
class RunOutput {
  constructor(child) {
    this.lines = [];
    this.waiters = [];
    this.ended = false;
    let rest = "";
    const take = (chunk) => {
      rest += chunk.toString();
      const parts = rest.split("\n");
      rest = parts.pop();
      for (const line of parts) {
        this.lines.push(line);
        this.check();
      }
    };
    child.stdout.on("data", take);
    child.stderr.on("data", take);
    child.on("exit", (code, signal) => {
      this.ended = true;
      this.lines.push(`(./run ended: ${signal ?? code})`);
      this.check();
    });
  }
  check() {
    for (const w of [...this.waiters]) {
      const line = this.lines.slice(w.from).find((l) => w.pattern.test(l));
      if (line !== undefined || this.ended) {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        if (line !== undefined) w.resolve(line.match(w.pattern));
        else w.reject(new Error(`./run ended before ${w.pattern}:\n${this.tail()}`));
      }
    }
  }
  // The first line from now on (or from `from`) matching `pattern`.
  next(pattern, limitMs, from = this.lines.length) {
    return new Promise((resolve, reject) => {
      const w = { pattern, from, resolve, reject };
      w.timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        reject(new Error(`no ${pattern} within ${limitMs / 1000} s:\n${this.tail()}`));
      }, limitMs);
      this.waiters.push(w);
      this.check();
    });
  }
  tail() {
    return this.lines.slice(-40).join("\n");
  }
}

// Item texts with their markup shown as text.
const kLiteralMarkup = /<\/?(?:div|span|u|b|i|sup|sub|br|p|strong|em)\b[^>]*>|&lt;|&gt;/i;

// What the exam page shows now: the texts of its item and what is rendered
// as an element in them.
const kReadPage = `(() => {
  const q = (id) => document.getElementById(id);
  const shown = (e) => e && !e.hidden && e.offsetParent !== null;
  const parts = ["stemText", "questionText", "passageText", "passageFull", "options"]
    .map(q).filter(shown);
  const texts = parts.map((e) => e.textContent);
  // Drawn as a fraction: an inline block over two block lines, the first ruled off.
  const fraction = parts.some((e) => [...e.querySelectorAll("span")].some((s) => {
    const lines = [...s.children].filter((c) => getComputedStyle(c).display === "block");
    return getComputedStyle(s).display === "inline-block" && lines.length === 2 &&
      getComputedStyle(lines[0]).borderBottomStyle !== "none" && lines.every((l) => l.textContent.trim() !== "");
  }));
  const underline = parts.some((e) => [...e.querySelectorAll("u")].some((u) =>
    getComputedStyle(u).textDecorationLine.includes("underline") && u.textContent.trim() !== ""));
  return {
    position: q("position").textContent,
    question: shown(q("questionView")) ? q("questionText").textContent : "",
    options: q("options").querySelectorAll("input").length,
    passage: shown(q("passageView")),
    dialog: q("confirmDialog").open,
    texts,
    underline,
    fraction,
  };
})()`;

// The page shows a question or a passage to go on from.
const kQuestionShown = `document.querySelectorAll("#options input").length > 0 ||
  !document.getElementById("passageView").hidden || document.getElementById("confirmDialog").open`;

// Something a student can read: a question with its options, a passage, or
// a notice. Between two items the page shows its wait, with the previous
// item's options still there but hidden: read then, an item would pass with
// nothing read of it.
const kReadable = `(() => { const r = ${kReadPage}; return r.dialog || r.passage || (r.question !== "" && r.options > 0); })()`;

// What the page shows of its item: its texts, and whether a passage or a
// notice shows. The position is left out: the program sets it with a call of
// its own just before it draws the item, so a page whose position has moved
// may still show the previous item, and a step taken then would pass the new
// one unread.
const kState = `JSON.stringify((() => { const r = ${kReadPage}; return [r.texts, r.passage, r.dialog]; })())`;

// A fraction as the content server writes it (three quarters).
const kServerFraction = '<span style="display:inline-block;vertical-align:middle;text-align:center">' +
  '<span style="display:block;border-bottom:solid thin">٣</span><span style="display:block">٤</span></span>';

// The notice that ends the exam: the stage is over.
const kEndHeading = "إنهاء الاختبار";

// One step of a student: on from a notice or a passage, the first option of
// an unanswered question, next. Says "end" at the notice that would end the
// exam, which it leaves open.
const kStep = `(() => {
  const d = document.getElementById("confirmDialog");
  if (d.open && document.getElementById("confirmHeading").textContent === ${JSON.stringify(kEndHeading)}) return "end";
  if (d.open) {
    const other = document.getElementById("btnConfirmOther");
    (other.hidden ? document.getElementById("btnConfirmYes") : other).click();
    return;
  }
  if (!document.getElementById("passageView").hidden) { document.getElementById("btnProceed").click(); return; }
  const first = document.querySelector("#options input");
  if (!first) return;
  if (!document.querySelector("#options input:checked")) first.click();
  document.getElementById("btnNext").click();
})()`;

test("a newcomer runs ./run and meets the first question as formatted text", { timeout: kBuildLimitMs + 10 * 60 * 1000 }, async (t) => {
  for (const command of ["xdotool", "dbus-run-session", "Xvfb"])
    assert.ok(have(command), `${command} is installed by scripts/setup.sh`);
  fs.mkdirSync(shots, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zaviro-newcomer-"));
  const home = path.join(scratch, "home");
  const runtime = path.join(scratch, "runtime");
  fs.mkdirSync(home, { recursive: true });
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });

  // A fresh build folder of the tree; the compiler cache of this machine is
  // kept when there is one (the build would take no other way).
  fs.rmSync(buildDir, { recursive: true, force: true });
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  if (have("ccache")) {
    env.CCACHE_DIR = execFileSync("ccache", ["-k", "cache_dir"]).toString().trim();
    const config = path.join(process.env.XDG_CONFIG_HOME ?? path.join(os.homedir(), ".config"), "ccache/ccache.conf");
    if (!env.CCACHE_CONFIGPATH && fs.existsSync(config)) env.CCACHE_CONFIGPATH = config;
    execFileSync("cmake", ["--preset", "default", "-B", buildDir, "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
      "-DCMAKE_C_COMPILER_LAUNCHER=ccache"], { cwd: root, env, stdio: "ignore" });
  }
  const port = await freePort();
  Object.assign(env, {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_RUNTIME_DIR: runtime,
    ZAVIRO_BUILD_DIR: buildDir,
    ZAVIRO_RUN_DIR: path.join(scratch, "run"),
    JOBS: process.env.JOBS ?? "4",
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  });

  // The README's command, in a session bus of its own.
  const run = spawn("dbus-run-session", [`--config-file=${path.join(root, "tests/support/session-bus.conf")}`, "--", "./run"],
    { cwd: root, env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  const out = new RunOutput(run);
  t.after(() => {
    // The run's own process group: ./run stops the client, the display and the server.
    try { process.kill(-run.pid, "SIGTERM"); } catch {}
    fs.rmSync(scratch, { recursive: true, force: true });
  });

  const display = (await out.next(/^run: no display: the client runs under Xvfb \((:\d+)\)/, kBuildLimitMs))[1];
  let mark = 0;
  const screen = async (name) => {
    const m = await out.next(new RegExp(`^Screenshot .*/\\d+-${name}\\.png$`), kScreenLimitMs, mark);
    mark = out.lines.length;
    return m;
  };
  const xdo = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } });
  const keys = (...names) => xdo("key", "--delay", "30", ...names);
  const tabs = (n) => Array(n).fill("Tab");

  // Sign in with e-mail: the first control of the options, then the form.
  await screen("ZaviroLoginOptions");
  keys("Tab", "Return");
  await screen("zaviroLogin");
  keys("Tab");
  xdo("type", "--delay", "20", "demo@zaviro.test");
  keys("Tab");
  xdo("type", "--delay", "20", "zaviro-demo");
  keys("Return");
  // The module choice: past the top bar's four buttons to Qudrat.
  await screen("ZaviroExams");
  keys(...tabs(5), "Return");
  // The map: its introduction closed, the start stage past the top bar; its
  // description and then the confirmation take the keyboard on their button
  // to go on.
  await screen("QudratStages");
  keys("Return", ...tabs(5), "Return", "Return", "Return");
  await screen("StartExam");
  keys("Tab", "Return");
  await screen("ExamConduction");

  // The exam may open its page more than once (a page is made anew when the
  // exam hands it its section): a page that goes away is found again.
  let page;
  let first;
  let reopened = 0;
  t.after(() => page?.close());
  for (;;) {
    page = await DebuggedPage.open(port, "/Conduction/ExamConduction.html", kScreenLimitMs);
    try {
      await page.waitFor(kQuestionShown);
      await page.waitFor(kReadable);
      first = await page.evaluate(kReadPage);
      break;
    } catch (e) {
      if (!/went away|context was destroyed/.test(e.message) || ++reopened > 5) throw e;
      page.close();
    }
  }
  await page.capture(path.join(shots, "newcomer-01-FirstQuestion.png"));
  assert.ok(first.texts.join("").trim().length > 0, "the first item shows its text");
  for (const text of first.texts)
    assert.doesNotMatch(text, kLiteralMarkup, "the first item shows no markup as text");

  // A stage's items are drawn at random and may hold no fraction: the page
  // draws the content server's fraction form as an item text of its own too.
  const drawnFraction = await page.evaluate(`(() => {
    const host = document.createElement("div");
    host.className = "item-text";
    document.getElementById("questionText").after(host);
    window.setItemText(host, ${JSON.stringify(kServerFraction)});
    const s = host.querySelector("span");
    const lines = s ? [...s.children] : [];
    const drawn = !!s && getComputedStyle(s).display === "inline-block" && lines.length === 2 &&
      lines.every((l) => getComputedStyle(l).display === "block") &&
      getComputedStyle(lines[0]).borderBottomStyle !== "none" &&
      lines[0].textContent === "٣" && lines[1].textContent === "٤";
    const literal = host.textContent;
    host.remove();
    return { drawn, literal };
  })()`);
  assert.doesNotMatch(drawnFraction.literal, kLiteralMarkup, "a fraction shows no markup as text");
  assert.ok(drawnFraction.drawn, "the exam page draws a fraction as numerator over a rule over denominator");

  // On through the stage until an underline (and maybe a fraction) has been
  // met, every item without markup shown as text.
  let seen = { fraction: first.fraction, underline: first.underline };
  let now = first;
  // What was read at each step, for a failure to say.
  const brief = (r) => `${r.position}${r.passage ? " (passage)" : ""}${r.dialog ? " (notice)" : ""}: ` +
    r.texts.join(" | ").replace(/\s+/g, " ").slice(0, 70);
  const trail = [brief(first)];
  for (let step = 0; step < 400 && !seen.underline; ++step) {
    const before = await page.evaluate(kState);
    try {
      // Every item of the stage was read and none was underlined.
      if ((await page.evaluate(kStep)) === "end") break;
      await page.waitFor(`${kState} !== ${JSON.stringify(before)}`);
      await page.waitFor(kReadable);
    } catch (e) {
      // The next section opens the page anew.
      if (!/went away|context was destroyed/.test(e.message) || ++reopened > 5) throw e;
      page.close();
      page = await DebuggedPage.open(port, "/Conduction/ExamConduction.html", kScreenLimitMs);
      await page.waitFor(kQuestionShown);
      await page.waitFor(kReadable);
    }
    now = await page.evaluate(kReadPage);
    trail.push(brief(now));
    for (const text of now.texts)
      assert.doesNotMatch(text, kLiteralMarkup, `item ${now.position} shows no markup as text`);
    if (now.fraction && !seen.fraction) await page.capture(path.join(shots, "newcomer-02-Fraction.png"));
    if (now.underline && !seen.underline) await page.capture(path.join(shots, "newcomer-03-Underline.png"));
    seen = { fraction: seen.fraction || now.fraction, underline: seen.underline || now.underline };
  }
  assert.ok(seen.underline, `an underlined word is drawn underlined (a u element); the stage ended at ${now.position} without one, having read:\n${trail.join("\n")}`);
});
