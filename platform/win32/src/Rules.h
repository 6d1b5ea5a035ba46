#pragma once
// The Win32 backend's decisions that need no window: how the program starts
// (from the show command it was given), where a bevel's lines go, which
// control Tab moves to, how far a client area scrolls, how a stand-in face is
// sized to the place of the face it replaces, how a stored font height
// becomes a GDI one, and how logical pixels become a monitor's. Plain C++, so that the rules are tested on their own.

#include "platform/Geometry.h"

#include <array>
#include <cstddef>
#include <optional>

namespace win32::rules {

// How the main window first shows: the show command a program was started
// with (STARTUPINFO's wShowWindow, when STARTF_USESHOWWINDOW is set) decides.
// 3 (SW_SHOWMAXIMIZED) opens it maximised, 7 (SW_SHOWMINNOACTIVE) minimised
// to its taskbar button without activating it; any other value, or none,
// opens it at its stored place and size.
enum class StartState { Normal, Maximized, Minimized };
StartState StartStateFor(std::optional<int> showCommand);

// A sunken bevel's four lines in its box: shadow along the left and top
// edges, leaving the far corners to the highlight along the right and bottom
// edges. Empty boxes draw nothing.
struct BevelLines {
  std::array<Rect, 2> shadow;     // left, top
  std::array<Rect, 2> highlight;  // right, bottom
  bool visible = false;
};
BevelLines BevelLinesFor(const Rect& box);

// The next control Tab (or Shift+Tab, `backwards`) moves to among `count`
// controls in tab order, from the one at `current` (nullopt: none of them
// has the focus, and Tab enters the first, Shift+Tab the last). Cycles at
// both ends. nullopt when there is none.
std::optional<std::size_t> NextInTabOrder(std::size_t count, std::optional<std::size_t> current, bool backwards);

// A scroll position kept within what there is to scroll: from 0 to the
// content's extent less the visible part (0 when all of it shows).
int ClampScroll(int position, int content, int visible);

// A GDI font height (LOGFONT's lfHeight) for a stored height scaled by
// `scale`: negative for a character height, positive for a cell, as the
// description stores it, and never 0 (0 would ask GDI for its default size).
// At most geometry::largestFontPixels either way.
int LogicalFontHeight(int storedHeight, double scale);

// The toolkit's places, sizes and fonts are logical pixels, 96 to the inch
// whatever the desktop's scale; a window shows them at its monitor's density,
// so the desktop's scale (dpi / 96) scales the whole window alike.
inline constexpr int logicalDpi = 96;
// The density a window shows at, from what the system reported: no answer (0
// or below) is the logical density; an answer is kept within 24 and 960 dpi
// (25 % to 1000 %).
int UsableDpi(int reported);
// A logical position or length in physical pixels at `dpi`, halves away from
// zero, kept within an int.
int ToPhysical(int logical, int dpi);
// Logical bounds in physical pixels at `dpi`: the corners scaled and the size
// taken between them (geometry::scaled), so that controls that touch still
// touch.
Rect ToPhysical(const Rect& logical, int dpi);
// A physical length at `dpi` in logical pixels, halves away from zero.
int ToLogical(int physical, int dpi);

// A stand-in face sized to the place a label was laid out in with the face
// it replaces: the cell height the layout gives each line, and the average
// character width (LOGFONT's lfWidth) that makes the caption as wide as laid
// out, from the width `measured` in the stand-in made with the average width
// `average` (GDI condenses a face in proportion to it). Nothing to fit (no
// lines, no width, no measure) gives nullopt.
struct StandInSize {
  int cellHeight;
  int averageWidth;
};
std::optional<StandInSize> StandInSizeFor(const Size& laidOut, int lines, double measured, int average);

}  // namespace win32::rules
