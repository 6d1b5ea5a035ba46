// Who destroys a form (Application.h): started as a program starts, with no
// QApplication until the application object starts the Qt backend, which
// makes one, each test ends the application object, and Qt with it, while it
// owns forms made in each way a program can make them. Every form, and the
// window that shows it, must be destroyed, once, while Qt still runs; the
// sanitizer build also checks that nothing leaks and no freed widget is
// touched.

#include "TestForms.h"
#include "WidgetHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int argc = 1;
char programName[] = "platform_ownership_tests";
char* argv[] = {programName, nullptr};

// What became of the forms watched: the order they were destroyed in, each
// marked when Qt had already ended.
struct Destruction {
  std::vector<std::string> order;

  void watch(TForm* form, const std::string& name) {
    QObject::connect(toolkit_test::WindowOf(form), &QObject::destroyed, [this, name] {
      order.push_back(QCoreApplication::instance() ? name : name + " (after Qt ended)");
    });
  }
};

struct Case {
  const char* name;
  // Makes forms while the application object runs and watches them.
  std::function<void(Destruction&)> make;
  // The forms destroyed, in order, by the time the application object has ended.
  std::vector<std::string> destroyed;
};

TTestForm* loaded(TTestForm* form) {
  form->LoadFromResource();
  form->Show();
  return form;
}

const Case kCases[] = {
    {"made by CreateForm",
     [](Destruction& seen) {
       TTestForm* form = nullptr;
       Application->CreateForm(form);
       seen.watch(form, "main");
       form->Show();
     },
     {"main"}},
    {"made with the application as owner",
     [](Destruction& seen) { seen.watch(loaded(new TTestForm(Application)), "owned"); },
     {"owned"}},
    {"made with the application as owner and never loaded",
     [](Destruction& seen) { seen.watch(new TTestForm(Application), "bare"); },
     {"bare"}},
    {"both ways, destroyed latest first",
     [](Destruction& seen) {
       TTestForm* first = nullptr;
       Application->CreateForm(first);
       seen.watch(first, "created");
       seen.watch(loaded(new TTestForm(Application)), "owned");
       TTestForm* third = nullptr;
       Application->CreateForm(third);
       seen.watch(third, "created later");
     },
     {"created later", "owned", "created"}},
    {"owned, then deleted by its maker",
     [](Destruction& seen) {
       auto* form = loaded(new TTestForm(Application));
       seen.watch(form, "deleted early");
       delete form;
       seen.watch(loaded(new TTestForm(Application)), "owned");
     },
     {"deleted early", "owned"}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Ownership : public testing::TestWithParam<Case> {};

TEST_P(Ownership, TheApplicationDestroysItsFormsWhileQtRuns) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the test starts Qt itself, as a program does";
  Destruction seen;
  auto application = std::make_unique<TApplication>(argc, argv);
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  GetParam().make(seen);
  QCoreApplication::processEvents();
  application.reset();
  EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the application object ends the Qt it started";
  EXPECT_EQ(seen.order, GetParam().destroyed);
}

INSTANTIATE_TEST_SUITE_P(Forms, Ownership, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& row) {
  std::string name = row.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// An object that is not the application could only delete the form as it is
// destroyed itself, which may be after Qt has ended: it cannot own a form.
TEST(Ownership, NoOtherOwner) {
  auto application = std::make_unique<TApplication>(argc, argv);
  TObject other;
  try {
    TTestForm form(&other);
    ADD_FAILURE() << "made with another owner";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "a form's owner must be the application object or none, not a TObject; make the form with "
                 "Application as owner, or with none and destroy it before the application object");
  }
}

}  // namespace
