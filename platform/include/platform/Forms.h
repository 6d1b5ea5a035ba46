#pragma once
// The form toolkit's public face: the application object, forms created from
// stored form descriptions, and the controls the programs use. Every control is
// a thin class over the matching Qt widget; Qt draws, edits and handles focus.

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

// The sender handed to every event handler. Handlers are slots with the
// signature `void Name(TObject* Sender)`, found by name when a form is loaded.
using TObject = QObject;

class TForm;

// A stored form description that cannot be used: missing, unreadable or
// malformed. The message names the resource, the line (when there is one) and
// what was expected there.
class EFormError : public std::runtime_error {
public:
  EFormError(const QString& resource, int line, const QString& message);
  const QString& Resource() const { return resource_; }
  int Line() const { return line_; }  // 0 when the error concerns no line

private:
  QString resource_;
  int line_;
};

// Single-line edit. OnChange fires for every change made by the user
// (typing, deleting, cut, paste, undo/redo, from keys or the context menu),
// never for a change made by the program or while the form loads.
// No length limit; entering it by keyboard selects its whole text; its height
// follows its font.
class TEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TEdit(QWidget* parent = nullptr);
  QString Text() const { return text(); }
  void SetText(const QString& value) { setText(value); }

  // Fits the height to the font: one line of text plus the frame.
  void FitHeight();

protected:
  void changeEvent(QEvent* event) override;
};

// Static caption, opaque in its parent's colour, text at the top left, no
// word wrap. AutoSize keeps the top-left corner and fits the caption.
class TLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLabel(QWidget* parent = nullptr);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& value);

  // Makes this label the caption of `control` for assistive technology, which
  // then names the control by the caption and relates the two (Qt's buddy).
  // Nothing else changes: an '&' in the caption stays a character shown as
  // written, never a mnemonic, so the label has no key of its own.
  void SetCaptionFor(QWidget* control);
  QWidget* CaptionFor() const { return buddy(); }

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

  // Resizes the label to its caption when AutoSize is on.
  void Fit();

protected:
  void changeEvent(QEvent* event) override;

private:
  void showCaption();

  QString caption_;
  bool autoSize_ = true;
};

// Push button. OnClick fires on a mouse click, and on Space or Enter while it
// has the keyboard focus. Never a default or cancel button.
class TButton : public QPushButton {
  Q_OBJECT
public:
  explicit TButton(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& value) { setText(value); }

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A one-pixel sunken box that paints nothing inside: shadow along the top and
// left edges, highlight along the bottom and right edges.
class TBevel : public QFrame {
  Q_OBJECT
public:
  explicit TBevel(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// A top-level window whose layout comes from the stored description named
// after its class ("TForm1" -> resource ":/forms/TFORM1"). Derived forms
// publish their controls as Q_PROPERTY(TEdit* Edit1 MEMBER Edit1) and their
// handlers as slots; the loader fills the one and binds the other by name.
//
// Stored Left/Top are the outer (frame) position on the screen, Width/Height
// the outer size with frame and title bar. The window opens there; once the
// window manager's frame is known the client area is corrected so that the
// outer size matches. A client area smaller than the controls scrolls; an
// empty form never shows scroll bars.
class TForm : public QWidget {
  Q_OBJECT
public:
  explicit TForm(QObject* owner = nullptr);
  ~TForm() override;

  // Reads the stored description of this form's class and applies it. Throws
  // EFormError naming the resource, line and what was expected when the
  // description is missing or malformed.
  void LoadFromResource();

  // Applies a description given as text; `resourceName` is used in messages.
  void LoadFromString(const QString& description, const QString& resourceName);

  // The name of the resource holding this form's description: "TFORM1".
  QString ResourceName() const;

  // Parent for child controls: the scrollable client area.
  QWidget* ClientArea() const;

  // The title bar shows the caption exactly as given.
  QString Caption() const;
  void SetCaption(const QString& value);

  // The stored outer bounds (screen position and size with the frame).
  QRect StoredBounds() const;

  // Height in pixels of a line of text in `font`: whole pixels covering its
  // ascent and descent. Compared with the stored TextHeight when loading.
  static int TextHeightOf(const QFont& font);

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  friend class FormLoader;
  QRect& storedBoundsRef();
  void setTabOrderList(const std::vector<QWidget*>& controls);
  void placeAtStoredBounds();
  void FitOuterSize();
  struct Private;
  std::unique_ptr<Private> d;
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
  static void SetInitializationHook(std::function<void()> hook);

  // Creates a form of class T owned by the application, stores it in
  // `reference` and loads its description; the first form created becomes the
  // main form. On failure `reference` is reset to null and the error passes on.
  template <class T>
  void CreateForm(T*& reference) {
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    if constexpr (std::is_constructible_v<T, QObject*>) {
      reference = new T(this);
    } else {
      reference = new T();
    }
    AdoptForm(reference);
    try {
      reference->LoadFromResource();
    } catch (...) {
      delete reference;
      reference = nullptr;
      throw;
    }
    RegisterForm(reference);
  }

  // Shows the main form and processes events until it is closed. Returns at
  // once when there is no main form.
  void Run();

  TForm* MainForm() const;

  // Default: the executable's file name without directory, cut before the first
  // dot, every character after the first in lower case.
  QString Title() const;
  void SetTitle(const QString& title);
  static QString DefaultTitle(const QString& executablePath);

  // Shows an exception that escaped an event handler in the standard error box
  // (caption: Title(), error icon, OK) and returns; the program carries on.
  void HandleException(std::exception_ptr error);

  // Replaces the standard error box, for tests: receives caption and message.
  // Also receives the "Application Error" box of RunProgram.
  using ErrorBox = std::function<void(const QString& caption, const QString& message)>;
  void SetErrorBox(ErrorBox box);

  // Shows a message in the error box (or the hook that replaces it).
  void ShowErrorBox(const QString& caption, const QString& message);

  // Destroys every form the application owns; the main form is gone after it.
  void DestroyForms();

private:
  friend class TForm;
  void AdoptForm(TForm* form);
  void RegisterForm(TForm* form);
  struct Private;
  std::unique_ptr<Private> d;
};

extern TApplication* Application;

// The message of an exception, for the error boxes.
QString ExceptionMessage(std::exception_ptr error);

// Calls `handler`; an exception leaving it goes to Application->HandleException
// instead of further up (nothing is thrown through Qt's event loop).
void CallHandler(const std::function<void()>& handler);

// Runs a program's main sequence. An exception leaving it is shown in a message
// box captioned "Application Error" (error icon, OK) and gives exit code 1;
// otherwise the exit code is 0 once the main form has closed. The forms the
// application owns are destroyed before it returns.
int RunProgram(int& argc, char** argv, const std::function<void()>& mainSequence);
