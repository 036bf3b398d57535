// The question-of-the-day page in Chromium, driven as the program drives it.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { PageHost, closeBrowser } from "./support/PageHost.mjs";

after(closeBrowser);

const PAGE = "/Conduction/QuestionOfTheDay.html";

function item({ options = 4, replyId = 0, optionHtml } = {}) {
  const list = [];
  for (let i = 0; i < options; i++) {
    list.push({ Id: 100 + i, OptionRtfText: optionHtml ? optionHtml(i) : "<b>" + (i + 2) + "</b> ساعات", OptionOrder: i + 1, IsAnswer: i === 1 });
  }
  return {
    nAssessmentItemId: 30,
    QuestionOfTheDayId: 3,
    nAssessmentItemStem: { Id: 1, RtfStem: "<p>قطع قطار مسافة ٢٤٠ كم بسرعة ٨٠ كم في الساعة.</p>" },
    nAssessmentItemVigenette: null,
    nAssessmentQuestion: { Id: 2, RtfQuestion: "كم ساعة استغرقت الرحلة؟" },
    nAssessmentItemOption: list,
    QuestionSummary: null,
    Status: 1,
    Reason: 2,
    listExamQuestion: null,
    ReplyId: replyId,
  };
}

async function withPage(body) {
  const host = await PageHost.open(PAGE);
  try {
    await body(host);
    assert.deepEqual(host.pageErrors, []);
  } finally {
    await host.close();
  }
}

async function visibleText(host) {
  return host.page.evaluate(() => document.body.innerText);
}

test("answering: a pick sends its option, submit sends submit, keyboard only", async () => {
  await withPage(async (host) => {
    await host.call("displayItemSingle", item());
    assert.match(await visibleText(host), /كم ساعة استغرقت الرحلة/);
    assert.equal(await host.page.locator("input[type=radio]").count(), 4);
    // The first option has the focus; the arrow keys move the pick.
    await host.page.keyboard.press("Space");
    await host.page.keyboard.press("ArrowDown");
    await host.settle();
    assert.deepEqual(host.messages, ["option-100", "option-101"]);
    await host.page.getByRole("button", { name: "إرسال الإجابة" }).press("Enter");
    await host.settle();
    assert.equal(host.messages.at(-1), "submit");
    assert.deepEqual(await host.audit(), []);
    await host.screenshot("QuestionOfTheDay-answering");
  });
});

test("read-only and view-only show the reply chosen and cannot be changed", async () => {
  await withPage(async (host) => {
    await host.call("displayItemSingleReadOnly", item({ replyId: 102 }));
    assert.equal(await host.page.locator("#option-102").isChecked(), true);
    assert.equal(await host.page.locator("#option-100").isDisabled(), true);
    assert.equal(await host.page.locator("#submitButton").isVisible(), false);
    await host.page.locator("label.option").first().click({ force: true });
    await host.settle();
    assert.deepEqual(host.messages, []);
    await host.screenshot("QuestionOfTheDay-readonly");
  });
  await withPage(async (host) => {
    const stored = { Id: 0, Question: "كم ساعة؟", Stem: "<i>قطار</i>", Option1Text: "٢", Option1Id: 11, Option2Text: "٣", Option2Id: 12, Option3Text: "٤", Option3Id: 13, Option4Text: "", Option4Id: 0 };
    await host.call("displayItemSingleViewOnly", stored, 12);
    assert.equal(await host.page.locator("input[type=radio]").count(), 3, "an empty slot is no option");
    assert.equal(await host.page.locator("#option-12").isChecked(), true);
    assert.match(await visibleText(host), /أجبت عن هذا السؤال/);
    assert.deepEqual(await host.audit(), []);
  });
});

test("answered: the verdict and the right option, read-only, from the server or right after saving", async () => {
  // item() marks option 101 as the right one.
  const verdicts = [
    { reply: 101, note: /إجابتك صحيحة/, right: "#option-101", wrong: null },
    { reply: 102, note: /إجابتك غير صحيحة/, right: "#option-101", wrong: "#option-102" },
  ];
  for (const v of verdicts) {
    await withPage(async (host) => {
      await host.call("displayItemSingleReadOnly", item({ replyId: v.reply }));
      assert.match(await host.page.locator("#answeredNote").innerText(), v.note, String(v.reply));
      const right = host.page.locator("label.option.right");
      assert.equal(await right.count(), 1);
      assert.match(await right.innerText(), /الإجابة الصحيحة/);
      assert.equal(await right.locator(v.right).count(), 1);
      assert.equal(await host.page.locator("label.option.wrong").count(), v.wrong ? 1 : 0);
      if (v.wrong) assert.match(await host.page.locator("label.option.wrong").innerText(), /إجابتك/);
      assert.equal(await host.page.locator("#option-100").isDisabled(), true);
      assert.deepEqual(await host.audit(), []);
      await host.screenshot("QuestionOfTheDay-readonly-" + (v.wrong ? "wrong" : "right"));
    });
  }
  // Right after sending: the same question stays, fixed, with its verdict.
  await withPage(async (host) => {
    await host.call("displayItemSingle", item());
    await host.page.locator("label.option").nth(2).click();
    await host.page.getByRole("button", { name: "إرسال الإجابة" }).click();
    await host.settle();
    await host.call("savedSuccessfulQOD", 101, 102);
    assert.equal(await host.page.locator("#question").isVisible(), true);
    assert.match(await host.page.locator("#answeredNote").innerText(), /تم حفظ إجابتك. إجابتك غير صحيحة/);
    assert.equal(await host.page.locator("#option-102").isChecked(), true);
    assert.equal(await host.page.locator("#option-101").isDisabled(), true);
    assert.equal(await host.page.locator("#submitButton").isVisible(), false);
    assert.equal(await host.page.locator("label.option.right #option-101").count(), 1);
    await host.screenshot("QuestionOfTheDay-saved-verdict");
    await host.page.getByRole("button", { name: "متابعة" }).click();
    await host.settle();
    assert.deepEqual(host.messages, ["option-102", "submit", "submitSuccess"]);
  });
  // The stored copy, told afterwards which option was right.
  await withPage(async (host) => {
    const stored = { Id: 0, Question: "كم ساعة؟", Stem: "", Option1Text: "٢", Option1Id: 11, Option2Text: "٣", Option2Id: 12, Option3Text: "٤", Option3Id: 13, Option4Text: "٥", Option4Id: 14 };
    await host.call("displayItemSingleViewOnly", stored, 12);
    assert.match(await host.page.locator("#answeredNote").innerText(), /أجبت عن هذا السؤال/);
    await host.call("showAnswerVerdict", 13);
    assert.match(await host.page.locator("#answeredNote").innerText(), /إجابتك غير صحيحة/);
    assert.equal(await host.page.locator("label.option.right #option-13").count(), 1);
    assert.equal(await host.page.locator("label.option.wrong #option-12").count(), 1);
    await host.screenshot("QuestionOfTheDay-viewonly-verdict");
  });
  // A server that does not say which option was right: no verdict, no mark.
  await withPage(async (host) => {
    const plain = item({ replyId: 102 });
    for (const o of plain.nAssessmentItemOption) o.IsAnswer = false;
    await host.call("displayItemSingleReadOnly", plain);
    assert.match(await host.page.locator("#answeredNote").innerText(), /أجبت عن هذا السؤال/);
    assert.equal(await host.page.locator("label.option.right, label.option.wrong").count(), 0);
  });
});

test("the notices: none today, no network, saved; their buttons lead back", async () => {
  const cases = [
    { call: "showQODNotFound", text: /لا يوجد سؤال لهذا اليوم/, button: "رجوع", message: "backButton" },
    { call: "showInternetDisConnectivity", text: /لا يوجد اتصال بالإنترنت/, button: "رجوع", message: "backButton" },
    { call: "savedSuccessfulQOD", text: /تم حفظ إجابتك/, button: "متابعة", message: "submitSuccess" },
  ];
  for (const c of cases) {
    await withPage(async (host) => {
      await host.call("displayItemSingle", item());
      await host.call(c.call);
      assert.match(await visibleText(host), c.text, c.call);
      assert.equal(await host.page.locator("#question").isVisible(), false, c.call);
      await host.page.getByRole("button", { name: c.button }).click();
      await host.settle();
      assert.deepEqual(host.messages, [c.message], c.call);
      await host.screenshot("QuestionOfTheDay-" + c.call);
    });
  }
});

test("Escape leaves the page", async () => {
  await withPage(async (host) => {
    await host.call("displayItemSingle", item());
    await host.page.keyboard.press("Escape");
    await host.settle();
    assert.deepEqual(host.messages, ["backButton"]);
  });
});

test("too few or too many options give a clear message instead of a broken question", async () => {
  for (const options of [0, 3, 9]) {
    await withPage(async (host) => {
      await host.call("displayItemSingle", item({ options }));
      assert.match(await visibleText(host), /خياراته غير مكتملة/, String(options));
      assert.equal(await host.page.locator("input[type=radio]").count(), 0);
    });
  }
  for (const options of [4, 8]) {
    await withPage(async (host) => {
      await host.call("displayItemSingle", item({ options }));
      assert.equal(await host.page.locator("input[type=radio]").count(), options);
    });
  }
});

test("HTML in the item cannot run script or send messages", async () => {
  await withPage(async (host) => {
    const evil = item({ optionHtml: (i) => (i === 0 ? '<img src=x onerror="send(\'hacked\')">أ' : i === 1 ? "<script>send('hacked')</script>ب" : "<a href=\"javascript:send('hacked')\">ج</a>") });
    evil.nAssessmentQuestion.RtfQuestion = '<svg onload="send(\'hacked\')"></svg><iframe src="javascript:send(1)"></iframe>سؤال';
    await host.call("displayItemSingle", evil);
    await host.page.locator("label.option").nth(2).click();
    await host.settle();
    assert.equal(host.messages.filter((m) => m === "hacked" || m === "1").length, 0, JSON.stringify(host.messages));
    const html = await host.page.evaluate(() => document.getElementById("question").innerHTML);
    assert.doesNotMatch(html, /onerror|<script|javascript:|<iframe|onload/);
    // The text itself still shows.
    assert.match(await visibleText(host), /سؤال/);
  });
});
