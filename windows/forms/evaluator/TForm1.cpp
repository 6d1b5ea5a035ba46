/*
 * Converts both edit texts to code points, passes them to the engine's matcher and shows the
 * verdict in one label, which goes neutral again once either text changes.
 */
#include "TForm1.h"

#include "engine/Accept.h"

const std::u16string TForm1::NeutralCaption = u"    result";
const std::u16string TForm1::AcceptedCaption = u"ACCEPTED";
const std::u16string TForm1::RejectedCaption = u"REJECTED";

void TForm1::Button1Click(TObject* /*Sender*/) {
  const std::u16string input = Edit1->Text();
  const std::u16string expression = Edit2->Text();
  // Both parameters have the same type, so swapped arguments would still compile; the expression
  // goes first.
  if (accept(expression, input) == 1) {
    res->SetCaption(AcceptedCaption);
  } else {
    res->SetCaption(RejectedCaption);
  }
}

std::int32_t TForm1::accept(const std::u16string& expression, const std::u16string& input) {
  return engine::accept(codePoints(expression), codePoints(input));
}

void TForm1::Edit1Change(TObject* /*Sender*/) { res->SetCaption(NeutralCaption); }

void TForm1::Edit2Change(TObject* /*Sender*/) { res->SetCaption(NeutralCaption); }

std::u32string codePoints(std::u16string_view text) {
  std::u32string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const text::CodePoint c = text::CodePointAt(text, i);
    result.push_back(c.value);
    // A surrogate pair advances two units: "a" plus one pair moves i through 0, 1, 3 and yields
    // two code points.
    i += c.units;
  }
  return result;
}
