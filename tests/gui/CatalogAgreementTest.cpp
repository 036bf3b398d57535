// The headless host reads the same QML files with its own small reader. Both
// must see the same screens: the same named elements, the same bound actions
// with the same literal arguments, the same literal starting values.
#include <QQuickItem>
#include <set>

#include "GuiFixture.h"
#include "platform/headless/QmlScreenCatalog.h"

namespace zaviro::testsupport {
namespace {

// Each case is one screen, named by the parameter and looked up twice: in the catalogue that the
// headless reader builds, and in the window that Qt builds from its own QML engine.
class CatalogAgreement : public GuiFixture, public ::testing::WithParamInterface<std::string> {};

// Every argument is turned into text, so a number 3 in QML compares equal to the reader's "3". An
// object without the property gives an empty list.
std::vector<std::string> argsOf(QObject* object) {
  std::vector<std::string> args;
  for (const QVariant& v : object->property("actionArgs").toList()) {
    args.push_back(v.toString().toStdString());
  }
  return args;
}

TEST_P(CatalogAgreement, SeesTheSameElementsActionsAndStartingValues) {
  const auto catalog = platform::QmlScreenCatalog::load(ZAVIRO_SOURCE_UI_DIR);
  EXPECT_TRUE(catalog.problems().empty()) << ::testing::PrintToString(catalog.problems());
  const platform::ScreenSpec* spec = catalog.find(GetParam());
  // Stops here if the reader does not know the screen, because the comparison below reads through
  // this pointer.
  ASSERT_NE(spec, nullptr);
  ASSERT_TRUE(openScreen(GetParam()));

  std::map<std::string, QObject*> real;
  QObject* root = screens().currentRoot();
  // findChildren returns descendants only, so the root has to be added separately.
  if (!root->objectName().isEmpty()) real[root->objectName().toStdString()] = root;
  for (QObject* object : root->findChildren<QObject*>()) {
    // emplace keeps the first object found under a name, so a later one with the same name does
    // not replace it, nor the root.
    if (!object->objectName().isEmpty()) real.emplace(object->objectName().toStdString(), object);
  }

  std::set<std::string> catalogNames;
  for (const auto& element : spec->elements) {
    if (element.name.rfind("label:", 0) == 0) continue;  // labels are unnamed in QML
    catalogNames.insert(element.name);
    auto it = real.find(element.name);
    ASSERT_NE(it, real.end()) << "the reader sees " << element.name << ", the window does not";
    QObject* object = it->second;
    EXPECT_EQ(object->property("action").toString().toStdString(), element.action) << element.name;
    // Arguments matter only where an action is bound; without one they are not compared.
    if (!element.action.empty()) {
      EXPECT_EQ(argsOf(object), element.args) << element.name;
    }
    // The condition asks whether the reader found a literal value, not whether it is true, so a
    // literal false is compared as well. The text and image checks below work the same way, and a
    // value the reader left unset is skipped.
    if (element.visible) {
      EXPECT_EQ(object->property("visible").toBool(), *element.visible) << element.name;
    }
    if (element.text) {
      EXPECT_EQ(object->property("text").toString().toStdString(), *element.text) << element.name;
    }
    if (element.image) {
      EXPECT_EQ(object->property("image").toString().toStdString(), *element.image) << element.name;
    }
  }
  // The loop above shows that each element the reader names exists in the window. Comparing the
  // full sets adds the other direction: a name that only the window has fails here.
  std::set<std::string> realNames;
  for (const auto& [name, object] : real) realNames.insert(name);
  EXPECT_EQ(realNames, catalogNames);
}

// A screen is compared only if it is listed here. Its name also becomes the test name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryScreen, CatalogAgreement,
                         ::testing::Values("Loading", "ZaviroLoginOptions", "zaviroLogin",
                                           "ZaviroExams",
                                           // Results
                                           "ExamResult", "ExamResultLevel",
                                           "ExamResultWithOutDetailButton", "ExamResultSubjectWise",
                                           "ExamResultAnswers", "Attempted_Queastion_Detail",
                                           "AllAttempts"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zaviro::testsupport
