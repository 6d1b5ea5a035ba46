#pragma once
// The form toolkit's public face: the application object, forms created from
// stored form descriptions, and the controls the programs use. Every control is
// a thin class over the matching Qt widget; Qt draws, edits and handles focus.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

// The sender handed to every event handler. Handlers are slots with the
// signature `void Name(TObject* Sender)`, found by name when a form is loaded.
using TObject = QObject;

class TForm;

// Single-line edit. OnChange fires for every change made by the user
// (typing, deleting, cut, paste, undo/redo, from keys or the context menu),
// never for a change made by the program or while the form loads.
class TEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TEdit(QWidget* parent = nullptr);
  QString Text() const { return text(); }
  void SetText(const QString& value) { setText(value); }
};

// Static caption; AutoSize keeps the top-left corner and fits the caption.
class TLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLabel(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& value);
};

// Push button. OnClick fires on a mouse click, and on Space or Enter while it
// has the keyboard focus.
class TButton : public QPushButton {
  Q_OBJECT
public:
  explicit TButton(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
};

// A one-pixel sunken box that paints nothing inside.
class TBevel : public QFrame {
  Q_OBJECT
public:
  explicit TBevel(QWidget* parent = nullptr);
};

// A top-level window whose layout comes from the stored description named
// after its class ("TForm1" -> resource ":/forms/TFORM1"). Derived forms
// publish their controls as Q_PROPERTY(TEdit* Edit1 MEMBER Edit1) and their
// handlers as slots; the loader fills the one and binds the other by name.
class TForm : public QWidget {
  Q_OBJECT
public:
  explicit TForm(QObject* owner = nullptr);
  ~TForm() override;

  // Reads the stored description of this form's class and applies it. Throws
  // EFormError (std::runtime_error) naming the resource, line and what was
  // expected when the description is missing or malformed.
  void LoadFromResource();

  // Parent for child controls: the scrollable client area.
  QWidget* ClientArea() const;
};

class TApplication : public QObject {
  Q_OBJECT
public:
  // Uses the running QApplication when there is one (tests), otherwise makes
  // one from argc/argv. Sets the global `Application`.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // The initialisation step: runs the registered initialisation hook, if any.
  void Initialize();

  // Creates a form of class T owned by the application, stores it in
  // `reference` and loads its description; the first form created becomes the
  // main form. On failure `reference` is reset to null and the error passes on.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    try {
      reference->LoadFromResource();
    } catch (...) {
      delete reference;
      reference = nullptr;
      throw;
    }
    RegisterForm(reference);
  }

  // Shows the main form and processes events until it is closed.
  void Run();

  TForm* MainForm() const;

  // Default: the executable's file name without directory, cut before the first
  // dot, every character after the first in lower case.
  QString Title() const;
  static QString DefaultTitle(const QString& executablePath);

  // Shows an exception that escaped an event handler in the standard error box
  // (caption: Title(), error icon, OK) and returns; the program carries on.
  void HandleException(std::exception_ptr error);

  // Replaces the standard error box, for tests: receives caption and message.
  using ErrorBox = std::function<void(const QString& caption, const QString& message)>;
  void SetErrorBox(ErrorBox box);

private:
  void RegisterForm(TForm* form);
  struct Private;
  Private* d;
};

extern TApplication* Application;

// Runs a program's main sequence. An exception leaving it is shown in a message
// box captioned "Application Error" (error icon, OK) and gives exit code 1;
// otherwise the exit code is 0 once the main form has closed.
int RunProgram(int& argc, char** argv, const std::function<void()>& mainSequence);
