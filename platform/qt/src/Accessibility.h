#pragma once
// What the Qt backend tells assistive technology (screen readers) about its
// forms, through Qt's accessibility interfaces. Internal to the Qt backend.

namespace qt_backend {

// Installs the backend's accessible interfaces for forms, labels and the
// containers holding controls. Safe to call more than once; needs the
// QApplication, and must run before the first form is loaded so that no
// control is described by Qt's defaults first.
void InstallAccessibility();

}  // namespace qt_backend
