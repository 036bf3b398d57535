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

  // The question that was just answered, now fixed, with the verdict.
  function showAnswered(right, chosen) {
    var inputs = el("optionList").querySelectorAll("input");
    for (var i = 0; i < inputs.length; i++) {
      inputs[i].disabled = true;
      inputs[i].checked = idOf(inputs[i].value) === chosen;
    }
    el("options").disabled = true;
    el("submitButton").hidden = true;
    showVerdict(right, chosen, "تم حفظ إجابتك. ");
    el("continueButton").hidden = false;
    el("continueButton").focus();
  }

  // The answer against the right option: the right one is marked and named,
  // a wrong pick is marked as the student's, and the note says which it was.
  function showVerdict(right, chosen, prefix) {
    var labels = el("optionList").querySelectorAll(".option");
    for (var i = 0; i < labels.length; i++) {
      var id = idOf(labels[i].querySelector("input").value);
      var tag = null;
      if (id === right) {
        labels[i].classList.add("right");
        tag = "الإجابة الصحيحة";
      } else if (id === chosen) {
        labels[i].classList.add("wrong");
        tag = "إجابتك";
      }
      if (tag !== null && !labels[i].querySelector(".tag")) {
        var badge = document.createElement("span");
        badge.className = "tag";
        badge.textContent = tag;
        labels[i].appendChild(badge);
      }
    }
    var note = el("answeredNote");
    note.textContent = (prefix || "") + (chosen === right
      ? "إجابتك صحيحة، أحسنت!"
      : "إجابتك غير صحيحة، والإجابة الصحيحة هي المعلَّمة أدناه.");
    note.className = "note " + (chosen === right ? "verdict-right" : "verdict-wrong");
    note.hidden = false;
  }

  // options: [{id, html}], chosen: id or 0; editable: radios can be changed;
  // right: the right option's id when known (0 otherwise).
  function showQuestion(questionHtml, stemHtml, options, chosen, editable, right) {
    finishLoading();
    el("message").hidden = true;
    el("continueButton").hidden = true;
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
    el("answeredNote").className = "note";
    el("answeredNote").textContent = "أجبت عن هذا السؤال، وهذه إجابتك.";
    if (!editable && right && chosen !== 0) showVerdict(right, chosen);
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

  // The option the server marks as right; 0 when it marks none or several.
  function rightOption(item) {
    var raw = item && Array.isArray(item.nAssessmentItemOption) ? item.nAssessmentItemOption : [];
    var marked = raw.filter(function (o) { return o && o.IsAnswer === true; });
    return marked.length === 1 ? idOf(marked[0].Id) : 0;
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
    showQuestion(t.question, t.stem, options, readOnly ? idOf(item.ReplyId) : 0, !readOnly,
      readOnly ? rightOption(item) : 0);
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
    showQuestion(stored.Question || "", stored.Stem || "", options, idOf(replyOptionId), false, 0);
  };

  // The right option of the answer shown read-only, learnt after it showed.
  window.showAnswerVerdict = function (right) {
    right = idOf(right);
    var checked = el("optionList").querySelector("input:checked");
    if (right === 0 || el("question").hidden || !checked) return;
    showVerdict(right, idOf(checked.value));
  };

  window.showQODNotFound = function () {
    showMessage("لا يوجد سؤال لهذا اليوم. عد غدًا لسؤال جديد.", false);
  };

  window.showInternetDisConnectivity = function () {
    el("submitButton").disabled = false;
    showMessage("لا يوجد اتصال بالإنترنت. تحقق من الاتصال ثم حاول مرة أخرى.", false);
  };

  // With the right option (and the one sent) the answered question stays on
  // the page with its verdict; without them the page only says it is saved.
  window.savedSuccessfulQOD = function (right, chosen) {
    right = idOf(right);
    chosen = idOf(chosen);
    var shown = !el("question").hidden && el("optionList").querySelector("#option-" + chosen);
    if (right !== 0 && chosen !== 0 && shown) {
      showAnswered(right, chosen);
      return;
    }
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
