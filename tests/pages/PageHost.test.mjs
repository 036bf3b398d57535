// The page host itself: what every page test relies on.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { PageHost, closeBrowser, callText, assetsDir } from "./support/PageHost.mjs";

const fixtures = path.join(path.dirname(new URL(import.meta.url).pathname), "fixtures");
after(closeBrowser);

test("messages reach the host in order, the early one included", async () => {
  const host = await PageHost.open("/Echo.html", { assets: fixtures });
  try {
    await host.call("ping", 7);
    await host.call("greet", { name: "زافيرو \"'\u2028</script>" }, 3);
    await host.page.click("#b");
    await host.settle();
    assert.deepEqual(host.messages, ["early", "pong-7", "hello زافيرو \"'\u2028</script> 3", "tapped"]);
  } finally {
    await host.close();
  }
});

test("calls are built of JSON literals", () => {
  assert.equal(callText("f", 1, "a\"b", { x: [1] }), 'f(1,"a\\"b",{"x":[1]})');
});

test("the fake clock runs the page's timers only when advanced", async () => {
  const host = await PageHost.open("/Echo.html", { assets: fixtures, fakeClock: true });
  try {
    await host.call("startTicking");
    await host.advance(3000);
    assert.deepEqual(host.messages.filter((m) => m.startsWith("tick-")), ["tick-1", "tick-2", "tick-3"]);
    await host.advance(999);
    assert.equal(host.messages.filter((m) => m.startsWith("tick-")).length, 3);
  } finally {
    await host.close();
  }
});

test("DOMPurify ships in the build's assets with its licence", async () => {
  const lib = path.join(assetsDir, "Conduction/lib");
  assert.ok(fs.existsSync(path.join(lib, "purify.LICENSE")), "licence beside the dist file");
  const host = await PageHost.open("/Echo.html", { assets: fixtures });
  try {
    await host.page.addScriptTag({ path: path.join(lib, "purify.min.js") });
    const clean = await host.page.evaluate(() => DOMPurify.sanitize('<b>x</b><img src=x onerror="send(1)"><script>send(2)</script>'));
    assert.equal(clean, '<b>x</b><img src="x">');
  } finally {
    await host.close();
  }
});

test("the audit finds a serious fault where there is one", async () => {
  const host = await PageHost.open("/Echo.html", { assets: fixtures });
  try {
    assert.deepEqual(await host.audit(), []);
    await host.runScript("document.getElementById('b').textContent = ''");
    const found = await host.audit();
    assert.ok(found.some((v) => v.id === "button-name"), JSON.stringify(found.map((v) => v.id)));
  } finally {
    await host.close();
  }
});
