#pragma once
// Small forms for the toolkit's tests: one with a control of each kind and
// handlers that count their calls, one with nothing.

#include "platform/Forms.h"

#include <QFile>
#include <QString>

#include <new>
#include <stdexcept>
#include <string>

class TTestForm : public TForm {
  Q_OBJECT
  Q_PROPERTY(TEdit* Edit1 MEMBER Edit1)
  Q_PROPERTY(TEdit* Edit2 MEMBER Edit2)
  Q_PROPERTY(TLabel* Label1 MEMBER Label1)
  Q_PROPERTY(TButton* Button1 MEMBER Button1)
  Q_PROPERTY(TBevel* Bevel1 MEMBER Bevel1)

public:
  using TForm::TForm;

  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TLabel* Label1 = nullptr;
  TButton* Button1 = nullptr;
  TBevel* Bevel1 = nullptr;

  enum class Failure { None, StdException, BadAlloc, NotAnException };
  Failure failure = Failure::None;

  int clicks = 0;
  int edit1Changes = 0;
  int edit2Changes = 0;
  QObject* lastSender = nullptr;

public slots:
  void Button1Click(TObject* Sender) {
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
  void Edit1Change(TObject* Sender) {
    ++edit1Changes;
    lastSender = Sender;
  }
  void Edit2Change(TObject* Sender) {
    ++edit2Changes;
    lastSender = Sender;
  }
  // Not a handler: wrong parameter.
  void Resize(int) {}
};

// A form with no stored description compiled in.
class TEmptyForm : public TForm {
  Q_OBJECT
};

// A form whose compiled-in description is not UTF-8 text.
class TGarbledForm : public TForm {
  Q_OBJECT
};

// A form whose compiled-in description lacks its closing 'end'.
class TUnfinishedForm : public TForm {
  Q_OBJECT
};

// The description of TTestForm (testform.form, compiled in as TTESTFORM), as
// text. Edit2 is created before Edit1 but comes after it in tab order.
inline QString testDescription() {
  QFile file(QStringLiteral(":/forms/TTESTFORM"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}
