// What the Qt backend tells assistive technology, read the way a screen
// reader's bridge reads it: through Qt's accessible interfaces and events, on
// the offscreen platform. Forms come from descriptions written here, so each
// layout rule is checked on the real loading path, from the core's reading
// of the layout to what Qt hands a screen reader.

#include "AccessibleEvents.h"
#include "TestForms.h"
#include "ToolkitTestMain.h"
#include "WidgetHelpers.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Checks the accessible names, label relations, roles, tree membership and change events that Qt
// reports for a form's widgets. The free functions write object descriptions as text; load puts
// them inside a form description, and the core reads the result into a form that lives until
// cleanup. The tests then find controls by name and compare the core's view, such as CaptionFor
// and IsReadout, with Qt's accessible interfaces. load has to come before control or widget, since
// both look into the form. The coordinates decide the outcomes, so moving a control can turn a row
// into a different case.
QString header() {
  // The form object is left open here: load appends the child objects and then the closing end.
  return QStringLiteral(
      "object Form: TEmptyForm\n"
      "  Left = 0\n  Top = 0\n  Width = 400\n  Height = 300\n  Caption = 'Form'\n"
      "  Font.Height = -11\n  Font.Name = 'MS Sans Serif'\n  PixelsPerInch = 96\n  TextHeight = 13\n");
}

QString quoted(QString text) {
  // A quote inside a quoted string is written twice, so it's becomes 'it''s' and an empty caption
  // becomes ''. The text is taken by value, so the replacement leaves the caller's string alone.
  return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Labels fit their width to the caption; 13 pixels high in the form font.
QString label(const QString& name, int left, int top, const QString& caption) {
  // The caption is filled in last, so a %1 inside it would stay as written rather than be taken
  // for a placeholder.
  return QStringLiteral("  object %1: TLabel\n    Left = %2\n    Top = %3\n    Caption = %4\n  end\n")
      .arg(name)
      .arg(left)
      .arg(top)
      .arg(quoted(caption));
}

// Edits are 21 pixels high in the form font.
QString edit(const QString& name, int left, int top, int width = 200) {
  return QStringLiteral("  object %1: TEdit\n    Left = %2\n    Top = %3\n    Width = %4\n    Height = 21\n  end\n")
      .arg(name)
      .arg(left)
      .arg(top)
      .arg(width);
}

QString button(const QString& name, int left, int top) {
  return QStringLiteral(
             "  object %1: TButton\n    Left = %2\n    Top = %3\n    Width = 75\n    Height = 25\n"
             "    Caption = 'Go'\n  end\n")
      .arg(name)
      .arg(left)
      .arg(top);
}

QString bevel(const QString& name, int left, int top, int width, int height) {
  return QStringLiteral("  object %1: TBevel\n    Left = %2\n    Top = %3\n    Width = %4\n    Height = %5\n  end\n")
      .arg(name)
      .arg(left)
      .arg(top)
      .arg(width)
      .arg(height);
}

}  // namespace

using toolkit_test::ClientAreaOf;
using toolkit_test::qs;
using toolkit_test::u16;
using toolkit_test::WidgetOf;
using toolkit_test::WindowOf;

// Qt Test calls each _data slot first and then runs the slot of the same name once per row, so
// every row loads a form of its own.
class AccessibilityTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TEmptyForm> form;

  // Takes zero or more complete object blocks, each with its own end. Calling it again replaces
  // the form, and control and widget pointers from the earlier one then dangle.
  void load(const QString& objects) {
    form = std::make_unique<TEmptyForm>();
    form->LoadFromString(u16(header() + objects + QStringLiteral("end\n")), u"TEMPTYFORM");
  }

  // The control of that name, and the widget that shows it.
  template <class T = TControl>
  T* control(const QString& name) const {
    // The cast yields null both for an unknown name and for a control of another class, so one
    // check covers both. The form keeps ownership of what is returned.
    auto* found = dynamic_cast<T*>(form->FindControl(u16(name)));
    // Ends the whole test program, so callers can use the result without a null check.
    if (!found) qFatal("no control %s of that class in the test form", qPrintable(name));
    return found;
  }
  QWidget* widget(const QString& name) const { return WidgetOf(control(name)); }

private slots:
  // Runs after every test function and data row, also when a failed comparison has returned early,
  // so no form outlives its test.
  void cleanup() { form.reset(); }

  // ------------------------------------------------------------- captions

  void editIsNamedByItsCaption_data() {
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QStringList>("captions");  // per edit "Edit=Label", or "Edit=" for none

    // clang-format off
    const QString edit1 = edit("Edit1", 20, 30);  // x 20..220, y 30..51
    QTest::newRow("above, overlapping") << label("Label1", 40, 10, "Name") + edit1 << QStringList{"Edit1=Label1"};
    // The label covers y 17..30 and the edit starts at 30: a gap of zero still counts as above.
    QTest::newRow("touching the edit's top") << label("Label1", 40, 17, "Name") + edit1 << QStringList{"Edit1=Label1"};
    QTest::newRow("left, overlapping") << label("Label1", 0, 34, "N") + edit("Edit1", 40, 30)
                                       << QStringList{"Edit1=Label1"};
    // The label is only 7 pixels higher than the edit (23 to 30), but it starts at x 230 and the
    // edit ends at 220, so they share no column.
    QTest::newRow("above, off to the side") << label("Label1", 230, 10, "Name") + edit1 << QStringList{"Edit1="};
    QTest::newRow("below") << label("Label1", 40, 60, "Name") + edit1 << QStringList{"Edit1="};
    QTest::newRow("right") << label("Label1", 230, 34, "Name") + edit1 << QStringList{"Edit1="};
    // The label covers y 40..53, starting inside the edit's 30..51, so it is neither above nor to
    // the left.
    QTest::newRow("overlapping the edit") << label("Label1", 40, 40, "Name") + edit1 << QStringList{"Edit1="};
    QTest::newRow("empty caption") << label("Label1", 40, 10, "") + edit1 << QStringList{"Edit1="};
    // Far ends at y 13, 17 pixels over the edit; Near ends at 28, only 2 over it.
    QTest::newRow("the nearer of two above") << label("Far", 40, 0, "Far") + label("Near", 40, 15, "Near") + edit1
                                             << QStringList{"Edit1=Near"};
    // Above ends at y 13, 107 pixels over the edit at 120. Left starts at x 0 and the edit at 100,
    // so that gap is below 100 however wide the letter is.
    QTest::newRow("left nearer than above") << label("Above", 120, 0, "Above") + label("Left", 0, 124, "L") +
                                                   edit("Edit1", 100, 120)
                                            << QStringList{"Edit1=Left"};
    // Only Above has moved since the row before: it now ends at y 117, 3 pixels over the edit, and
    // wins.
    QTest::newRow("above nearer than left") << label("Above", 120, 104, "Above") + label("Left", 0, 124, "L") +
                                                   edit("Edit1", 100, 120)
                                            << QStringList{"Edit1=Above"};
    // Label1 is above Edit2 as well and shares columns with it, but Edit1 (y 30..51) lies between
    // them, so Edit2 stays without a name.
    QTest::newRow("one label over two stacked edits") << label("Label1", 40, 10, "Name") + edit1 + edit("Edit2", 20, 60)
                                                      << QStringList{"Edit1=Label1", "Edit2="};
    // Label2 (y 55..68) sits 4 pixels below Edit1 and 2 above Edit2; it must go to the edit under
    // it.
    QTest::newRow("two captioned edits, as in a stacked form")
        << label("Label1", 40, 10, "Input") + edit1 + label("Label2", 40, 55, "Expression") + edit("Edit2", 20, 70)
        << QStringList{"Edit1=Label1", "Edit2=Label2"};
    // The button covers y 15..40, between the label ending at 13 and the edit starting at 45, and
    // so cuts the label off from the edit.
    QTest::newRow("a button in between") << label("Label1", 40, 0, "Name") + button("Button1", 20, 15) +
                                                edit("Edit1", 20, 45)
                                         << QStringList{"Edit1="};
    // Label2 starts 10 pixels right of Edit1, which ends at x 120, and left of Edit2 at 150; it
    // may name only Edit2.
    QTest::newRow("side by side, each captioned from the left")
        << label("Label1", 0, 34, "A") + edit("Edit1", 20, 30, 100) + label("Label2", 130, 34, "B") +
               edit("Edit2", 150, 30, 100)
        << QStringList{"Edit1=Label1", "Edit2=Label2"};
    // clang-format on
  }

  void editIsNamedByItsCaption() {
    QFETCH(QString, objects);
    QFETCH(QStringList, captions);
    load(objects);
    for (const QString& pair : captions) {
      const QString editName = pair.section(QLatin1Char('='), 0, 0);
      // Everything after the first '=', so "Edit1=" gives an empty label name, which stands for an
      // edit without a caption.
      const QString labelName = pair.section(QLatin1Char('='), 1);
      QWidget* e = widget(editName);
      if (labelName.isEmpty()) {
        QCOMPARE(accessible(e)->text(QAccessible::Name), QString());
        QVERIFY(related(e, QAccessible::Label).isEmpty());
        continue;
      }
      QWidget* l = widget(labelName);
      QCOMPARE(accessible(e)->text(QAccessible::Name), qs(control<TLabel>(labelName)->Caption()));
      // Compares the whole list, so a second label related to the same edit would fail too. The
      // next check asks for the same link from the label's side.
      QCOMPARE(related(e, QAccessible::Label), QObjectList{l});
      QCOMPARE(related(l, QAccessible::Labelled), QObjectList{e});
      QCOMPARE(accessible(l)->role(), QAccessible::StaticText);
    }
  }

  // A caption gives its edit a name, and nothing else: an '&' is shown as
  // written and makes no Alt key, where a plain Qt buddy label would make one.
  void ampersandInCaptionIsNoMnemonic() {
    load(label("Label1", 40, 10, "&Name") + edit("Edit1", 20, 30) + label("Free", 40, 200, "&Name") +
         edit("Edit2", 20, 100));
    // Label1 ends 7 pixels above Edit1. Free, at y 200, lies below both edits and so captions
    // neither.
    QCOMPARE(control<TLabel>("Label1")->CaptionFor(), control("Edit1"));
    QCOMPARE(control<TLabel>("Free")->CaptionFor(), nullptr);
    QLabel* caption = WidgetOf(control<TLabel>("Label1"));
    QLabel* free = WidgetOf(control<TLabel>("Free"));
    QLineEdit* edit1 = WidgetOf(control<TEdit>("Edit1"));
    QLineEdit* edit2 = WidgetOf(control<TEdit>("Edit2"));
    QCOMPARE(caption->buddy(), edit1);
    QCOMPARE(free->buddy(), nullptr);
    QCOMPARE(qs(control<TLabel>("Label1")->Caption()), QStringLiteral("&Name"));
    QCOMPARE(accessible(edit1)->text(QAccessible::Name), QStringLiteral("&Name"));
    QCOMPARE(accessible(caption)->text(QAccessible::Name), QStringLiteral("&Name"));

    // A plain Qt label with a mnemonic, so the test shows Alt keys do work here.
    auto* mnemonic = new QLabel(QStringLiteral("&Other"), ClientAreaOf(form.get()));
    // Added before the form is shown, so it becomes visible with its parent; a label's mnemonic
    // does not work while the label is hidden.
    mnemonic->setGeometry(300, 200, 50, 13);
    mnemonic->setBuddy(edit1);

    QVERIFY(toolkit_test::ShowAndActivate(form.get()));

    // Painted exactly like the same caption on a label that captions nothing.
    QCOMPARE(caption->size(), free->size());
    QCOMPARE(caption->grab().toImage(), free->grab().toImage());

    // Focus starts on the edit that no label names, so a mnemonic made from Label1's caption would
    // show as a jump to Edit1.
    edit2->setFocus();
    QApplication::processEvents();
    // Alt+N stays an ordinary key for the focused edit, as on a form without
    // captions: a line edit types the letter.
    QTest::keyClick(edit2, Qt::Key_N, Qt::AltModifier);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), edit2);
    QCOMPARE(edit2->text(), QStringLiteral("n"));

    // Without this working Alt key, the Alt+N check could pass merely because no shortcut reached
    // the window.
    QTest::keyClick(edit2, Qt::Key_O, Qt::AltModifier);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), edit1);
  }

  void captionChangeRenamesItsEdit() {
    load(label("Label1", 40, 10, "Name") + edit("Edit1", 20, 30));
    control<TLabel>("Label1")->SetCaption(u"Salt & pepper");
    QCOMPARE(accessible(widget("Edit1"))->text(QAccessible::Name), QStringLiteral("Salt & pepper"));
  }

  // ------------------------------------------------------------- the form

  void formIsAWindowNamedByItsCaption() {
    load(QString());
    QAccessibleInterface* window = accessible(WindowOf(form.get()));
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Form"));
    // In a Qt window title "[*]" is the placeholder for the modified mark and is not shown as
    // written, so the accessible name must not simply repeat the displayed title.
    form->SetCaption(u"Draft [*] & notes");
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Draft [*] & notes"));
  }

  void bevelsAreLeftOutOfTheTree() {
    // Bevel1 (x 10..310, y 5..125) encloses the label, the edit and the button, while Bevel2 is
    // empty. Leaving out a bevel must not take the controls within its frame out of the tree.
    load(bevel("Bevel1", 10, 5, 300, 120) + label("Label1", 40, 10, "Name") + edit("Edit1", 20, 30) +
         bevel("Bevel2", 10, 130, 100, 40) + button("Button1", 20, 90));
    QObjectList tree;
    collect(accessible(WindowOf(form.get())), tree);
    for (const char* name : {"Label1", "Edit1", "Button1"}) QVERIFY2(tree.contains(widget(name)), name);
    for (const char* name : {"Bevel1", "Bevel2"}) QVERIFY2(!tree.contains(widget(name)), name);
  }

  // ------------------------------------------------------------- readouts

  void readoutIsAStatusDisplay_data() {
    QTest::addColumn<QString>("objects");
    QTest::addColumn<bool>("readout");  // of Label1
    // clang-format off
    QTest::newRow("alone in a bevel") << bevel("Bevel1", 10, 100, 170, 41) + label("Label1", 40, 110, "result") << true;
    // The role does not depend on the text: a readout that shows nothing yet is still a readout.
    QTest::newRow("alone in a bevel, empty") << bevel("Bevel1", 10, 100, 170, 41) + label("Label1", 40, 110, "")
                                             << true;
    QTest::newRow("no bevel") << label("Label1", 40, 110, "result") << false;
    // The bevel ends at x 50 and the label starts at 40, so its text runs past the right edge.
    QTest::newRow("reaching out of its bevel") << bevel("Bevel1", 10, 100, 40, 41) + label("Label1", 40, 110, "result")
                                               << false;
    QTest::newRow("sharing its bevel with an edit")
        << bevel("Bevel1", 10, 100, 300, 80) + label("Label1", 40, 110, "result") + edit("Edit1", 20, 150) << false;
    QTest::newRow("sharing its bevel with a label")
        << bevel("Bevel1", 10, 100, 300, 80) + label("Label1", 40, 110, "result") + label("Label2", 40, 150, "more")
        << false;
    // The bevel ends at y 141 and the edit starts at 160, so the label is alone in the frame. It
    // still names the edit below, and being a caption rules out being a readout.
    QTest::newRow("alone in a bevel but captioning an edit below it")
        << bevel("Bevel1", 10, 100, 170, 41) + label("Label1", 40, 110, "Name") + edit("Edit1", 20, 160) << false;
    // clang-format on
  }

  void readoutIsAStatusDisplay() {
    QFETCH(QString, objects);
    QFETCH(bool, readout);
    load(objects);
    // Checks the core's decision first and then the role Qt reports for it, so a failure shows
    // which side is wrong.
    QCOMPARE(control<TLabel>("Label1")->IsReadout(), readout);
    QCOMPARE(accessible(widget("Label1"))->role(), readout ? QAccessible::StatusBar : QAccessible::StaticText);
  }

  void readoutChangeIsAnnounced() {
    load(bevel("Bevel1", 10, 100, 170, 41) + label("Label1", 40, 110, "result"));
    auto* readout = control<TLabel>("Label1");
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(WindowOf(form.get())));
    // Created only after the window is up, so events from loading and showing the form are not
    // among those compared.
    AccessibleEvents events;
    readout->SetCaption(u"ACCEPTED");
    readout->SetCaption(u"ACCEPTED");  // unchanged: nothing to announce
    readout->SetCaption(u"    result");
    // Three calls give two announcements, in order, and the leading spaces of the last caption are
    // kept.
    QCOMPARE(events.namesAnnounced(WidgetOf(readout)), (QStringList{"ACCEPTED", "    result"}));
  }
};

TOOLKIT_TEST_MAIN(AccessibilityTest, QtAndToolkit)

#include "AccessibilityTest.moc"
