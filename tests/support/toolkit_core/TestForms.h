#pragma once
// Small forms for the toolkit's tests, on any backend: one with a control of
// each kind and handlers that count their calls, and some with no usable
// description of their own.

#include "platform/Forms.h"

#include <new>
#include <stdexcept>
#include <string>

class TTestForm : public TForm {
public:
  using TForm::TForm;

  T_FIELD(TEdit, Edit1);
  T_FIELD(TEdit, Edit2);
  T_FIELD(TLabel, Label1);
  T_FIELD(TButton, Button1);
  T_FIELD(TBevel, Bevel1);

  enum class Failure { None, StdException, BadAlloc, NotAnException };
  Failure failure = Failure::None;

  int clicks = 0;
  int edit1Changes = 0;
  int edit2Changes = 0;
  TObject* lastSender = nullptr;

  T_HANDLER(Button1Click) {
    ++clicks;
    lastSender = Sender;
    switch (failure) {
      case Failure::None:
        break;
      case Failure::StdException:
        throw std::runtime_error("The evaluation failed: the pattern is too long.");
      case Failure::BadAlloc:
        throw std::bad_alloc();
      case Failure::NotAnException:
        throw 42;
    }
  }
  T_HANDLER(Edit1Change) {
    ++edit1Changes;
    lastSender = Sender;
  }
  T_HANDLER(Edit2Change) {
    ++edit2Changes;
    lastSender = Sender;
  }
  // Not a handler: not published, and of another signature.
  void Resize(int) {}
};

// A form with no stored description compiled in.
class TEmptyForm : public TForm {
public:
  using TForm::TForm;
};

// A form whose compiled-in description is not UTF-8 text.
class TGarbledForm : public TForm {
public:
  using TForm::TForm;
};

// A form whose compiled-in description lacks its closing 'end'.
class TUnfinishedForm : public TForm {
public:
  using TForm::TForm;
};

// The description of TTestForm (testform.form, compiled in as TTESTFORM), as
// text. Edit2 is created before Edit1 but comes after it in tab order.
inline std::u16string TestDescription() {
  const backend::StoredDescription stored = backend::Current().FindDescription(u"TTESTFORM");
  return text::DecodeUtf8(stored.bytes).value_or(std::u16string());
}
