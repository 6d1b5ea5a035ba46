#include "platform/Application.h"

#include "platform/Text.h"

#include <algorithm>

TApplication* Application = nullptr;

namespace {

std::function<void()>& initializationHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) {
  if (!backend::IsInstalled()) {
    // The program's own backend, which lives as long as this object.
    backend::Install(backend::Start(argc, argv));
    startedBackend_ = true;
  }
  Application = this;
  // An exception that leaves an event handler comes here, to the error box.
  SetHandlerErrorSink([this](std::exception_ptr error) { HandleException(error); });
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this) {
    Application = nullptr;
    SetHandlerErrorSink({});
  }
  if (startedBackend_) {
    backend::Current().Finish();
    backend::Install(nullptr);
  }
}

void TApplication::SetInitializationHook(std::function<void()> hook) { initializationHook() = std::move(hook); }

void TApplication::Initialize() {
  if (initializationHook()) initializationHook()();
}

void TApplication::AdoptForm(TForm* form) {
  if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
}

void TApplication::ForgetForm(TForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::RegisterForm(TForm* form) {
  if (mainForm_) return;
  mainForm_ = form;
  // The form accepts every close; closing the main form ends the program.
  form->SetClosedHandler([this] { Terminate(); });
}

void TApplication::DestroyForms() {
  mainForm_ = nullptr;
  // Latest first, as they were created; each forgets itself as it goes.
  while (!forms_.empty()) delete forms_.back();
}

void TApplication::Run() {
  TForm* main = MainForm();
  if (!main) return;
  // The application's title is the name shown for the program while its
  // window is minimised (the window title stays the form's caption).
  backend::Current().Run(*main, Title());
}

void TApplication::Terminate() { backend::Current().Quit(); }

std::u16string TApplication::Title() const {
  if (titleSet_) return title_;
  return DefaultTitle(backend::Current().ExecutablePath());
}

void TApplication::SetTitle(const std::u16string& title) {
  title_ = title;
  titleSet_ = true;
}

std::u16string TApplication::DefaultTitle(std::u16string_view executablePath) {
  const std::size_t slash = executablePath.find_last_of(u"/\\");
  std::u16string name(slash == std::u16string_view::npos ? executablePath : executablePath.substr(slash + 1));
  const std::size_t dot = name.find(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  if (name.empty()) return name;
  const std::size_t first = text::CodePointAt(name, 0).units;
  return name.substr(0, first) + text::ToLower(std::u16string_view(name).substr(first));
}

void TApplication::HandleException(std::exception_ptr error) { ShowErrorBox(Title(), ExceptionMessage(error)); }

void TApplication::SetErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

void TApplication::ShowErrorBox(const std::u16string& caption, const std::u16string& message) {
  if (errorBox_) {
    errorBox_(caption, message);
    return;
  }
  backend::Current().ShowErrorBox(caption, message, MainForm());
}

int RunProgram(int& argc, char** argv, const std::function<void()>& mainSequence) {
  std::unique_ptr<TApplication> own;
  if (!Application) own = std::make_unique<TApplication>(argc, argv);
  int exitCode = 0;
  try {
    mainSequence();
  } catch (...) {
    Application->ShowErrorBox(u"Application Error", ExceptionMessage(std::current_exception()));
    exitCode = 1;
  }
  Application->DestroyForms();
  return exitCode;
}
