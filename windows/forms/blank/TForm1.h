#pragma once
// Mabble's one window: a plain form whose look comes entirely from its stored
// description (blank/Form1.form). It adds nothing to TForm.

#include "platform/Forms.h"

class TForm1 : public TForm {
public:
  using TForm::TForm;
};
