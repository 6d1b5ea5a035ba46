// Quorrin's window as a screen reader's bridge reads it, in-process on the
// offscreen platform: names, roles and relations from the stored layout, and
// the announcements when the verdict changes.

#include "AccessibleEvents.h"
#include "TForm1.h"
#include "ToolkitTestMain.h"
#include "WidgetHelpers.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

using toolkit_test::qs;
using toolkit_test::WidgetOf;
using toolkit_test::WindowOf;

class QuorrinAccessibilityTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TApplication> app;
  TForm1* form = nullptr;

  QWidget* w(const TControl* control) const { return WidgetOf(control); }

private slots:
  void initTestCase() {
    static int argc = 1;
    static char name[] = "test_quorrin_accessibility";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<TApplication>(argc, argv);
  }

  void init() {
    TForm1* created = nullptr;
    app->CreateForm(created);
    form = created;
    QVERIFY(form != nullptr);
    QVERIFY(toolkit_test::ShowAndActivate(form));
  }

  void cleanup() {
    delete form;
    form = nullptr;
  }

  void cleanupTestCase() { app.reset(); }

  void namesRolesAndRelations_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("window") << "Form1" << QAccessible::Window << "Form1";
    QTest::newRow("input") << "Edit1" << QAccessible::EditableText << "Input";
    QTest::newRow("expression") << "Edit2" << QAccessible::EditableText << "Expression";
    QTest::newRow("input's caption") << "Label1" << QAccessible::StaticText << "Input";
    QTest::newRow("expression's caption") << "Label2" << QAccessible::StaticText << "Expression";
    QTest::newRow("button") << "Button1" << QAccessible::Button << "Evaluate";
    QTest::newRow("verdict") << "res" << QAccessible::StatusBar << "    result";
  }

  void namesRolesAndRelations() {
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QObject* object = control == qs(form->Name()) ? static_cast<QObject*>(WindowOf(form))
                                                  : toolkit_test::ControlWidget(form, control);
    QVERIFY(object);
    QCOMPARE(accessible(object)->role(), role);
    QCOMPARE(accessible(object)->text(QAccessible::Name), name);
  }

  void editsAreLabelledByTheirCaptions() {
    QCOMPARE(related(w(form->Edit1), QAccessible::Label), QObjectList{w(form->Label1)});
    QCOMPARE(related(w(form->Edit2), QAccessible::Label), QObjectList{w(form->Label2)});
    QCOMPARE(related(w(form->Label1), QAccessible::Labelled), QObjectList{w(form->Edit1)});
    QCOMPARE(related(w(form->Label2), QAccessible::Labelled), QObjectList{w(form->Edit2)});
  }

  void treeHoldsTheControlsAndNoBevels() {
    QObjectList tree;
    collect(accessible(WindowOf(form)), tree);
    for (const TControl* control : std::initializer_list<const TControl*>{form->Edit1, form->Label1, form->Edit2,
                                                                          form->Label2, form->Button1, form->res})
      QVERIFY2(tree.contains(w(control)), qPrintable(qs(control->Name())));
    QVERIFY(!tree.contains(w(form->Bevel1)));
    QVERIFY(!tree.contains(w(form->Bevel2)));
  }

  // Each new caption of the verdict, after "Evaluate" or an edit, is sent as
  // a name change of the verdict carrying the new caption.
  void verdictChangesAreAnnounced() {
    AccessibleEvents events;
    QTest::mouseClick(w(form->Button1), Qt::LeftButton);
    QCOMPARE(events.namesAnnounced(w(form->res)), QStringList{"ACCEPTED"});

    events.clear();
    QTest::mouseClick(w(form->Button1), Qt::LeftButton);  // the same verdict again: nothing new
    QCOMPARE(events.namesAnnounced(w(form->res)), QStringList{});

    w(form->Edit2)->setFocus();
    QTest::keyClick(w(form->Edit2), Qt::Key_X);
    QCOMPARE(events.namesAnnounced(w(form->res)), QStringList{"    result"});

    events.clear();
    QTest::mouseClick(w(form->Button1), Qt::LeftButton);
    QCOMPARE(events.namesAnnounced(w(form->res)), QStringList{"REJECTED"});
  }

  // Where Qt can announce, every verdict that Evaluate sets is spoken, politely,
  // from the verdict itself: the same verdict again too, as the user asked
  // again; the neutral caption that editing brings back is not.
  void verdictIsSpokenAfterEachEvaluation() {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QSKIP("Qt before 6.8 has no announcement event; screen readers get the name changes only");
#endif
    AccessibleEvents events;
    QTest::mouseClick(w(form->Button1), Qt::LeftButton);
    w(form->Button1)->setFocus();
    QTest::keyClick(w(form->Button1), Qt::Key_Return);
    QCOMPARE(events.announcements(w(form->res)), (QStringList{"ACCEPTED", "ACCEPTED"}));

    events.clear();
    w(form->Edit2)->setFocus();
    QTest::keyClicks(w(form->Edit2), "x");
    QTest::keyClick(w(form->Edit2), Qt::Key_Backspace);
    QTest::keyClick(w(form->Edit1), Qt::Key_Z);
    QCOMPARE(qs(form->res->Caption()), QStringLiteral("    result"));
    QCOMPARE(events.announcements(w(form->res)), QStringList{});

    QTest::keyClick(w(form->Edit2), Qt::Key_X);
    QTest::mouseClick(w(form->Button1), Qt::LeftButton);
    QCOMPARE(events.announcements(w(form->res)), QStringList{"REJECTED"});
    // Nothing else in the window announces anything.
    QStringList all;
    for (const auto& event : events.events)
      if (!event.announcement.isNull()) all << event.announcement;
    QCOMPARE(all, QStringList{"REJECTED"});
  }
};

TOOLKIT_TEST_MAIN(QuorrinAccessibilityTest, QtOnly)

#include "test_quorrin_accessibility.moc"
