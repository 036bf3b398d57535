// The exam page in Debian's Chromium: from the program's display call to the
// question drawn (the next animation frame after the call), for a question
// already loaded, and from opening the page to its first question drawn.
// Run: node bench/pages/ExamPageBench.mjs (after a build; not a test).
import { PageHost, closeBrowser, callText } from "../../tests/pages/support/PageHost.mjs";

function item(id) {
  return {
    nAssessmentItemId: id,
    nAssessmentQuestion: { Id: 2, RtfQuestion: "<p>في المثلث أ ب ج: قياس الزاوية أ = ١٠٠°، فما قياس <b>ج</b>؟</p>" },
    nAssessmentItemOption: [1, 2, 3, 4].map((n) => ({ Id: 10 + n, OptionRtfText: "<span>" + (n * 20) + "°</span>", OptionOrder: n })),
    listExamQuestion: Array.from({ length: 30 }, (_, i) => ({ nAssessmentItemId: 5000 + i, ReplyOptionId: i % 3 ? 11 : 0, questionNo: i + 1, sectionNo: 1 })),
  };
}
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)].toFixed(2), p95: s[Math.floor(s.length * 0.95)].toFixed(2), max: s[s.length - 1].toFixed(2) };
};

const opens = [];
const draws = [];
for (let round = 0; round < 10; round++) {
  const t0 = performance.now();
  const host = await PageHost.open("/Conduction/ExamConduction.html");
  await host.page.evaluate(callText("displayItemSingle", item(5000), 0, 0) + "; new Promise(r => requestAnimationFrame(() => r()))");
  opens.push(performance.now() - t0);
  for (let i = 0; i < 50; i++) {
    const code = callText("updateQSrNo", i + 1, 1, 3) + ";" + callText("displayItemSingle", item(5001 + i), 0, 0);
    // Timed inside the page: the call and the frame that draws it.
    const ms = await host.page.evaluate(`(() => { const t = performance.now(); ${code}; return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now() - t)))); })()`);
    draws.push(ms);
  }
  await host.close();
}
await closeBrowser();
console.log("display call to drawn question (ms):", JSON.stringify(stats(draws)), "n =", draws.length);
console.log("open page to first question drawn (ms):", JSON.stringify(stats(opens)), "n =", opens.length);
