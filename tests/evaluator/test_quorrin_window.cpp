// Quorrin's window driven in-process with real key and mouse events on the
// offscreen platform: the loaded layout, evaluation, the neutral caption after
// user edits, keyboard handling, the error box for an expression the matcher
// refuses, and scrolling when the window is made small.

#include "TForm1.h"
#include "ToolkitTestMain.h"
#include "WidgetHelpers.h"

#include "engine/Accept.h"
#include "platform/qt/Graphics.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QResource>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {

using toolkit_test::qs;
using toolkit_test::u16;
using toolkit_test::WidgetOf;
using toolkit_test::WindowOf;

// Drives a real TForm1 with key and mouse events and compares the caption of its `res` label with
// what each action should leave there. One TApplication serves the whole run, with its error box
// routed into `errors`, while a fresh form is created, shown and activated before each row and
// deleted after it, so texts, focus and verdicts do not carry over. A function ending in _data
// supplies the rows that the test of the same name fetches. The keyboard helpers act on whichever
// widget has the focus, so a test has to place the focus before it presses or types.
struct ErrorShown {
  QString caption;
  QString message;
};

// Gives the code points in hexadecimal, so that lone surrogates and NUL stay readable in a failure
// message: 0xD83D followed by `a` becomes "d83d 61".
QString describe(const std::u32string& text) {
  QStringList parts;
  for (char32_t c : text) parts << QString::number(static_cast<unsigned>(c), 16);
  return parts.join(' ');
}

// The rows of `image` holding ink: a pixel of another colour than `background`.
QList<int> inkRows(const QImage& image, const QColor& background) {
  QList<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // rgb() leaves the alpha out of the comparison, so a pixel counts as ink by its colour
      // alone.
      if (image.pixelColor(x, y).rgb() != background.rgb()) {
        rows << y;
        // One pixel settles the row. Leaving the inner loop here lists each row at most once, in
        // ascending order, which lets two lists be compared directly.
        break;
      }
    }
  }
  return rows;
}

// The face's Windows ascent (the OS/2 table's usWinAscent) in pixels, which
// the stored layouts' text heights were measured with; 0 for a face without it.
qreal windowsAscent(const QFont& font) {
  // The raw font is the face Qt really resolved for `font`, so the ascent belongs to the glyphs
  // drawn and not to the family asked for.
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.fontTable("OS/2");
  // Keeps the two-byte read at offset 74 inside the table. A face without the table yields an
  // empty array and leaves here too.
  if (os2.size() < 78) return 0;
  // Font tables are big-endian and count in design units. The floating-point pixel size keeps the
  // fraction: 1854 units of 2048 to the em at 11 pixels give about 9.96.
  return qFromBigEndian<quint16>(os2.constData() + 74) * raw.pixelSize() / raw.unitsPerEm();
}

}  // namespace

// QTest runs the private slots on one instance: initTestCase first, then init, the test and
// cleanup for each row, and cleanupTestCase at the end. State that must not outlive a row
// therefore has to be reset in init or cleanup.
class QuorrinWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TApplication> app;
  // Owned by the test. Whoever deletes it must store the replacement here, as
  // messageLoopRunsUntilWindowCloses does, because cleanup deletes whatever this points to.
  TForm1* form = nullptr;
  // Filled by the callback set in initTestCase and emptied by init, so a test can count the
  // entries as its own.
  QList<ErrorShown> errors;

  // Sends a key press and release to whatever has the keyboard focus, as the
  // window system would.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    // On failure the macro returns from this helper and marks the test as failed, but the calling
    // test function carries on with its next statement.
    QVERIFY2(target != nullptr, "no widget has the keyboard focus");
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    // Handles what the key has posted, so that callers can check caption, focus and text straight
    // away.
    QApplication::processEvents();
  }

  void typeText(const QString& text) {
    // The target is looked up once: the whole text goes to the widget focused at the start, even
    // if a character were to move the focus.
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target != nullptr, "no widget has the keyboard focus");
    QTest::keyClicks(target, text);
    QApplication::processEvents();
  }

  QString caption() const { return qs(form->res->Caption()); }
  QWidget* window() const { return WindowOf(form); }

  // The control of the form of that name, a published field of TForm1.
  TControl* field(const QString& name) const {
    // The name must match exactly, case included. loadedLayout uses this to compare the member of
    // TForm1 with the object FindControl returns for the same name.
    for (const TForm::PublishedField& published : form->Fields())
      if (qs(published.name) == name) return published.get(published.slot);
    return nullptr;
  }

  // Moves the focus with Tab, as a user would, until `name` has it.
  void tabTo(const QString& name) {
    // Three controls take the focus, so two presses reach either of the others, for example Edit1,
    // Edit2, Button1. The limit also ends the search for a name that never gets the focus, and the
    // comparison below then reports where it stopped.
    for (int i = 0; i < 3 && focusName() != name; ++i) press(Qt::Key_Tab);
    QCOMPARE(focusName(), name);
  }

  QString focusName() const {
    // A control's widget carries the control's name as its object name, which loadedLayout checks;
    // that lets the focus be compared by name. The text for no focus makes a failed comparison
    // readable instead of using a null pointer.
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(none)");
  }

private slots:
  void initTestCase() {
    // Qt needs argc and argv to stay valid for as long as its application object exists. Static
    // storage outlives this function, and the array ends in a null pointer as argv must.
    static int argc = 1;
    static char name[] = "test_quorrin_window";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<TApplication>(argc, argv);
    // Recording the call in place of showing a box keeps a refused expression from waiting for a
    // user who is not there. The lambda holds `this`, so `app` must not call it after the test
    // object is gone.
    app->SetErrorBox([this](const std::u16string& caption, const std::u16string& message) {
      errors.append({qs(caption), qs(message)});
    });
  }

  void init() {
    errors.clear();
    // Cut and copy rows leave text behind on the clipboard, which belongs to the application and
    // not to the form, so a new form alone would not clear it.
    QApplication::clipboard()->clear();
    TForm1* created = nullptr;
    app->CreateForm(created);
    form = created;
    QVERIFY(form != nullptr);
    // The form of the previous row has been deleted, and the new one has to take its place as main
    // form. The message loop test relies on this, as closing the main window is what ends Run.
    QCOMPARE(app->MainForm(), static_cast<TForm*>(form));
    form->Show();
    // Activation arrives from the window system some time after Show. Until then no widget has the
    // focus, and press and typeText would fail.
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QApplication::processEvents();
  }

  void cleanup() {
    // Runs after a failed test as well. If init failed before a form was created the pointer is
    // null, and deleting null does nothing.
    delete form;
    form = nullptr;
  }

  // Comes after the last cleanup, so the forms are gone before the application object is
  // destroyed.
  void cleanupTestCase() { app.reset(); }

  // --- the window as loaded -------------------------------------------------

  void loadedLayout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("autoSized");
    QTest::addColumn<QString>("text");
    // Zero marks a control without text, here the two bevels, and makes loadedLayout skip the font
    // checks. For an auto-sized row just the top left corner of the geometry is compared.
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("family");

    // clang-format off
    const QString sans = QStringLiteral("MS Sans Serif");
    QTest::newRow("Label1") << "Label1" << "TLabel" << QRect(202, 32, 24, 13) << true << "Input" << 11 << false << sans;
    QTest::newRow("Label2") << "Label2" << "TLabel" << QRect(190, 75, 51, 13) << true << "Expression" << 11 << false << sans;
    QTest::newRow("res") << "res" << "TLabel" << QRect(155, 192, 80, 26) << true << "    result" << 23 << true
                         << "Myriad Web";
    QTest::newRow("Bevel1") << "Bevel1" << "TBevel" << QRect(125, 184, 169, 41) << false << "" << 0 << false << "";
    QTest::newRow("Bevel2") << "Bevel2" << "TBevel" << QRect(45, 24, 329, 137) << false << "" << 0 << false << "";
    QTest::newRow("Edit1") << "Edit1" << "TEdit" << QRect(53, 48, 313, 21) << false << "android" << 11 << false << sans;
    QTest::newRow("Edit2") << "Edit2" << "TEdit" << QRect(53, 90, 313, 21) << false << "a*o?d" << 11 << false << sans;
    QTest::newRow("Button1") << "Button1" << "TButton" << QRect(181, 120, 73, 33) << false << "Evaluate" << 13 << true
                             << sans;
    // clang-format on
  }

  void loadedLayout() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(bool, autoSized);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QString, family);

    // The published field and the control of that name are the same object.
    TControl* control = field(name);
    QVERIFY2(control != nullptr, "published field not set by the loader");
    QCOMPARE(control, form->FindControl(u16(name)));
    QCOMPARE(qs(control->Name()), name);
    QCOMPARE(QString::fromStdString(control->ClassName()), className);
    QWidget* shown = WidgetOf(control);
    QCOMPARE(shown->objectName(), name);
    // The stored positions count from the client area, so geometry() can be compared with them
    // only if that is the widget's direct parent.
    QCOMPARE(shown->parentWidget(), toolkit_test::ClientAreaOf(form));
    QVERIFY(shown->isVisible());

    if (autoSized) {
      // An auto-sized label keeps its top left corner and fits its caption.
      QCOMPARE(shown->pos(), geometry.topLeft());
      QVERIFY(shown->width() >= shown->fontMetrics().horizontalAdvance(text));
    } else {
      QCOMPARE(shown->geometry(), geometry);
    }
    // Each kind of control has its own accessor for its text, and at most one of the three casts
    // succeeds. A bevel matches none, so its empty text is not compared.
    if (auto* label = dynamic_cast<TLabel*>(control)) QCOMPARE(qs(label->Caption()), text);
    if (auto* edit = dynamic_cast<TEdit*>(control)) QCOMPARE(qs(edit->Text()), text);
    if (auto* button = dynamic_cast<TButton*>(control)) QCOMPARE(qs(button->Caption()), text);
    if (pixelSize > 0) {
      QWidget* field = shown;
      QCOMPARE(field->font().pixelSize(), pixelSize);
      QCOMPARE(field->font().bold(), bold);
      // The control goes on reporting the family stored in the layout, although its widget is
      // drawn in another face. The checks below look at the widget's side.
      QCOMPARE(qs(control->Font().Name), family);
      // The Windows faces are not installed here: the face drawn must be one
      // of the stand-ins the toolkit names for them, not an arbitrary default,
      // and the control's font is made of that face, as spelt installed.
      const QString drawn = QFontInfo(field->font()).family();
      // The list of substitutes may spell a face differently from the installed font, hence the
      // comparison without case. The widget's own family must then equal the installed spelling
      // exactly.
      QVERIFY2(QFont::substitutes(family).contains(drawn, Qt::CaseInsensitive),
               qPrintable(QStringLiteral("%1 is drawn in %2, not in one of %3")
                              .arg(family, drawn, QFont::substitutes(family).join(", "))));
      QCOMPARE(field->font().family(), drawn);
    }
  }

  // Each line of a caption sits where the stored layout expects it, whatever
  // metrics Qt reads from the face: its baseline is the face's Windows ascent
  // below the line's top, as in the layout's text height, the lines a text
  // height apart. The reference is the same text drawn at exactly those
  // baselines, so the rows holding ink must match. A face that asks for its
  // typographic metrics (Debian 13's Liberation Sans Narrow) makes Qt put the
  // verdict's baseline some 4 pixels higher.
  void captionsSitOnTheWindowsAscent_data() {
    QTest::addColumn<QString>("name");
    // An empty caption keeps the one loaded from the layout. Other captions are set by the test
    // before it draws.
    QTest::addColumn<QString>("caption");
    QTest::newRow("Input") << "Label1"
                           << "";
    QTest::newRow("Expression") << "Label2"
                                << "";
    QTest::newRow("neutral verdict") << "res"
                                     << "";
    QTest::newRow("ACCEPTED") << "res"
                              << "ACCEPTED";
    QTest::newRow("REJECTED") << "res"
                              << "REJECTED";
    // Checks the distance between lines as well as the first baseline. The letters q, j and y also
    // put ink below the second baseline.
    QTest::newRow("two lines") << "res"
                               << "ACCEPTED\nqjy";
  }

  void captionsSitOnTheWindowsAscent() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    auto* control = dynamic_cast<TLabel*>(form->FindControl(u16(name)));
    QVERIFY2(control != nullptr, qPrintable(name + " is not a label on the form"));
    if (!caption.isEmpty()) control->SetCaption(u16(caption));
    // An auto-sized label can change its size with its caption. That must have happened before the
    // reference image takes its size from the label.
    QApplication::processEvents();
    QLabel* label = WidgetOf(control);

    const qreal ascent = windowsAscent(label->font());
    // Zero means the face has no usable table. Going on would place the reference baseline at the
    // top edge and compare the label with a meaningless image.
    QVERIFY2(
        ascent > 0,
        qPrintable(
            QStringLiteral("%1 has no Windows ascent to place its caption by").arg(QFontInfo(label->font()).family())));
    // Both images are searched for ink against this same colour, so the reference has to be filled
    // with it and drawn in the label's own text colour.
    const QColor background = label->palette().color(label->backgroundRole());
    QImage expected(label->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(background);
    {
      // The enclosing block ends the painter before the image is read.
      QPainter painter(&expected);
      painter.setFont(label->font());
      painter.setPen(label->palette().color(label->foregroundRole()));
      const QStringList lines = qs(control->Caption()).split(QLatin1Char('\n'));
      // drawText with a point places the baseline there, not the top of the text. With an ascent
      // of 21 and a text height of 26, for example, the two lines would get baselines at 21 and
      // 47.
      for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(0, ascent + static_cast<qreal>(i * qt_backend::TextHeightOf(label->font()))),
                         lines[i]);
    }
    const QList<int> expectedRows = inkRows(expected, background);
    // Without this, a reference with nothing drawn and a blank label would give two empty lists,
    // and the comparison would pass.
    QVERIFY2(!expectedRows.isEmpty(), "the reference caption has no ink");
    const QImage shown = label->grab().toImage();
    // A grab at another device pixel ratio would have more rows than the reference, and row
    // numbers would no longer mean the same place.
    QCOMPARE(shown.size(), label->size());
    QCOMPARE(inkRows(shown, background), expectedRows);
  }

  // A description whose object for a field is named otherwise, if only in
  // case, does not load: the field would stay null and the first click on
  // Evaluate would use it.
  void everyFieldGetsItsControl_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("renamed");
    QTest::addColumn<QString>("message");
    const QString start = QStringLiteral("Form resource TFORM1, line 1: ");
    // Exact matching makes edit1 a different name, so the message adds a hint on the case. The row
    // below renames to an unrelated word and expects the same message without that hint.
    QTest::newRow("differs in case")
        << "object Edit1: TEdit"
        << "object edit1: TEdit"
        << start +
               "the field Edit1 of TForm1 has no object; the description's objects are Label1, Label2, res, "
               "Bevel1, Bevel2, edit1, Edit2 and Button1 (edit1 differs from Edit1 only in case: names must "
               "match exactly); expected 'object Edit1: TEdit' inside Form1";
    QTest::newRow("another name")
        << "object res: TLabel"
        << "object Verdict: TLabel"
        << start +
               "the field res of TForm1 has no object; the description's objects are Label1, Label2, Verdict, "
               "Bevel1, Bevel2, Edit1, Edit2 and Button1; expected 'object res: TLabel' inside Form1";
  }
  void everyFieldGetsItsControl() {
    QFETCH(QString, stored);
    QFETCH(QString, renamed);
    QFETCH(QString, message);
    const QResource resource(QStringLiteral(":/forms/TFORM1"));
    QString description = QString::fromUtf8(resource.uncompressedData());
    // replace() changes every occurrence. Exactly one guarantees that a single object is renamed,
    // and that the text differs at all: with none, the unaltered description would load.
    QCOMPARE(description.count(stored), 1);
    description.replace(stored, renamed);
    // A second form apart from the one init made. It is filled from the altered text and is
    // destroyed on leaving the test, also through the return in the handler.
    TForm1 misnamed;
    try {
      misnamed.LoadFromString(u16(description), u"TFORM1");
    } catch (const EFormError& error) {
      // The message is compared in full, including the resource name passed to LoadFromString. The
      // return keeps the failure below for a description that loaded without an error.
      QCOMPARE(QString::fromUtf8(error.what()), message);
      return;
    }
    QFAIL(qPrintable(QStringLiteral("loaded with Edit1 %1 and res %2")
                         .arg(misnamed.Edit1 ? "set" : "null", misnamed.res ? "set" : "null")));
  }

  void startState() {
    QCOMPARE(window()->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(caption(), QStringLiteral("    result"));
    // Four leading spaces and the six letters of "result". A loader that trimmed stored strings
    // would give 6.
    QCOMPARE(caption().size(), 10);
    QCOMPARE(focusName(), QStringLiteral("Edit1"));
    // The whole text is selected merely by the window opening with the focus here. The next step
    // depends on it: without the selection, typing "b" would add to "android" and not replace it.
    QCOMPARE(WidgetOf(form->Edit1)->selectedText(), QStringLiteral("android"));
    // The first key typed replaces the selected input.
    typeText(QStringLiteral("b"));
    QCOMPARE(qs(form->Edit1->Text()), QStringLiteral("b"));
    QCOMPARE(qs(form->Edit2->Text()), QStringLiteral("a*o?d"));
  }

  // The message loop shows the window with the input focused and selected,
  // handles a click, and ends when the window is closed.
  void messageLoopRunsUntilWindowCloses() {
    // A form just created, not shown yet, as at program start.
    delete form;
    // The old pointer dangles after the delete, so the new form is stored at once, where the
    // lambda below and cleanup will use it.
    TForm1* created = nullptr;
    app->CreateForm(created);
    form = created;
    // Creating a form does not show it. The window seen in the timer's lambda was therefore shown
    // by Run itself.
    QVERIFY(!window()->isVisible());
    QString focusAtStart, selectedAtStart, captionAfterClick;
    // A timer of zero waits for an event loop, so the lambda runs inside Run. It uses the local
    // strings by reference, which works because Run returns before they go out of scope.
    QTimer::singleShot(0, this, [&] {
      // The window system activates the window shortly after it is shown.
      const bool active = QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; });
      // Results are stored here and checked after Run. A failing check inside the lambda would
      // return before Close, and the loop would go on until the guard fires.
      focusAtStart = active ? focusName() : QStringLiteral("(the window was never activated)");
      selectedAtStart = WidgetOf(form->Edit1)->selectedText();
      QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
      captionAfterClick = caption();
      form->Close();
    });
    // A loop that does not end by itself is ended here, and reported.
    bool stuck = false;
    QTimer guard;
    guard.setSingleShot(true);
    // Fires only if Run is still going after ten seconds. The flag tells that ending apart from
    // the normal one, which a plain quit would hide.
    connect(&guard, &QTimer::timeout, this, [&] {
      stuck = true;
      QApplication::quit();
    });
    guard.start(10000);
    app->Run();
    QVERIFY2(!stuck, "the message loop went on after the main window was closed");
    QCOMPARE(focusAtStart, QStringLiteral("Edit1"));
    QCOMPARE(selectedAtStart, QStringLiteral("android"));
    QCOMPARE(captionAfterClick, QStringLiteral("ACCEPTED"));
  }

  // --- evaluation -----------------------------------------------------------

  void evaluate_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("verdict");

    // clang-format off
    QTest::newRow("sample") << "android" << "a*o?d" << "ACCEPTED";
    // Catches the two edits being passed in the wrong order. `a*` takes "abc", but swapped, the
    // star is an ordinary input character and "abc" needs three characters, so "a*" is rejected.
    QTest::newRow("input upper, expression lower") << "abc" << "a*" << "ACCEPTED";
    QTest::newRow("the same texts swapped") << "a*" << "abc" << "REJECTED";
    QTest::newRow("empty input, star") << "" << "*" << "ACCEPTED";
    QTest::newRow("empty input, letter") << "" << "a" << "REJECTED";
    QTest::newRow("both empty") << "" << "" << "ACCEPTED";
    QTest::newRow("empty expression, some input") << "a" << "" << "REJECTED";
    QTest::newRow("case counts") << "a" << "A" << "REJECTED";
    QTest::newRow("leading space kept") << " a" << "a" << "REJECTED";
    // The question mark has to take the space. If the input were trimmed to "a", nothing would be
    // left for it and the verdict would be REJECTED. The rows around it guard against trimming at
    // the start and of a text of spaces alone.
    QTest::newRow("trailing space is a character") << "a " << "a?" << "ACCEPTED";
    QTest::newRow("spaces only") << "   " << "???" << "ACCEPTED";
    QTest::newRow("accented letter is one character") << QString::fromUtf8("é") << "?" << "ACCEPTED";
    QTest::newRow("Cyrillic, case counts") << QString::fromUtf8("Ж") << QString::fromUtf8("ж") << "REJECTED";
    QTest::newRow("emoji is one character") << QString::fromUtf8("😀") << "?" << "ACCEPTED";
    QTest::newRow("emoji is not two characters") << QString::fromUtf8("😀") << "??" << "REJECTED";
    QTest::newRow("emoji literal") << QString::fromUtf8("x😀y") << QString::fromUtf8("*😀?") << "ACCEPTED";
    // A surrogate without its partner has to reach the matcher with its own value. The next row
    // shows the difference: a conversion that turned 0xD800 into U+FFFD would make those two texts
    // match.
    QTest::newRow("lone surrogate matches itself") << QString(QChar(0xD800)) << QString(QChar(0xD800)) << "ACCEPTED";
    QTest::newRow("lone surrogate is not the replacement character")
        << QString(QChar(0xFFFD)) << QString(QChar(0xD800)) << "REJECTED";
    QTest::newRow("NUL is an ordinary character") << QString(QChar(0)) + "a" << "?a" << "ACCEPTED";
    // A star takes three transitions and a letter one: 333 * 3 + 1 = 1000, exactly what the table
    // holds. The next row fills it with 1000 letters, and 999 characters of input fall one short.
    QTest::newRow("at capacity: 333 stars and a letter") << "ba" << QString(333, '*') + "a" << "ACCEPTED";
    QTest::newRow("at capacity: 1000 letters, one short") << QString(999, 'a') << QString(1000, 'a') << "REJECTED";
    // clang-format on
  }

  void evaluate() {
    QFETCH(QString, input);
    QFETCH(QString, expression);
    QFETCH(QString, verdict);

    form->Edit1->SetText(u16(input));
    form->Edit2->SetText(u16(expression));
    QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
    QCOMPARE(caption(), verdict);
    // Evaluating changes nothing but the caption, and again gives the same.
    QCOMPARE(WidgetOf(form->Edit1)->text(), input);
    QCOMPARE(WidgetOf(form->Edit2)->text(), expression);
    QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
    QCOMPARE(caption(), verdict);
    // The rows at capacity must be evaluated, not refused, so nothing may have reached the error
    // box.
    QVERIFY(errors.isEmpty());
  }

  void codePointsKeepEveryCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<uint>>("expected");

    QTest::newRow("empty") << QString() << QList<uint>{};
    QTest::newRow("ASCII") << QStringLiteral("a*?") << QList<uint>{'a', '*', '?'};
    QTest::newRow("BMP letters") << QString::fromUtf8("éж") << QList<uint>{0xE9, 0x436};
    // A high and a low surrogate in that order make one code point: 0x10000 + 0x3D * 0x400 + 0x200
    // = 0x1F600. The rows below break the pair in different ways, and each half must then come
    // through with its own value.
    QTest::newRow("surrogate pair") << QString::fromUtf8("😀") << QList<uint>{0x1F600};
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << QList<uint>{0xD83D};
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << QList<uint>{0xDE00};
    QTest::newRow("high surrogate before a letter") << QString(QChar(0xD83D)) + "a" << QList<uint>{0xD83D, 'a'};
    QTest::newRow("pair in reverse order") << QString(QChar(0xDE00)) + QChar(0xD83D) << QList<uint>{0xDE00, 0xD83D};
    QTest::newRow("high surrogate at the end") << QStringLiteral("a") + QChar(0xD83D) << QList<uint>{'a', 0xD83D};
    // One character of value zero must give a list of one zero. A conversion that stops at NUL
    // would give an empty list.
    QTest::newRow("NUL") << QString(QChar(0)) << QList<uint>{0};
  }

  void codePointsKeepEveryCharacter() {
    QFETCH(QString, text);
    QFETCH(QList<uint>, expected);
    std::u32string want;
    // Compared as strings of code points and not as QString, since turning the result back into
    // UTF-16 would join two wrongly separate surrogates again.
    for (uint c : expected) want.push_back(static_cast<char32_t>(c));
    const std::u32string got = codePoints(u16(text));
    QVERIFY2(got == want, qPrintable(QStringLiteral("got [%1], want [%2]").arg(describe(got), describe(want))));
  }

  // --- any user edit brings back the neutral caption ---------------------

  void userEditResetsCaption_data() {
    QTest::addColumn<QString>("editName");
    // What the action needs first: "end" (caret at the end), "home" (caret at
    // the start), "select" (the whole text selected), "typed" (an edit to undo),
    // "undone" (an undone edit to redo).
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("resets");

    // clang-format off
    for (const char* edit : {"Edit1", "Edit2"}) {
      // Starts a row with the edit already filled in and returns a reference to it, so the `<<`
      // that follow add the remaining three columns in order: prepare, action, resets. Every row
      // thus exists for both edits.
      const auto row = [edit](const char* what) -> QTestData& { return QTest::addRow("%s: %s", edit, what) << QString(edit); };
      row("type a letter") << "end" << "type" << true;
      row("type over the selection") << "select" << "type" << true;
      // The text ends as it began, yet the caption must reset: what counts is that the user
      // edited, not that the result differs.
      row("type a letter, then Backspace restores the text") << "end" << "type+backspace" << true;
      row("Backspace") << "end" << "backspace" << true;
      row("Delete") << "home" << "delete" << true;
      row("Delete the selection") << "select" << "delete" << true;
      row("cut with Ctrl+X") << "select" << "ctrl+x" << true;
      row("cut with Shift+Delete") << "select" << "shift+delete" << true;
      row("paste with Ctrl+V") << "end" << "ctrl+v" << true;
      row("paste with Shift+Insert") << "end" << "shift+insert" << true;
      row("undo with Ctrl+Z") << "typed" << "ctrl+z" << true;
      row("redo with Ctrl+Shift+Z") << "undone" << "ctrl+shift+z" << true;
      row("context menu Undo") << "typed" << "menu:Undo" << true;
      row("context menu Redo") << "undone" << "menu:Redo" << true;
      row("context menu Cut") << "select" << "menu:Cut" << true;
      row("context menu Paste") << "end" << "menu:Paste" << true;
      row("context menu Delete") << "select" << "menu:Delete" << true;
      // From here on the actions move the caret, change the selection or copy. The text stays the
      // same, so the verdict must stay as well.
      row("caret Left") << "end" << "left" << false;
      row("caret Home and End") << "end" << "home+end" << false;
      row("select with Shift+Home") << "end" << "shift+home" << false;
      row("select all with Ctrl+A") << "end" << "ctrl+a" << false;
      row("copy with Ctrl+C") << "select" << "ctrl+c" << false;
      row("context menu Copy") << "select" << "menu:Copy" << false;
      row("context menu Select All") << "end" << "menu:Select All" << false;
      row("mouse click into the text") << "end" << "click" << false;
      row("mouse double click selects a word") << "end" << "double-click" << false;
    }
    // clang-format on
  }

  void userEditResetsCaption() {
    QFETCH(QString, editName);
    QFETCH(QString, prepare);
    QFETCH(QString, action);
    QFETCH(bool, resets);

    QLineEdit* edit = WidgetOf(editName == "Edit1" ? form->Edit1 : form->Edit2);
    // Gives the paste rows something to insert. With an empty clipboard a paste would change
    // nothing, and the check that the text changed would fail.
    QApplication::clipboard()->setText(QStringLiteral("zz"));

    edit->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Edit1 starts with its whole text selected. End drops the selection, so the "q" typed next is
    // added and does not replace the text.
    press(Qt::Key_End);
    if (prepare == "typed" || prepare == "undone") {
      // This edit has to come before the evaluation, because it resets the caption itself. It
      // stays in the undo history, ready for the action under test; in the "undone" case it is
      // taken back at once, which leaves it to be redone.
      typeText(QStringLiteral("q"));
      if (prepare == "undone") press(Qt::Key_Z, Qt::ControlModifier);
    }
    // Evaluate, so the label shows a verdict; then back into the edit.
    QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
    // Either verdict will do: with a "q" added, "androidq" no longer ends in the `d` that `a*o?d`
    // asks for and is rejected, while the unchanged texts are accepted.
    QVERIFY(caption() == QLatin1String("ACCEPTED") || caption() == QLatin1String("REJECTED"));
    const QString verdict = caption();
    edit->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    press(Qt::Key_End);
    if (prepare == "home") press(Qt::Key_Home);
    // The caret is at the end, so Shift+Home selects the whole text.
    if (prepare == "select") press(Qt::Key_Home, Qt::ShiftModifier);
    // Preparing must not have reset the caption. If it had, a neutral caption at the end would say
    // nothing about the action.
    QCOMPARE(caption(), verdict);
    const QString prepared = edit->text();

    if (action == "type") {
      typeText(QStringLiteral("x"));
    } else if (action == "type+backspace") {
      typeText(QStringLiteral("x"));
      press(Qt::Key_Backspace);
      // Confirms that the text is back to its prepared form, so the reset checked below can only
      // come from the editing itself.
      QCOMPARE(edit->text(), prepared);
    } else if (action == "backspace") {
      press(Qt::Key_Backspace);
    } else if (action == "delete") {
      press(Qt::Key_Delete);
    } else if (action == "ctrl+x") {
      press(Qt::Key_X, Qt::ControlModifier);
    } else if (action == "shift+delete") {
      press(Qt::Key_Delete, Qt::ShiftModifier);
    } else if (action == "ctrl+v") {
      press(Qt::Key_V, Qt::ControlModifier);
    } else if (action == "shift+insert") {
      press(Qt::Key_Insert, Qt::ShiftModifier);
    } else if (action == "ctrl+z") {
      press(Qt::Key_Z, Qt::ControlModifier);
    } else if (action == "ctrl+shift+z") {
      press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (action.startsWith("menu:")) {
      // Cuts off the five characters of "menu:" and leaves the entry's text, for example "Select
      // All".
      toolkit_test::ChooseFromContextMenu(edit, action.mid(5));
    } else if (action == "left") {
      press(Qt::Key_Left);
    } else if (action == "home+end") {
      press(Qt::Key_Home);
      press(Qt::Key_End);
    } else if (action == "shift+home") {
      press(Qt::Key_Home, Qt::ShiftModifier);
    } else if (action == "ctrl+a") {
      press(Qt::Key_A, Qt::ControlModifier);
    } else if (action == "ctrl+c") {
      press(Qt::Key_C, Qt::ControlModifier);
    } else if (action == "click") {
      QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
    } else if (action == "double-click") {
      QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(8, edit->height() / 2));
    } else {
      // A misspelt action must fail here. In a row that expects no reset, doing nothing would
      // otherwise pass.
      QFAIL(qPrintable("unknown action " + action));
    }
    // The menu and mouse actions do not go through press, so their pending events are handled here
    // before the checks.
    QApplication::processEvents();

    if (resets) {
      // Proves that the action took effect, for instance that there was something to undo. Typing
      // and then erasing is exempt, as it restores the text on purpose.
      QVERIFY2(edit->text() != prepared || action == "type+backspace", "the action did not change the text");
      QCOMPARE(caption(), QStringLiteral("    result"));
    } else {
      QCOMPARE(edit->text(), prepared);
      QCOMPARE(caption(), verdict);
    }
  }

  void programChangesDoNotResetCaption() {
    // The label must show a verdict first. From the neutral caption, a reset by SetText could not
    // be seen.
    QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
    QCOMPARE(caption(), QStringLiteral("ACCEPTED"));
    form->Edit1->SetText(u"other");
    form->Edit2->SetText(u"o*");
    QCOMPARE(caption(), QStringLiteral("ACCEPTED"));
    // The caret at the start, so the start of the text shows.
    QCOMPARE(WidgetOf(form->Edit1)->cursorPosition(), 0);
  }

  // --- keyboard ---------------------------------------------------------------

  void tabOrder_data() {
    QTest::addColumn<QList<int>>("keys");  // key codes; negative means with Shift
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("selected");

    // clang-format off
    QTest::newRow("Tab") << QList<int>{Qt::Key_Tab} << "Edit2" << "a*o?d";
    // The button has no selection to compare, so the empty text is just a filler; tabOrder checks
    // the selection only when the focus ends in an edit.
    QTest::newRow("Tab Tab") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << "Button1" << "";
    QTest::newRow("Tab cycles back") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << "Edit1" << "android";
    QTest::newRow("Shift+Tab wraps") << QList<int>{-Qt::Key_Tab} << "Button1" << "";
    QTest::newRow("Shift+Tab twice") << QList<int>{-Qt::Key_Tab, -Qt::Key_Tab} << "Edit2" << "a*o?d";
    QTest::newRow("Shift+Tab cycles back") << QList<int>{-Qt::Key_Tab, -Qt::Key_Tab, -Qt::Key_Tab} << "Edit1"
                                           << "android";
    QTest::newRow("there and back") << QList<int>{Qt::Key_Tab, -Qt::Key_Tab} << "Edit1" << "android";
    // clang-format on
  }

  void tabOrder() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, focus);
    QFETCH(QString, selected);

    // Start with no selection, so a selection seen at the end was made by
    // entering the edit with the keyboard.
    WidgetOf(form->Edit1)->deselect();
    WidgetOf(form->Edit2)->deselect();
    for (int key : keys) {
      if (key < 0) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so a negative entry is translated
        // here and not simply sent with its sign removed.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
      } else {
        press(key);
      }
    }
    QCOMPARE(focusName(), focus);
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) QCOMPARE(edit->selectedText(), selected);
    // Entering an edit selects its text, but neither that nor moving the focus is an edit.
    QCOMPARE(caption(), QStringLiteral("    result"));
  }

  void keysOnFocusedControl_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("caption");

    const QString neutral = QStringLiteral("    result");
    // ACCEPTED is the verdict for the loaded texts, "android" against `a*o?d`, which are not
    // changed before the key is pressed.
    QTest::newRow("Space on the button evaluates") << "Button1" << int(Qt::Key_Space) << "ACCEPTED";
    QTest::newRow("Return on the button evaluates") << "Button1" << int(Qt::Key_Return) << "ACCEPTED";
    QTest::newRow("keypad Enter on the button evaluates") << "Button1" << int(Qt::Key_Enter) << "ACCEPTED";
    QTest::newRow("Esc on the button does nothing") << "Button1" << int(Qt::Key_Escape) << neutral;
    QTest::newRow("Return in the input does nothing") << "Edit1" << int(Qt::Key_Return) << neutral;
    QTest::newRow("keypad Enter in the input does nothing") << "Edit1" << int(Qt::Key_Enter) << neutral;
    QTest::newRow("Return in the expression does nothing") << "Edit2" << int(Qt::Key_Return) << neutral;
    QTest::newRow("Esc in the input does nothing") << "Edit1" << int(Qt::Key_Escape) << neutral;
    QTest::newRow("Esc in the expression does nothing") << "Edit2" << int(Qt::Key_Escape) << neutral;
    QTest::newRow("F1 in the input does nothing") << "Edit1" << int(Qt::Key_F1) << neutral;
  }

  void keysOnFocusedControl() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, caption);

    // Moving by Tab leaves the texts as loaded. An edit entered this way has its whole text
    // selected, so a key that wrongly inserted a character would replace everything and show in
    // the comparisons below.
    tabTo(focus);
    const QString input = qs(form->Edit1->Text());
    const QString expression = qs(form->Edit2->Text());
    press(key);
    // The fetched column hides the method of the same name, hence `this->`.
    QCOMPARE(this->caption(), caption);
    QVERIFY2(window()->isVisible(), "the window closed");
    QCOMPARE(focusName(), focus);
    QCOMPARE(qs(form->Edit1->Text()), input);
    QCOMPARE(qs(form->Edit2->Text()), expression);
    QVERIFY(errors.isEmpty());
  }

  // --- an expression the matcher refuses ------------------------------------

  void refusedExpressionShowsErrorBox_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("evaluateFirst");
    QTest::addColumn<int>("needed");  // transitions the expression needs

    // A star needs three transitions, so 334 of them need 1002, the smallest number of stars alone
    // that passes the limit of 1000. From a verdict or from the neutral caption, the label must
    // keep what it showed.
    QTest::newRow("334 stars, from a verdict") << QString(334, '*') << true << 1002;
    QTest::newRow("334 stars, from the neutral caption") << QString(334, '*') << false << 1002;
    QTest::newRow("1001 letters") << QString(1001, 'a') << true << 1001;
    // 333 * 3 + 2 = 1001, one more than fits. A single letter after the stars would still be
    // evaluated.
    QTest::newRow("333 stars and two letters") << QString(333, '*') + "ab" << true << 1001;
    // An emoji counts as one letter although it takes two UTF-16 units. Counting units would give
    // 2002 and a different message.
    QTest::newRow("1001 emoji") << QString::fromUtf8("😀").repeated(1001) << true << 1001;
  }

  void refusedExpressionShowsErrorBox() {
    QFETCH(QString, expression);
    QFETCH(bool, evaluateFirst);
    QFETCH(int, needed);

    if (evaluateFirst) {
      QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
      QCOMPARE(caption(), QStringLiteral("ACCEPTED"));
    }
    const QString before = caption();
    // The program's own change of the text does not reset the caption, so the
    // label still shows what it showed before the refused evaluation.
    form->Edit2->SetText(u16(expression));
    tabTo(QStringLiteral("Button1"));
    press(Qt::Key_Space);

    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].caption, qs(app->Title()));
    // The matcher's own message, unchanged.
    QCOMPARE(errors[0].message, QString::fromStdString(engine::CapacityError(static_cast<std::size_t>(needed)).what()));
    // A refusal is neither of the two verdicts: the label keeps its earlier caption, and both
    // edits keep their texts.
    QCOMPARE(caption(), before);
    QCOMPARE(qs(form->Edit1->Text()), QStringLiteral("android"));
    QCOMPARE(qs(form->Edit2->Text()), expression);
    QVERIFY(window()->isVisible());

    // The program carries on: a fitting expression is evaluated as usual.
    form->Edit2->SetText(u"*d");
    // The focus is still on the button, as no box took it, so Space evaluates again. "android"
    // ends in `d` and matches `*d`.
    press(Qt::Key_Space);
    QCOMPARE(caption(), QStringLiteral("ACCEPTED"));
    // Still the one entry from before, so the second evaluation added no error.
    QCOMPARE(errors.size(), 1);
  }

  // --- a small window scrolls and moves no control ---------------------------

  void smallWindowScrolls_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");

    // The controls reach to x = 374 (Bevel2, 45 + 329) and y = 225 (Bevel1, 184 + 41). Both fit in
    // 428 by 281, whereas a width of 250 or a height of 120 cuts them off and calls for a scroll
    // bar in that direction.
    QTest::newRow("stored size") << QSize(428, 281) << false << false;
    QTest::newRow("larger") << QSize(700, 500) << false << false;
    QTest::newRow("too narrow") << QSize(250, 400) << true << false;
    QTest::newRow("too low") << QSize(600, 120) << false << true;
    QTest::newRow("too small both ways") << QSize(150, 100) << true << true;
  }

  void smallWindowScrolls() {
    QFETCH(QSize, size);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);

    QList<QRect> before;
    QList<QWidget*> controls;
    for (const TControl* control :
         std::initializer_list<const TControl*>{form->Edit1, form->Label1, form->Edit2, form->Label2, form->Button1,
                                                form->res, form->Bevel1, form->Bevel2})
      controls << WidgetOf(control);
    // geometry() is relative to the parent, here the client area. Scrolling moves that area as a
    // whole, so these rectangles change only if a control is moved or resized within it.
    for (QWidget* w : controls) before << w->geometry();

    window()->resize(size);
    QApplication::processEvents();
    QAbstractScrollArea* area = toolkit_test::ScrollAreaOf(form);
    QVERIFY2(area != nullptr, "the client area is not scrollable");
    // Both bars are checked in every row, so a window short in one direction must not show a bar
    // for the other.
    QCOMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(area->verticalScrollBar()->isVisible(), vertical);
    for (qsizetype i = 0; i < controls.size(); ++i) QCOMPARE(controls[i]->geometry(), before[i]);

    // Scrolling shows the far corner; the controls keep their places in the
    // client area, and the button still works.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    for (qsizetype i = 0; i < controls.size(); ++i) QCOMPARE(controls[i]->geometry(), before[i]);
    // The click is sent to the button's widget itself, so it arrives wherever the scrolling has
    // left the button.
    QTest::mouseClick(WidgetOf(form->Button1), Qt::LeftButton);
    QCOMPARE(caption(), QStringLiteral("ACCEPTED"));
  }
};

TOOLKIT_TEST_MAIN(QuorrinWindowTest, QtOnly)
#include "test_quorrin_window.moc"
