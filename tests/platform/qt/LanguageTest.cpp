// Qt's own texts follow the desktop's language; forms do not. Started the way
// the programs start (the application object starts the Qt backend, which
// makes the QApplication and installs Qt's catalogue), once per language under
// test: ctest runs it with LANG set to a
// German, an Arabic and a Swahili locale (Qt has no catalogue for Swahili).

#include "TestForms.h"
#include "ToolkitTestMain.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QtTest/QtTest>

#include <memory>

using toolkit_test::qs;
using toolkit_test::WidgetOf;
using toolkit_test::WindowOf;

class LanguageTest : public QObject {
  Q_OBJECT

  static QImage picture(Qt::LayoutDirection direction) {
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(direction);
    TTestForm form;
    form.LoadFromResource();
    // Smaller than its controls, so that the scroll bars show too.
    WindowOf(&form)->resize(150, 80);
    const QImage image = WindowOf(&form)->grab().toImage();
    QGuiApplication::setLayoutDirection(before);
    return image;
  }

private slots:
  void contextMenuSpeaksTheDesktopsLanguage() {
    // Undo first and Cut third, each followed by its shortcut after a tab.
    struct Expected {
      QString undo;
      QString cut;
    };
    const QLocale::Language language = QLocale::system().language();
    Expected expected;
    switch (language) {
      case QLocale::German:
        expected = {QStringLiteral("&Rückgängig\tStrg+Z"), QStringLiteral("&Ausschneiden\tStrg+X")};
        break;
      case QLocale::Swahili:  // no catalogue: Qt's texts stay English
        expected = {QStringLiteral("&Undo\tCtrl+Z"), QStringLiteral("Cu&t\tCtrl+X")};
        break;
      case QLocale::Arabic:
        break;  // the catalogue's texts are checked by what they do below
      default:
        QSKIP("run with LANG naming a German, Arabic or Swahili locale");
    }
    TTestForm form;
    form.LoadFromResource();
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(WindowOf(&form)));
    const QStringList entries = toolkit_test::ContextMenuEntries(WidgetOf(form.Edit1));
    QVERIFY2(entries.size() >= 3, qPrintable(entries.join(QLatin1Char('|'))));
    if (language == QLocale::Arabic) {
      QVERIFY2(!entries[0].startsWith(QLatin1String("&Undo")), qPrintable(entries[0]));
    } else {
      QCOMPARE(entries[0], expected.undo);
      QCOMPARE(entries[2], expected.cut);
    }
  }

  void qtMirrorsItsOwnTextsOnlyForARightToLeftLanguage() {
    const bool rightToLeft = QLocale::system().textDirection() == Qt::RightToLeft;
    QCOMPARE(QGuiApplication::layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  }

  void formsAreNeverMirrored() {
    // A form's layout is data, stored left to right, in any language.
    const QImage leftToRight = picture(Qt::LeftToRight);
    const QImage rightToLeft = picture(Qt::RightToLeft);
    QVERIFY(!leftToRight.isNull());
    QCOMPARE(rightToLeft, leftToRight);
  }

  void programsOwnTextsStayAsStored() {
    TTestForm form;
    form.LoadFromResource();
    QCOMPARE(qs(form.Caption()), QStringLiteral("Test form"));
    QCOMPARE(WindowOf(&form)->windowTitle(), QStringLiteral("Test form"));
    QCOMPARE(qs(form.Button1->Caption()), QStringLiteral("Go"));
    QCOMPARE(WidgetOf(form.Button1)->text(), QStringLiteral("Go"));
  }
};

TOOLKIT_TEST_MAIN(LanguageTest, AsAProgram)

#include "LanguageTest.moc"
