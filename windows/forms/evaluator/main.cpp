// Quorrin: the wildcard evaluator. Creates the main form from its stored
// description and runs until the window is closed.

#include "TForm1.h"

TForm1* Form1 = nullptr;

int main(int argc, char** argv) {
  return RunProgram(argc, argv, [] {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  });
}
