#include "platform/Application.h"

#include "WaylandConnection.h"
#include "platform/Graphics.h"
#include "platform/Identity.h"
#include "platform/Startup.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <vector>

TApplication* Application = nullptr;

namespace {

std::function<void()>& initializationHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

struct TApplication::Private {
  std::unique_ptr<QApplication> ownApplication;
  std::vector<QPointer<TForm>> forms;
  QPointer<TForm> mainForm;
  QString title;
  bool titleSet = false;
  ErrorBox errorBox;
};

TApplication::TApplication(int& argc, char** argv) : d(std::make_unique<Private>()) {
  if (!QCoreApplication::instance()) {
    // Qt's high-density scaling stays as Qt 6 has it: a desktop's scale
    // (Xft.dpi 192 for 200 %) is the device-pixel ratio, which scales a whole
    // window, its frame, fonts and style evenly. Stored places, sizes and
    // fonts are device-independent pixels; the user's QT_SCALE_FACTOR,
    // QT_SCREEN_SCALE_FACTORS or QT_ENABLE_HIGHDPI_SCALING apply as usual.
    //
    // A form opens at its stored place, which needs X11: on Wayland the
    // program asks for XWayland unless the user chose a platform (see
    // StartGuiApplication).
    d->ownApplication = StartGuiApplication(argc, argv);
  }
  // Qt's own texts (an edit's context menu, shortcuts, the error box's
  // buttons) in the desktop's language; the programs' texts stay as stored.
  InstallQtTranslations(QLocale::system());
  Graphics::InstallFontSubstitutions();
  // The program's id and icon, when its build compiled them in: every window
  // and message box carries the icon from here on.
  ApplyIdentity(CompiledIdentity());
  Application = this;
  // An exception that leaves an event handler comes here, to the error box.
  SetHandlerErrorSink([this](std::exception_ptr error) { HandleException(error); });
}

TApplication::~TApplication() {
  DestroyForms();
  // The compositor answers the windows' destruction before Qt's Wayland
  // connection goes (see WaylandConnection.h); half a second at most, so the
  // program still ends promptly should it not answer, which is logged.
  if (d->ownApplication) SettleWaylandConnection(500);
  if (Application == this) {
    Application = nullptr;
    SetHandlerErrorSink({});
  }
}

void TApplication::SetInitializationHook(std::function<void()> hook) { initializationHook() = std::move(hook); }

void TApplication::Initialize() {
  if (initializationHook()) initializationHook()();
}

void TApplication::AdoptForm(TForm* form) {
  for (const QPointer<TForm>& owned : d->forms)
    if (owned == form) return;
  d->forms.emplace_back(form);
}

void TApplication::RegisterForm(TForm* form) {
  if (d->mainForm) return;
  d->mainForm = form;
  form->installEventFilter(this);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  // The form accepts every close; closing the main form ends the program.
  if (event->type() == QEvent::Close && watched == d->mainForm) QCoreApplication::quit();
  return QObject::eventFilter(watched, event);
}

void TApplication::DestroyForms() {
  std::vector<QPointer<TForm>> forms;
  forms.swap(d->forms);
  d->mainForm = nullptr;
  // Latest first, as they were created.
  std::reverse(forms.begin(), forms.end());
  for (QPointer<TForm>& form : forms) delete form.data();
}

void TApplication::Run() {
  TForm* main = MainForm();
  if (!main) return;
  // The application's title is the name shown for the program while its
  // window is minimised (the window title stays the form's caption).
  main->setWindowIconText(Title());
  main->show();
  QApplication::exec();
}

TForm* TApplication::MainForm() const { return d->mainForm.data(); }

QString TApplication::Title() const {
  if (d->titleSet) return d->title;
  return DefaultTitle(QCoreApplication::applicationFilePath());
}

void TApplication::SetTitle(const QString& title) {
  d->title = title;
  d->titleSet = true;
}

QString TApplication::DefaultTitle(const QString& executablePath) {
  const qsizetype slash =
      std::max(executablePath.lastIndexOf(QLatin1Char('/')), executablePath.lastIndexOf(QLatin1Char('\\')));
  QString name = executablePath.mid(slash + 1);
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  const qsizetype first = (name.size() > 1 && name[0].isHighSurrogate() && name[1].isLowSurrogate()) ? 2 : 1;
  return name.left(first) + name.mid(first).toLower();
}

void TApplication::HandleException(std::exception_ptr error) { ShowErrorBox(Title(), ExceptionMessage(error)); }

void TApplication::SetErrorBox(ErrorBox box) { d->errorBox = std::move(box); }

void TApplication::ShowErrorBox(const QString& caption, const QString& message) {
  if (d->errorBox) {
    d->errorBox(caption, message);
    return;
  }
  QWidget* parent = QApplication::activeWindow();
  if (!parent) parent = MainForm();
  if (parent && !parent->isVisible()) parent = nullptr;
  QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, parent);
  box.exec();
}

int RunProgram(int& argc, char** argv, const std::function<void()>& mainSequence) {
  std::unique_ptr<TApplication> own;
  if (!Application) own = std::make_unique<TApplication>(argc, argv);
  int exitCode = 0;
  try {
    mainSequence();
  } catch (...) {
    Application->ShowErrorBox(QStringLiteral("Application Error"), ExceptionMessage(std::current_exception()));
    exitCode = 1;
  }
  Application->DestroyForms();
  return exitCode;
}
