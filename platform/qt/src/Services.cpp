// The Qt backend's services to the core (Backend.h): Qt started as a program
// needs it, the windows and widgets that show forms and controls, the stored
// descriptions compiled in as Qt resources, the message loop and the
// standard error box.

#include "Accessibility.h"
#include "Controls.h"
#include "Form.h"
#include "WaylandConnection.h"
#include "platform/Backend.h"
#include "platform/qt/Graphics.h"
#include "platform/qt/Identity.h"
#include "platform/qt/Startup.h"
#include "platform/qt/Translations.h"
#include "platform/qt/Widgets.h"

#include <QApplication>
#include <QMessageBox>
#include <QResource>

#include <memory>

namespace qt_backend {

namespace {

class QtServices final : public backend::Services {
public:
  QtServices(int& argc, char** argv) {
    if (!QCoreApplication::instance()) {
      // Qt's high-density scaling stays as Qt 6 has it: a desktop's scale
      // (Xft.dpi 192 for 200 %) is the device-pixel ratio, which scales a
      // whole window, its frame, fonts and style evenly. Stored places, sizes
      // and fonts are device-independent pixels; the user's QT_SCALE_FACTOR,
      // QT_SCREEN_SCALE_FACTORS or QT_ENABLE_HIGHDPI_SCALING apply as usual.
      //
      // A form opens at its stored place, which needs X11: on Wayland the
      // program asks for XWayland unless the user chose a platform (see
      // StartGuiApplication).
      ownApplication_ = StartGuiApplication(argc, argv);
    }
    // Qt's own texts (an edit's context menu, shortcuts, the error box's
    // buttons) in the desktop's language; the programs' texts stay as stored.
    InstallQtTranslations(QLocale::system());
    InstallFontSubstitutions();
    // The program's id and icon, when its build compiled them in: every
    // window and message box carries the icon from here on.
    ApplyIdentity(CompiledIdentity());
  }

  std::unique_ptr<backend::FormPeer> CreateForm(TForm& form) override {
    // Before the first form is made, so that none of its widgets is described
    // by Qt's defaults first.
    InstallAccessibility();
    return std::make_unique<FormWindow>(form);
  }

  std::unique_ptr<backend::EditPeer> CreateEdit(TEdit& edit, backend::FormPeer* form) override {
    return made(std::make_unique<EditWidget>(edit, pageOf(form)));
  }
  std::unique_ptr<backend::LabelPeer> CreateLabel(TLabel& label, backend::FormPeer* form) override {
    return made(std::make_unique<LabelWidget>(label, pageOf(form)));
  }
  std::unique_ptr<backend::ButtonPeer> CreateButton(TButton& button, backend::FormPeer* form) override {
    return made(std::make_unique<ButtonWidget>(button, pageOf(form)));
  }
  std::unique_ptr<backend::BevelPeer> CreateBevel(TBevel& bevel, backend::FormPeer* form) override {
    return made(std::make_unique<BevelWidget>(bevel, pageOf(form)));
  }

  // Where add_form_descriptions compiles them: ":/forms/<resource>", read
  // where the executable holds it, unpacked if it was stored packed.
  backend::StoredDescription FindDescription(const std::u16string& resource) const override {
    const QResource stored(QStringLiteral(":/forms/") + QString::fromStdU16String(resource));
    if (!stored.isValid()) return {backend::StoredDescription::Status::Missing, {}};
    const QByteArray bytes = stored.uncompressedData();
    if (bytes.isEmpty() && stored.uncompressedSize() > 0) return {backend::StoredDescription::Status::Unreadable, {}};
    return {backend::StoredDescription::Status::Found, bytes.toStdString()};
  }

  std::u16string ExecutablePath() const override { return QCoreApplication::applicationFilePath().toStdU16String(); }

  void Run(TForm& main, const std::u16string& applicationTitle) override {
    main.Peer().Show(applicationTitle);
    QApplication::exec();
  }

  void Quit() override { QCoreApplication::quit(); }

  void ShowErrorBox(const std::u16string& caption, const std::u16string& message, TForm* main) override {
    QWidget* parent = QApplication::activeWindow();
    if (!parent && main) parent = &WindowOf(main->Peer());
    if (parent && !parent->isVisible()) parent = nullptr;
    QMessageBox box(QMessageBox::Critical, QString::fromStdU16String(caption), QString::fromStdU16String(message),
                    QMessageBox::Ok, parent);
    box.exec();
  }

  void Finish() override {
    // The compositor answers the windows' destruction before Qt's Wayland
    // connection goes (see WaylandConnection.h); half a second at most, so
    // the program still ends promptly should it not answer, which is logged.
    if (ownApplication_) SettleWaylandConnection(500);
  }

private:
  // The page a control on `form` lives on; none for a control that is a
  // window of its own.
  static QWidget* pageOf(backend::FormPeer* form) {
    return form ? static_cast<FormWindow*>(form)->ClientArea() : nullptr;
  }

  // A control's widget, handed to the control, which reaches it from now on.
  template <class Widget>
  static std::unique_ptr<Widget> made(std::unique_ptr<Widget> widget) {
    widget->Attached();
    return widget;
  }

  // The QApplication this backend started, which ends with it; none where
  // one was running already (tests).
  std::unique_ptr<QApplication> ownApplication_;
};

}  // namespace

}  // namespace qt_backend

std::unique_ptr<backend::Services> backend::Start(int& argc, char** argv) {
  return std::make_unique<qt_backend::QtServices>(argc, argv);
}
