/*
 * Keeps the minimum size of a container widget at the right and bottom reach of its child widgets
 * that are not hidden. Child events put the page as an event filter on child widgets or take it
 * off again, and the filter measures anew when one of them moves, resizes, shows or hides.
 */
#include "ClientPage.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>

ClientPage::ClientPage() {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

bool ClientPage::event(QEvent* e) {
  if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
    auto* child = static_cast<QChildEvent*>(e)->child();
    if (child->isWidgetType()) {
      if (e->type() == QEvent::ChildAdded)
        child->installEventFilter(this);
      else
        child->removeEventFilter(this);
      updateExtent();
    }
  }
  return QWidget::event(e);
}

bool ClientPage::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      updateExtent();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

void ClientPage::updateExtent() {
  int right = 0;
  int bottom = 0;
  for (QObject* object : children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || widget->isHidden()) continue;
    const QRect r = widget->geometry();
    right = std::max(right, r.x() + r.width());
    bottom = std::max(bottom, r.y() + r.height());
  }
  // With no child left to count this is 0 x 0, which lifts the minimum.
  const QSize extent(right, bottom);
  if (extent != minimumSize()) setMinimumSize(extent);
}
