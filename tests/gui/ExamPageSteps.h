#pragma once

namespace zaviro::testsupport {

// One step of a person at the exam page: goes on from a notice or a passage,
// chooses the first option of an unanswered question, presses next.
inline constexpr const char* kExamPageStep = R"JS((function () {
  var d = document.getElementById("confirmDialog");
  if (d.open) {
    var other = document.getElementById("btnConfirmOther");
    (other.hidden ? document.getElementById("btnConfirmYes") : other).click();
    return;
  }
  if (!document.getElementById("passageView").hidden) { document.getElementById("btnProceed").click(); return; }
  var first = document.querySelector("#options input");
  if (!first) return;
  if (!document.querySelector("#options input:checked")) first.click();
  document.getElementById("btnNext").click();
})())JS";

}  // namespace zaviro::testsupport
