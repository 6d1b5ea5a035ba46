#pragma once
// Quorrin's main window: an input, a wildcard expression, an "Evaluate"
// button and the verdict label. The layout lives in the stored description
// (evaluator/Form1.form); this class adds the published controls and the
// handlers.

#include "platform/Forms.h"

#include <cstdint>
#include <string>

class TForm1 : public TForm {
public:
  using TForm::TForm;

  T_FIELD(TEdit, Edit1);      // the input
  T_FIELD(TLabel, Label1);    // "Input"
  T_FIELD(TEdit, Edit2);      // the wildcard expression
  T_FIELD(TLabel, Label2);    // "Expression"
  T_FIELD(TButton, Button1);  // "Evaluate"
  T_FIELD(TLabel, res);       // the verdict
  T_FIELD(TBevel, Bevel1);    // frame around the verdict
  T_FIELD(TBevel, Bevel2);    // frame around the edits and the button

  // The verdict captions, character for character.
  static const std::u16string NeutralCaption;   // "    result"
  static const std::u16string AcceptedCaption;  // "ACCEPTED"
  static const std::u16string RejectedCaption;  // "REJECTED"

  // Evaluates the input (Edit1) against the expression (Edit2) and shows the
  // verdict. An exception from the matcher passes on untouched: the label
  // keeps its caption and the edits their texts.
  T_HANDLER(Button1Click);

  // 1 when the whole input matches the whole expression, otherwise 0. Throws
  // engine::CapacityError for an expression that does not fit the matcher.
  std::int32_t accept(const std::u16string& expression, const std::u16string& input);

  // Any user change to either text brings back the neutral caption.
  T_HANDLER(Edit1Change);
  T_HANDLER(Edit2Change);
};

// The code points of a UTF-16 text. A surrogate pair becomes one code point;
// a lone surrogate is kept as its own value, never replaced, so every
// character the edit holds reaches the matcher as it stands.
std::u32string codePoints(std::u16string_view text);
