// Loading any text into a real form through TForm::LoadFromString, on the
// offscreen platform: the form loads or EFormError is thrown, nothing else.
// A form that loads is shown, so the client area measures its controls and
// the window is placed, no larger than the screens; every control must then
// lie within the stored ranges
// (a label's size follows its caption) and the client area's extent within
// what a widget can have.

#include "FuzzCheck.h"
#include "FuzzForm.h"
#include "platform/FormReader.h"
#include "platform/Geometry.h"

#include <QApplication>
#include <QByteArray>
#include <QScreen>

#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Made once and never destroyed: at exit, Qt's own global tables may
  // already be gone when a static QApplication would delete its children
  // (the pointing device a shown window under the pointer brings in).
  static auto* qt = new QApplication(*argc, *argv);
  static auto* application = new TApplication(*argc, *argv);
  Q_UNUSED(qt);
  Q_UNUSED(application);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::unique_ptr<TForm> form;
  try {
    // Into the form of the class the description names, when it is one of
    // the two; any other class is refused by the loader.
    const QString resource = QStringLiteral("TFUZZFORM");
    if (ReadFormDescription(text, resource).className == QLatin1String(TFuzzFieldsForm::staticMetaObject.className()))
      form = std::make_unique<TFuzzFieldsForm>();
    else
      form = std::make_unique<TFuzzForm>();
    form->LoadFromString(text, resource);
  } catch (const EFormError& error) {
    const std::string prefix = "Form resource TFUZZFORM, line ";
    FUZZ_CHECK(error.Line() >= 1 && std::string(error.what()).rfind(prefix, 0) == 0, "message: %s", error.what());
    return 0;
  }
  form->show();
  QCoreApplication::processEvents();
  // A window is no larger than the screens together, whatever size is stored.
  const QSize screens = QGuiApplication::primaryScreen()->virtualSize();
  const QSize window = form->frameGeometry().size();
  FUZZ_CHECK(window.width() <= screens.width() && window.height() <= screens.height(), "window %dx%d on %dx%d",
             window.width(), window.height(), screens.width(), screens.height());
  for (QObject* child : form->ClientArea()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget) continue;
    const QRect r = widget->geometry();
    FUZZ_CHECK(geometry::isPosition(r.x()) && geometry::isPosition(r.y()), "%s at %d,%d",
               qPrintable(widget->objectName()), r.x(), r.y());
    // A label sizes itself to its caption and an edit its height to its font;
    // buttons and bevels keep their stored (or scaled) size.
    const bool fitsItself = qobject_cast<TLabel*>(widget) || qobject_cast<TEdit*>(widget);
    const int largest = fitsItself ? geometry::largestExtent : geometry::largestSize;
    FUZZ_CHECK(r.width() >= 0 && r.width() <= largest && r.height() >= 0 && r.height() <= largest, "%s of size %dx%d",
               qPrintable(widget->objectName()), r.width(), r.height());
  }
  const QSize extent = form->ClientArea()->minimumSize();
  FUZZ_CHECK(extent.width() <= geometry::largestExtent && extent.height() <= geometry::largestExtent,
             "client extent %dx%d", extent.width(), extent.height());
  return 0;
}
