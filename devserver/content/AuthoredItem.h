/*
 * Builds an ItemDraft from literals written in code, copying the options in the order given, so
 * the caller must put the right answer first; no count or wording is checked here.
 */
#pragma once

#include <initializer_list>
#include <string>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Shorthand for the written items: the correct option first.
class AuthoredItem {
 public:
  static ItemDraft make(int objective, int difficulty, std::string stem, std::string question,
                        std::initializer_list<const char*> options) {
    ItemDraft d;
    d.objective = objective;
    d.difficulty = difficulty;
    d.stem = std::move(stem);
    d.question = std::move(question);
    for (const char* o : options) d.options.emplace_back(o);
    return d;
  }
};

}  // namespace zaviro::devserver
