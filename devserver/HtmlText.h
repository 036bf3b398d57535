#pragma once

#include <string>
#include <string_view>

namespace zaviro::devserver {

// Text for the server's own small pages (the outbox, the stand-in identity
// provider): & < > " ' become entities, so a value never becomes markup,
// in an element or in a quoted attribute.
std::string escapeHtml(std::string_view text);

}  // namespace zaviro::devserver
