// What every page shares: one content security policy, no file reading, the
// item-text sanitiser's image rule and the bounds on item texts.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { PageHost, closeBrowser, assetsDir, contentOrigin } from "./support/PageHost.mjs";

after(closeBrowser);

const pages = ["/Conduction/ExamConduction.html", "/Conduction/QuestionOfTheDay.html", "/Conduction/AttemptedQuestionDetail.html"];

test("every page has the same content security policy, and it holds", async () => {
  const policies = [];
  for (const p of pages) {
    const host = await PageHost.open(p);
    try {
      policies.push(await host.page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? ""));
      // A script the page did not ship is refused, and so is a request.
      const refused = await host.page.evaluate(async () => {
        const s = document.createElement("script");
        s.textContent = "window.__injected = true";
        document.head.appendChild(s);
        let fetched = true;
        try { await fetch("http://127.0.0.1:9/"); } catch (e) { fetched = false; }
        return { injected: window.__injected === true, fetched };
      });
      assert.deepEqual(refused, { injected: false, fetched: false }, p);
    } finally {
      await host.close();
    }
  }
  assert.notEqual(policies[0], "");
  assert.deepEqual(policies, [policies[0], policies[0], policies[0]]);
  assert.match(policies[0], /default-src 'none'/);
});

test("a page reads no local file, its own folder's included", async () => {
  const host = await PageHost.open("/Conduction/ExamConduction.html");
  try {
    const own = pathToFileURL(path.join(assetsDir, "Conduction/ExamConduction.js")).href;
    const read = await host.page.evaluate((address) => {
      const r = new XMLHttpRequest();
      try { r.open("GET", address, false); r.send(); return r.responseText.length; } catch (e) { return -1; }
    }, own);
    assert.equal(read, -1);
  } finally {
    await host.close();
  }
});

test("images are kept only inline or from the content server", async () => {
  const host = await PageHost.open("/Conduction/ExamConduction.html");
  try {
    const cases = [
      [contentOrigin + "/ContentAuthorization/UpLoadFile/shape.png", true],
      ["data:image/png;base64,iVBORw0KGgo=", true],
      ["http://127.0.0.1:5401/shape.png", false],
      ["https://images.example.test/shape.png", false],
      ["http://127.0.0.1:5400.example.test/shape.png", false],
      ["file:///etc/hostname", false],
      ["//127.0.0.1:5400/shape.png", false],
      ["data:text/html;base64,PGI+", false],
    ];
    for (const [src, kept] of cases) {
      const out = await host.page.evaluate((s) => window.sanitizeItemText('<p>شكل <img src="' + s + '"></p>'), src);
      assert.equal(out.includes("src="), kept, src + " → " + out);
      assert.ok(out.includes("<img"), "the picture's place stays: " + out);
    }
  } finally {
    await host.close();
  }
});

test("item texts are bounded: a cap on length and a break in every long run", async () => {
  const host = await PageHost.open("/Conduction/ExamConduction.html");
  try {
    const shown = await host.page.evaluate(() => {
      const probe = (html) => {
        const d = document.createElement("div");
        window.setItemText(d, html);
        return d.textContent;
      };
      return {
        short: probe("<p>كم يساوي ٣ + ٤؟</p>"),
        run: probe("ب".repeat(100)),
        long: probe("<p>" + "ب".repeat(100000) + "</p>"),
        huge: probe("ب".repeat(2000000)),
      };
    });
    assert.equal(shown.short, "كم يساوي ٣ + ٤؟");
    assert.equal(shown.run.replace(/[\u200B\u200C]/g, ""), "ب".repeat(100), "nothing of a short text is lost");
    assert.ok(!/[^\s\u200B\u200C]{41}/.test(shown.run), "a break at least every 40 characters");
    const letters = shown.long.split(" … ")[0].replace(/[^ب]/g, "").length;
    assert.equal(letters, 20000);
    assert.match(shown.long, /بقية النص أطول مما يمكن عرضه/);
    assert.equal(shown.huge, "هذا النص أطول مما يمكن عرضه.");
  } finally {
    await host.close();
  }
});
