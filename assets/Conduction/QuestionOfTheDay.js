// The question-of-the-day page. The host calls the global functions below with
// JSON literals; the page answers with send(message) (the host's bridge).
// Texts of the server's items are HTML: they pass DOMPurify's allow-list
// before they reach the page, and option ids are read as numbers only.
(function () {
  "use strict";

  var MIN_OPTIONS = 4;
  var MAX_OPTIONS = 8;
  // The item-text sanitiser the pages share (ItemText.js, on DOMPurify).
  function clean(html) {
    return typeof window.sanitizeItemText === "function" ? window.sanitizeItemText(html) : "";
  }

  function el(id) { return document.getElementById(id); }

  function idOf(value) {
    var n = Number(value);
    return Number.isInteger(n) ? n : 0;
  }

  function finishLoading() {
    el("loading").hidden = true;
    el("page").setAttribute("aria-busy", "false");
  }

  function showMessage(text, withContinue) {
    finishLoading();
    el("question").hidden = true;
    el("messageText").textContent = text;
    el("continueButton").hidden = !withContinue;
    el("message").hidden = false;
    (withContinue ? el("continueButton") : el("backButton")).focus();
  }

  // options: [{id, html}], chosen: id or 0; editable: radios can be changed.
  function showQuestion(questionHtml, stemHtml, options, chosen, editable) {
    finishLoading();
    el("message").hidden = true;
    el("stem").innerHTML = clean(stemHtml);
    el("questionText").innerHTML = clean(questionHtml);
    var list = el("optionList");
    list.textContent = "";
    options.forEach(function (option, index) {
      var label = document.createElement("label");
      label.className = "option";
      var input = document.createElement("input");
      input.type = "radio";
      input.name = "qodOption";
      input.value = String(option.id);
      input.id = "option-" + option.id;
      input.checked = chosen !== 0 && option.id === chosen;
      input.disabled = !editable;
      if (input.checked) label.classList.add("chosen");
      var text = document.createElement("span");
      text.innerHTML = clean(option.html);
      if (text.textContent.trim() === "" && !text.querySelector("img")) {
        text.textContent = "الخيار " + (index + 1);
      }
      input.addEventListener("change", function () {
        if (!input.checked) return;
        var labels = list.querySelectorAll(".option");
        for (var i = 0; i < labels.length; i++) labels[i].classList.remove("chosen");
        label.classList.add("chosen");
        send("option-" + option.id);
      });
      label.appendChild(input);
      label.appendChild(text);
      list.appendChild(label);
    });
    el("options").disabled = !editable;
    el("submitButton").hidden = !editable;
    el("submitButton").disabled = false;
    el("answeredNote").hidden = editable;
    el("question").hidden = false;
    var first = list.querySelector("input:checked") || list.querySelector("input");
    if (first && editable) first.focus();
    else el("backButton").focus();
  }

  function serverOptions(item) {
    var raw = item && Array.isArray(item.nAssessmentItemOption) ? item.nAssessmentItemOption : [];
    return raw.map(function (o) {
      return { id: idOf(o && o.Id), html: o && typeof o.OptionRtfText === "string" ? o.OptionRtfText : "" };
    });
  }

  function texts(item) {
    return {
      question: item && item.nAssessmentQuestion ? item.nAssessmentQuestion.RtfQuestion : "",
      stem: item && item.nAssessmentItemStem ? item.nAssessmentItemStem.RtfStem : ""
    };
  }

  function showServerItem(item, readOnly) {
    var options = serverOptions(item);
    if (options.length < MIN_OPTIONS || options.length > MAX_OPTIONS) {
      showMessage("تعذر عرض سؤال اليوم لأن خياراته غير مكتملة. حاول مرة أخرى لاحقًا.", false);
      return;
    }
    var t = texts(item);
    showQuestion(t.question, t.stem, options, readOnly ? idOf(item.ReplyId) : 0, !readOnly);
  }

  window.displayItemSingle = function (item) { showServerItem(item, false); };
  window.displayItemSingleReadOnly = function (item) { showServerItem(item, true); };

  window.displayItemSingleViewOnly = function (stored, replyOptionId) {
    stored = stored || {};
    var options = [];
    for (var i = 1; i <= 4; i++) {
      var id = idOf(stored["Option" + i + "Id"]);
      if (id !== 0) options.push({ id: id, html: stored["Option" + i + "Text"] || "" });
    }
    if (options.length === 0) {
      showMessage("تعذر عرض سؤال اليوم المحفوظ.", false);
      return;
    }
    showQuestion(stored.Question || "", stored.Stem || "", options, idOf(replyOptionId), false);
  };

  window.showQODNotFound = function () {
    showMessage("لا يوجد سؤال لهذا اليوم. عد غدًا لسؤال جديد.", false);
  };

  window.showInternetDisConnectivity = function () {
    el("submitButton").disabled = false;
    showMessage("لا يوجد اتصال بالإنترنت. تحقق من الاتصال ثم حاول مرة أخرى.", false);
  };

  window.savedSuccessfulQOD = function () {
    showMessage("تم حفظ إجابتك. أحسنت!", true);
  };

  document.addEventListener("DOMContentLoaded", function () {
    el("backButton").addEventListener("click", function () { send("backButton"); });
    el("continueButton").addEventListener("click", function () { send("submitSuccess"); });
    el("submitButton").addEventListener("click", function () { send("submit"); });
    document.addEventListener("keydown", function (e) {
      if (e.key === "Escape") send("backButton");
    });
  });
})();
