#pragma once
// The application object: owns the forms, runs the message loop, shows the
// standard error box; and the program's main sequence around it.
//
// Who destroys a form:
//
// - A form made with the application object as its owner belongs to it:
//   every form CreateForm makes, and one made as `new TForm2(Application)`.
//   The application object destroys the forms it owns, latest first, in
//   DestroyForms, which RunProgram calls when the main sequence ends and the
//   application object's destructor calls before the backend ends. Make such
//   forms with new; one deleted earlier is simply forgotten.
// - A form made without an owner belongs to the code that made it (on the
//   stack, in a std::unique_ptr), which destroys it before the application
//   object goes.
//
// There is no other owner: a form made with any other object as its owner
// throws std::invalid_argument. So no form outlives the backend, and none is
// deleted twice.

#include "platform/Backend.h"
#include "platform/Events.h"
#include "platform/Form.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class TApplication : public TObject, public FormOwner {
public:
  // Starts the backend the program links (backend::Start) unless one is
  // installed already (tests), and makes this the global `Application`.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // The initialisation step: runs the registered initialisation hook, if any.
  void Initialize();
  static void SetInitializationHook(std::function<void()> hook);

  // Creates a form of class T owned by the application, stores it in
  // `reference` and loads its description; the first form created becomes the
  // main form. The form is stored before it loads; on failure `reference` is
  // reset to null and the error passes on.
  template <class T>
  void CreateForm(T*& reference) {
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    if constexpr (std::is_constructible_v<T, TObject*>) {
      reference = new T(this);
    } else {
      reference = new T();
    }
    AdoptForm(reference);
    try {
      reference->LoadFromResource();
    } catch (...) {
      delete reference;
      reference = nullptr;
      throw;
    }
    RegisterForm(reference);
  }

  // Shows the main form and processes events until it is closed. Returns at
  // once when there is no main form.
  void Run();
  // Ends the message loop.
  void Terminate();

  TForm* MainForm() const { return mainForm_; }

  // Default: the executable's file name without directory, cut before the first
  // dot, every character after the first in lower case.
  std::u16string Title() const;
  void SetTitle(const std::u16string& title);
  static std::u16string DefaultTitle(std::u16string_view executablePath);

  // Shows an exception that escaped an event handler in the standard error box
  // (caption: Title(), error icon, OK) and returns; the program carries on.
  void HandleException(std::exception_ptr error);

  // Replaces the standard error box, for tests: receives caption and message.
  // Also receives the "Application Error" box of RunProgram.
  using ErrorBox = std::function<void(const std::u16string& caption, const std::u16string& message)>;
  void SetErrorBox(ErrorBox box);

  // Shows a message in the error box (or the hook that replaces it).
  void ShowErrorBox(const std::u16string& caption, const std::u16string& message);

  // Destroys every form the application owns, latest first; the main form
  // is gone after it.
  void DestroyForms();

  // Takes a form into the application's keeping (see above); TForm's
  // constructor calls it for a form made with the application as owner.
  void AdoptForm(TForm* form) override;
  void ForgetForm(TForm* form) override;

private:
  void RegisterForm(TForm* form);

  bool startedBackend_ = false;  // the backend is this object's, and ends with it
  std::vector<TForm*> forms_;
  TForm* mainForm_ = nullptr;
  std::u16string title_;
  bool titleSet_ = false;
  ErrorBox errorBox_;
};

extern TApplication* Application;

// Runs a program's main sequence. An exception leaving it is shown in a message
// box captioned "Application Error" (error icon, OK) and gives exit code 1;
// otherwise the exit code is 0 once the main form has closed. The forms the
// application owns are destroyed before it returns.
int RunProgram(int& argc, char** argv, const std::function<void()>& mainSequence);
