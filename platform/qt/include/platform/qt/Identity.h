#pragma once
// The program's identity on the desktop, compiled into its executable by
// add_application_identity: its application id and its window icon, served to
// Qt as the pixels were stored (IconPixels.h). The Qt backend applies it when it
// starts; it is here on its own so that it can be tested without starting
// anything.

#include <QByteArray>
#include <QIcon>
#include <QString>

// The id names the program's desktop entry, icon and metainfo; the icon holds
// every size that was compiled in. Both are empty for a program built without
// an identity (the toolkit's tests).
struct ApplicationIdentity {
  QString id;
  QIcon icon;
};

// Reads the identity under ":/application/" ("id" and "icon.argb").
ApplicationIdentity CompiledIdentity();

// An icon served from `pixels` laid out as IconPixels.h says, read in place:
// a stored size is handed out as stored, and a window's icon property takes
// it as it is; other sizes are scaled down from the nearest larger one (never
// up). The icon has the sizes icon_pixels::ReadSizes finds, and is null when
// there are none.
QIcon IconFromWindowPixels(const QByteArray& pixels);

// Makes `identity` the running application's: desktop file name (so docks
// match windows to the entry) and window icon (every window and message box
// carries it). Leaves what `identity` lacks as it is.
void ApplyIdentity(const ApplicationIdentity& identity);
