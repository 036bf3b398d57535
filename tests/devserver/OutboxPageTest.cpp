// The outbox as a page: only when the server is started with it, newest mail
// first, every value escaped.
#include <gtest/gtest.h>

#include "OutboxPage.h"
#include "TestServer.h"
#include "wire/AccountRecords.h"

namespace zaviro::devserver::test {
namespace {

// The tests vary the address and the name; the remaining fields are fixed values.
wire::RegistrationRequest registration(const std::string& email, const std::string& name) {
  wire::RegistrationRequest r;
  r.Email = email;
  r.Password = "secret pass";
  r.FullName = name;
  r.Gender = -1;
  r.AuthenticationType = 1;
  return r;
}

ServerOptions withPage(bool page) {
  ServerOptions o = TestServer::defaults();
  o.outboxPage = page;
  return o;
}

TEST(OutboxPageTest, AbsentUnlessTheServerIsStartedWithIt) {
  TestServer s(withPage(false));
  ASSERT_EQ(s.postAs<wire::RegistrationResponse>(
                 "/user/RS/{RR}", wire::toJson(registration("hind@example.com", "هند")))
                .Reason,
            2);
  // Proves that a mail with a code exists, so the 404 below is not merely the result of an empty
  // outbox.
  ASSERT_FALSE(s.lastCode("hind@example.com", "verify-email").empty());
  auto page = s.get("/outbox");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 404);
  // The error body must not give the code away either.
  EXPECT_EQ(page->body.find(s.lastCode("hind@example.com", "verify-email")), std::string::npos);
}

TEST(OutboxPageTest, ListsTheMailsNewestFirstWithTheirCodes) {
  TestServer s(withPage(true));
  // Fetched before any registration: an empty outbox still answers 200 with an HTML page.
  auto empty = s.get("/outbox");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_NE(empty->get_header_value("Content-Type").find("text/html"), std::string::npos);

  ASSERT_EQ(s.postAs<wire::RegistrationResponse>(
                 "/user/RS/{RR}", wire::toJson(registration("first@example.com", "الأول")))
                .Reason,
            2);
  ASSERT_EQ(s.postAs<wire::RegistrationResponse>(
                 "/user/RS/{RR}", wire::toJson(registration("second@example.com", "الثاني")))
                .Reason,
            2);
  const std::string first = s.lastCode("first@example.com", "verify-email");
  const std::string second = s.lastCode("second@example.com", "verify-email");
  // Searching for an empty string succeeds at position 0, so an empty code would make the position
  // checks below meaningless.
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());

  auto page = s.get("/outbox");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const std::string& html = page->body;
  const auto firstAt = html.find(first);
  const auto secondAt = html.find(second);
  ASSERT_NE(firstAt, std::string::npos);
  ASSERT_NE(secondAt, std::string::npos);
  // A smaller position means higher on the page, so the later registration has to be found first.
  EXPECT_LT(secondAt, firstAt) << "the newest mail comes first";
  EXPECT_LT(html.find("second@example.com"), html.find("first@example.com"));
  EXPECT_NE(html.find("dir=\"rtl\""), std::string::npos);
}

// Calls the page builder directly with hand-made values, with no server or registration involved.
TEST(OutboxPageTest, EveryValueIsEscaped) {
  OutboxPage::Mail mail;
  mail.file = "x.eml";
  mail.to = "<script>alert(1)</script>@example.com";
  mail.subject = "\"quoted\" & 'single'";
  mail.code = "<i>42</i>";
  const std::string html = OutboxPage::html({mail});
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  // Finding the escaped form as well matters: a page that simply dropped the value would pass the
  // checks for missing tags.
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;@example.com"), std::string::npos);
  // The ampersand must be escaped exactly once. Replacing it after the quotes would turn &quot;
  // into &amp;quot; and fail here.
  EXPECT_NE(html.find("&quot;quoted&quot; &amp; &#39;single&#39;"), std::string::npos);
  EXPECT_NE(html.find("&lt;i&gt;42&lt;/i&gt;"), std::string::npos);
}

}  // namespace
}  // namespace zaviro::devserver::test
