// The exam page in Chromium: every call draws what it should, every control
// sends its message, the countdown reports on a fake clock, item texts are
// sanitised, and the page passes an accessibility audit.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { PageHost, closeBrowser } from "./support/PageHost.mjs";

const PAGE = "/Conduction/ExamConduction.html";
after(closeBrowser);

function question(id, no, section, extra = {}) {
  return { nAssessmentItemId: id, questionNo: no, sectionNo: section, ReplyOptionId: 0, isSkipped: false, IsPairedItem: false, ...extra };
}
function exam(sections = 2, perSection = 3) {
  const qs = [];
  for (let s = 1; s <= sections; s++) for (let n = 1; n <= perSection; n++) qs.push(question(100 + qs.length, n, s));
  qs[0].ReplyOptionId = 12;
  qs[1].isSkipped = true;
  return { ExamAttemptId: 800, ExamQuestions: qs };
}
function item(id, extra = {}) {
  return {
    nAssessmentItemId: id,
    nAssessmentItemStem: { Id: 1, RtfStem: "<p>إذا كان <b>س = ٢</b></p>" },
    nAssessmentQuestion: { Id: 2, RtfQuestion: "<p>ما قيمة <math><mi>س</mi><mo>+</mo><mn>٣</mn></math>؟</p>" },
    nAssessmentItemOption: [
      { Id: 11, OptionRtfText: "٤", OptionOrder: 1, IsAnswer: false },
      { Id: 12, OptionRtfText: "٥", OptionOrder: 2, IsAnswer: true },
      { Id: 13, OptionRtfText: "<table><tr><td>٦</td><td>٧</td></tr></table>", OptionOrder: 3, IsAnswer: false },
    ],
    listExamQuestion: exam().ExamQuestions,
    ...extra,
  };
}

async function withPage(fn, options = {}) {
  const host = await PageHost.open(PAGE, options);
  try {
    await fn(host);
    assert.deepEqual(host.pageErrors, [], "no script error in the page");
  } finally {
    await host.close();
  }
}

async function showQuestion(host, id = 101) {
  await host.call("updateQSrNo", 2, 1, 2);
  await host.call("showPreviousButton");
  await host.call("changeEndExamButtonText");
  await host.call("displayItemSingle", item(id), 0, 0);
}

const visible = (host, selector) => host.page.isVisible(selector);

test("a question call draws the numbers, the texts and the options", async () => {
  await withPage(async (host) => {
    await showQuestion(host, 100);
    assert.equal(await host.page.textContent("#position"), "القسم ١ من ٢ — السؤال ٢");
    assert.match(await host.page.textContent("#questionText"), /ما قيمة/);
    assert.equal(await host.page.locator("#questionText math").count(), 1, "math markup kept");
    assert.equal(await host.page.locator("#options input[type=radio]").count(), 3);
    assert.equal(await host.page.locator("#options table td").count(), 2, "tables kept");
    assert.ok(await host.page.isChecked("#option-12"), "the answer chosen before is shown");
    assert.equal(await host.page.getAttribute("html", "dir"), "rtl");
    await host.screenshot("exam-question");
  });
});

test("previous and next follow their calls", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("hidePreviousButton");
    assert.equal(await visible(host, "#btnPrevious"), false);
    await host.call("showPreviousButton");
    assert.equal(await visible(host, "#btnPrevious"), true);
    await host.call("changeNextButtonText");
    assert.equal((await host.page.textContent("#btnNext")).trim(), "إنهاء الاختبار");
    await host.call("changeEndExamButtonText");
    assert.equal((await host.page.textContent("#btnNext")).trim(), "التالي");
  });
});

test("every button sends its message", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    for (const [button, message] of [["#btnNext", "next"], ["#btnPrevious", "previous"], ["#btnSkip", "skip"], ["#btnSummary", "summary"], ["#btnBack", "backButton"]]) {
      const from = host.messages.length;
      await host.page.click(button);
      assert.equal(await host.waitForMessage(message, { from }), message);
    }
  });
});

test("options are a radio group: arrow keys choose, Enter goes on", async () => {
  await withPage(async (host) => {
    await showQuestion(host, 101);
    await host.page.click("#option-11");
    await host.waitForMessage("option-11");
    await host.page.keyboard.press("ArrowDown");
    await host.waitForMessage("option-12");
    const from = host.messages.length;
    await host.page.keyboard.press("Enter");
    await host.waitForMessage("next", { from });
    assert.equal(await host.page.getAttribute("#options", "role"), "radiogroup");
  });
});

test("a passage is shown alone first, then beside its questions", async () => {
  await withPage(async (host) => {
    const passage = { Id: 77, RtfVignettee: "<p>نص القراءة المشترك بين سؤالين.</p>" };
    await host.call("displayItemPaired", item(103, { nAssessmentItemVigenette: passage }));
    assert.equal(await visible(host, "#passageView"), true);
    assert.equal(await visible(host, "#questionView"), false);
    await host.screenshot("exam-passage");
    await host.page.click("#btnProceed");
    await host.waitForMessage("proceed");
    await host.call("displayItemSingle", item(103, { nAssessmentItemVigenette: passage }), 1, 77);
    assert.equal(await visible(host, "#passageSide"), true);
    assert.match(await host.page.textContent("#passageText"), /نص القراءة/);
    await host.call("displayItemSingle", item(104), 0, 0);
    assert.equal(await visible(host, "#passageSide"), false);
  });
});

test("the summary lists answered, skipped and open questions and jumps with sb-", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("summaryPopupCreation", exam(), 1);
    assert.equal(await visible(host, "#summaryDialog"), true);
    assert.equal(await host.page.locator("#summaryGroups button").count(), 3, "only the current section");
    assert.match(await host.page.getAttribute("#sb-100", "class"), /answered/);
    assert.match(await host.page.getAttribute("#sb-101", "class"), /skipped/);
    assert.match(await host.page.getAttribute("#sb-102", "class"), /open/);
    await host.screenshot("exam-summary");
    await host.page.click("#sb-102");
    await host.waitForMessage("sb-102");
    assert.equal(await visible(host, "#summaryDialog"), false);

    const noSections = { ExamQuestions: exam(1, 4).ExamQuestions.map((q) => ({ ...q, sectionNo: 0 })) };
    await host.call("summaryPopupCreation", noSections, 0);
    assert.equal(await host.page.locator("#summaryGroups button").count(), 4, "no sections: every question");
    await host.page.click("#btnSummaryClose");
  });
});

test("the section summaries lead on with their messages", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("summaryPopupCreationSecEndsTimeRemaining", exam(), 1);
    assert.equal(await host.page.locator("#summaryGroups button").count(), 3);
    await host.page.click("#btnSummaryNextSection");
    await host.waitForMessage("nextSection");
    await host.call("summaryPopupCreationSecEnd", exam(), 1);
    assert.equal(await host.page.locator("#summaryGroups button").count(), 0, "time is up: no jumps");
    assert.equal(await visible(host, "#btnSummaryClose"), false);
    await host.page.keyboard.press("Escape");
    assert.equal(await visible(host, "#summaryDialog"), true, "cannot be dismissed");
    await host.page.click("#btnSummaryMoveOn");
    await host.waitForMessage("moveToNextSection");
  });
});

const confirmations = [
  ["displayConfirmEndExam", "#btnConfirmYes", "finishExam"],
  ["displayConfirmSkipMsg", "#btnConfirmYes", "skipYes"],
  ["displayConfirmSkipMsgForSectionLast", "#btnConfirmYes", "skipYes"],
  ["summaryClickSecEndsTimeRemaining", "#btnConfirmYes", "summarySecEndsTimeRemaining"],
  ["summaryClickSecEndsTimeRemaining", "#btnConfirmOther", "nextSection"],
  ["showSectionTimeEndsMsg", "#btnConfirmYes", "summarySecEnd"],
  ["showSessionTimeEndsMsg", "#btnConfirmYes", "finishExam"],
];

test("confirmations and notices send their answer, and no sends nothing", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    for (const [call, button, message] of confirmations) {
      await host.call(call);
      assert.equal(await visible(host, "#confirmDialog"), true, call);
      const from = host.messages.length;
      await host.page.click(button);
      assert.equal(await host.waitForMessage(message, { from }), message, call);
      assert.equal(await visible(host, "#confirmDialog"), false);
    }
    for (const call of ["displayConfirmEndExam", "displayConfirmSkipMsg", "displayConfirmSkipMsgForSectionLast"]) {
      await host.call(call);
      const from = host.messages.length;
      await host.page.click("#btnConfirmNo");
      await host.settle();
      assert.deepEqual(host.messages.slice(from), [], call);
    }
  });
});

test("Escape closes the dialog on top, else asks before the exam is left", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.page.focus("#option-12");
    const from = host.messages.length;
    // The summary closes, sends nothing, and the keyboard is back on the option.
    await host.call("summaryPopupCreation", exam(), 1);
    await host.page.keyboard.press("Escape");
    assert.equal(await visible(host, "#summaryDialog"), false);
    assert.equal(await host.page.evaluate(() => document.activeElement.id), "option-12");
    // A confirmation with a "no" is answered no.
    await host.call("displayConfirmEndExam");
    await host.page.keyboard.press("Escape");
    assert.equal(await visible(host, "#confirmDialog"), false);
    await host.settle();
    assert.deepEqual(host.messages.slice(from), [], "closing a dialog sends nothing");
    // With nothing open, Escape asks; "no" is where the keyboard starts.
    await host.page.keyboard.press("Escape");
    assert.equal(await visible(host, "#confirmDialog"), true);
    assert.equal(await host.page.evaluate(() => document.activeElement.id), "btnConfirmNo");
    await host.page.keyboard.press("Enter");
    await host.settle();
    assert.deepEqual(host.messages.slice(from), [], "no: the exam goes on");
    await host.page.keyboard.press("Escape");
    await host.page.click("#btnConfirmYes");
    assert.equal(await host.waitForMessage("backButton", { from }), "backButton");
  });
});

test("the connectivity banner comes and goes", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("showInternetDisConnectivity");
    assert.equal(await visible(host, "#banner"), true);
    assert.equal(await host.page.getAttribute("#banner", "role"), "alert");
    await host.screenshot("exam-offline");
    await host.call("internetConnected");
    assert.equal(await visible(host, "#banner"), false);
  });
});

test("the countdown reports every 10 seconds and at each minute, and ends the exam at zero", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("updateQTMinSec", 10, 1, 25, 20);
    assert.equal(await host.page.textContent("#timer"), "٠١:٢٥");
    await host.advance(85_000);
    const beats = host.messages.filter((m) => m.startsWith("timerHeartBeat-") || m === "endExam");
    assert.deepEqual(beats, [
      "timerHeartBeat-1-15", "timerHeartBeat-1-5", "timerHeartBeat-1-0", "timerHeartBeat-0-55",
      "timerHeartBeat-0-45", "timerHeartBeat-0-35", "timerHeartBeat-0-25", "timerHeartBeat-0-15",
      "timerHeartBeat-0-5", "timerHeartBeat-0-0", "endExam",
    ]);
    await host.advance(30_000);
    assert.equal(host.messages.filter((m) => m === "endExam").length, 1, "ends once");
    // A new section's countdown starts over.
    const from = host.messages.length;
    await host.call("updateQTMinSec", 10, 20, 0, 20);
    await host.advance(9_999);
    assert.deepEqual(host.messages.slice(from), []);
    await host.advance(1);
    assert.deepEqual(host.messages.slice(from), ["timerHeartBeat-19-50"]);
  }, { fakeClock: true });
});

test("the timer is announced at whole minutes and in the last minute, not every second", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("updateQTMinSec", 10, 2, 0, 20);
    const heard = [];
    for (let s = 0; s < 120; s++) {
      await host.page.clock.runFor(1000);
      const t = await host.page.textContent("#timerAnnounce");
      if (t && heard[heard.length - 1] !== t) heard.push(t);
    }
    assert.deepEqual(heard, ["الوقت المتبقي ١ دقيقة", "الوقت المتبقي ٣٠ ثانية", "الوقت المتبقي ١٠ ثانية"]);
    assert.equal(await host.page.getAttribute("#timer", "aria-live"), null, "the ticking timer itself is silent");
  }, { fakeClock: true });
});

test("item texts are sanitised: no script, handler, form or link runs or shows", async () => {
  await withPage(async (host) => {
    const hostile = item(105, {
      nAssessmentItemStem: { Id: 1, RtfStem: '<img src=x onerror="send(\'img\')"><script>send("script")</script><b onclick="send(\'b\')">نص</b>' },
      nAssessmentQuestion: { Id: 2, RtfQuestion: '<form action="http://evil.test/"><input name=a></form><a href="http://evil.test/">رابط</a><iframe src="http://evil.test/"></iframe><p>غير مغلق <b>عريض' },
      nAssessmentItemOption: [
        { Id: 11, OptionRtfText: '<svg><script>send("svg")</script></svg>أ', OptionOrder: 1 },
        { Id: 11, OptionRtfText: "مكرر", OptionOrder: 2 },
        { Id: 12, OptionRtfText: '<math><mi xlink:href="javascript:send(1)">x</mi></math>', OptionOrder: 3 },
      ],
    });
    await host.call("displayItemSingle", hostile, 0, 0);
    await host.page.click("#questionText").catch(() => {});
    await host.page.click("#stemText b");
    await host.settle();
    assert.deepEqual(host.messages.filter((m) => !m.startsWith("option-")), []);
    for (const tag of ["script", "form", "input[name=a]", "a", "iframe", "svg"]) {
      assert.equal(await host.page.locator("#main " + tag).count(), 0, tag);
    }
    assert.equal(await host.page.locator("#options input").count(), 2, "a repeated option id is dropped");
    assert.match(await host.page.textContent("#questionText"), /غير مغلق/);
  });
});

test("a quote, a backslash or a line separator cannot break out of a call", async () => {
  await withPage(async (host) => {
    const tricky = '"); send("injected"); ("\\\u2028\u2029</script>';
    await host.call("displayItemSingle", item(106, { nAssessmentQuestion: { Id: 2, RtfQuestion: tricky } }), 0, 0);
    await host.settle();
    assert.deepEqual(host.messages, []);
    assert.ok((await host.page.textContent("#questionText")).includes('send("injected")'));
  });
});

test("a megabyte of text and odd arguments are drawn without a fault", async () => {
  await withPage(async (host) => {
    const big = "<p>" + "نص طويل ".repeat(131072) + "</p>";
    await host.call("displayItemSingle", item(107, { nAssessmentQuestion: { Id: 2, RtfQuestion: big } }), 0, 0);
    // Over a megabyte of markup is not parsed at all: the page says why.
    assert.equal(await host.page.textContent("#questionText"), "هذا النص أطول مما يمكن عرضه.");
    // Just under it, the text is shown cut to its first 20,000 characters.
    const under = "<p>" + "نص طويل ".repeat(120000) + "</p>";
    await host.call("displayItemSingle", item(108, { nAssessmentQuestion: { Id: 2, RtfQuestion: under } }), 0, 0);
    const shown = await host.page.textContent("#questionText");
    assert.ok(shown.startsWith("نص طويل نص طويل"));
    assert.ok(shown.length < 21_000, String(shown.length));
    assert.match(shown, /بقية النص أطول مما يمكن عرضه/);
    await host.runScript("displayItemSingle(null, 0, 0); displayItemSingle('not json', 0, 0); summaryPopupCreation(null, 1); updateQSrNo('x', null, undefined); updateQTMinSec(10, -5, 99, 20)");
    assert.equal(await host.page.textContent("#timer"), "٠٠:٥٩");
    assert.ok(host.consoleLines.some((l) => l.includes("not a record")));
  });
});

test("the page passes the accessibility audit in each of its states", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("updateQTMinSec", 10, 20, 0, 20);
    assert.deepEqual((await host.audit()).map((v) => v.id), [], "question");
    await host.call("summaryPopupCreation", exam(), 1);
    assert.deepEqual((await host.audit()).map((v) => v.id), [], "summary");
    await host.page.click("#btnSummaryClose");
    await host.call("displayConfirmEndExam");
    assert.deepEqual((await host.audit()).map((v) => v.id), [], "confirmation");
    await host.page.click("#btnConfirmNo");
    await host.call("showInternetDisConnectivity");
    await host.call("displayItemPaired", item(103, { nAssessmentItemVigenette: { Id: 77, RtfVignettee: "<p>نص</p>" } }));
    assert.deepEqual((await host.audit()).map((v) => v.id), [], "passage and banner");
  });
});

test("while a question is on its way nothing can be answered or left", async () => {
  await withPage(async (host) => {
    await showQuestion(host, 101);
    await host.call("showQuestionLoading");
    assert.equal(await visible(host, "#waiting"), true);
    assert.equal(await host.page.getAttribute("#main", "aria-busy"), "true");
    for (const id of ["#btnNext", "#btnPrevious", "#btnSkip", "#btnSummary"]) {
      assert.equal(await host.page.isDisabled(id), true, id);
    }
    const from = host.messages.length;
    await host.page.click("#btnNext", { force: true });
    await host.page.evaluate(() => document.querySelector("#option-11").click());
    assert.deepEqual(host.messages.slice(from), [], "a waiting page sends nothing");
    await host.screenshot("exam-waiting");
    await host.call("displayItemSingle", item(102), 0, 0);
    assert.equal(await host.page.isDisabled("#btnNext"), false);
    assert.equal(await host.page.isDisabled("#option-11"), false);
    assert.equal(await host.page.getAttribute("#main", "aria-busy"), "false");
  });
});

test("a stalled page spends the time left like a running one", async () => {
  await withPage(async (host) => {
    await showQuestion(host);
    await host.call("updateQTMinSec", 10, 20, 0, 20);
    // Ten minutes in which the page's timer fires once.
    await host.page.clock.fastForward(600_000);
    assert.equal(await host.page.textContent("#timer"), "١٠:٠٠");
    assert.ok(host.messages.includes("timerHeartBeat-10-0"), host.messages.join(" "));
    await host.page.clock.fastForward(700_000);
    assert.equal(await host.page.textContent("#timer"), "٠٠:٠٠");
    assert.equal(host.messages.filter((m) => m === "endExam").length, 1);
  }, { fakeClock: true });
});

test("the content server's fraction is drawn as one; any other style is dropped", async () => {
  const host = await PageHost.open("/Conduction/ExamConduction.html");
  try {
    const drawn = await host.page.evaluate(() => {
      const box = document.createElement("div");
      document.body.append(box);
      const read = (html) => {
        window.setItemText(box, html);
        const outer = box.querySelector("span");
        const lines = [...outer.children];
        return {
          html: box.innerHTML,
          outer: getComputedStyle(outer).display,
          lines: lines.map((l) => [getComputedStyle(l).display, getComputedStyle(l).borderBottomStyle, l.textContent]),
        };
      };
      const fraction = read('<span style="display:inline-block;vertical-align:middle;text-align:center">' +
        '<span style="display:block;border-bottom:solid thin">٣</span><span style="display:block">٤</span></span>');
      const other = read('<span style="position:fixed;inset:0;background:red">x</span>');
      box.remove();
      return { fraction, other };
    });
    assert.equal(drawn.fraction.outer, "inline-block");
    assert.deepEqual(drawn.fraction.lines, [["block", "solid", "٣"], ["block", "none", "٤"]]);
    assert.doesNotMatch(drawn.fraction.html, /style=/);
    assert.equal(drawn.other.html, "<span>x</span>");
  } finally {
    await host.close();
  }
});
