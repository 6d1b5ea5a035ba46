// Mabble's window as its stored description makes it and the program leaves
// it: place, size, title, colour, and a client area that stays empty whatever
// the user does, with no scroll area and the form font never applied.

#include "TForm1.h"
#include "ToolkitTestMain.h"
#include "WidgetHelpers.h"
#include "platform/qt/Graphics.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

using toolkit_test::ClientAreaOf;
using toolkit_test::qrect;
using toolkit_test::qs;
using toolkit_test::WindowOf;

int argcForRun = 1;
char programName[] = "blank_window_tests";
char* argvForRun[] = {programName, nullptr};

// The distinct colours in the client area.
QSet<QRgb> coloursOf(QWidget* widget) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  return colours;
}

}  // namespace

class BlankWindowTest : public QObject {
  Q_OBJECT

  TForm1* Form1 = nullptr;
  QStringList errors;

  void createAndShow() {
    Application->CreateForm(Form1);
    QVERIFY(Form1);
    QVERIFY(toolkit_test::ShowAndActivate(Form1));
  }

  QWidget* window() const { return WindowOf(Form1); }

  QRgb buttonFace() const { return QApplication::palette().color(QPalette::Button).rgb() | 0xff000000u; }

private slots:
  void initTestCase() {
    Application->SetErrorBox([this](const std::u16string& caption, const std::u16string& message) {
      errors << qs(caption) + QStringLiteral(": ") + qs(message);
    });
  }

  void cleanup() {
    Application->DestroyForms();
    Form1 = nullptr;
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
  }

  void storedDescriptionMakesTheWindow() {
    Application->CreateForm(Form1);
    QVERIFY(Form1);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(Form1));
    QCOMPARE(qs(Form1->Name()), QStringLiteral("Form1"));
    QCOMPARE(window()->objectName(), QStringLiteral("Form1"));
    QCOMPARE(qs(Form1->Caption()), QStringLiteral("Form1"));
    QCOMPARE(qrect(Form1->StoredBounds()), QRect(203, 224, 696, 480));
    QVERIFY2(!window()->isVisible(), "loaded but hidden until the program runs");
    QVERIFY(Form1->Controls().empty());
    QVERIFY(ClientAreaOf(Form1)->findChildren<QWidget*>().isEmpty());
    // The form font as stored: 11-pixel characters in the stand-in for MS
    // Sans Serif, measuring the stored 13 pixels, so nothing would be
    // rescaled.
    TFont stored;
    stored.Height = -11;
    stored.Name = u"MS Sans Serif";
    QVERIFY(Form1->Font() == stored);
    const QFont font = qt_backend::ToQFont(stored);
    QCOMPARE(font.pixelSize(), 11);
    QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(qt_backend::TextHeightOf(font), 13);
    // With no control to take it, the window never applies it, nor makes a
    // scroll area: neither costs anything at start.
    QVERIFY(!window()->testAttribute(Qt::WA_SetFont));
    QCOMPARE(ClientAreaOf(Form1)->font(), QApplication::font());
    QVERIFY(window()->findChildren<QAbstractScrollArea*>().isEmpty());
  }

  void opensAtStoredPlaceInButtonFace() {
    createAndShow();
    QCOMPARE(window()->frameGeometry(), QRect(203, 224, 696, 480));
    QCOMPARE(window()->windowHandle()->title(), QStringLiteral("Form1"));
    QCOMPARE(coloursOf(window()), QSet<QRgb>{buttonFace()});
  }

  void inputChangesNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier);
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier);
  }
  void inputChangesNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    createAndShow();
    QTest::keyClick(window(), static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    QTest::mouseClick(ClientAreaOf(Form1), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseDClick(ClientAreaOf(Form1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QApplication::processEvents();
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->frameGeometry(), QRect(203, 224, 696, 480));
    QCOMPARE(QApplication::focusWidget(), nullptr);
    QCOMPARE(coloursOf(window()), QSet<QRgb>{buttonFace()});
  }

  void noScrollBarsAtAnySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("tiny") << QSize(20, 20);
    QTest::newRow("narrow") << QSize(40, 480);
    QTest::newRow("flat") << QSize(696, 30);
    QTest::newRow("large") << QSize(1600, 1200);
  }
  void noScrollBarsAtAnySize() {
    QFETCH(QSize, size);
    createAndShow();
    window()->resize(size);
    QApplication::processEvents();
    QCOMPARE(window()->size(), size);  // no minimum size of the toolkit's own
    // No scroll area, so no scroll bar, at any size.
    QVERIFY(window()->findChildren<QAbstractScrollArea*>().isEmpty());
    QVERIFY(window()->findChildren<QScrollBar*>().isEmpty());
    QCOMPARE(coloursOf(window()), QSet<QRgb>{buttonFace()});
  }

  void restartOpensAtStoredPlaceAgain() {
    createAndShow();
    window()->move(10, 20);
    window()->resize(300, 200);
    Application->DestroyForms();
    Form1 = nullptr;
    createAndShow();
    QCOMPARE(window()->frameGeometry(), QRect(203, 224, 696, 480));
  }

  // The program's own main sequence; closing the window ends it with 0 and
  // destroys the form.
  void closingEndsTheProgramWithZero() {
    QPointer<QWidget> watch;
    bool shown = false;
    const int code = RunProgram(argcForRun, argvForRun, [&] {
      Application->Initialize();
      Application->CreateForm(Form1);
      watch = window();
      QTimer::singleShot(0, window(), [&] {
        shown = window()->isVisible();
        Form1->Close();
      });
      Application->Run();
    });
    QCOMPARE(code, 0);
    QVERIFY(shown);
    QVERIFY(!watch);
  }
};

TOOLKIT_TEST_MAIN(BlankWindowTest, QtAndToolkit)

#include "BlankWindowTest.moc"
