// Item texts of one unbroken run of characters on the exam page in Debian's
// Chromium: from the display call to the question drawn (two animation
// frames after the call, layout included), for runs of growing length in the
// question, in an option and in a reading passage.
// Run: node bench/pages/LongItemTextBench.mjs (after a build; not a test).
import { PageHost, closeBrowser, callText } from "../../tests/pages/support/PageHost.mjs";

const lengths = (process.env.LENGTHS ?? "10000,100000,300000,2000000").split(",").map(Number);
const rounds = Number(process.env.ROUNDS ?? 3);

function item(id, where, run) {
  const q = where === "question" ? "<p>" + run + "</p>" : "<p>ما الجواب؟</p>";
  const o = where === "option" ? run : "١٠";
  return {
    nAssessmentItemId: id,
    nAssessmentQuestion: { Id: 2, RtfQuestion: q },
    nAssessmentItemVigenette: where === "passage" ? { Id: 3, RtfVignettee: run } : null,
    nAssessmentItemOption: [1, 2, 3, 4].map((n) => ({ Id: 10 + n, OptionRtfText: n === 1 ? o : String(n), OptionOrder: n })),
    listExamQuestion: [{ nAssessmentItemId: id, ReplyOptionId: 0, questionNo: 1, sectionNo: 1 }],
  };
}

const results = [];
for (const where of (process.env.WHERE ?? "question,option,passage").split(",")) {
  for (const n of lengths) {
    const run = "ب".repeat(n);
    const times = [];
    for (let r = 0; r < rounds; r++) {
      const host = await PageHost.open("/Conduction/ExamConduction.html");
      const code = callText("displayItemSingle", item(7000 + r, where, run), where === "passage" ? 1 : 0, 0);
      const ms = await host.page.evaluate(`(() => { const t = performance.now(); ${code}; document.body.offsetHeight; return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now() - t)))); })()`);
      times.push(ms);
      await host.close();
    }
    times.sort((a, b) => a - b);
    results.push({ where, characters: n, medianMs: Number(times[Math.floor(times.length / 2)].toFixed(1)), maxMs: Number(times[times.length - 1].toFixed(1)) });
    console.log(JSON.stringify(results[results.length - 1]));
  }
}
await closeBrowser();
