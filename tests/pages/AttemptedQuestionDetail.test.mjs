// The answered-question page in Chromium: the chosen and the right option
// are marked, the position and the two buttons follow the host, every
// control sends its message, errors and the lost connection have their own
// views, item texts are sanitised, and the page passes an accessibility audit.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { PageHost, closeBrowser } from "./support/PageHost.mjs";

const PAGE = "/Conduction/AttemptedQuestionDetail.html";
after(closeBrowser);

function answered(extra = {}, summary = {}) {
  return {
    nAssessmentItemId: 501,
    nAssessmentItemStem: { Id: 1, RtfStem: "<p>إذا كان <b>س = ٢</b></p>" },
    nAssessmentQuestion: { Id: 2, RtfQuestion: "<p>ما قيمة <math><mi>س</mi><mo>+</mo><mn>٣</mn></math>؟</p>" },
    nAssessmentItemOption: [
      { Id: 13, OptionRtfText: "٦", OptionOrder: 3, IsAnswer: false },
      { Id: 11, OptionRtfText: "٤", OptionOrder: 1, IsAnswer: false },
      { Id: 12, OptionRtfText: "٥", OptionOrder: 2, IsAnswer: true },
    ],
    QuestionSummary: {
      nAssessmentItemId: 501, IsCorrect: false, ReplyOptionId: 11, IsPairedItem: false,
      CourseTitleSLang: "جبر", EnableFirstButton: true, EnableLastButton: true, QueastionNo: 2,
      ...summary,
    },
    Status: 1,
    Reason: 2,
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

const optionClasses = (host) =>
  host.page.$$eval("#options li", (lis) => lis.map((li) => [li.textContent.trim(), li.className]));

test("a wrong answer marks the chosen option and the right one, in option order", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered());
    assert.equal(await host.page.textContent("#position"), "السؤال ٢");
    assert.equal(await host.page.textContent("#outcome"), "إجابتك خاطئة");
    assert.equal(await host.page.textContent("#course"), "جبر");
    assert.deepEqual(await optionClasses(host), [
      ["٤إجابتك", "option chosen-wrong"],
      ["٥الإجابة الصحيحة", "option correct"],
      ["٦", "option"],
    ]);
    assert.equal(await host.page.locator("#questionText math").count(), 1, "math markup kept");
    assert.equal(await host.page.isHidden("#waiting"), true);
    await host.screenshot("AttemptedQuestionDetail");
  });
});

test("a right answer and a skipped question say so", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered({}, { IsCorrect: true, ReplyOptionId: 12 }));
    assert.equal(await host.page.textContent("#outcome"), "إجابتك صحيحة");
    assert.deepEqual((await optionClasses(host))[1], ["٥إجابتك · الإجابة الصحيحة", "option correct chosen-right"]);
    await host.call("displayItem", answered({}, { IsCorrect: true, ReplyOptionId: 0 }));
    assert.equal(await host.page.textContent("#outcome"), "لم تُجب عن هذا السؤال");
    assert.deepEqual((await optionClasses(host)).map((o) => o[1]), ["option", "option correct", "option"]);
  });
});

test("the buttons follow the host's flags and send their messages", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered({}, { EnableFirstButton: false, EnableLastButton: true, QueastionNo: 1 }));
    assert.equal(await host.page.isDisabled("#btnPrevious"), true);
    assert.equal(await host.page.isDisabled("#btnNext"), false);
    await host.page.click("#btnNext");
    await host.settle();
    assert.deepEqual(host.messages, ["next"]);
    assert.equal(await host.page.isVisible("#waiting"), true, "the step shows that it waits");

    await host.call("displayItem", answered({}, { EnableFirstButton: true, EnableLastButton: false, QueastionNo: 3 }));
    assert.equal(await host.page.isDisabled("#btnNext"), true);
    await host.page.click("#btnPrevious");
    await host.page.click("#btnBack");
    await host.settle();
    assert.deepEqual(host.messages, ["next", "previous", "back"]);
  });
});

test("keys: the arrows step in reading order and Escape goes back", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered());
    await host.page.keyboard.press("ArrowLeft");
    await host.page.keyboard.press("ArrowRight");
    await host.page.keyboard.press("Escape");
    await host.settle();
    assert.deepEqual(host.messages, ["next", "previous", "back"]);

    // Tab reaches every control in reading order.
    const order = [];
    await host.page.focus("body");
    for (let i = 0; i < 4; i++) {
      await host.page.keyboard.press("Tab");
      order.push(await host.page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, ["btnBack", "btnLogout", "btnPrevious", "btnNext"]);
  });
});

test("signing out asks first", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered());
    await host.page.click("#btnLogout");
    await host.page.click("#btnLogoutNo");
    await host.settle();
    assert.deepEqual(host.messages, []);
    await host.page.click("#btnLogout");
    await host.page.click("#btnLogoutYes");
    await host.settle();
    assert.deepEqual(host.messages, ["logoutzaviro"]);
  });
});

test("an error text arrives as a literal and shows as text, whatever it holds", async () => {
  await withPage(async (host) => {
    const text = "لا يوجد اتصال بالإنترنت الآن يرجى المحاولة مرة أخرى في وقت لاحق ' \" </p><b onclick=send(1)>x</b>";
    await host.call("DisplayErrorMessage", text);
    assert.equal(await host.page.textContent("#errorText"), text);
    assert.equal(await host.page.locator("#error b").count(), 0);
    assert.equal(await host.page.isHidden("#questionView"), true);
    await host.call("showInternetDisConnectivity");
    assert.equal(await host.page.isVisible("#offline"), true);
    assert.equal(await host.page.isHidden("#error"), true);
    await host.call("displayItem", answered());
    assert.equal(await host.page.isHidden("#offline"), true);
    assert.equal(await host.page.isVisible("#questionView"), true);
  });
});

test("item texts are sanitised: no script, handler or link reaches the page", async () => {
  await withPage(async (host) => {
    const evil = '<img src=x onerror="send(\'pwned\')"><script>send("pwned")</script><a href="javascript:send(1)">x</a>';
    await host.call("displayItem", answered({
      nAssessmentItemVigenette: { Id: 9, RtfVignettee: "<p>نص</p>" + evil },
      nAssessmentQuestion: { Id: 2, RtfQuestion: evil },
    }));
    await host.settle();
    assert.deepEqual(host.messages, []);
    assert.equal(await host.page.locator("#main script, #main a, #main [onerror]").count(), 0);
    assert.equal(await host.page.isVisible("#passage"), true, "the passage shows when there is one");
  });
});

const EXPLAINED = "<p>نعوّض <b>س = ٢</b> فيكون الناتج ٢ + ٣ = ٥، لا ٤ كما يظن من يجمع خطأً.</p>";

test("an explanation shows under the options, sanitised like the item's texts", async () => {
  await withPage(async (host) => {
    const evil = '<img src=x onerror="send(\'pwned\')"><script>send("pwned")</script><a href="javascript:send(1)">x</a>';
    await host.call("displayItem", answered({ RtfExplanation: EXPLAINED + evil }));
    await host.settle();
    assert.equal(await host.page.isVisible("#explanation"), true);
    assert.equal(await host.page.textContent("#explanationHeading"), "الشرح");
    assert.match(await host.page.textContent("#explanationText"), /نعوّض س = ٢ فيكون الناتج/);
    assert.equal(await host.page.locator("#explanationText b").count(), 1, "formatting kept");
    assert.deepEqual(host.messages, []);
    assert.equal(await host.page.locator("#explanation script, #explanation a, #explanation [onerror]").count(), 0);
    const below = await host.page.evaluate(() =>
      Boolean(document.getElementById("options").compareDocumentPosition(
        document.getElementById("explanation")) & Node.DOCUMENT_POSITION_FOLLOWING));
    assert.equal(below, true, "the explanation comes after the options");
    assert.deepEqual(await host.audit(), []);
    await host.call("displayItem", answered({ RtfExplanation: EXPLAINED }));
    await host.screenshot("AttemptedQuestionDetail-explanation");
  });
});

test("without an explanation the page is as it always was", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered());
    assert.equal(await host.page.isHidden("#explanation"), true);
    // a step from an explained question to one without drops the old text
    await host.call("displayItem", answered({ RtfExplanation: EXPLAINED }));
    assert.equal(await host.page.isVisible("#explanation"), true);
    for (const none of [{}, { RtfExplanation: null }, { RtfExplanation: "" }, { RtfExplanation: "<script>x</script>" }, { RtfExplanation: 7 }]) {
      await host.call("displayItem", answered(none));
      assert.equal(await host.page.isHidden("#explanation"), true, JSON.stringify(none));
      assert.equal(await host.page.textContent("#explanationText"), "", JSON.stringify(none));
    }
  });
});

test("a step the server refuses stops waiting after a while", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered());
    await host.page.click("#btnNext");
    await host.advance(7000);
    assert.equal(await host.page.isVisible("#waiting"), true);
    await host.advance(1500);
    assert.equal(await host.page.isHidden("#waiting"), true);
    assert.equal(await host.page.textContent("#position"), "السؤال ٢", "the question stays");
  }, { fakeClock: true });
});

test("the page passes the accessibility audit", async () => {
  await withPage(async (host) => {
    await host.call("displayItem", answered({ nAssessmentItemVigenette: { Id: 9, RtfVignettee: "<p>نص مشترك</p>" } }));
    assert.deepEqual(await host.audit(), []);
    await host.call("DisplayErrorMessage", "خطأ");
    assert.deepEqual(await host.audit(), []);
  });
});
