// A program whose main form has no stored description compiled in (only
// another form's): it must say so in the "Application Error" box, which
// carries the program's icon, and end with exit code 1.

#include "platform/Forms.h"

class TForm2 : public TForm {
public:
  using TForm::TForm;
};

TForm2* Form2 = nullptr;

int main(int argc, char** argv) {
  return RunProgram(argc, argv, [] {
    Application->Initialize();
    Application->CreateForm(Form2);
    Application->Run();
  });
}
