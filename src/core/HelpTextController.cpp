/*
 * Loads a text resource on opening and shows it shaped, while txtContent keeps the unshaped text.
 */
#include "core/HelpTextController.h"

namespace zaviro::core {

void HelpTextController::opened() {
  platform::Element* val = find(element_);
  if (val == nullptr) return;
  auto text = ctx.platform.files.readTextResource(txtFile);
  // A missing resource leaves the element's text unchanged.
  if (!text) {
    log().line("Help text \"" + txtFile + "\" is missing from the packaged assets");
    return;
  }
  txtContent = *text;
  val->setText(shape(txtContent));
}

}  // namespace zaviro::core
