/*
 * Decodes both edits' texts from UTF-16 to code points on a click, captions the label with the
 * engine's verdict, and goes back to the neutral caption when either text changes.
 */
#include "TForm1.h"

#include "engine/Accept.h"

const QString TForm1::NeutralCaption = QStringLiteral("    result");
const QString TForm1::AcceptedCaption = QStringLiteral("ACCEPTED");
const QString TForm1::RejectedCaption = QStringLiteral("REJECTED");

TForm1::TForm1(QObject* owner) : TForm(owner) {}

void TForm1::Button1Click(TObject* /*Sender*/) {
  const QString input = Edit1->text();
  const QString expression = Edit2->text();
  // Expression first, though Edit1 holds the input: both are QString, so swapped arguments would
  // still compile.
  if (accept(expression, input) == 1) {
    res->SetCaption(AcceptedCaption);
  } else {
    res->SetCaption(RejectedCaption);
  }
}

std::int32_t TForm1::accept(const QString& expression, const QString& input) {
  return engine::accept(codePoints(expression), codePoints(input));
}

void TForm1::Edit1Change(TObject* /*Sender*/) { res->SetCaption(NeutralCaption); }

void TForm1::Edit2Change(TObject* /*Sender*/) { res->SetCaption(NeutralCaption); }

std::u32string codePoints(const QString& text) {
  std::u32string result;
  // Enough for any text, since a pair only shrinks two units to one.
  result.reserve(static_cast<std::size_t>(text.size()));
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t unit = text.at(i).unicode();
    // D83D DE00 becomes 1F600; the bound check stops a final high surrogate reading past the end.
    if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      result.push_back(static_cast<char32_t>(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode())));
      // Skips the low half, which would otherwise be added again.
      ++i;
    } else {
      result.push_back(static_cast<char32_t>(unit));
    }
  }
  return result;
}
