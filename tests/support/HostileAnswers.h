#pragma once

#include <string>
#include <vector>

namespace zaviro::testsupport {

// Answers a broken or hostile server gives where one question record is
// expected: none of them can be read as that record. Screens that wait on
// such an answer must leave their waiting state with a message.
struct HostileAnswer {
  std::string name;
  int status;
  std::string body;
};

inline std::vector<HostileAnswer> hostileQuestionAnswers() {
  const std::string valid =
      R"({"nAssessmentItemId":30,"Status":1,"Reason":2,"nAssessmentItemOption":[{"Id":11}]})";
  return {
      {"Empty", 200, ""},
      {"Blank", 200, " \r\n\t "},
      {"Html", 200, "<html><body><h1>502 Bad Gateway</h1></body></html>"},
      {"Null", 200, "null"},
      {"Array", 200, "[1,2,3]"},
      {"StatusAsText", 200, R"({"nAssessmentItemId":30,"Status":"yes","Reason":2})"},
      {"OptionsNotAList", 200,
       R"({"nAssessmentItemId":30,"Status":1,"Reason":2,)"
       R"("nAssessmentItemOption":{"Id":11}})"},
      {"OutOfRangeStatus", 200, R"({"nAssessmentItemId":30,"Status":99999999999,"Reason":2})"},
      {"Truncated", 200, valid.substr(0, valid.size() / 2)},
      {"HugeNesting", 200, std::string(200000, '[')},
      {"ServerErrorPage", 500, "<html>Internal Server Error</html>"},
  };
}

}  // namespace zaviro::testsupport
