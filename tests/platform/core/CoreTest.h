#pragma once
// What the core's tests share: a fresh test backend for each test, so that
// what one test sets (descriptions, the screen's density, the executable's
// path, the message loop) and what it leaves (error boxes) does not reach the
// next; the core's values as GoogleTest prints them; and UTF-8 for messages.

#include "TestBackend.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// UTF-8 <-> the core's UTF-16 texts.
inline std::string str(std::u16string_view text) { return text::ToUtf8(text); }
inline std::u16string u16(std::string_view utf8) { return text::FromUtf8(utf8); }

// `text` with the one occurrence of `stored` replaced by `replacement`; a test
// that edits a description fails when the text it edits is not there once.
inline std::u16string ReplacedOnce(std::u16string text, std::u16string_view stored, std::u16string_view replacement) {
  const std::size_t at = text.find(stored);
  EXPECT_NE(at, std::u16string::npos) << "not in the description: " << str(stored);
  if (at == std::u16string::npos) return text;
  EXPECT_EQ(text.find(stored, at + 1), std::u16string::npos) << "more than once in the description: " << str(stored);
  return text.replace(at, stored.size(), replacement);
}

class CoreTest : public testing::Test {
protected:
  void SetUp() override { previous_ = backend::Install(std::make_unique<test_backend::TestServices>()); }
  void TearDown() override { backend::Install(std::move(previous_)); }

  static test_backend::TestServices& services() { return test_backend::Services(); }

private:
  std::unique_ptr<backend::Services> previous_;
};

// Printed as a test's message shows them.
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "Rect(" << r.Left() << ", " << r.Top() << ", " << r.Width() << " x " << r.Height() << ")";
}
inline void PrintTo(const Size& s, std::ostream* out) { *out << "Size(" << s.width << " x " << s.height << ")"; }
namespace Graphics {
inline void PrintTo(const TFont& f, std::ostream* out) {
  *out << "TFont(" << str(f.Name) << ", Height " << f.Height << ", Charset " << f.Charset << ", Color " << f.Color
       << ", Style " << f.Style.Bits() << ")";
}
}  // namespace Graphics
