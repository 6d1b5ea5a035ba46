#pragma once
// What in-process window tests do to forms and controls as a user would, and
// where the Qt backend keeps what shows them: the widget of each control, the
// window and client area of each form, and the toolkit's texts and places as
// Qt's, for comparing and for printing when a comparison fails.

#include "platform/Forms.h"
#include "platform/qt/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace toolkit_test {

// ---------------------------------------------------------------- texts and places

inline QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }
inline std::u16string u16(const QString& text) { return text.toStdU16String(); }
inline QRect qrect(const Rect& r) { return QRect(r.Left(), r.Top(), r.Width(), r.Height()); }

// ---------------------------------------------------------------- the widgets

inline QWidget* WidgetOf(const TControl* control) { return &qt_backend::WidgetOf(control->Peer()); }
inline QLineEdit* WidgetOf(const TEdit* edit) {
  return qobject_cast<QLineEdit*>(WidgetOf(static_cast<const TControl*>(edit)));
}
inline QLabel* WidgetOf(const TLabel* label) {
  return qobject_cast<QLabel*>(WidgetOf(static_cast<const TControl*>(label)));
}
inline QPushButton* WidgetOf(const TButton* button) {
  return qobject_cast<QPushButton*>(WidgetOf(static_cast<const TControl*>(button)));
}
inline QFrame* WidgetOf(const TBevel* bevel) {
  return qobject_cast<QFrame*>(WidgetOf(static_cast<const TControl*>(bevel)));
}

// The form's top-level window, and the page its controls live on.
inline QWidget* WindowOf(const TForm* form) { return &qt_backend::WindowOf(form->Peer()); }
inline QWidget* ClientAreaOf(const TForm* form) { return &qt_backend::ClientAreaOf(form->Peer()); }

// The control of that name on the form and its widget; null when there is none.
inline QWidget* ControlWidget(const TForm* form, const QString& name) {
  const TControl* control = form->FindControl(u16(name));
  return control ? WidgetOf(control) : nullptr;
}

// The control of the form whose widget `widget` is; null for any other widget.
inline TControl* ControlOf(const TForm* form, const QWidget* widget) {
  for (TControl* control : form->Controls())
    if (WidgetOf(control) == widget) return control;
  return nullptr;
}

// The scroll area around a form's client area.
inline QScrollArea* ScrollAreaOf(const TForm* form) {
  for (QWidget* w = ClientAreaOf(form); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
  return nullptr;
}

// Shows the form's window and waits until it is active, as a window manager
// would make it.
inline bool ShowAndActivate(TForm* form) {
  form->Show();
  QWidget* window = WindowOf(form);
  window->activateWindow();
  const bool active = QTest::qWaitForWindowActive(window);
  QApplication::processEvents();
  return active;
}

// ---------------------------------------------------------------- the context menu

// Opens the edit's own context menu the way a right click does and hands it
// to `use` once it shows; `use` picks an entry or closes the menu.
inline void UseContextMenu(QLineEdit* edit, const std::function<void(QMenu*)>& use) {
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
inline QStringList ContextMenuEntries(QLineEdit* edit) {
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
inline void ChooseFromContextMenu(QLineEdit* edit, const QString& entry) {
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
