// Forms as a screen reader meets them. Qt describes most controls well by
// itself (an edit's text and caret, a button's caption and action); the toolkit
// adds what only the layout tells:
//
// - A form is a window (role Window, which AT-SPI reports as "frame") named by
//   its caption.
// - An edit is named by the label that captions it, and the two are related
//   (labelled-by / label-for). The stored forms carry no such link, so it is
//   read off the layout: see CaptionRule below.
// - A label that reads out a result is a status display (role StatusBar),
//   whose changes of caption are sent as name changes; where Qt can announce
//   (6.8 on), the caption a button's click sets is also announced, politely,
//   so a screen reader speaks the outcome: see ReadoutRule below.
// - Bevels are decoration: they are left out of the accessible tree, so a
//   reader does not stop on empty, unnamed frames.
//
// Everything here is description only: no focus, key, caption, place or
// painting changes.

#include "Accessibility.h"

#include "platform/Controls.h"
#include "platform/FormHost.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QtGlobal>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Set on a label that ReadoutRule found to read out a result.
constexpr char kReadoutProperty[] = "accessibleReadout";

bool isReadout(const QWidget* label) { return label->property(kReadoutProperty).toBool(); }

// Has a screen reader speak a readout's caption as a polite announcement (it
// waits for what is being spoken). Qt has the event from 6.8; before, a
// screen reader only gets the name change.
void announce(TLabel* readout, const QString& caption) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  if (!QAccessible::isActive()) return;
  QAccessibleAnnouncementEvent event(readout, caption);
  event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
  QAccessible::updateAccessibility(&event);
#else
  Q_UNUSED(readout);
  Q_UNUSED(caption);
#endif
}

// ---------------------------------------------------------------- interfaces

// A form: a window named by its caption. The form is asked for it each time:
// while it is being destroyed (and hides, which a screen reader hears of) it
// is a form no longer, and has no caption to give.
class FormInterface : public QAccessibleWidget {
public:
  explicit FormInterface(QWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      if (const FormHost* form = qobject_cast<FormHost*>(widget())) return form->Caption();
    }
    return QAccessibleWidget::text(t);
  }
};

// A label: static text named by its caption, related to the control it
// captions; a status display when it reads out a result. The role is read
// each time, so it holds whenever Qt first asked for the interface.
class LabelInterface : public QAccessibleWidget {
public:
  explicit LabelInterface(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QAccessible::Role role() const override {
    return isReadout(widget()) ? QAccessible::StatusBar : QAccessible::StaticText;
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
  TLabel* label() const { return static_cast<TLabel*>(widget()); }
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
      if (child && !qobject_cast<TBevel*>(child->object())) children.push_back(child);
    }
    return children;
  }
};

// Asked for each class of an object in turn, most derived first, before Qt's
// own factory (installed earlier); a null answer passes the question on. A
// form is known by the interface it implements, whatever its class.
QAccessibleInterface* interfaceFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (qobject_cast<FormHost*>(object)) return new FormInterface(static_cast<QWidget*>(object));
  if (className == QLatin1String("TLabel")) return new LabelInterface(static_cast<TLabel*>(object));
  // Reached only by widgets of no more specific class that anyone describes.
  if (className == QLatin1String("QWidget")) return new ContainerInterface(static_cast<QWidget*>(object));
  return nullptr;
}

// ---------------------------------------------------------------- rules

struct Laid {
  QWidget* widget;
  QRect box;  // in the page's coordinates
};

// The length two ranges [a1, a2) and [b1, b2) share.
int overlap(int a1, int a2, int b1, int b2) { return std::min(a2, b2) - std::max(a1, b1); }

// CaptionRule: which label names which edit. A label captions an edit when it
// lies
//   - directly above the edit (its bottom edge at or above the edit's top
//     edge) and the two overlap horizontally, or
//   - directly to the left of the edit (its right edge at or left of the
//     edit's left edge) and the two overlap vertically,
// and no other edit or button lies in the strip between the two, where the
// label would caption that control instead. The distance is the gap between
// the facing edges. The nearest pairs are taken first, and each label
// captions at most one edit and each edit has at most one caption: so a label
// over two stacked edits names the upper one, and of two labels above an
// edit the lower one names it. Equal distances go to the edit, then the
// label, that comes first in stored order. Hidden controls and labels with
// an empty caption take no part.
//
// Why: this is how a person reads such a form, and how the forms this
// toolkit shows are laid out (a caption above or before its field, both
// centred or aligned on it). A label anywhere else (below, to the right, off
// to the side) is not taken for a caption.
void applyCaptionRule(const std::vector<Laid>& labels, const std::vector<Laid>& edits,
                      const std::vector<Laid>& blockers) {
  struct Candidate {
    int gap;
    std::size_t edit;
    std::size_t label;
  };
  std::vector<Candidate> candidates;
  for (std::size_t e = 0; e < edits.size(); ++e) {
    const QRect edit = edits[e].box;
    for (std::size_t l = 0; l < labels.size(); ++l) {
      const QRect label = labels[l].box;
      QRect strip;
      int gap = -1;
      const int across = overlap(label.left(), label.left() + label.width(), edit.left(), edit.left() + edit.width());
      const int down = overlap(label.top(), label.top() + label.height(), edit.top(), edit.top() + edit.height());
      if (label.top() + label.height() <= edit.top() && across > 0) {
        gap = edit.top() - (label.top() + label.height());
        strip = QRect(std::max(label.left(), edit.left()), label.top() + label.height(), across, gap);
      } else if (label.left() + label.width() <= edit.left() && down > 0) {
        gap = edit.left() - (label.left() + label.width());
        strip = QRect(label.left() + label.width(), std::max(label.top(), edit.top()), gap, down);
      }
      if (gap < 0) continue;
      const bool blocked = std::any_of(blockers.begin(), blockers.end(), [&](const Laid& other) {
        return other.widget != edits[e].widget && other.box.intersects(strip);
      });
      if (!blocked) candidates.push_back({gap, e, l});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.gap, a.edit, a.label) < std::tie(b.gap, b.edit, b.label);
  });
  std::vector<bool> editTaken(edits.size(), false);
  std::vector<bool> labelTaken(labels.size(), false);
  for (const Candidate& c : candidates) {
    if (editTaken[c.edit] || labelTaken[c.label]) continue;
    editTaken[c.edit] = labelTaken[c.label] = true;
    static_cast<TLabel*>(labels[c.label].widget)->SetCaptionFor(edits[c.edit].widget);
  }
}

// ReadoutRule: a label that captions nothing and stands alone inside a bevel
// (it lies wholly within the bevel, and no other control reaches into the
// bevel) reads out a result: a sunken well holding one text is how these
// forms show an outcome, such as a verdict. Its role is a status display,
// the role screen readers look for to read a window's status, and Qt
// sends each change of its caption as a change of its name. The caption a
// button's click sets (the outcome of a command) is announced as well, each
// time, even when it is the caption already shown; one set otherwise (the
// neutral caption editing brings back) is not.
void applyReadoutRule(const std::vector<Laid>& labels, const std::vector<Laid>& others,
                      const std::vector<Laid>& bevels) {
  for (const Laid& label : labels) {
    auto* tlabel = static_cast<TLabel*>(label.widget);
    if (tlabel->CaptionFor()) continue;
    const bool alone = std::any_of(bevels.begin(), bevels.end(), [&](const Laid& bevel) {
      if (!bevel.box.contains(label.box)) return false;
      const auto reaches = [&](const Laid& other) {
        return other.widget != label.widget && other.box.intersects(bevel.box);
      };
      return std::none_of(labels.begin(), labels.end(), reaches) && std::none_of(others.begin(), others.end(), reaches);
    });
    tlabel->setProperty(kReadoutProperty, alone);
    QObject::disconnect(tlabel, &TLabel::CaptionSetByCommand, tlabel, nullptr);
    if (alone)
      QObject::connect(tlabel, &TLabel::CaptionSetByCommand, tlabel,
                       [tlabel](const QString& caption) { announce(tlabel, caption); });
  }
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(interfaceFactory);
}

void DescribeForAccessibility(const FormHost& form) {
  std::vector<Laid> labels, captions, edits, inputs, bevels;
  for (QObject* object : form.ClientArea()->children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || widget->isHidden()) continue;
    const Laid laid{widget, widget->geometry()};
    if (auto* label = qobject_cast<TLabel*>(widget)) {
      labels.push_back(laid);
      if (!label->Caption().isEmpty()) captions.push_back(laid);
    } else if (qobject_cast<TEdit*>(widget)) {
      edits.push_back(laid);
      inputs.push_back(laid);
    } else if (qobject_cast<TButton*>(widget)) {
      inputs.push_back(laid);
    } else if (qobject_cast<TBevel*>(widget)) {
      bevels.push_back(laid);
    }
  }
  applyCaptionRule(captions, edits, inputs);
  applyReadoutRule(labels, inputs, bevels);
}
