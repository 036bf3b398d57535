// The exam page. The program calls the global functions below with decimal
// numbers and JSON records; the page answers with send(message). The page
// keeps no exam state of its own beyond what it shows and the countdown.
(function () {
  "use strict";

  var HEARTBEAT_EVERY = 10; // seconds between time reports
  var DIGITS = "٠١٢٣٤٥٦٧٨٩";

  var state = {
    itemId: 0,
    optionIds: [],
    remaining: 0, // seconds left on the countdown
    running: false,
    ticks: 0,
    timerHandle: null,
    fullMinutes: 0,
    lastPaired: false,
    confirmYes: null,
    confirmOther: null
  };

  function $(id) { return document.getElementById(id); }
  function post(message) { if (typeof window.send === "function") window.send(message); }
  function arabicDigits(n) {
    return String(n).replace(/[0-9]/g, function (d) { return DIGITS[+d]; });
  }
  function two(n) { return (n < 10 ? "0" : "") + n; }
  function int(value, fallback) {
    var n = Number(value);
    return Number.isFinite(n) ? Math.trunc(n) : fallback;
  }
  function record(value) {
    if (typeof value === "string") {
      try { return JSON.parse(value); } catch (e) { return null; }
    }
    return value && typeof value === "object" ? value : null;
  }
  function text(value) { return typeof value === "string" ? value : ""; }

  // --- Countdown ----------------------------------------------------------------

  function drawTimer() {
    var m = Math.floor(state.remaining / 60), s = state.remaining % 60;
    $("timer").textContent = arabicDigits(two(m) + ":" + two(s));
    $("timer").setAttribute("aria-label", "الوقت المتبقي " + spokenTime(m, s));
  }
  function spokenTime(m, s) {
    var parts = [];
    if (m > 0) parts.push(arabicDigits(m) + " دقيقة");
    if (s > 0 || m === 0) parts.push(arabicDigits(s) + " ثانية");
    return parts.join(" و");
  }
  // Read out at whole minutes and a few times in the last minute only.
  function announce() {
    var m = Math.floor(state.remaining / 60), s = state.remaining % 60;
    if ((s === 0 && m > 0) || state.remaining === 30 || state.remaining === 10) {
      $("timerAnnounce").textContent = "الوقت المتبقي " + spokenTime(m, s);
    }
  }
  function heartbeat() {
    post("timerHeartBeat-" + Math.floor(state.remaining / 60) + "-" + (state.remaining % 60));
  }
  function tick() {
    if (!state.running) return;
    if (state.remaining > 0) state.remaining -= 1;
    state.ticks += 1;
    drawTimer();
    announce();
    if (state.remaining === 0) {
      stopTimer();
      heartbeat();
      $("timer").classList.add("over");
      post("endExam");
      return;
    }
    if (state.ticks % HEARTBEAT_EVERY === 0 || state.remaining % 60 === 0) heartbeat();
    $("timer").classList.toggle("low", state.remaining <= 60);
  }
  function stopTimer() {
    state.running = false;
    if (state.timerHandle !== null) clearInterval(state.timerHandle);
    state.timerHandle = null;
  }
  function startTimer(minutes, seconds) {
    stopTimer();
    state.remaining = Math.max(0, minutes * 60 + seconds);
    state.ticks = 0;
    $("timer").classList.remove("over");
    $("timer").classList.toggle("low", state.remaining <= 60);
    drawTimer();
    state.running = true;
    state.timerHandle = setInterval(tick, 1000);
  }

  // --- Showing a question -------------------------------------------------------

  function showOnly(view) {
    $("passageView").hidden = view !== "passage";
    $("questionView").hidden = view !== "question";
    $("waiting").hidden = view !== "waiting";
  }

  function optionsOf(item) {
    var list = Array.isArray(item.nAssessmentItemOption) ? item.nAssessmentItemOption.slice() : [];
    var seen = {}, out = [];
    list.sort(function (a, b) { return int(a && a.OptionOrder, 0) - int(b && b.OptionOrder, 0); });
    for (var i = 0; i < list.length; i++) {
      var o = list[i];
      if (!o || typeof o !== "object") continue;
      var id = int(o.Id, 0);
      if (id <= 0 || seen[id]) {
        console.warn("option dropped: missing or repeated id " + o.Id);
        continue;
      }
      seen[id] = true;
      out.push({ id: id, text: text(o.OptionRtfText) });
    }
    return out;
  }

  function chosenOption(item) {
    var list = Array.isArray(item.listExamQuestion) ? item.listExamQuestion : [];
    for (var i = 0; i < list.length; i++) {
      if (list[i] && int(list[i].nAssessmentItemId, -1) === state.itemId) return int(list[i].ReplyOptionId, 0);
    }
    return 0;
  }

  function drawOptions(options, chosen) {
    var box = $("options");
    box.textContent = "";
    state.optionIds = [];
    var letters = ["أ", "ب", "ج", "د", "هـ", "و", "ز", "ح"];
    options.forEach(function (o, index) {
      var label = document.createElement("label");
      label.className = "option";
      var input = document.createElement("input");
      input.type = "radio";
      input.name = "option";
      input.value = String(o.id);
      input.id = "option-" + o.id;
      input.checked = o.id === chosen;
      var mark = document.createElement("span");
      mark.className = "option-letter";
      mark.setAttribute("aria-hidden", "true");
      mark.textContent = letters[index] || arabicDigits(index + 1);
      var body = document.createElement("span");
      body.className = "option-text item-text";
      window.setItemText(body, o.text);
      if (body.textContent.trim() === "" && !body.querySelector("img, math")) body.textContent = "الخيار " + (letters[index] || index + 1);
      label.appendChild(input);
      label.appendChild(mark);
      label.appendChild(body);
      box.appendChild(label);
      state.optionIds.push(o.id);
    });
  }

  function drawItem(item, paired) {
    state.itemId = int(item.nAssessmentItemId, 0);
    window.setItemText($("stemText"), item.nAssessmentItemStem ? text(item.nAssessmentItemStem.RtfStem) : "");
    window.setItemText($("questionText"), item.nAssessmentQuestion ? text(item.nAssessmentQuestion.RtfQuestion) : "");
    if ($("questionText").textContent.trim() === "") $("questionText").textContent = "السؤال";
    var passage = paired && item.nAssessmentItemVigenette ? text(item.nAssessmentItemVigenette.RtfVignettee) : "";
    $("passageSide").hidden = passage === "";
    window.setItemText($("passageText"), passage);
    drawOptions(optionsOf(item), chosenOption(item));
    showOnly("question");
  }

  // --- Summary ------------------------------------------------------------------

  var STATES = { answered: "تمت الإجابة", skipped: "متخطى", open: "لم تتم الإجابة" };

  function questionState(q) {
    if (int(q.ReplyOptionId, 0) !== 0) return "answered";
    if (q.isSkipped) return "skipped";
    return "open";
  }

  // kind: "summary", "sectionEnd" (time left) or "timeUp".
  function openSummary(unlock, sectionNo, kind) {
    var exam = record(unlock);
    var questions = exam && Array.isArray(exam.ExamQuestions) ? exam.ExamQuestions : [];
    var section = int(sectionNo, 0);
    var groups = $("summaryGroups");
    groups.textContent = "";
    var bySection = {};
    var order = [];
    questions.forEach(function (q) {
      if (!q || typeof q !== "object") return;
      var s = int(q.sectionNo, 0);
      if (!(s in bySection)) { bySection[s] = []; order.push(s); }
      bySection[s].push(q);
    });
    var counts = { answered: 0, skipped: 0, open: 0 };
    order.forEach(function (s) {
      // With sections only the current one can be reviewed.
      if (section > 0 && s !== section) return;
      var group = document.createElement("section");
      group.className = "summary-group";
      var h = document.createElement("h3");
      h.textContent = s > 0 ? "القسم " + arabicDigits(s) : "أسئلة الاختبار";
      group.appendChild(h);
      var list = document.createElement("ul");
      list.className = "summary-list";
      bySection[s].forEach(function (q) {
        var st = questionState(q);
        counts[st] += 1;
        var li = document.createElement("li");
        var label = "السؤال " + arabicDigits(int(q.questionNo, 0)) + "، " + STATES[st];
        var node;
        if (kind === "timeUp") {
          node = document.createElement("span");
          node.setAttribute("role", "img");
        } else {
          node = document.createElement("button");
          node.type = "button";
          node.addEventListener("click", (function (id) {
            return function () { closeDialog("summaryDialog"); post("sb-" + id); };
          })(int(q.nAssessmentItemId, 0)));
        }
        node.id = "sb-" + int(q.nAssessmentItemId, 0);
        node.className = "summary-item " + st;
        node.setAttribute("aria-label", label);
        node.textContent = arabicDigits(int(q.questionNo, 0));
        li.appendChild(node);
        list.appendChild(li);
      });
      group.appendChild(list);
      groups.appendChild(group);
    });
    $("summaryHeading").textContent = kind === "timeUp" ? "انتهى وقت القسم" :
      kind === "sectionEnd" ? "نهاية القسم " + arabicDigits(section) : "ملخص الأسئلة";
    $("summaryNote").textContent = "أجبت عن " + arabicDigits(counts.answered) + "، وتخطيت " +
      arabicDigits(counts.skipped) + "، وبقي " + arabicDigits(counts.open) + " دون إجابة.";
    $("btnSummaryNextSection").hidden = kind !== "sectionEnd";
    $("btnSummaryMoveOn").hidden = kind !== "timeUp";
    $("btnSummaryClose").hidden = kind === "timeUp";
    openDialog("summaryDialog");
  }

  // --- Dialogs ------------------------------------------------------------------

  // A dialog gives the keyboard back to where it was when it closes.
  var returnFocus = {};
  function openDialog(id) {
    var d = $(id);
    if (d.open) d.close();
    var active = document.activeElement;
    if (active && active !== document.body && !active.closest("dialog")) returnFocus[id] = active;
    d.showModal();
  }
  function closeDialog(id) {
    var d = $(id);
    if (!d.open) return;
    d.close();
    var back = returnFocus[id];
    delete returnFocus[id];
    if (back && back.isConnected && !back.closest("[hidden]") && !document.querySelector("dialog[open]")) {
      back.focus({ preventScroll: true });
    }
  }
  // Escape closes the dialog on top when it has a way to say no; with no
  // dialog open it asks before the exam is left.
  function escapePressed() {
    var open = document.querySelector("dialog[open]");
    if (open) {
      if (open.id === "confirmDialog" && !$("btnConfirmNo").hidden) runChoice(null);
      else if (open.id === "summaryDialog" && !$("btnSummaryClose").hidden) closeDialog("summaryDialog");
      return;
    }
    confirmBox("مغادرة الاختبار", "هل تريد مغادرة الاختبار الآن؟",
      { label: "نعم، مغادرة الاختبار", message: "backButton" }, "لا، متابعة");
    $("btnConfirmNo").focus();
  }
  // yes/other: { label, message } or { label, action }; no: label or null.
  function confirmBox(heading, message, yes, no, other) {
    $("confirmHeading").textContent = heading;
    $("confirmText").textContent = message;
    $("btnConfirmYes").textContent = yes.label;
    state.confirmYes = yes;
    $("btnConfirmNo").hidden = !no;
    $("btnConfirmNo").textContent = no || "";
    $("btnConfirmOther").hidden = !other;
    $("btnConfirmOther").textContent = other ? other.label : "";
    state.confirmOther = other || null;
    openDialog("confirmDialog");
    $("btnConfirmYes").focus();
  }
  function runChoice(choice) {
    closeDialog("confirmDialog");
    if (!choice) return;
    if (choice.action) choice.action();
    if (choice.message) post(choice.message);
  }

  // --- Calls of the program -------------------------------------------------------

  window.updateQTMinSec = function (questionsPerSection, minutes, seconds, fullMinutes) {
    state.fullMinutes = Math.max(0, int(fullMinutes, 0));
    startTimer(Math.max(0, int(minutes, 0)), Math.min(59, Math.max(0, int(seconds, 0))));
  };

  window.updateQSrNo = function (questionNo, sectionNo, sections) {
    var q = int(questionNo, 0), s = int(sectionNo, 0), n = int(sections, 0);
    $("position").textContent = n > 0
      ? "القسم " + arabicDigits(s) + " من " + arabicDigits(n) + " — السؤال " + arabicDigits(q)
      : "السؤال " + arabicDigits(q);
  };

  window.displayItemSingle = function (item, paired, vignetteId) {
    var r = record(item);
    if (!r) { console.warn("displayItemSingle: not a record"); return; }
    closeDialog("summaryDialog");
    drawItem(r, int(paired, 0) === 1);
    var first = document.querySelector("#options input:checked") || document.querySelector("#options input");
    if (first && !document.querySelector("dialog[open]")) first.focus({ preventScroll: true });
  };

  window.displayItemPaired = function (item) {
    var r = record(item);
    if (!r) { console.warn("displayItemPaired: not a record"); return; }
    closeDialog("summaryDialog");
    state.itemId = int(r.nAssessmentItemId, 0);
    window.setItemText($("passageFull"), r.nAssessmentItemVigenette ? text(r.nAssessmentItemVigenette.RtfVignettee) : "");
    showOnly("passage");
    $("btnProceed").focus({ preventScroll: true });
  };

  window.summaryPopupCreation = function (unlock, sectionNo) { openSummary(unlock, sectionNo, "summary"); };
  window.summaryPopupCreationSecEndsTimeRemaining = function (unlock, sectionNo) { openSummary(unlock, sectionNo, "sectionEnd"); };
  window.summaryPopupCreationSecEnd = function (unlock, sectionNo) { openSummary(unlock, sectionNo, "timeUp"); };

  window.hidePreviousButton = function () { $("btnPrevious").hidden = true; };
  window.showPreviousButton = function () { $("btnPrevious").hidden = false; };
  // On the last question next ends the exam; elsewhere it moves on.
  window.changeNextButtonText = function () { $("btnNext").textContent = "إنهاء الاختبار"; };
  window.changeEndExamButtonText = function () { $("btnNext").textContent = "التالي"; };

  window.summaryClickSecEndsTimeRemaining = function () {
    confirmBox("نهاية القسم", "وصلت إلى آخر سؤال في هذا القسم، ولا يمكن العودة إليه بعد الانتقال. هل تريد مراجعة أسئلة القسم أولاً؟",
      { label: "مراجعة القسم", message: "summarySecEndsTimeRemaining" }, "إلغاء",
      { label: "الانتقال إلى القسم التالي", message: "nextSection" });
  };
  window.displayConfirmEndExam = function () {
    confirmBox("إنهاء الاختبار", "هل تريد إنهاء الاختبار وعرض النتيجة؟",
      { label: "نعم، إنهاء الاختبار", message: "finishExam" }, "لا، متابعة");
  };
  window.displayConfirmSkipMsg = function () {
    confirmBox("تخطي السؤال", "هذا آخر سؤال في الاختبار. هل تريد تخطيه؟",
      { label: "نعم، تخطي", message: "skipYes" }, "لا");
  };
  window.displayConfirmSkipMsgForSectionLast = function () {
    confirmBox("تخطي السؤال", "هذا آخر سؤال في القسم، وبعده يبدأ القسم التالي ولا يمكن العودة. هل تريد تخطيه؟",
      { label: "نعم، تخطي", message: "skipYes", action: function () {
        // The next section's countdown starts in full.
        startTimer(state.fullMinutes, 0);
      } }, "لا");
  };
  window.showSectionTimeEndsMsg = function () {
    stopTimer();
    confirmBox("انتهى وقت القسم", "انتهى الوقت المخصص لهذا القسم. ستنتقل إلى القسم التالي بعد مراجعة الملخص.",
      { label: "عرض ملخص القسم", message: "summarySecEnd" }, null);
  };
  window.showSessionTimeEndsMsg = function () {
    stopTimer();
    confirmBox("انتهى وقت الاختبار", "انتهى وقت الاختبار، وحُفظت إجاباتك.",
      { label: "عرض النتيجة", message: "finishExam" }, null);
  };
  window.showInternetDisConnectivity = function () { $("banner").hidden = false; };
  window.internetConnected = function () { $("banner").hidden = true; };

  // --- The user's actions ---------------------------------------------------------

  document.addEventListener("DOMContentLoaded", function () {
    $("btnNext").addEventListener("click", function () { post("next"); });
    $("btnPrevious").addEventListener("click", function () { post("previous"); });
    $("btnSkip").addEventListener("click", function () { post("skip"); });
    $("btnSummary").addEventListener("click", function () { post("summary"); });
    $("btnBack").addEventListener("click", function () { post("backButton"); });
    $("btnProceed").addEventListener("click", function () { post("proceed"); });
    $("btnSummaryClose").addEventListener("click", function () { closeDialog("summaryDialog"); });
    $("btnSummaryNextSection").addEventListener("click", function () { closeDialog("summaryDialog"); post("nextSection"); });
    $("btnSummaryMoveOn").addEventListener("click", function () { closeDialog("summaryDialog"); post("moveToNextSection"); });
    $("btnConfirmYes").addEventListener("click", function () { runChoice(state.confirmYes); });
    $("btnConfirmOther").addEventListener("click", function () { runChoice(state.confirmOther); });
    $("btnConfirmNo").addEventListener("click", function () { runChoice(null); });
    // A notice without a "no" cannot be dismissed with Escape.
    $("confirmDialog").addEventListener("cancel", function (e) { if ($("btnConfirmNo").hidden) e.preventDefault(); });
    $("summaryDialog").addEventListener("cancel", function (e) { if ($("btnSummaryClose").hidden) e.preventDefault(); });
    $("options").addEventListener("change", function (e) {
      var id = int(e.target && e.target.value, 0);
      if (state.optionIds.indexOf(id) >= 0) post("option-" + id);
    });
    $("options").addEventListener("keydown", function (e) {
      if (e.key === "Enter" && e.target && e.target.name === "option") {
        e.preventDefault();
        if (!e.target.checked) { e.target.checked = true; post("option-" + int(e.target.value, 0)); }
        post("next");
      }
    });
    document.addEventListener("keydown", function (e) {
      if (e.key !== "Escape" || e.repeat) return;
      e.preventDefault();
      escapePressed();
    }, true);
    showOnly("waiting");
    drawTimer();
  });
})();
