#pragma once
// The forms the loading target fills, both with the handlers of the
// evaluator's window: TFuzzForm publishes no fields, so that a description of
// any objects loads and is laid out; TFuzzFieldsForm publishes the evaluator's
// fields, so that descriptions like the program's bind them (and one that
// leaves a field without its control is refused). Each handler counts its
// calls, so the target can check that none ran while loading.

#include "platform/Forms.h"

class TFuzzForm : public TForm {
public:
  using TForm::TForm;

  int calls = 0;

  T_HANDLER(Button1Click) { ++calls; }
  T_HANDLER(Edit1Change) { ++calls; }
  T_HANDLER(Edit2Change) { ++calls; }
  // Not a handler: not published, and of another signature.
  void WrongHandler(int) {}
};

class TFuzzFieldsForm : public TFuzzForm {
public:
  using TFuzzForm::TFuzzForm;

  T_FIELD(TEdit, Edit1);
  T_FIELD(TEdit, Edit2);
  T_FIELD(TLabel, Label1);
  T_FIELD(TLabel, res);
  T_FIELD(TButton, Button1);
  T_FIELD(TBevel, Bevel1);
};
