// The Qt backend's windows and widgets under the toolkit's forms, controls
// and application object, on the offscreen platform, driven with real key and
// mouse events.

#include "TestForms.h"
#include "ToolkitTestMain.h"
#include "WidgetHelpers.h"
#include "platform/qt/Graphics.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <limits>
#include <memory>

using qt_backend::TextHeightOf;
using toolkit_test::ChooseFromContextMenu;
using toolkit_test::ClientAreaOf;
using toolkit_test::ControlWidget;
using toolkit_test::qrect;
using toolkit_test::qs;
using toolkit_test::ScrollAreaOf;
using toolkit_test::u16;
using toolkit_test::WidgetOf;
using toolkit_test::WindowOf;

namespace {

// A pixel as 0xRRGGBB, to compare with a palette colour whatever its colour model.
QString rgbAt(const QImage& image, int x, int y) { return image.pixelColor(x, y).name(); }

// Rounds the fractional text advance up, so a width of 30.2 pixels counts as 31 and the last glyph
// is not cut. The label tests expect exactly this width from an auto-sized label.
int fittedWidth(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

}  // namespace

// QtTest runs init and cleanup around each data row, so every row starts from a newly loaded form
// with cleared error lists and cannot see what an earlier row typed or clicked. Two things outlive
// a row and must be put back by the test that changes them: the error box hook set in initTestCase
// and the initialization hook of TApplication.
class WidgetTest : public QObject {
  Q_OBJECT

  // The test form, as its stored description (testform.form) makes it or
  // from a variant of that description.
  std::unique_ptr<TTestForm> form;
  // A form without fields, for descriptions of a few objects or none.
  std::unique_ptr<TEmptyForm> bare;
  // Filled by the hook from initTestCase, one entry in each list per reported error, so equal
  // indexes belong together. init empties both before each row.
  QStringList errorCaptions;
  QStringList errorMessages;

  // Replaces the form that init has loaded. The new form is built before the assignment destroys
  // the old one, and widget or control pointers taken from the old form must not be used
  // afterwards.
  void loadForm(const QString& description) {
    form = std::make_unique<TTestForm>();
    form->LoadFromString(u16(description), u"TTESTFORM");
  }

  // Leaves the standard form loaded beside the bare one, so a test must say which of the two it
  // shows, using show(bare.get()) rather than showForm().
  void loadBare(const QString& description) {
    bare = std::make_unique<TEmptyForm>();
    bare->LoadFromString(u16(description), u"TEMPTYFORM");
  }

  void showForm() { show(form.get()); }

  // A failing QVERIFY returns from this helper only, not from the test that called it. The test is
  // marked as failed but runs on, with a form that may be neither visible nor active.
  static void show(TForm* shown) { QVERIFY(toolkit_test::ShowAndActivate(shown)); }

  QWidget* window() const { return WindowOf(form.get()); }
  // Looks the widget up in the form loaded at the time of the call, so call it again after
  // loadForm instead of keeping the pointer.
  QWidget* control(const QString& name) const { return ControlWidget(form.get(), name); }

private slots:
  // QtTest calls this once before the first test. standardErrorBox calls it again by hand to put
  // the recording hook back, so it must stay repeatable.
  void initTestCase() {
    QVERIFY(Application);
    // With this hook an error is recorded instead of opening a modal box, which would wait for a
    // user and stop the test run.
    Application->SetErrorBox([this](const std::u16string& caption, const std::u16string& message) {
      errorCaptions << qs(caption);
      errorMessages << qs(message);
    });
  }

  // Runs before each data row. A test that needs another description calls loadForm again, which
  // discards the form made here.
  void init() {
    errorCaptions.clear();
    errorMessages.clear();
    loadForm(qs(TestDescription()));
  }

  // Runs after each row even when a check failed and the test returned early, so no window stays
  // open to take the focus or the key events of the next row.
  void cleanup() {
    form.reset();
    bare.reset();
  }

  // ------------------------------------------------------------- loading

  void formTakesStoredProperties() {
    QCOMPARE(qs(form->Name()), QStringLiteral("TestForm"));
    // Qt's tools find the window by the form's name.
    QCOMPARE(window()->objectName(), QStringLiteral("TestForm"));
    QCOMPARE(qs(form->Caption()), QStringLiteral("Test form"));
    // QRect takes position and size here: left 100, top 50, width 400, height 300, not two
    // corners.
    QCOMPARE(qrect(form->StoredBounds()), QRect(100, 50, 400, 300));
    // Loading alone shows nothing, neither on the Qt side nor in the form's own state; the tests
    // that need a visible window call showForm.
    QVERIFY(!window()->isVisible());
    QVERIFY(!form->Visible());
    QCOMPARE(ClientAreaOf(form.get())->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));
    QCOMPARE(ClientAreaOf(form.get())->font().pixelSize(), 11);
    // No handler ran while loading, though the stored texts were set.
    QCOMPARE(form->edit1Changes, 0);
    QCOMPARE(form->edit2Changes, 0);
    QCOMPARE(form->clicks, 0);
  }

  void controlsTakeStoredProperties_data() {
    // The name selects the control in the form. The later columns are what its stored description
    // must have produced, with positions relative to the client area.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QSize>("size");  // width -1: fitted to the caption
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");  // 0: no font of its own to check
    QTest::addColumn<bool>("bold");
    QTest::newRow("label") << "Label1" << QPoint(20, 10) << QSize(-1, 13) << "Name" << 11 << false;
    // A bevel has neither text nor font to compare: it matches none of the casts in the test, and
    // the pixel size 0 skips the font checks.
    QTest::newRow("bevel") << "Bevel1" << QPoint(10, 5) << QSize(300, 120) << "" << 0 << false;
    // Edit2 is created before Edit1, though Edit1 comes first in the tab order (see
    // tabOrder_data). The two rows keep creation order and tab order from being mixed up.
    QTest::newRow("edit created first") << "Edit2" << QPoint(20, 60) << QSize(200, 21) << "second" << 11 << false;
    QTest::newRow("edit created second") << "Edit1" << QPoint(20, 30) << QSize(200, 21) << "first" << 11 << false;
    QTest::newRow("button with own font") << "Button1" << QPoint(20, 90) << QSize(75, 25) << "Go" << 13 << true;
  }
  void controlsTakeStoredProperties() {
    QFETCH(QString, name);
    QFETCH(QPoint, topLeft);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    // Found by name, independently of the published field that is compared with it below. The
    // check for null has to come before WidgetOf uses the result.
    TControl* made = form->FindControl(u16(name));
    QVERIFY(made);
    QWidget* w = WidgetOf(made);
    QCOMPARE(w->parentWidget(), ClientAreaOf(form.get()));
    // Qt's tools find the widget by the control's name.
    QCOMPARE(w->objectName(), name);
    // The published field holds the same control.
    const TControl* field = nullptr;
    // Reads the form's published fields through their slots. If no field has the name, the pointer
    // stays null and the comparison with the control fails, so a missing field is noticed too.
    for (const TForm::PublishedField& published : form->Fields())
      if (qs(published.name) == name) field = published.get(published.slot);
    QCOMPARE(field, made);
    QCOMPARE(w->pos(), topLeft);
    QCOMPARE(w->height(), size.height());
    // A negative width marks a control fitted to its caption; its width is checked against the
    // measured text in the label branch below.
    if (size.width() >= 0) QCOMPARE(w->width(), size.width());
    // The control's own bounds and the widget's geometry must agree, as both are relative to the
    // same client area.
    QCOMPARE(qrect(made->BoundsRect()), w->geometry());
    // The casts pick the checks that fit the control's class. Each text is compared twice, once
    // through the toolkit's control and once in the Qt widget, so a value kept on one side only is
    // found.
    if (auto* edit = dynamic_cast<TEdit*>(made)) {
      QCOMPARE(qs(edit->Text()), text);
      QCOMPARE(WidgetOf(edit)->text(), text);
    }
    if (auto* label = dynamic_cast<TLabel*>(made)) {
      QCOMPARE(qs(label->Caption()), text);
      QCOMPARE(WidgetOf(label)->text(), text);
      QCOMPARE(w->width(), fittedWidth(w->font(), text));
    }
    if (auto* button = dynamic_cast<TButton*>(made)) {
      QCOMPARE(qs(button->Caption()), text);
      QCOMPARE(WidgetOf(button)->text(), text);
    }
    if (pixelSize > 0) {
      QCOMPARE(w->font().pixelSize(), pixelSize);
      QCOMPARE(w->font().bold(), bold);
      // QFontInfo tells the family that is really drawn, while QFont::family() would only repeat
      // the one asked for.
      QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));
      QCOMPARE(w->palette().color(w->foregroundRole()), QApplication::palette().color(QPalette::WindowText));
    }
  }

  void editDefaults() {
    QLineEdit* edit = WidgetOf(form->Edit1);
    // The largest int means that no limit is in force, in place of the 32767 characters a
    // QLineEdit allows by default.
    QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
    QVERIFY(!edit->isReadOnly());
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    // Longer than Qt's default limit of 32767 characters.
    showForm();
    const QString longText(40000, QLatin1Char('a'));
    // Pasting takes the path of a user's input. Edit1 has its text selected when the form opens,
    // so the 40000 characters replace "first" and the result equals the pasted text exactly.
    QApplication::clipboard()->setText(longText);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), longText);
    QCOMPARE(qs(form->Edit1->Text()), longText);
  }

  // The faces the descriptions name are not on Linux; the stand-in must
  // measure as the original did, or every stored layout would be rescaled.
  void fontSubstitution_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("family");
    // The whole line height, not the character size: a font of 11 pixels measures 13, one of 23
    // pixels measures 27.
    QTest::addColumn<int>("textHeight");
    QTest::newRow("form font") << "MS Sans Serif" << 11 << false << "Liberation Sans" << 13;
    QTest::newRow("bold 10 points") << "MS Sans Serif" << 13 << true << "Liberation Sans" << 15;
    QTest::newRow("large bold") << "Myriad Web" << 23 << true << "Liberation Sans Narrow" << 27;
  }
  void fontSubstitution() {
    QFETCH(QString, face);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QString, family);
    QFETCH(int, textHeight);
    QFont font(face);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    QCOMPARE(QFontInfo(font).family(), family);
    QCOMPARE(TextHeightOf(font), textHeight);
  }

  // A stored font becomes a Qt font of the face Qt would draw the stored name
  // in, so that Qt need not resolve the name (and ask fontconfig for its
  // fallbacks) again: the same face, pixel size and text height as the stored
  // name gives, the family spelt as installed. A face neither installed nor
  // substituted keeps its name, and Qt's own choice.
  void storedFontIsDrawnInTheSameFace_data() {
    QTest::addColumn<QString>("face");
    // A negative height is the character height, so -13 means 13 pixels. A positive one is the
    // whole cell, as in the row with 26, which gives 23-pixel characters.
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("installed");
    QTest::newRow("form font") << "MS Sans Serif" << -11 << false << true;
    QTest::newRow("bold 10 points") << "MS Sans Serif" << -13 << true << true;
    QTest::newRow("verdict") << "Myriad Web" << -23 << true << true;
    QTest::newRow("whole cell") << "MS Sans Serif" << 26 << false << true;
    QTest::newRow("installed face") << "DejaVu Sans" << -12 << false << true;
    QTest::newRow("unknown face") << "No Such Face Anywhere" << -11 << false << false;
  }
  void storedFontIsDrawnInTheSameFace() {
    QFETCH(QString, face);
    QFETCH(int, height);
    QFETCH(bool, bold);
    QFETCH(bool, installed);
    TFont stored;
    stored.Name = u16(face);
    stored.Height = height;
    if (bold) stored.Style = Graphics::fsBold;
    const QFont font = qt_backend::ToQFont(stored);
    QFont byName(face);
    // The size is taken from the converted font, so the comparison below is about the face alone.
    // That a stored height gives the right pixel size is checked elsewhere, for example in
    // positiveFontHeightIsTheCellHeight.
    byName.setPixelSize(font.pixelSize());
    byName.setBold(bold);
    QCOMPARE(QFontInfo(font).family(), QFontInfo(byName).family());
    QCOMPARE(TextHeightOf(font), TextHeightOf(byName));
    QCOMPARE(font.bold(), bold);
    if (installed) {
      QVERIFY2(QFontDatabase::hasFamily(font.family()), qPrintable(font.family() + " is not an installed family"));
      // The family asked for is already the one Qt resolves to, which shows that the conversion
      // put in the installed name and left no substitution to do.
      QCOMPARE(font.family(), QFontInfo(font).family());
    } else {
      // The name passes through unchanged when there is nothing to resolve it to.
      QCOMPARE(font.family(), face);
    }
  }

  // The two replaced values act in turn. PixelsPerInch sets the size of the form font; the height
  // that font then measures, divided by the stored TextHeight, is the factor for the children.
  void scaling_data() {
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<int>("formPixels");
    QTest::addColumn<int>("buttonPixels");
    QTest::addColumn<QRect>("edit1");
    // The font measures 13 and 13 was stored, so the factor is 1 and every value stays as
    // described.
    QTest::newRow("as designed") << 96 << 13 << 11 << 13 << QRect(20, 30, 200, 21);
    // The form font measures 13 where 26 was stored: the children shrink by half.
    QTest::newRow("text twice as high at design time") << 96 << 26 << 11 << 7 << QRect(10, 15, 100, 21);
    // Designed at 192 pixels per inch: the form font is half as high on this
    // 96 dpi screen; at 6 pixels it measures 7, as stored, so the children
    // keep their places and their own fonts.
    QTest::newRow("designed at twice the density") << 192 << 7 << 6 << 13 << QRect(20, 30, 200, 15);
    // At 6 pixels the form font measures 7 where 13 was stored: the children
    // shrink by 7/13, their own fonts with them.
    QTest::newRow("twice the density, text height as designed") << 192 << 13 << 6 << 7 << QRect(11, 16, 107, 15);
  }
  void scaling() {
    QFETCH(int, pixelsPerInch);
    QFETCH(int, textHeight);
    QFETCH(int, formPixels);
    QFETCH(int, buttonPixels);
    QFETCH(QRect, edit1);
    QString description = qs(TestDescription());
    // The replacements rely on the exact wording of the stored description. If that text changes
    // they find nothing, and the rows other than the first would then run with unscaled values and
    // fail.
    description.replace(QStringLiteral("PixelsPerInch = 96"), QStringLiteral("PixelsPerInch = %1").arg(pixelsPerInch));
    description.replace(QStringLiteral("TextHeight = 13"), QStringLiteral("TextHeight = %1").arg(textHeight));
    loadForm(description);
    QCOMPARE(ClientAreaOf(form.get())->font().pixelSize(), formPixels);
    QCOMPARE(WidgetOf(form->Button1)->font().pixelSize(), buttonPixels);
    QCOMPARE(WidgetOf(form->Edit1)->geometry(), edit1);
    // The form's own place and size are never scaled.
    QCOMPARE(qrect(form->StoredBounds()), QRect(100, 50, 400, 300));
  }

  // A positive height is the whole cell: 26 pixels hold 23-pixel characters
  // (the form font is applied with the first control).
  void positiveFontHeightIsTheCellHeight() {
    loadBare(
        QStringLiteral("object Form: TEmptyForm\n  Font.Height = 26\n  Font.Name = 'MS Sans Serif'\n"
                       "  object Label1: TLabel\n  end\nend\n"));
    QCOMPARE(ClientAreaOf(bare.get())->font().pixelSize(), 23);
    QCOMPARE(TextHeightOf(ClientAreaOf(bare.get())->font()), 26);
  }

  // ------------------------------------------------------------- window

  void opensAtStoredPlaceTitledByCaption_data() {
    QTest::addColumn<QString>("caption");
    // An empty caption stands for the description as it is; the test then expects the stored
    // title.
    QTest::newRow("as stored") << "";
    // Qt treats "[*]" in a widget's title as the place of its modification mark and "[*][*]" as an
    // escaped "[*]". Both must still reach the window as they were written.
    QTest::newRow("modification mark of Qt") << "Draft [*]";
    QTest::newRow("doubled mark") << "[*][*]";
    QTest::newRow("ampersand and percent") << "50% & more %1";
    QTest::newRow("spaces kept") << "  Form1  ";
  }
  void opensAtStoredPlaceTitledByCaption() {
    QFETCH(QString, caption);
    QString description = qs(TestDescription());
    if (!caption.isEmpty()) {
      QString stored = caption;
      // Texts in a description stand between single quotes, and a quote within one is written
      // twice.
      stored.replace(QLatin1Char('\''), QStringLiteral("''"));
      description.replace(QStringLiteral("Caption = 'Test form'"), QStringLiteral("Caption = '%1'").arg(stored));
      loadForm(description);
    } else {
      caption = QStringLiteral("Test form");
    }
    showForm();
    // The stored bounds are those of the whole window with its frame, hence frameGeometry and not
    // geometry.
    QCOMPARE(window()->frameGeometry(), QRect(100, 50, 400, 300));
    QCOMPARE(qs(form->Caption()), caption);
    // Asks the platform window, which exists once the form has been shown, for the title it was
    // given. The widget's own windowTitle could still hold the escaped form of a mark.
    QCOMPARE(window()->windowHandle()->title(), caption);
  }

  void windowIsNoLargerThanTheScreens_data() {
    // The offscreen platform's one screen is 800 by 800.
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown");
    // Both directions are cut to the screen, while the next row shows that a width of 900 is cut
    // to 800 and the height of 300 is left alone.
    QTest::newRow("the largest size a description stores") << QSize(32767, 32767) << QSize(800, 800);
    QTest::newRow("wider than the screen") << QSize(900, 300) << QSize(800, 300);
    QTest::newRow("exactly the screen") << QSize(800, 800) << QSize(800, 800);
    QTest::newRow("within the screen") << QSize(696, 480) << QSize(696, 480);
  }
  void windowIsNoLargerThanTheScreens() {
    QFETCH(QSize, stored);
    QFETCH(QSize, shown);
    // The expected sizes hold only on a screen of 800 by 800, so a different screen is reported
    // here and not as a wrong window size.
    QCOMPARE(QGuiApplication::primaryScreen()->virtualSize(), QSize(800, 800));
    loadBare(QStringLiteral("object Form: TEmptyForm\n  Left = 0\n  Top = 0\n  Width = %1\n  Height = %2\nend\n")
                 .arg(stored.width())
                 .arg(stored.height()));
    show(bare.get());
    QCOMPARE(WindowOf(bare.get())->frameGeometry().size(), shown);
    // What the description stored still reads back as stored.
    QCOMPARE(QSize(bare->Width(), bare->Height()), stored);
  }

  void scrollBars_data() {
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("empty form made tiny") << true << QSize(30, 30) << false << false;
    QTest::newRow("empty form made large") << true << QSize(900, 700) << false << false;
    // Bevel1 reaches furthest, to 10 + 300 = 310 across and 5 + 120 = 125 down, so 400 by 300
    // holds everything.
    QTest::newRow("controls fit") << false << QSize(400, 300) << false << false;
    // 150 is less than 310, which calls for the horizontal bar. The height of 300 has room for 125
    // even with that bar taking some of it, so no vertical bar follows.
    QTest::newRow("narrower than the controls") << false << QSize(150, 300) << true << false;
    QTest::newRow("lower than the controls") << false << QSize(400, 60) << false << true;
    QTest::newRow("smaller both ways") << false << QSize(60, 60) << true << true;
  }
  void scrollBars() {
    QFETCH(bool, empty);
    QFETCH(QSize, size);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    if (empty) loadBare(QStringLiteral("object Form: TEmptyForm\n  Width = 300\n  Height = 200\nend\n"));
    // Both branches need a common pointer type, hence the cast of one of them to TForm*.
    TForm* shown = empty ? static_cast<TForm*>(bare.get()) : form.get();
    show(shown);
    WindowOf(shown)->resize(size);
    // Lets the pending resize and layout events run, as the scroll bars appear or vanish only with
    // them.
    QApplication::processEvents();
    QScrollArea* area = ScrollAreaOf(shown);
    if (empty) {
      // A form without controls has no scroll area, and so no scroll bars.
      QCOMPARE(area, nullptr);
      QVERIFY(WindowOf(shown)->findChildren<QScrollBar*>().isEmpty());
      // Checks the data itself: a row for an empty form that expected a scroll bar would otherwise
      // pass unnoticed, because this branch never looks at the two flags again.
      QVERIFY(!horizontal && !vertical);
      return;
    }
    QVERIFY(area);
    QCOMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(area->verticalScrollBar()->isVisible(), vertical);
    // Resizing moves no control.
    QCOMPARE(WidgetOf(form->Edit1)->pos(), QPoint(20, 30));
    // The same point in window coordinates: the client area starts at the window's origin and is
    // not scrolled.
    QCOMPARE(WidgetOf(form->Edit1)->mapTo(window(), QPoint(0, 0)), QPoint(20, 30));
  }

  // The client area of a form without controls is a bare page: reading it
  // sets nothing up. Readied for controls as the first is made, once however
  // many follow, it scrolls and has the form font, which the controls show.
  void clientAreaIsSetUpOnlyForControls() {
    loadBare(QStringLiteral("object Form: TEmptyForm\n  Font.Height = -13\n  Font.Style = [fsBold]\nend\n"));
    QWidget* page = ClientAreaOf(bare.get());
    QVERIFY(page);
    // Asking twice must give the same page and, as the next checks show, still create no scroll
    // area and set no font.
    QCOMPARE(ClientAreaOf(bare.get()), page);
    QCOMPARE(ScrollAreaOf(bare.get()), nullptr);
    // Qt sets this attribute when a widget is given a font of its own, so its absence shows that
    // the form's stored font has not been applied yet.
    QVERIFY(!WindowOf(bare.get())->testAttribute(Qt::WA_SetFont));
    QCOMPARE(page->font(), QApplication::font());

    auto* first = new TLabel(bare.get());  // the form owns both
    auto* second = new TEdit(bare.get());
    // The page is kept when it becomes scrollable, so pointers to it that were taken before the
    // first control remain valid.
    QCOMPARE(ClientAreaOf(bare.get()), page);
    // Searches the whole window, so a second scroll area set up along with the second control
    // would make the list longer and fail here.
    QCOMPARE(WindowOf(bare.get())->findChildren<QScrollArea*>(), QList<QScrollArea*>{ScrollAreaOf(bare.get())});
    QVERIFY(ScrollAreaOf(bare.get()));
    QCOMPARE(page->font().pixelSize(), 13);
    QVERIFY(page->font().bold());
    for (QWidget* made : {static_cast<QWidget*>(WidgetOf(first)), static_cast<QWidget*>(WidgetOf(second))}) {
      QCOMPARE(made->parentWidget(), page);
      QCOMPARE(made->font().pixelSize(), 13);
    }
  }

  void clientAreaPaintsInFormColour() {
    loadBare(QStringLiteral("object Form: TEmptyForm\n  Width = 120\n  Height = 80\n  Color = clWhite\nend\n"));
    show(bare.get());
    const QImage image = WindowOf(bare.get())->grab().toImage();
    // One point in the middle and one close to the corner, so a margin left in another colour is
    // seen as well.
    QCOMPARE(rgbAt(image, 60, 40), QStringLiteral("#ffffff"));
    QCOMPARE(rgbAt(image, 1, 1), QStringLiteral("#ffffff"));
  }

  // ------------------------------------------------------------- painting

  void bevelPaintsAOnePixelSunkenFrameOnly() {
    showForm();
    // The client area is grabbed rather than the window, so that the bevel's geometry gives pixel
    // positions in the image directly.
    const QImage image = ClientAreaOf(form.get())->grab().toImage();
    QFrame* bevel = WidgetOf(form->Bevel1);
    const QColor shadow = bevel->palette().color(QPalette::Dark);
    const QColor highlight = bevel->palette().color(QPalette::Light);
    const QColor face = ClientAreaOf(form.get())->palette().color(QPalette::Window);
    // Were the colours alike, the checks below would pass even with no frame painted.
    QVERIFY(shadow != face && highlight != face);
    // QRect's right() and bottom() are the last pixels inside: 10 + 300 - 1 = 309 and 5 + 120 - 1
    // = 124.
    const QRect b = bevel->geometry();
    QCOMPARE(rgbAt(image, b.left(), b.top()), shadow.name());
    QCOMPARE(rgbAt(image, b.left() + 100, b.top()), shadow.name());
    QCOMPARE(rgbAt(image, b.left(), b.top() + 50), shadow.name());
    QCOMPARE(rgbAt(image, b.right(), b.top() + 50), highlight.name());
    QCOMPARE(rgbAt(image, b.left() + 100, b.bottom()), highlight.name());
    // The corner shared by the right and bottom edges has the highlight, while the top left one
    // has the shadow.
    QCOMPARE(rgbAt(image, b.right(), b.bottom()), highlight.name());
    // Nothing inside: one pixel in, and in an empty corner.
    QCOMPARE(rgbAt(image, b.left() + 1, b.top() + 1), face.name());
    // This point, 279 across and 121 down, lies inside the bevel and clear of the label, the edits
    // and the button.
    QCOMPARE(rgbAt(image, b.right() - 30, b.bottom() - 3), face.name());
  }

  void paintingOrder_data() {
    // Each point lies where two of the described controls overlap, so its colour tells which of
    // them was painted last.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("expected");
    // A bevel created after a label draws its frame over the label.
    QTest::newRow("bevel over earlier label") << QPoint(25, 105) << "shadow";
    // A label created after a bevel hides the frame under its opaque box.
    QTest::newRow("label over earlier bevel") << QPoint(25, 5) << "face";
    // An edit lies over a label even when the label comes later.
    QTest::newRow("edit over later label") << QPoint(40, 210) << "base";
  }
  void paintingOrder() {
    QFETCH(QPoint, at);
    QFETCH(QString, expected);
    // Controls are created in the order written here, and that order is what the test is about, so
    // do not sort them. The captions are blanks: they give the labels a width but no ink that
    // could hit a sampled pixel. The top edge of Lower, at 105, crosses UnderBevel, which starts
    // at 100; that of Upper, at 5, crosses OverBevel, which starts at 0.
    loadBare(
        QStringLiteral("object Form: TEmptyForm\n"
                       "  Width = 300\n  Height = 300\n"
                       "  object Upper: TBevel\n    Left = 5\n    Top = 5\n    Width = 200\n    Height = 50\n  end\n"
                       "  object OverBevel: TLabel\n    Left = 20\n    Top = 0\n    Caption = '          '\n  end\n"
                       "  object UnderBevel: TLabel\n    Left = 20\n    Top = 100\n    Caption = '          '\n  end\n"
                       "  object Lower: TBevel\n    Left = 5\n    Top = 105\n    Width = 200\n    Height = 50\n  end\n"
                       "  object Field: TEdit\n    Left = 20\n    Top = 200\n    Width = 100\n    Height = 21\n  end\n"
                       "  object UnderEdit: TLabel\n    Left = 30\n    Top = 205\n    Caption = '          '\n  end\n"
                       "end\n"));
    show(bare.get());
    const QImage image = ClientAreaOf(bare.get())->grab().toImage();
    const QPalette palette = ClientAreaOf(bare.get())->palette();
    // Colour names stand in the data because the palette is known only once the form exists. A
    // name other than "shadow" or "face" is taken as the edit's base colour.
    const QColor colour = expected == QLatin1String("shadow") ? palette.color(QPalette::Dark)
                          : expected == QLatin1String("face") ? palette.color(QPalette::Window)
                                                              : palette.color(QPalette::Base);
    QCOMPARE(rgbAt(image, at.x(), at.y()), colour.name());
  }

  // ------------------------------------------------------------- labels

  void labelAutoSize_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("longer") << "A much longer caption than before";
    QTest::newRow("shorter") << "N";
    QTest::newRow("leading spaces count") << "    result";
    // The width becomes 0, while the height must stay at 13.
    QTest::newRow("empty") << "";
  }
  void labelAutoSize() {
    QFETCH(QString, caption);
    form->Label1->SetCaption(u16(caption));
    QLabel* label = WidgetOf(form->Label1);
    QCOMPARE(label->pos(), QPoint(20, 10));
    QCOMPARE(label->width(), fittedWidth(label->font(), caption));
    QCOMPARE(label->height(), 13);
    // The control has to learn the new width as well, not just the widget.
    QCOMPARE(qrect(form->Label1->BoundsRect()), label->geometry());
    // Makes sure that the row with leading spaces tests something: trimmed, the text has to be
    // narrower than the label.
    if (caption.startsWith(QLatin1Char(' '))) QVERIFY(label->width() > fittedWidth(label->font(), caption.trimmed()));
  }

  void labelWithoutAutoSizeKeepsItsBox() {
    form->Label1->SetAutoSize(false);
    form->Label1->SetWidth(100);
    form->Label1->SetHeight(40);
    // The caption comes last, since setting it is what refits an auto-sized label. The box of 100
    // by 40 must survive that.
    form->Label1->SetCaption(u"A much longer caption than before");
    QCOMPARE(WidgetOf(form->Label1)->size(), QSize(100, 40));
    QCOMPARE(QSize(form->Label1->Width(), form->Label1->Height()), QSize(100, 40));
  }

  // ------------------------------------------------------------- focus

  void firstControlInTabOrderHasFocusWithTextSelected() {
    showForm();
    QLineEdit* edit = WidgetOf(form->Edit1);
    // QCOMPARE needs both sides to be of one type, hence the cast to QWidget*.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    QCOMPARE(edit->selectedText(), QStringLiteral("first"));
    // The first key typed replaces the text.
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(qs(form->Edit1->Text()), QStringLiteral("x"));
  }

  void tabOrder_data() {
    // The order is Edit1, Edit2, Button1 and round again, starting from Edit1, which has the focus
    // when the form opens. The label and the bevel are no stops.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Tab") << QList<int>{Qt::Key_Tab} << "Edit2";
    QTest::newRow("Tab Tab") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << "Button1";
    QTest::newRow("Tab wraps around") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << "Edit1";
    QTest::newRow("Shift+Tab wraps back") << QList<int>{Qt::Key_Backtab} << "Button1";
    QTest::newRow("Shift+Tab twice") << QList<int>{Qt::Key_Backtab, Qt::Key_Backtab} << "Edit2";
  }
  void tabOrder() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, focus);
    showForm();
    for (int key : keys) {
      // Each key goes to the widget that has the focus at that moment, as from a real keyboard.
      // Shift+Tab arrives in Qt as Key_Backtab with Shift held, so the modifier is passed along.
      QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                      key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Entered from the keyboard, an edit selects its whole text.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
      QCOMPARE(edit->selectedText(), edit->text());
  }

  void mouseClicksNeitherSelectAllNorFocusLabels() {
    showForm();
    QLineEdit* edit2 = WidgetOf(form->Edit2);
    // The click gives the focus but only sets the caret, unlike entry with Tab, which selects the
    // text.
    QTest::mouseClick(edit2, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit2));
    QVERIFY(!edit2->hasSelectedText());
    QTest::mouseClick(WidgetOf(form->Label1), Qt::LeftButton);
    QTest::mouseClick(WidgetOf(form->Bevel1), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    // Clicks on a label or a bevel leave the focus where it was.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit2));
  }

  // ------------------------------------------------------------- keys and clicks

  void keys_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    // Key and modifiers travel as plain ints and are cast back in the test; the type named in
    // QFETCH has to match the column's.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Return on the button") << "Button1" << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    // The keypad's Enter is a key of its own in Qt and carries KeypadModifier, so it needs a row
    // apart from Return.
    QTest::newRow("keypad Enter on the button") << "Button1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Space on the button") << "Button1" << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Ctrl+Return on the button") << "Button1" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("Escape on the button") << "Button1" << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
    QTest::newRow("F1 on the button") << "Button1" << int(Qt::Key_F1) << int(Qt::NoModifier) << 0;
    QTest::newRow("Return in an edit") << "Edit1" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    QTest::newRow("keypad Enter in an edit") << "Edit1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0;
    QTest::newRow("Escape in an edit") << "Edit1" << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
  }
  void keys() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    showForm();
    QWidget* w = control(target);
    // Sets the focus as if entered with Tab, so each row starts from the widget it names and not
    // from Edit1.
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    // Runs whatever the key left queued, so that a late click or a closing window is seen by the
    // checks below.
    QApplication::processEvents();
    QCOMPARE(form->clicks, clicks);
    // The sender is compared only after a click, as no handler has set it otherwise.
    if (clicks > 0) QCOMPARE(form->lastSender, static_cast<TObject*>(form->Button1));
    // Nothing closes the form, nothing moves the focus, no text changes.
    QVERIFY(window()->isVisible());
    QCOMPARE(QApplication::focusWidget(), w);
    QCOMPARE(qs(form->Edit1->Text()), QStringLiteral("first"));
    QCOMPARE(form->edit1Changes, 0);
  }

  void mouseClickOnTheButton() {
    showForm();
    QPushButton* button = WidgetOf(form->Button1);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form->clicks, 1);
    QCOMPARE(form->lastSender, static_cast<TObject*>(form->Button1));
    // Pressed and released elsewhere: no click.
    QTest::mousePress(button, Qt::LeftButton);
    // The position is relative to the button, so -20, -20 lies outside it, above and to the left.
    // The count stays at 1 from the click before.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    QCOMPARE(form->clicks, 1);
  }

  // ------------------------------------------------------------- OnChange

  void userEditsRaiseOnChange_data() {
    QTest::addColumn<QString>("action");
    // Counts single changes, not whether there was one: typing, undo and redo raise one each,
    // which gives 2 for undo and 3 for redo.
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("text");
    QTest::newRow("typing over the selection") << "type" << 1 << "x";
    QTest::newRow("Backspace") << "backspace" << 1 << "firs";
    QTest::newRow("Delete") << "delete" << 1 << "irst";
    QTest::newRow("cut with Ctrl+X") << "cut" << 1 << "";
    QTest::newRow("paste with Ctrl+V") << "paste" << 1 << "firstabc";
    QTest::newRow("undo with Ctrl+Z") << "undo" << 2 << "first";
    QTest::newRow("redo with Ctrl+Shift+Z") << "redo" << 3 << "x";
    QTest::newRow("context menu Paste") << "menu paste" << 1 << "firstabc";
    // No key comes first, so the selection made as the form opened is still there and Delete
    // removes the whole text.
    QTest::newRow("context menu Delete") << "menu delete" << 1 << "";
    QTest::newRow("context menu Undo") << "menu undo" << 2 << "first";
    QTest::newRow("moving the caret") << "move" << 0 << "first";
    QTest::newRow("selecting") << "select" << 0 << "first";
    QTest::newRow("Backspace at the start") << "backspace at start" << 0 << "first";
    QTest::newRow("copy") << "copy" << 0 << "first";
    // SetText changes the text but raises no OnChange; only the user's edits do.
    QTest::newRow("text set by the program") << "program" << 0 << "by program";
  }
  void userEditsRaiseOnChange() {
    QFETCH(QString, action);
    QFETCH(int, changes);
    QFETCH(QString, text);
    // Each action starts with the focus in Edit1 and "first" fully selected; the expected texts
    // depend on that.
    showForm();
    QLineEdit* edit = WidgetOf(form->Edit1);
    // Set again for every row, because the cut and copy rows overwrite the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    auto key = [edit](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(edit, k, m); };
    if (action == QLatin1String("type")) {
      key(Qt::Key_X);
    } else if (action == QLatin1String("backspace")) {
      // End drops the selection. Without it Backspace would remove all of "first" and not just its
      // last letter.
      key(Qt::Key_End);
      key(Qt::Key_Backspace);
    } else if (action == QLatin1String("delete")) {
      key(Qt::Key_Home);
      key(Qt::Key_Delete);
    } else if (action == QLatin1String("cut")) {
      key(Qt::Key_X, Qt::ControlModifier);
    } else if (action == QLatin1String("paste")) {
      key(Qt::Key_End);
      key(Qt::Key_V, Qt::ControlModifier);
    } else if (action == QLatin1String("undo")) {
      // The x replaces the selected text, and a single undo must bring back all of "first".
      key(Qt::Key_X);
      key(Qt::Key_Z, Qt::ControlModifier);
    } else if (action == QLatin1String("redo")) {
      key(Qt::Key_X);
      key(Qt::Key_Z, Qt::ControlModifier);
      key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (action == QLatin1String("menu paste")) {
      key(Qt::Key_End);
      ChooseFromContextMenu(edit, QStringLiteral("Paste"));
    } else if (action == QLatin1String("menu delete")) {
      ChooseFromContextMenu(edit, QStringLiteral("Delete"));
    } else if (action == QLatin1String("menu undo")) {
      key(Qt::Key_X);
      ChooseFromContextMenu(edit, QStringLiteral("Undo"));
    } else if (action == QLatin1String("move")) {
      key(Qt::Key_Home);
      key(Qt::Key_Right);
      key(Qt::Key_End);
    } else if (action == QLatin1String("select")) {
      key(Qt::Key_Home, Qt::ShiftModifier);
      key(Qt::Key_Right, Qt::ShiftModifier);
    } else if (action == QLatin1String("backspace at start")) {
      key(Qt::Key_Home);
      key(Qt::Key_Backspace);
    } else if (action == QLatin1String("copy")) {
      key(Qt::Key_C, Qt::ControlModifier);
    } else if (action == QLatin1String("program")) {
      // Goes through the toolkit's control, as a program would, and not through the Qt widget.
      form->Edit1->SetText(u"by program");
    }
    // The widget and the control are compared separately, since a change made in one has to arrive
    // in the other.
    QCOMPARE(edit->text(), text);
    QCOMPARE(qs(form->Edit1->Text()), text);
    QCOMPARE(form->edit1Changes, changes);
    QCOMPARE(form->edit2Changes, 0);
    if (changes > 0) QCOMPARE(form->lastSender, static_cast<TObject*>(form->Edit1));
  }

  // ------------------------------------------------------------- errors

  void handlerExceptionsGoToTheErrorBox_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("standard exception") << int(TTestForm::Failure::StdException)
                                        << "The evaluation failed: the pattern is too long.";
    // Running out of memory gets a message of its own and not the exception's text, unlike the row
    // above.
    QTest::newRow("out of memory") << int(TTestForm::Failure::BadAlloc)
                                   << "Out of memory. Close other programs and try again.";
    QTest::newRow("not an exception class") << int(TTestForm::Failure::NotAnException)
                                            << "An unknown error occurred; the operation was not completed.";
    // clang-format on
  }
  void handlerExceptionsGoToTheErrorBox() {
    QFETCH(int, failure);
    QFETCH(QString, message);
    showForm();
    form->failure = static_cast<TTestForm::Failure>(failure);
    QPushButton* button = WidgetOf(form->Button1);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form->clicks, 1);
    // An error from a handler is captioned with the program's title; failures of the main sequence
    // use "Application Error" instead (see missingDescriptionEndsWithApplicationError).
    QCOMPARE(errorCaptions, QStringList{qs(Application->Title())});
    QCOMPARE(errorMessages, QStringList{message});
    // The program carries on: the next click runs the handler again.
    form->failure = TTestForm::Failure::None;
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(form->clicks, 2);
    // Still the one message from the first click: the second run of the handler did not fail.
    QCOMPARE(errorMessages.size(), 1);
    QVERIFY(window()->isVisible());
  }

  // The real message box, not the recording hook: error icon, OK only, the
  // caption and message; OK closes it and the program carries on.
  void standardErrorBox_data() {
    QTest::addColumn<bool>("atStartUp");
    QTest::newRow("exception from a handler") << false;
    QTest::newRow("form not created at start-up") << true;
  }
  void standardErrorBox() {
    QFETCH(bool, atStartUp);
    // Without a hook the application shows its real box, which blocks the code below until the
    // timer's callback closes it.
    Application->SetErrorBox(nullptr);
    // Keeps copies of what the box showed, as the box is gone by the time the checks run.
    struct Seen {
      bool found = false;
      QString title, text;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      QMessageBox::StandardButtons buttons;
    } seen;
    // Looks for the box once it runs its own event loop, reads it and
    // presses Return.
    QTimer poll;
    // The timer must be running before the box opens. The box then blocks this function, but its
    // own event loop goes on delivering the timeouts.
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&seen, &poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // No box yet, so the next tick looks again.
      if (!box) return;
      // Stopped before the key is sent, so that no further tick handles the same box again while
      // it closes.
      poll.stop();
      seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
      QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    // Differs from the 0 and 1 that RunProgram returns in these tests, so a value never assigned
    // cannot pass for a result.
    int exitCode = -1;
    if (atStartUp) {
      // Laid out as main receives them, with a null pointer at the end. Being static, they stay
      // valid after this function returns, should anything keep their addresses.
      static int argc = 1;
      static char name[] = "platform_widget_tests";
      static char* argv[] = {name, nullptr};
      TEmptyForm* empty = nullptr;
      exitCode = RunProgram(argc, argv, [&] {
        // Fails on purpose: there is no stored description under the name TEmptyForm, which is why
        // loadBare hands one over as text.
        Application->CreateForm(empty);
        Application->Run();
      });
    } else {
      showForm();
      form->failure = TTestForm::Failure::StdException;
      QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
    }
    // Must come before the checks: a failing one returns at once, and later tests would then open
    // real boxes with nobody to close them.
    initTestCase();  // the recording hook again
    QVERIFY2(seen.found, "no message box was shown");
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    if (atStartUp) {
      QCOMPARE(seen.title, QStringLiteral("Application Error"));
      QVERIFY(seen.text.startsWith(QStringLiteral("Resource TEmptyForm not found")));
      QCOMPARE(exitCode, 1);
    } else {
      QCOMPARE(seen.title, qs(Application->Title()));
      QCOMPARE(seen.text, QStringLiteral("The evaluation failed: the pattern is too long."));
      // Lets the box finish closing before the check that no modal widget is left.
      QApplication::processEvents();
      QVERIFY(window()->isVisible());
      QCOMPARE(QApplication::activeModalWidget(), nullptr);
      form->failure = TTestForm::Failure::None;
      QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
      // The second click reached the handler, so the closed box no longer blocks the form.
      QCOMPARE(form->clicks, 2);
    }
  }

  void applicationTitleComesFromTheExecutable() {
    QCOMPARE(qs(Application->Title()), qs(TApplication::DefaultTitle(u16(QCoreApplication::applicationFilePath()))));
    QCOMPARE(qs(Application->Title()), QStringLiteral("platform_widget_tests"));
  }

  void defaultTitle_data() {
    // The rows show the steps: drop the directory, cut at the first dot, then turn every letter
    // but the first to lower case. "MABBLE.EXE" becomes "MABBLE" and then "Mabble".
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("upper case with extension") << "MABBLE.EXE" << "Mabble";
    QTest::newRow("several dots") << "my.app.bin" << "my";
    QTest::newRow("directory dropped") << "/usr/local/bin/Mabble" << "Mabble";
    // The directory has to go before the cut at the dot; the other way round, "/opt/q.d/QUORRIN"
    // would end at "/opt/q".
    QTest::newRow("dot in a directory") << "/opt/q.d/QUORRIN" << "Quorrin";
    QTest::newRow("backslash directory") << "C:\\Programs\\QUORRIN.EXE" << "Quorrin";
    QTest::newRow("first letter kept lower case") << "mABBLE" << "mabble";
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("ÉCOLE.EXE") << QString::fromUtf8("École");
    // The first dot is the first character, so nothing is left of the name.
    QTest::newRow("leading dot") << ".hidden" << "";
    QTest::newRow("empty") << "" << "";
    // clang-format on
  }
  void defaultTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(qs(TApplication::DefaultTitle(u16(path))), title);
  }

  // ------------------------------------------------------------- the program

  void missingDescriptionEndsWithApplicationError() {
    static int argc = 1;
    static char name[] = "platform_widget_tests";
    static char* argv[] = {name, nullptr};
    // Starts as null and has to stay so: a failed CreateForm must not leave a half-made form in
    // the variable.
    TEmptyForm* empty = nullptr;
    const int code = RunProgram(argc, argv, [&] {
      Application->Initialize();
      Application->CreateForm(empty);
      Application->Run();
    });
    QCOMPARE(code, 1);
    QCOMPARE(empty, nullptr);
    QCOMPARE(Application->MainForm(), nullptr);
    QCOMPARE(errorCaptions, QStringList{QStringLiteral("Application Error")});
    // value(0) gives an empty text when nothing was recorded, so the check fails cleanly where
    // indexing an empty list would be invalid.
    QVERIFY2(errorMessages.value(0).startsWith(QStringLiteral("Resource TEmptyForm not found")),
             qPrintable(errorMessages.value(0)));
  }

  void exceptionFromTheMainSequenceEndsWithApplicationError() {
    static int argc = 1;
    static char name[] = "platform_widget_tests";
    static char* argv[] = {name, nullptr};
    TTestForm* made = nullptr;
    // A QPointer turns null when its widget is destroyed, so it can be asked after RunProgram,
    // when the plain pointer to the form may dangle.
    QPointer<QWidget> watch;
    const int code = RunProgram(argc, argv, [&] {
      Application->CreateForm(made);
      watch = WindowOf(made);
      // Thrown after a form exists and before Run, so the clean-up has something to destroy. The
      // exception must end in the error box and exit code 1, not leave RunProgram.
      throw std::runtime_error("Start-up failed.");
    });
    QCOMPARE(code, 1);
    QCOMPARE(errorCaptions, QStringList{QStringLiteral("Application Error")});
    QCOMPARE(errorMessages, QStringList{QStringLiteral("Start-up failed.")});
    QVERIFY2(!watch, "the forms the application owns are destroyed");
  }

  void closingTheMainFormEndsTheProgramWithZero_data() {
    QTest::addColumn<bool>("closeSecondFirst");
    QTest::newRow("main form closed") << false;
    QTest::newRow("other form closed first") << true;
  }
  void closingTheMainFormEndsTheProgramWithZero() {
    QFETCH(bool, closeSecondFirst);
    static int argc = 1;
    static char name[] = "platform_widget_tests";
    static char* argv[] = {name, nullptr};
    int initialised = 0;
    // The hook holds a reference to a local variable, so it has to be removed before this function
    // ends.
    TApplication::SetInitializationHook([&] { ++initialised; });
    TTestForm* first = nullptr;
    TTestForm* second = nullptr;
    QPointer<QWidget> watchFirst;
    bool mainVisibleAfterSecondClosed = false;
    bool wasVisible = false;
    const int code = RunProgram(argc, argv, [&] {
      Application->Initialize();
      Application->CreateForm(first);
      Application->CreateForm(second);
      watchFirst = WindowOf(first);
      // The first form created becomes the main form. A failure here returns from the lambda only,
      // so Run is not reached and the checks after RunProgram fail as well.
      QCOMPARE(Application->MainForm(), static_cast<TForm*>(first));
      // Runs once Run processes events, hence after the main form should have appeared. Closing
      // the form from here is what lets Run return.
      QTimer::singleShot(0, WindowOf(first), [&] {
        wasVisible = WindowOf(first)->isVisible();
        if (closeSecondFirst) {
          second->Show();
          second->Close();
          // Gives the program the chance to end wrongly on the closing of the second form before
          // the main form's visibility is read.
          QApplication::processEvents();
          mainVisibleAfterSecondClosed = first->Visible();
        }
        first->Close();
      });
      Application->Run();
    });
    // Removed before the first check that could return early, as the hook would otherwise refer to
    // a variable that no longer exists.
    TApplication::SetInitializationHook(nullptr);
    QCOMPARE(code, 0);
    QCOMPARE(initialised, 1);
    // Nothing here calls Show on the main form, so its visibility shows that Run does it.
    QVERIFY(wasVisible);
    if (closeSecondFirst) QVERIFY(mainVisibleAfterSecondClosed);
    QVERIFY(errorMessages.isEmpty());
    QVERIFY2(!watchFirst, "the main form is destroyed after the program ends");
  }
};

// Starts the tests with both Qt and the toolkit's application object set up; initTestCase checks
// that the latter exists.
TOOLKIT_TEST_MAIN(WidgetTest, QtAndToolkit)

#include "WidgetTest.moc"
