#pragma once
// The Qt widgets that show the core's forms and controls, for code that
// drives them with Qt's own means: the in-process tests, which send them key
// and mouse events, grab their pictures and read what Qt's accessibility
// interfaces say of them. A program needs none of it.

#include "platform/Backend.h"

#include <QWidget>

namespace qt_backend {

// The widget that shows a control: a QLineEdit for an edit, a QLabel for a
// label, a QPushButton for a button, a QFrame for a bevel. Its object name is
// the control's name.
QWidget& WidgetOf(const backend::ControlPeer& peer);

// The top-level window that shows a form; its object name is the form's.
QWidget& WindowOf(const backend::FormPeer& peer);

// The page the form's controls live on, which fills the window (inside a
// scroll area once the form has controls).
QWidget& ClientAreaOf(const backend::FormPeer& peer);

}  // namespace qt_backend
