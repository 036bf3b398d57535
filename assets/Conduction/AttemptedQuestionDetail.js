// The review of one answered question. The host calls displayItem(item),
// DisplayErrorMessage(text) and showInternetDisConnectivity(); the page sends
// "next", "previous", "back" and "logoutzaviro".
(function () {
  "use strict";

  var DIGITS = "٠١٢٣٤٥٦٧٨٩";
  function hindi(n) {
    return String(n).replace(/[0-9]/g, function (d) { return DIGITS[Number(d)]; });
  }
  function $(id) { return document.getElementById(id); }

  var busyTimer = null;
  // A step waits for the next question; a refused step brings none, so the
  // wait shows for a few seconds at most.
  function setBusy(busy) {
    $("main").setAttribute("aria-busy", busy ? "true" : "false");
    $("waiting").hidden = !busy;
    if (busyTimer !== null) { clearTimeout(busyTimer); busyTimer = null; }
    if (busy) busyTimer = setTimeout(function () { setBusy(false); }, 8000);
  }

  function only(view) {
    $("questionView").hidden = view !== "question";
    $("error").hidden = view !== "error";
    $("offline").hidden = view !== "offline";
  }

  function optionRow(option, chosenId) {
    var li = document.createElement("li");
    li.className = "option";
    var chosen = chosenId !== 0 && option.Id === chosenId;
    if (option.IsAnswer) li.classList.add("correct");
    if (chosen) li.classList.add(option.IsAnswer ? "chosen-right" : "chosen-wrong");
    var text = document.createElement("div");
    text.className = "item-text option-text";
    window.setItemText(text, option.OptionRtfText);
    li.appendChild(text);
    var marks = [];
    if (chosen) marks.push("إجابتك");
    if (option.IsAnswer) marks.push("الإجابة الصحيحة");
    if (marks.length) {
      var badge = document.createElement("span");
      badge.className = "badge";
      badge.textContent = marks.join(" · ");
      li.appendChild(badge);
    }
    return li;
  }

  window.displayItem = function (item) {
    setBusy(false);
    if (!item || typeof item !== "object") return;
    var summary = item.QuestionSummary || {};
    var chosenId = Number(summary.ReplyOptionId) || 0;

    var vignette = item.nAssessmentItemVigenette && item.nAssessmentItemVigenette.RtfVignettee;
    $("passage").hidden = !vignette;
    window.setItemText($("passageText"), vignette || "");
    window.setItemText($("stemText"), (item.nAssessmentItemStem && item.nAssessmentItemStem.RtfStem) || "");
    window.setItemText($("questionText"), (item.nAssessmentQuestion && item.nAssessmentQuestion.RtfQuestion) || "");

    var outcome = $("outcome");
    outcome.className = "outcome";
    if (chosenId === 0) {
      outcome.textContent = "لم تُجب عن هذا السؤال";
      outcome.classList.add("skipped");
    } else if (summary.IsCorrect) {
      outcome.textContent = "إجابتك صحيحة";
      outcome.classList.add("right");
    } else {
      outcome.textContent = "إجابتك خاطئة";
      outcome.classList.add("wrong");
    }
    $("course").textContent = summary.CourseTitleSLang || "";
    $("course").hidden = !summary.CourseTitleSLang;

    var list = $("options");
    list.textContent = "";
    var options = Array.isArray(item.nAssessmentItemOption) ? item.nAssessmentItemOption.slice() : [];
    options.sort(function (a, b) { return (a.OptionOrder || 0) - (b.OptionOrder || 0); });
    for (var i = 0; i < options.length; i++) list.appendChild(optionRow(options[i], chosenId));

    // Why the right option is right, when the server sends it; a record
    // without it shows the page as it always was.
    var explanation = typeof item.RtfExplanation === "string" ? item.RtfExplanation : "";
    window.setItemText($("explanationText"), explanation);
    $("explanation").hidden = $("explanationText").textContent.trim() === "" &&
      $("explanationText").querySelector("img, math") === null;

    var number = Number(summary.QueastionNo) || 0;
    $("position").textContent = number > 0 ? "السؤال " + hindi(number) : "مراجعة الإجابة";
    $("btnPrevious").disabled = !summary.EnableFirstButton;
    $("btnNext").disabled = !summary.EnableLastButton;
    only("question");
  };

  window.DisplayErrorMessage = function (text) {
    setBusy(false);
    $("errorText").textContent = String(text);
    only("error");
  };

  window.showInternetDisConnectivity = function () {
    setBusy(false);
    only("offline");
  };

  function step(message) {
    setBusy(true);
    send(message);
  }

  document.addEventListener("DOMContentLoaded", function () {
    $("btnPrevious").disabled = true;
    $("btnNext").disabled = true;
    $("btnPrevious").addEventListener("click", function () { step("previous"); });
    $("btnNext").addEventListener("click", function () { step("next"); });
    $("btnBack").addEventListener("click", function () { send("back"); });
    var dialog = $("logoutDialog");
    $("btnLogout").addEventListener("click", function () { dialog.showModal(); });
    $("btnLogoutNo").addEventListener("click", function () { dialog.close(); });
    $("btnLogoutYes").addEventListener("click", function () {
      dialog.close();
      send("logoutzaviro");
    });
    document.addEventListener("keydown", function (e) {
      if (dialog.open) return;  // the dialog closes on Escape by itself
      if (e.key === "Escape") {
        e.preventDefault();
        send("back");
      } else if (e.key === "ArrowLeft" && !$("btnNext").disabled && !e.target.closest("input, textarea")) {
        // Right to left: the left arrow goes on.
        step("next");
      } else if (e.key === "ArrowRight" && !$("btnPrevious").disabled && !e.target.closest("input, textarea")) {
        step("previous");
      }
    });
  });
})();
