// Forms as a screen reader meets them. Qt describes most controls well by
// itself (an edit's text and caret, a button's caption and action); the
// backend adds what the core read off the layout (its CaptionRule and
// ReadoutRule, core/src/Layout.cpp):
//
// - A form is a window (role Window, which AT-SPI reports as "frame") named by
//   its caption.
// - An edit is named by the label that captions it, and the two are related
//   (labelled-by / label-for).
// - A label that reads out a result is a status display (role StatusBar),
//   whose changes of caption Qt sends as name changes; where Qt can announce
//   (6.8 on), the caption a button's click sets is also announced, politely,
//   so a screen reader speaks the outcome (LabelWidget::Announce).
// - Bevels are decoration: they are left out of the accessible tree, so a
//   reader does not stop on empty, unnamed frames.
//
// Everything here is description only: no focus, key, caption, place or
// painting changes.

#include "Accessibility.h"

#include "Controls.h"
#include "Form.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <vector>

namespace qt_backend {

namespace {

// ---------------------------------------------------------------- interfaces

// A form: a window named by its caption. The form is asked for it each time:
// while it is being destroyed (and hides, which a screen reader hears of) it
// is a form no longer, and has no caption to give.
class FormInterface : public QAccessibleWidget {
public:
  explicit FormInterface(QWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      if (const auto* form = qobject_cast<const FormWindow*>(widget())) return form->Caption();
    }
    return QAccessibleWidget::text(t);
  }
};

// A label: static text named by its caption, related to the control it
// captions; a status display when it reads out a result. The role is read
// each time, so it holds whenever Qt first asked for the interface.
class LabelInterface : public QAccessibleWidget {
public:
  explicit LabelInterface(LabelWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QAccessible::Role role() const override {
    return label()->IsReadout() ? QAccessible::StatusBar : QAccessible::StaticText;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return label()->Caption();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    if (match & QAccessible::Labelled) {
      if (QWidget* control = label()->CaptionFor()) {
        if (QAccessibleInterface* other = QAccessible::queryAccessibleInterface(control))
          found.append({other, QAccessible::Labelled});
      }
    }
    return found;
  }

private:
  LabelWidget* label() const { return static_cast<LabelWidget*>(widget()); }
};

// A plain container (the page a form's controls live on, a scroll area's
// viewport): Qt's own description, less the bevels among its children.
class ContainerInterface : public QAccessibleWidget {
public:
  explicit ContainerInterface(QWidget* widget) : QAccessibleWidget(widget) {}

  int childCount() const override { return static_cast<int>(shown().size()); }

  QAccessibleInterface* child(int index) const override {
    const auto children = shown();
    return index >= 0 && index < static_cast<int>(children.size()) ? children[static_cast<std::size_t>(index)]
                                                                   : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto children = shown();
    const auto at = std::find(children.begin(), children.end(), child);
    return at == children.end() ? -1 : static_cast<int>(at - children.begin());
  }

private:
  std::vector<QAccessibleInterface*> shown() const {
    std::vector<QAccessibleInterface*> children;
    const int count = QAccessibleWidget::childCount();
    for (int i = 0; i < count; ++i) {
      QAccessibleInterface* child = QAccessibleWidget::child(i);
      if (child && !qobject_cast<BevelWidget*>(child->object())) children.push_back(child);
    }
    return children;
  }
};

// Asked for each class of an object in turn, most derived first, before Qt's
// own factory (installed earlier); a null answer passes the question on. A
// form's window is a FormWindow, whatever the form's class.
QAccessibleInterface* interfaceFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (qobject_cast<FormWindow*>(object)) return new FormInterface(static_cast<QWidget*>(object));
  if (className == QLatin1String(LabelWidget::staticMetaObject.className()))
    return new LabelInterface(static_cast<LabelWidget*>(object));
  // Reached only by widgets of no more specific class that anyone describes.
  if (className == QLatin1String("QWidget")) return new ContainerInterface(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(interfaceFactory);
}

}  // namespace qt_backend
