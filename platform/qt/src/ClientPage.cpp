/*
 * Keeps a page's minimum size equal to the area its non-hidden children reach, measuring again
 * whenever a child widget is added, removed, moved, resized, shown or hidden.
 */
#include "ClientPage.h"

#include "platform/Geometry.h"

#include <QChildEvent>
#include <QEvent>

namespace qt_backend {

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
      // Qt has already taken a removed child out of children(), so the extent can shrink here.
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
  // The base filter returns false, so the child still receives the event.
  return QWidget::eventFilter(watched, e);
}

void ClientPage::updateExtent() {
  QSize extent(0, 0);
  for (QObject* object : children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || widget->isHidden()) continue;
    const QRect box = widget->geometry();
    const Size reach = geometry::reach(Rect(box.x(), box.y(), box.width(), box.height()));
    // Each axis grows separately: reaches of 100x20 and 40x80 give 100x80.
    extent = extent.expandedTo(QSize(reach.width, reach.height));
  }
  if (extent != minimumSize()) setMinimumSize(extent);
}

}  // namespace qt_backend
