#pragma once
// What in-process window tests do to forms and controls as a user would, and
// where Qt keeps what the toolkit builds.

#include "platform/Forms.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QObject>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace toolkit_test {

// The scroll area around a form's client area.
inline QScrollArea* ScrollAreaOf(TForm* form) {
  for (QWidget* w = form->ClientArea(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
  return nullptr;
}

// Opens the edit's own context menu the way a right click does and returns
// its entries as shown ("&Undo\tCtrl+Z"), separators left out; the menu is
// closed again.
inline QStringList ContextMenuEntries(TEdit* edit) {
  QStringList entries;
  QTimer::singleShot(0, edit, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) entries << action->text();
    menu->close();
  });
  const QPoint at = edit->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &event);
  QApplication::processEvents();
  return entries;
}

// Opens the edit's own context menu the way a right click does and picks the
// enabled entry with the given label ("Undo", "Paste", "Select All", ...)
// with the keyboard.
inline void ChooseFromContextMenu(TEdit* edit, const QString& entry) {
  bool chosen = false;
  QStringList available;
  QTimer::singleShot(0, edit, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      const QString label = action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
      available << label + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
      if (label == entry && action->isEnabled()) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
        return;
      }
    }
    menu->close();
  });
  const QPoint at = edit->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &event);
  QApplication::processEvents();
  QVERIFY2(chosen, qPrintable(QStringLiteral("no enabled context menu entry \"%1\"; entries: %2")
                                  .arg(entry, available.join(QStringLiteral(", ")))));
}

}  // namespace toolkit_test
