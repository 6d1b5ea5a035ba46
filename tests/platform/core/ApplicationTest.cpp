// The application object on the test backend: which forms it owns and in
// which order it destroys them, the main form, the default title made from
// the executable's path (Windows' paths included), the error box an
// exception from a handler goes to, and the program's main sequence: exit
// code 1 and the "Application Error" box when a form cannot be created, 0
// once the main form is closed.

#include "CoreTest.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using test_backend::PeerOf;

// The forms destroyed so far, in order, each marked when the backend had
// already ended.
std::vector<std::string> destroyed;

// A form without controls that notes its destruction.
class TWatchedForm : public TForm {
public:
  using TForm::TForm;
  ~TWatchedForm() override { destroyed.push_back(backend::IsInstalled() ? tag : tag + " (after the backend ended)"); }
  std::string tag = "watched";
};

// A form class whose constructor takes no owner, as a form class may be
// written: CreateForm makes it without one and keeps it all the same.
class TPlainForm : public TForm {
public:
  TPlainForm() = default;
  ~TPlainForm() override { destroyed.push_back("plain"); }
};

// A form whose construction fails while `failing` is set, as when the
// backend cannot make its window.
class TFailingForm : public TForm {
public:
  explicit TFailingForm(TObject* owner) : TForm(owner) {
    if (failing) throw std::runtime_error("The window of TFailingForm cannot be created.");
  }
  static inline bool failing = false;
};

class ApplicationTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    destroyed.clear();
    TFailingForm::failing = false;
    describe(services());
  }
  void TearDown() override {
    TApplication::SetInitializationHook({});
    CoreTest::TearDown();
  }

  // The descriptions of the forms this file makes, on `backend`.
  static void describe(test_backend::TestServices& backend) {
    const auto found = [](const char* text) {
      return backend::StoredDescription{backend::StoredDescription::Status::Found, text};
    };
    backend.SetDescription(u"TWATCHEDFORM", found("object Watched: TWatchedForm\n  Caption = 'Watched'\nend\n"));
    backend.SetDescription(u"TPLAINFORM", found("object Plain: TPlainForm\nend\n"));
    backend.SetDescription(u"TFAILINGFORM", found("object Failing: TFailingForm\nend\n"));
  }

  int argc = 1;
  char name[16] = "core_tests";
  char* argv[2] = {name, nullptr};
};

TEST_F(ApplicationTest, TheFirstFormCreatedIsTheMainForm) {
  TApplication application(argc, argv);
  EXPECT_EQ(Application, &application);
  // A form the application owns but did not create is no main form.
  auto* owned = new TTestForm(&application);
  owned->LoadFromResource();
  EXPECT_EQ(application.MainForm(), nullptr);
  TTestForm* first = nullptr;
  TTestForm* second = nullptr;
  application.CreateForm(first);
  application.CreateForm(second);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(application.MainForm(), first);
  // Each was loaded from its description.
  EXPECT_EQ(first->Edit1->Text(), u"first");
  EXPECT_EQ(second->Edit1->Text(), u"first");
  EXPECT_FALSE(first->Visible());
  application.DestroyForms();
  EXPECT_EQ(application.MainForm(), nullptr);
}

// Who destroys a form (Application.h): the application object, which started
// the backend itself as a program's does, ends while it owns forms made in
// each way a program can make them. Every form must be destroyed, once,
// latest first, while the backend still runs.
struct OwnershipCase {
  const char* name;
  std::function<void()> make;      // while the application object runs
  std::vector<std::string> order;  // the forms destroyed, once it has ended
};

TWatchedForm* watched(TWatchedForm* form, const char* tag, bool load = true) {
  form->tag = tag;
  if (load) form->LoadFromResource();
  return form;
}

const OwnershipCase kOwnership[] = {
    {"made by CreateForm",
     [] {
       TWatchedForm* form = nullptr;
       Application->CreateForm(form);
       form->tag = "main";
       form->Show();
     },
     {"main"}},
    {"made with the application as owner", [] { watched(new TWatchedForm(Application), "owned"); }, {"owned"}},
    {"made with the application as owner and never loaded",
     [] { watched(new TWatchedForm(Application), "bare", false); },
     {"bare"}},
    {"both ways, destroyed latest first",
     [] {
       TWatchedForm* first = nullptr;
       Application->CreateForm(first);
       first->tag = "created";
       watched(new TWatchedForm(Application), "owned");
       TWatchedForm* third = nullptr;
       Application->CreateForm(third);
       third->tag = "created later";
     },
     {"created later", "owned", "created"}},
    {"owned, then deleted by its maker",
     [] {
       delete watched(new TWatchedForm(Application), "deleted early");
       watched(new TWatchedForm(Application), "owned");
     },
     {"deleted early", "owned"}},
    {"the main form deleted by its maker",
     [] {
       TWatchedForm* main = nullptr;
       Application->CreateForm(main);
       main->tag = "main";
       delete main;
       if (Application->MainForm()) destroyed.push_back("a main form that is gone");
     },
     {"main"}},
};

void PrintTo(const OwnershipCase& c, std::ostream* out) { *out << c.name; }

class Ownership : public ApplicationTest, public testing::WithParamInterface<OwnershipCase> {};

TEST_P(Ownership, TheApplicationDestroysItsFormsWhileTheBackendRuns) {
  // The backend the test installed goes; the application object starts the
  // program's own, as a program's does, and ends it.
  const std::unique_ptr<backend::Services> installed = backend::Install(nullptr);
  auto application = std::make_unique<TApplication>(argc, argv);
  ASSERT_TRUE(backend::IsInstalled());
  describe(services());
  GetParam().make();
  application.reset();
  EXPECT_FALSE(backend::IsInstalled()) << "the application object ends the backend it started";
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(destroyed, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Forms, Ownership, testing::ValuesIn(kOwnership),
                         [](const testing::TestParamInfo<OwnershipCase>& row) {
                           std::string name = row.param.name;
                           for (char& c : name)
                             if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
                           return name;
                         });

// An object that is not the application could only delete the form as it is
// destroyed itself, which may be after the backend has ended: it cannot own
// a form.
TEST_F(ApplicationTest, NoOtherOwner) {
  TApplication application(argc, argv);
  TEdit other;
  try {
    TTestForm form(&other);
    ADD_FAILURE() << "made with another owner";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "a form's owner must be the application object or none, not a TEdit; make the form with "
                 "Application as owner, or with none and destroy it before the application object");
  }
}

// A form class whose constructor takes no owner is made without one and kept
// by the application all the same: destroyed once, whether its description
// loads or not.
TEST_F(ApplicationTest, KeepsAFormMadeWithoutAnOwnerOnce) {
  {
    TApplication application(argc, argv);
    TPlainForm* kept = nullptr;
    application.CreateForm(kept);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(application.MainForm(), kept);
    services().SetDescription(u"TPLAINFORM", {});
    TPlainForm* unloaded = nullptr;
    EXPECT_THROW(application.CreateForm(unloaded), EFormError);
    EXPECT_EQ(unloaded, nullptr);
    EXPECT_EQ(destroyed, std::vector<std::string>{"plain"});
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"plain", "plain"}));
}

// The variable CreateForm fills is empty again when the form cannot be made,
// whether its description does not load or its construction fails, and the
// application goes on without it.
TEST_F(ApplicationTest, CreateFormLeavesTheVariableEmptyOnFailure) {
  TApplication application(argc, argv);
  TFailingForm* failing = nullptr;
  application.CreateForm(failing);  // made while construction succeeds
  ASSERT_NE(failing, nullptr);
  TFailingForm::failing = true;
  EXPECT_THROW(application.CreateForm(failing), std::runtime_error);
  EXPECT_EQ(failing, nullptr);

  TEmptyForm* empty = nullptr;
  EXPECT_THROW(application.CreateForm(empty), EFormError);
  EXPECT_EQ(empty, nullptr);
  TUnfinishedForm* unfinished = nullptr;
  EXPECT_THROW(application.CreateForm(unfinished), EFormError);
  EXPECT_EQ(unfinished, nullptr);
}

TEST_F(ApplicationTest, DefaultTitleIsTheExecutablesName) {
  struct Case {
    const char* path;  // as the system gives it, UTF-8
    const char* title;
  } const cases[] = {
      {"/usr/bin/quorrin", "quorrin"},
      {"/usr/local/bin/Mabble", "Mabble"},
      {"/opt/q.d/QUORRIN", "Quorrin"},
      {"C:\\Program Files\\Quorrin\\QUORRIN.EXE", "Quorrin"},
      {"C:\\Programs\\Mabble.exe", "Mabble"},
      {"C:/Programs/MABBLE.EXE", "Mabble"},
      {"\\\\server\\share\\tools\\Quorrin.exe", "Quorrin"},
      {"\\\\?\\C:\\Very\\Long\\Path\\QUORRIN.EXE", "Quorrin"},
      {"C:\\Programs/mixed\\Quorrin.Exe", "Quorrin"},
      {"D:\\q.d\\MY.APP.EXE", "My"},
      {"my.app.bin", "my"},
      {"mABBLE", "mabble"},
      {"C:\\Programme\\\xc3\x89\x43OLE.EXE", "\xc3\x89\x63ole"},                         // ÉCOLE.EXE
      {"C:\\\xce\xa3\xce\xa5\xce\x9d.EXE", "\xce\xa3\xcf\x85\xce\xbd"},                  // ΣΥΝ.EXE: Συν
      {"C:\\\xf0\x90\x90\x80\xf0\x90\x90\x81.exe", "\xf0\x90\x90\x80\xf0\x90\x90\xa9"},  // Deseret: 𐐀𐐁 -> 𐐀𐐩
      {"C:\\Programs\\.hidden", ""},
      {"C:\\Programs\\", ""},
      {"", ""},
  };
  TApplication application(argc, argv);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    services().SetExecutablePath(u16(c.path));
    EXPECT_EQ(str(application.Title()), c.title);
  }
  // A title the program sets stands instead.
  application.SetTitle(u"Evaluator");
  EXPECT_EQ(application.Title(), u"Evaluator");
}

// The title names the program while its main form runs, and captions the
// error box.
TEST_F(ApplicationTest, RunShowsTheMainFormUnderTheTitle) {
  services().SetExecutablePath(u"C:\\Programs\\QUORRIN.EXE");
  TApplication application(argc, argv);
  application.Run();  // no main form yet: returns at once
  TTestForm* main = nullptr;
  application.CreateForm(main);
  bool shownInLoop = false;
  services().SetMessageLoop([&](TForm& form) {
    shownInLoop = &form == main && form.Visible();
    form.Close();
  });
  application.Run();
  EXPECT_TRUE(shownInLoop);
  EXPECT_EQ(PeerOf(*main).ShownAs(), u"Quorrin");
  EXPECT_EQ(services().Quits(), 1);
}

// An exception that leaves a handler is shown in the error box, captioned by
// the application's title, over the main form, and the program carries on:
// the next click runs the handler again and the window stays.
TEST_F(ApplicationTest, HandlerExceptionsGoToTheErrorBox) {
  struct Case {
    TTestForm::Failure failure;
    const char* message;
  } const cases[] = {
      {TTestForm::Failure::StdException, "The evaluation failed: the pattern is too long."},
      {TTestForm::Failure::BadAlloc, "Out of memory. Close other programs and try again."},
      {TTestForm::Failure::NotAnException, "An unknown error occurred; the operation was not completed."},
  };
  services().SetExecutablePath(u"C:\\Programs\\QUORRIN.EXE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    services().ClearErrorBoxes();
    TTestForm* main = nullptr;
    const int code = RunProgram(argc, argv, [&] {
      Application->CreateForm(main);
      services().SetMessageLoop([&](TForm&) {
        main->failure = c.failure;
        main->Button1->Click();
        EXPECT_EQ(main->clicks, 1);
        ASSERT_EQ(services().ErrorBoxes().size(), 1u);
        EXPECT_EQ(str(services().ErrorBoxes()[0].caption), "Quorrin");
        EXPECT_EQ(str(services().ErrorBoxes()[0].message), c.message);
        EXPECT_EQ(services().ErrorBoxes()[0].over, main);
        main->failure = TTestForm::Failure::None;
        main->Button1->Click();
        EXPECT_EQ(main->clicks, 2);
        EXPECT_EQ(services().ErrorBoxes().size(), 1u);
        EXPECT_TRUE(main->Visible());
        main->Close();
      });
      Application->Run();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(services().ErrorBoxes().size(), 1u);
  }
}

// The box a program sets in place of the standard one receives the same.
TEST_F(ApplicationTest, AnErrorBoxSetInPlaceOfTheStandardOne) {
  services().SetExecutablePath(u"/usr/bin/Quorrin");
  TApplication application(argc, argv);
  std::vector<std::u16string> seen;
  const auto record = [&seen](const std::u16string& caption, const std::u16string& message) {
    seen = {caption, message};
  };
  application.SetErrorBox(record);
  TTestForm* main = nullptr;
  application.CreateForm(main);
  main->failure = TTestForm::Failure::StdException;
  main->Button1->Click();
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Quorrin", u"The evaluation failed: the pattern is too long."}));
  EXPECT_TRUE(services().ErrorBoxes().empty());
}

// Nothing is thrown into the backend's event loop: not when there is no
// application object to show the error, nor when showing it fails too. The
// message then goes to stderr.
TEST_F(ApplicationTest, NoExceptionLeavesAHandler) {
  {
    TTestForm form;
    form.LoadFromResource();
    form.failure = TTestForm::Failure::StdException;
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(form.Button1->Click());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: The evaluation failed: the pattern is too long.\n");
    EXPECT_EQ(form.clicks, 1);
  }
  TApplication application(argc, argv);
  application.SetErrorBox([](const std::u16string&, const std::u16string&) { throw std::bad_alloc(); });
  TTestForm form;
  form.LoadFromResource();
  form.failure = TTestForm::Failure::StdException;
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(form.Button1->Click());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: an exception was raised while showing an error\n");
  EXPECT_EQ(form.clicks, 1);
}

// A form that cannot be created at start-up ends the program before any
// window shows: the "Application Error" box, over no window, and exit code 1.
TEST_F(ApplicationTest, AFormThatCannotBeCreatedEndsTheProgramWithOne) {
  struct Case {
    const char* name;
    std::function<void()> create;
    const char* message;
  } const cases[] = {
      {"no description",
       [] {
         TEmptyForm* form = nullptr;
         Application->CreateForm(form);
       },
       "Resource TEmptyForm not found. The program was built without the description of its window (resource "
       "TEMPTYFORM); rebuild or reinstall the program."},
      {"description not UTF-8",
       [] {
         TGarbledForm* form = nullptr;
         Application->CreateForm(form);
       },
       "Resource TGARBLEDFORM cannot be read: it is not UTF-8 text; rebuild or reinstall the program with a valid "
       "description."},
      {"description cut short",
       [] {
         TUnfinishedForm* form = nullptr;
         Application->CreateForm(form);
       },
       "Form resource TUNFINISHEDFORM, line 3: expected 'end' to close object Unfinished (opened at line 1) but "
       "found the end of the description"},
      {"construction fails",
       [] {
         TFailingForm::failing = true;
         TFailingForm* form = nullptr;
         Application->CreateForm(form);
       },
       "The window of TFailingForm cannot be created."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services().ClearErrorBoxes();
    bool ran = false;
    services().SetMessageLoop([&ran](TForm&) { ran = true; });
    const int code = RunProgram(argc, argv, [&] {
      Application->Initialize();
      c.create();
      Application->Run();
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(ran) << "the message loop ran";
    EXPECT_EQ(Application, nullptr);
    ASSERT_EQ(services().ErrorBoxes().size(), 1u);
    EXPECT_EQ(str(services().ErrorBoxes()[0].caption), "Application Error");
    EXPECT_EQ(str(services().ErrorBoxes()[0].message), c.message);
    EXPECT_EQ(services().ErrorBoxes()[0].over, nullptr);
  }
}

TEST_F(ApplicationTest, AnExceptionFromTheMainSequenceEndsTheProgramWithOne) {
  const int code = RunProgram(argc, argv, [] {
    TWatchedForm* made = nullptr;
    Application->CreateForm(made);
    throw std::runtime_error("Start-up failed.");
  });
  EXPECT_EQ(code, 1);
  ASSERT_EQ(services().ErrorBoxes().size(), 1u);
  EXPECT_EQ(str(services().ErrorBoxes()[0].caption), "Application Error");
  EXPECT_EQ(str(services().ErrorBoxes()[0].message), "Start-up failed.");
  EXPECT_EQ(destroyed, std::vector<std::string>{"watched"}) << "the forms the application owns are destroyed";
}

// Closing the main form ends the program with exit code 0; closing another
// form does not. The forms are destroyed once the main sequence has ended.
TEST_F(ApplicationTest, ClosingTheMainFormEndsTheProgramWithZero) {
  int initialised = 0;
  TApplication::SetInitializationHook([&] { ++initialised; });
  bool mainShown = false;
  bool mainShownAfterOtherClosed = false;
  int quitsAfterOtherClosed = -1;
  const int code = RunProgram(argc, argv, [&] {
    Application->Initialize();
    TWatchedForm* first = nullptr;
    TWatchedForm* second = nullptr;
    Application->CreateForm(first);
    Application->CreateForm(second);
    first->tag = "main";
    second->tag = "other";
    services().SetMessageLoop([&](TForm& main) {
      mainShown = &main == first && main.Visible();
      second->Show();
      second->Close();
      mainShownAfterOtherClosed = first->Visible();
      quitsAfterOtherClosed = services().Quits();
      first->Close();
    });
    Application->Run();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(initialised, 1);
  EXPECT_TRUE(mainShown);
  EXPECT_TRUE(mainShownAfterOtherClosed);
  EXPECT_EQ(quitsAfterOtherClosed, 0);
  EXPECT_EQ(services().Quits(), 1);
  EXPECT_TRUE(services().ErrorBoxes().empty());
  EXPECT_EQ(destroyed, (std::vector<std::string>{"other", "main"}));
}

}  // namespace
