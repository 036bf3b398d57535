/*
 * Reads the mails of the outbox folder back from their headers and renders them as one HTML page.
 * read() collects and sorts the .eml files, and html() turns that list into text without touching
 * the disk. Nothing is kept between calls, so a page built from a fresh read() shows the folder as
 * it is then.
 */
#include "OutboxPage.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "HtmlText.h"

namespace zaviro::devserver {

namespace {

// The headers end at the first empty line; only the ones shown are kept.
bool readHeaders(const std::filesystem::path& file, OutboxPage::Mail& mail) {
  // Returns false for a file that cannot be opened or has no header line, and read() then leaves
  // it out.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    // The mails end their lines with "\r\n" and getline() removes just the line feed. Without this
    // step the empty line would hold a "\r" and the headers would seem to go on into the body.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    // A line without a colon and a space is passed over. An empty value still counts:
    // "X-Zaviro-Code: " gives the name and an empty code. If a header comes twice, the later one
    // wins.
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 2);
    any = true;
    if (name == "To")
      mail.to = std::move(value);
    else if (name == "Subject")
      mail.subject = std::move(value);
    else if (name == "Date")
      mail.date = std::move(value);
    else if (name == "X-Zaviro-Purpose")
      mail.purpose = std::move(value);
    else if (name == "X-Zaviro-Code")
      mail.code = std::move(value);
  }
  return any;
}

}  // namespace

std::vector<OutboxPage::Mail> OutboxPage::read(const std::filesystem::path& folder) {
  std::vector<Mail> mails;
  std::error_code ec;
  // The error code forms of the iterator do not throw. A missing folder gives an empty list, and
  // an error midway ends the loop with the mails read so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto& path = it->path();
    // Mails being written are hidden files until they are whole.
    if (path.extension() != ".eml" || path.filename().string().front() == '.') continue;
    Mail mail;
    mail.file = path.filename().string();
    if (readHeaders(path, mail)) mails.push_back(std::move(mail));
  }
  // File names start with the time and a sequence number.
  std::sort(mails.begin(), mails.end(),
            [](const Mail& a, const Mail& b) { return a.file > b.file; });
  return mails;
}

// The mails appear in the order given. The file name and purpose are not shown.
std::string OutboxPage::html(const std::vector<Mail>& mails) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"ar\" dir=\"rtl\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>بريد الخادم</title>\n<style>\n"
      "body{font-family:'Noto Sans Arabic',sans-serif;background:#FBF0D2;color:#2D3047;"
      "margin:0;padding:24px}\n"
      "h1{font-family:'Noto Kufi Arabic',sans-serif;color:#17324D}\n"
      "ol{list-style:none;padding:0}\n"
      "li{background:#FFFDF7;border:2px solid #E8D6A8;border-radius:18px;padding:16px 22px;"
      "margin-bottom:14px}\n"
      ".to{font-weight:bold}.subject{color:#6B6E86}.date{color:#6B6E86;font-size:small}\n"
      ".code{font-size:44px;font-weight:bold;letter-spacing:4px;color:#1F9E89;direction:ltr;"
      "unicode-bidi:isolate}\n"
      "</style>\n</head>\n<body>\n<h1>بريد الخادم</h1>\n";
  // An empty list gets a sentence of its own instead of an empty list element.
  if (mails.empty()) {
    page += "<p>لا رسائل بعد.</p>\n";
  } else {
    page += "<ol>\n";
    for (const Mail& m : mails) {
      page += "<li><div class=\"to\">" + escapeHtml(m.to) + "</div><div class=\"subject\">" +
              escapeHtml(m.subject) + "</div><div class=\"date\">" + escapeHtml(m.date) + "</div>";
      // A mail without a code gets no code box.
      if (!m.code.empty()) page += "<div class=\"code\">" + escapeHtml(m.code) + "</div>";
      page += "</li>\n";
    }
    page += "</ol>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace zaviro::devserver
