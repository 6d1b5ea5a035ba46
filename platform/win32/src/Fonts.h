#pragma once
// Fonts as a description stores them, made with GDI: the stored height,
// character set, face and style. A face the system lacks ("Myriad Web") is
// drawn in the first installed of its stand-ins; where a label was laid out
// in it, the stand-in is sized to the label's laid-out place.

#include "SystemHeaders.h"

#include "platform/Graphics.h"

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// An owned HFONT.
class Font {
public:
  Font() = default;
  explicit Font(HFONT font) : font_(font) {}
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  Font(Font&& other) noexcept : font_(other.font_) { other.font_ = nullptr; }
  Font& operator=(Font&& other) noexcept;
  ~Font();
  HFONT Get() const { return font_; }

private:
  HFONT font_ = nullptr;
};

// The face GDI is asked for: the stored one where it is installed, else its
// first installed stand-in (and whether it is one).
struct Face {
  std::wstring name;
  bool standIn = false;
};
Face FaceFor(std::u16string_view stored);
bool IsFaceInstalled(const std::wstring& face);

// The font of a stored font with its height scaled by `scale`. `cell` and
// `averageWidth`, when given, size it instead (a positive lfHeight and an
// lfWidth), as for a stand-in fitted to a place. `outline` asks GDI for an
// outline face (TrueType or OpenType) even where the face named is a bitmap
// one, which has only the sizes it was drawn at: on a scaled desktop the
// text is then as large as the scale makes it, and as crisp.
Font MakeFont(const TFont& font, double scale, std::optional<int> cell = std::nullopt, int averageWidth = 0,
              bool outline = false);

// A line's height in `font` (the cell: GDI's tmHeight, ascent plus
// descent), its average character width, and a text's width.
int CellHeightOf(HFONT font);
int AverageWidthOf(HFONT font);
double TextWidthOf(HFONT font, std::u16string_view text);

}  // namespace win32
