#pragma once
// What screen readers on Windows learn about the controls beyond what the
// system controls tell of themselves: the name of an edit (its caption
// label's text), the role and live setting of a label that reads out a
// result, and the announcement of that result. Names and roles are Microsoft
// Active Accessibility's dynamic annotations, which UI Automation's proxy
// for these controls reads too; the announcement is a live-region change
// event and, where the system has it (Windows 10 1709 and later), a UI
// Automation notification carrying the text.

#include "SystemHeaders.h"

#include <string>

namespace win32::screenreaders {

// The service starts only once a client first asks one of the program's
// windows for its accessible object (WM_GETOBJECT): starting COM and the
// annotation service costs a start without a screen reader a tenth of its
// time. Until then SetName and SetReadout do nothing, and the peers, which
// keep what they show, annotate their windows again once it has started
// (win32::ScreenReaderAsked). Start starts it (COM on the GUI thread;
// without it the annotations are left out), true the first time only;
// Finish ends it.
bool Start();
void Finish();

// Screen readers name `control` `name` (empty: its own name again).
void SetName(HWND control, const std::u16string& name);
// `label` is a status display whose changes are spoken (or no longer is).
void SetReadout(HWND label, bool readout);
// Says `text`, the new caption of the readout `label`.
void Announce(HWND label, const std::u16string& text);
// The window goes: its annotations go with it.
void Forget(HWND control);

}  // namespace win32::screenreaders
