#include "Fonts.h"

#include "Rules.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <utility>
#include <vector>

namespace win32 {

Font& Font::operator=(Font&& other) noexcept {
  if (this != &other) {
    if (font_) DeleteObject(font_);
    font_ = std::exchange(other.font_, nullptr);
  }
  return *this;
}

Font::~Font() {
  if (font_) DeleteObject(font_);
}

namespace {

// The faces descriptions name that Windows may lack, each with the faces
// that stand in for it, the closest first. Myriad is a narrow humanist sans
// serif: the narrow faces come first (Arial Narrow comes with Office,
// Liberation Sans Narrow is what Linux has, and Wine finds it there), then
// the sans serifs every Windows has. A stand-in is sized to where the layout
// put the text anyway (LabelWindow::SetOwnFont), so the choice is one of
// look; each has a bold cut of its own.
struct StandIns {
  const wchar_t* face;
  std::array<const wchar_t*, 6> faces;  // null after the last
};
constexpr StandIns standInTable[] = {
    {L"Myriad Web",
     {L"Arial Narrow", L"Liberation Sans Narrow", L"Segoe UI", L"Tahoma", L"Arial", L"Microsoft Sans Serif"}},
};

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// A memory DC compatible with the screen, for measuring: fonts measure on it
// as on any window of this (DPI-aware) process.
HDC MeasuringDC() {
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

// Selects a font into the measuring DC for as long as it lives.
class Selected {
public:
  explicit Selected(HFONT font)
      : old_(SelectObject(MeasuringDC(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT))) {}
  ~Selected() { SelectObject(MeasuringDC(), old_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

private:
  HGDIOBJ old_;
};

}  // namespace

bool IsFaceInstalled(const std::wstring& face) {
  // The faces asked about, a few at most, and whether each is there.
  static std::vector<std::pair<std::wstring, bool>> known;
  for (const auto& [name, installed] : known)
    if (name == face) return installed;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(query.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &query, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  known.emplace_back(face, found);
  return found;
}

Face FaceFor(std::u16string_view stored) {
  const std::wstring name(stored.begin(), stored.end());
  for (const StandIns& entry : standInTable) {
    if (_wcsicmp(entry.face, name.c_str()) != 0) continue;
    if (IsFaceInstalled(name)) return {name, false};
    for (const wchar_t* standIn : entry.faces)
      if (standIn && IsFaceInstalled(standIn)) return {standIn, true};
  }
  // Any other face is GDI's to find or substitute (MS Sans Serif is
  // Windows' own).
  return {name, false};
}

Font MakeFont(const TFont& font, double scale, std::optional<int> cell, int averageWidth, bool outline) {
  LOGFONTW lf{};
  lf.lfHeight =
      cell ? std::clamp(*cell, 1, int{geometry::largestFontPixels}) : rules::LogicalFontHeight(font.Height, scale);
  lf.lfWidth = averageWidth;
  lf.lfWeight = font.Style.Contains(Graphics::fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Style.Contains(Graphics::fsItalic) ? TRUE : FALSE;
  lf.lfUnderline = font.Style.Contains(Graphics::fsUnderline) ? TRUE : FALSE;
  lf.lfStrikeOut = font.Style.Contains(Graphics::fsStrikeOut) ? TRUE : FALSE;
  const Face face = FaceFor(font.Name);
  // The text is Unicode whatever the character set; a stand-in is asked for
  // in any, so that GDI does not pass it over for one stored for another face.
  lf.lfCharSet = static_cast<BYTE>(face.standIn ? DEFAULT_CHARSET : font.Charset);
  lf.lfOutPrecision = outline ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  wcsncpy(lf.lfFaceName, face.name.c_str(), LF_FACESIZE - 1);
  return Font(CreateFontIndirectW(&lf));
}

int CellHeightOf(HFONT font) {
  Selected selected(font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(MeasuringDC(), &metrics);
  return std::max(1, static_cast<int>(metrics.tmHeight));
}

int AverageWidthOf(HFONT font) {
  Selected selected(font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(MeasuringDC(), &metrics);
  return std::max(1, static_cast<int>(metrics.tmAveCharWidth));
}

double TextWidthOf(HFONT font, std::u16string_view text) {
  if (text.empty()) return 0;
  Selected selected(font);
  SIZE size{};
  // GDI measures at most an int's worth of characters at a time.
  double width = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t count = std::min<std::size_t>(text.size() - start, 1 << 20);
    GetTextExtentPoint32W(MeasuringDC(), reinterpret_cast<const wchar_t*>(text.data() + start), static_cast<int>(count),
                          &size);
    width += size.cx;
    start += count;
  }
  return width;
}

}  // namespace win32
