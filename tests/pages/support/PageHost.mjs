// Plays the program's part for a local page in Debian's Chromium: opens the
// page from the build's assets folder with the program's own bridge script
// (its web channel replaced by a stand-in that records every message), runs
// script calls the way the program does, and drives a fake clock.
import { chromium } from "playwright-core";
import AxeBuilder from "@axe-core/playwright";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const here = path.dirname(new URL(import.meta.url).pathname);
const sourceRoot = path.resolve(here, "../../..");

export const assetsDir = process.env.ZAVIRO_ASSETS_DIR ?? path.join(sourceRoot, "build/default/assets");
export const bridgeScript = process.env.ZAVIRO_BRIDGE_SCRIPT ?? path.join(sourceRoot, "ui/host/bridge.js");
// Where item images may come from, as the program's web view is told.
export const contentOrigin = "http://127.0.0.1:5400";
export const screenshotsDir = process.env.ZAVIRO_SCREENSHOTS_DIR ?? path.join(sourceRoot, "build/default/tests/screenshots");

function chromiumBinary() {
  const candidates = [process.env.ZAVIRO_CHROMIUM, "/usr/lib/chromium/chromium", "/usr/bin/chromium"];
  for (const c of candidates) if (c && fs.existsSync(c)) return c;
  throw new Error("Debian's chromium is not installed (scripts/setup.sh installs it)");
}

let browserPromise = null;
// One browser per test file; each page gets a context of its own.
export function browser() {
  if (!browserPromise) {
    browserPromise = chromium.launch({
      executablePath: chromiumBinary(),
      headless: true,
      // As the program's web view: a local page loads its own scripts and
      // styles but reads no file (no --allow-file-access-from-files).
      args: ["--font-render-hinting=none"],
    });
  }
  return browserPromise;
}

export async function closeBrowser() {
  if (browserPromise) {
    const b = await browserPromise;
    browserPromise = null;
    await b.close();
  }
}

// A JSON literal of each argument, joined as the program builds its calls.
export function callText(name, ...args) {
  return name + "(" + args.map((a) => (typeof a === "number" ? String(a) : JSON.stringify(a))).join(",") + ")";
}

export class PageHost {
  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.messages = [];
    this.pageErrors = [];
    this.consoleLines = [];
    this.waiters = [];
  }

  // Opens `pagePath` (e.g. "/Conduction/ExamConduction.html") under `assets`.
  // With `fakeClock` the page's timers run only when the test advances them.
  static async open(pagePath, { assets = assetsDir, fakeClock = false, viewport, locale = "ar" } = {}) {
    const b = await browser();
    const context = await b.newContext({ viewport: viewport ?? { width: 1280, height: 800 }, locale });
    const page = await context.newPage();
    const host = new PageHost(context, page);
    page.on("pageerror", (e) => host.pageErrors.push(String(e)));
    page.on("console", (m) => host.consoleLines.push(m.text()));
    if (fakeClock) {
      // Installed, the fake clock still flows with real time; paused, it moves
      // only when the test advances it.
      await page.clock.install({ time: new Date("2026-01-01T08:00:00Z") });
      await page.clock.pauseAt(new Date("2026-01-01T08:00:01Z"));
    }
    await page.exposeFunction("__zaviroHostReceive", (m) => host.receive(m));
    // The web channel as the program publishes it: one object with receive().
    await page.addInitScript(() => {
      window.qt = { webChannelTransport: {} };
      window.QWebChannel = function (transport, ready) {
        setTimeout(() => ready({ objects: { zaviroHost: { receive: (m) => window.__zaviroHostReceive(m) } } }), 0);
      };
    });
    // The content server's origin, published as the program publishes it.
    await page.addInitScript((origin) => {
      Object.defineProperty(window, "zaviroContentOrigin", { value: origin, writable: false, configurable: false });
    }, contentOrigin);
    await page.addInitScript({ path: bridgeScript });
    const file = path.join(assets, pagePath.replace(/^\/+/, ""));
    if (!fs.existsSync(file)) throw new Error("page not in the assets: " + file);
    await page.goto(pathToFileURL(file).href, { waitUntil: "load" });
    return host;
  }

  receive(message) {
    this.messages.push(String(message));
    const still = [];
    for (const w of this.waiters) {
      if (w.test(String(message))) w.resolve(String(message));
      else still.push(w);
    }
    this.waiters = still;
  }

  // Resolves with the first message (already received or coming) that
  // matches; `from` skips the ones received before that index.
  waitForMessage(match, { from = 0, timeout = 10000 } = {}) {
    const test = typeof match === "string" ? (m) => m === match : typeof match === "function" ? match : (m) => match.test(m);
    const found = this.messages.slice(from).find(test);
    if (found !== undefined) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const waiter = { test, resolve };
      this.waiters.push(waiter);
      setTimeout(() => {
        if (this.waiters.includes(waiter)) {
          this.waiters = this.waiters.filter((w) => w !== waiter);
          reject(new Error(`no message ${match} within ${timeout} ms; received ${JSON.stringify(this.messages)}`));
        }
      }, timeout);
    });
  }

  // Messages are delivered through the binding asynchronously: a round trip
  // through the page makes sure every message sent so far has arrived.
  async settle() {
    const marker = "__settle-" + Math.random();
    await this.page.evaluate((m) => window.__zaviroHostReceive(m), marker);
    this.messages = this.messages.filter((m) => m !== marker);
  }

  // Runs a call exactly as the program would: the text of the call.
  async call(name, ...args) {
    // A script text evaluated in the page's global scope, as the program runs
    // it (outside the page's content security policy, like the program's).
    await this.page.evaluate(callText(name, ...args));
  }

  async runScript(code) {
    await this.page.evaluate(code);
  }

  // Advances the fake clock (the page must be opened with fakeClock).
  async advance(ms) {
    await this.page.clock.runFor(ms);
    await this.settle();
  }

  // Serious and critical findings of axe-core. The audit runs on timers of
  // its own: it needs a page opened without the paused fake clock.
  async audit({ exclude = [] } = {}) {
    let builder = new AxeBuilder({ page: this.page });
    for (const e of exclude) builder = builder.exclude(e);
    const result = await builder.analyze();
    return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
  }

  async screenshot(name) {
    fs.mkdirSync(screenshotsDir, { recursive: true });
    await this.page.screenshot({ path: path.join(screenshotsDir, "page-" + name + ".png") });
  }

  async close() {
    await this.context.close();
  }
}
