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

#include <functional>

namespace toolkit_test {

// The scroll area around a form's client area.
inline QScrollArea* ScrollAreaOf(TForm* form) {
  for (QWidget* w = form->ClientArea(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
  return nullptr;
}

// Opens the edit's own context menu the way a right click does and hands it
// to `use` once it shows; `use` picks an entry or closes the menu.
inline void UseContextMenu(TEdit* edit, const std::function<void(QMenu*)>& use) {
  QTimer::singleShot(0, edit, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) use(menu);
  });
  const QPoint at = edit->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &event);
  QApplication::processEvents();
}

// The entries of the edit's own context menu as shown ("&Undo\tCtrl+Z"),
// separators left out; the menu is closed again.
inline QStringList ContextMenuEntries(TEdit* edit) {
  QStringList entries;
  UseContextMenu(edit, [&](QMenu* menu) {
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) entries << action->text();
    menu->close();
  });
  return entries;
}

// Picks the enabled entry of the edit's own context menu with the given label
// ("Undo", "Paste", "Select All", ...) with the keyboard.
inline void ChooseFromContextMenu(TEdit* edit, const QString& entry) {
  bool chosen = false;
  QStringList available;
  UseContextMenu(edit, [&](QMenu* menu) {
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
  QVERIFY2(chosen, qPrintable(QStringLiteral("no enabled context menu entry \"%1\"; entries: %2")
                                  .arg(entry, available.join(QStringLiteral(", ")))));
}

}  // namespace toolkit_test
