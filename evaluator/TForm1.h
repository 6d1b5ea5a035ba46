#pragma once
// Quorrin's main window: an input, a wildcard expression, an "Evaluate"
// button and the verdict label. The layout lives in the stored description
// Form1.form; this class adds the published controls and the handlers.

#include "platform/Forms.h"

#include <QString>

#include <cstdint>
#include <string>

class TForm1 : public TForm {
  Q_OBJECT
  Q_PROPERTY(TEdit* Edit1 MEMBER Edit1)
  Q_PROPERTY(TLabel* Label1 MEMBER Label1)
  Q_PROPERTY(TEdit* Edit2 MEMBER Edit2)
  Q_PROPERTY(TLabel* Label2 MEMBER Label2)
  Q_PROPERTY(TButton* Button1 MEMBER Button1)
  Q_PROPERTY(TLabel* res MEMBER res)
  Q_PROPERTY(TBevel* Bevel1 MEMBER Bevel1)
  Q_PROPERTY(TBevel* Bevel2 MEMBER Bevel2)

public:
  explicit TForm1(QObject* owner = nullptr);

  TEdit* Edit1 = nullptr;      // the input
  TLabel* Label1 = nullptr;    // "Input"
  TEdit* Edit2 = nullptr;      // the wildcard expression
  TLabel* Label2 = nullptr;    // "Expression"
  TButton* Button1 = nullptr;  // "Evaluate"
  TLabel* res = nullptr;       // the verdict
  TBevel* Bevel1 = nullptr;    // frame around the verdict
  TBevel* Bevel2 = nullptr;    // frame around the edits and the button

  // The verdict captions, character for character.
  static const QString NeutralCaption;   // "    result"
  static const QString AcceptedCaption;  // "ACCEPTED"
  static const QString RejectedCaption;  // "REJECTED"

public slots:
  // Evaluates the input (Edit1) against the expression (Edit2) and shows the
  // verdict. An exception from the matcher passes on untouched: the label
  // keeps its caption and the edits their texts.
  void Button1Click(TObject* Sender);

  // 1 when the whole input matches the whole expression, otherwise 0. Throws
  // engine::CapacityError for an expression that does not fit the matcher.
  std::int32_t accept(const QString& expression, const QString& input);

  // Any user change to either text brings back the neutral caption.
  void Edit1Change(TObject* Sender);
  void Edit2Change(TObject* Sender);
};

// The code points of a UTF-16 text. A surrogate pair becomes one code point;
// a lone surrogate is kept as its own value, never replaced, so every
// character the edit holds reaches the matcher as it stands.
std::u32string codePoints(const QString& text);
