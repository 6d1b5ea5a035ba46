#pragma once
// The forms the loading target fills, both with the handlers of the
// evaluator's window: TFuzzForm publishes no fields, so that a description of
// any objects loads and is laid out; TFuzzFieldsForm publishes the evaluator's
// fields, so that descriptions like the program's bind them (and one that
// leaves a field without its control is refused).

#include "platform/Forms.h"

class TFuzzForm : public TForm {
  Q_OBJECT

public slots:
  void Button1Click(TObject*) {}
  void Edit1Change(TObject*) {}
  void Edit2Change(TObject*) {}
  void WrongHandler(int) {}
};

class TFuzzFieldsForm : public TFuzzForm {
  Q_OBJECT
  Q_PROPERTY(TEdit* Edit1 MEMBER Edit1)
  Q_PROPERTY(TEdit* Edit2 MEMBER Edit2)
  Q_PROPERTY(TLabel* Label1 MEMBER Label1)
  Q_PROPERTY(TLabel* res MEMBER res)
  Q_PROPERTY(TButton* Button1 MEMBER Button1)
  Q_PROPERTY(TBevel* Bevel1 MEMBER Bevel1)

public:
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* res = nullptr;
  TButton* Button1 = nullptr;
  TBevel* Bevel1 = nullptr;
};
