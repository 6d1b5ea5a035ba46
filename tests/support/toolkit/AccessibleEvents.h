#pragma once
// What assistive technology sees of a form, in-process: the accessible tree
// and relations, and the accessibility events as a screen reader's bridge
// receives them.
// Qt sends them only while accessibility is active, and only the platform's
// bridge switches that on (when a screen reader is running); a test switches
// it on through the platform integration, as Qt's own accessibility tests do,
// and records the events instead of passing them to a bridge.

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <stdexcept>

class AccessibleEvents {
public:
  struct Event {
    QPointer<QObject> object;
    QAccessible::Event type;
    QString name;          // the sender's accessible name when the event was sent
    QString announcement;  // what an announcement event asked to be spoken
    bool polite = false;   // whether it waits for what is being spoken
  };

  AccessibleEvents() {
    platform()->setActive(true);
    QAccessible::installUpdateHandler(&AccessibleEvents::record);
    current() = this;
  }

  ~AccessibleEvents() {
    QAccessible::installUpdateHandler(nullptr);
    platform()->setActive(false);
    current() = nullptr;
  }

  AccessibleEvents(const AccessibleEvents&) = delete;
  AccessibleEvents& operator=(const AccessibleEvents&) = delete;

  // The names announced for `object` by name-change events, in order.
  QStringList namesAnnounced(const QObject* object) const {
    QStringList names;
    for (const Event& event : events)
      if (event.object == object && event.type == QAccessible::NameChanged) names << event.name;
    return names;
  }

  // The texts announced from `object` by announcement events, in order (Qt 6.8
  // on; before, Qt has no such event and this stays empty). An assertive
  // announcement, which interrupts speech, is marked "(assertive)".
  QStringList announcements(const QObject* object) const {
    QStringList texts;
    for (const Event& event : events)
      if (event.object == object && !event.announcement.isNull())
        texts << (event.polite ? event.announcement : event.announcement + QStringLiteral(" (assertive)"));
    return texts;
  }

  void clear() { events.clear(); }

  QList<Event> events;

private:
  static QPlatformAccessibility* platform() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility* accessibility = integration ? integration->accessibility() : nullptr;
    if (!accessibility)
      throw std::runtime_error("this Qt platform has no accessibility support; run the test on offscreen or xcb");
    return accessibility;
  }

  static AccessibleEvents*& current() {
    static AccessibleEvents* instance = nullptr;
    return instance;
  }

  static void record(QAccessibleEvent* event) {
    if (!current()) return;
    QAccessibleInterface* iface = event->accessibleInterface();
    Event recorded{event->object(), event->type(), iface ? iface->text(QAccessible::Name) : QString(), {}, false};
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
      const auto* announcement = static_cast<QAccessibleAnnouncementEvent*>(event);
      recorded.announcement = announcement->message();
      recorded.polite = announcement->politeness() == QAccessible::AnnouncementPoliteness::Polite;
    }
#endif
    current()->events.append(recorded);
  }
};

inline QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// The objects that `object` is related to by `relation`.
inline QObjectList related(QObject* object, QAccessible::Relation relation) {
  QObjectList objects;
  for (const auto& [other, kind] : accessible(object)->relations(relation)) objects << other->object();
  return objects;
}

// Every object in the accessible tree under `root`; each child's index reads
// back as the index it was found at.
inline void collect(QAccessibleInterface* root, QObjectList& into) {
  into << root->object();
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    QVERIFY2(child, "a child index with no interface");
    QCOMPARE(root->indexOfChild(child), i);
    collect(child, into);
  }
}
