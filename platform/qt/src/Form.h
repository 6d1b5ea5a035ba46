#pragma once
// TForm: a top-level window whose layout comes from a stored description.

#include "platform/Controls.h"
#include "platform/FormHost.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/Limits.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class TForm;

// What a form may be made with as its owner (the application object is the
// one there is): the owner keeps each form made so and destroys it, while Qt
// still runs, unless the form is deleted before. See Application.h for the
// rule.
class FormOwner {
public:
  FormOwner(const FormOwner&) = delete;
  FormOwner& operator=(const FormOwner&) = delete;
  virtual ~FormOwner() = default;

  // Takes `form` into the owner's keeping; a form already kept is kept once.
  virtual void AdoptForm(TForm* form) = 0;

protected:
  FormOwner() = default;
};

Q_DECLARE_INTERFACE(FormOwner, "io.github.quorrin.FormOwner")

// A top-level window whose layout comes from the stored description named
// after its class ("TForm1" -> resource ":/forms/TFORM1"). Derived forms
// publish their controls as Q_PROPERTY(TEdit* Edit1 MEMBER Edit1) and their
// handlers as slots; the loader fills the one and binds the other by name,
// compared exactly. Loading fails when a field gets no object of its name.
//
// Stored Left/Top are the outer (frame) position on the screen, Width/Height
// the outer size with frame and title bar, in device-independent pixels. The
// window opens there, no larger than all screens together; once the window
// manager's frame is known the client area is corrected so that the outer
// size matches. A client area smaller than the controls scrolls; an empty
// form never shows scroll bars.
class TForm : public QWidget, public FormHost {
  Q_OBJECT
  Q_INTERFACES(FormHost)
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(Graphics::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(Graphics::TFont Font READ StoredFont WRITE SetStoredFont)
  Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE SetOldCreateOrder)
  Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
  T_LIMITED_BY(PixelsPerInch, density)
  Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
  T_LIMITED_BY(TextHeight, textHeight)

public:
  // `owner`, when given, must be a FormOwner (the application object), which
  // then destroys the form; without one the form is its maker's to destroy.
  // Any other owner throws std::invalid_argument.
  explicit TForm(QObject* owner = nullptr);
  ~TForm() override;

  // Reads the stored description of this form's class and applies it. Throws
  // EFormError naming the resource, line and what was expected when the
  // description is missing or malformed.
  void LoadFromResource();

  // Applies a description given as text; `resourceName` is used in messages.
  // The loader creates the controls and assigns the stored properties; then
  // the form lays itself out (Loaded).
  void LoadFromString(const QString& description, const QString& resourceName);

  // The name of the resource holding this form's description: "TFORM1".
  QString ResourceName() const;

  // The client area: the page the controls live on, which fills the window.
  // Reading it changes nothing; a form without controls has a bare page,
  // with no scroll area around it and the application's font.
  QWidget* ClientArea() const override;

  // Readies the client area for controls and returns it, their parent: puts
  // the page in a scroll area, which shows scroll bars when the window is
  // smaller than the controls, and applies the form font, which the controls
  // inherit. Done once; the loader does it before it makes the first control,
  // so that a form without controls sets up neither. Code that makes controls
  // of its own calls it for their parent.
  QWidget* SetUpClientArea();

  // The stored outer bounds: screen position and size with the frame. The
  // window is placed there when loading ends.
  int BoundsLeft() const { return StoredBounds().x(); }
  void SetBoundsLeft(int value);
  int BoundsTop() const { return StoredBounds().y(); }
  void SetBoundsTop(int value);
  int BoundsWidth() const { return StoredBounds().width(); }
  void SetBoundsWidth(int value);
  int BoundsHeight() const { return StoredBounds().height(); }
  void SetBoundsHeight(int value);
  QRect StoredBounds() const;

  // The title bar shows the caption exactly as given.
  QString Caption() const override;
  void SetCaption(const QString& value);

  // The client area's colour.
  TColor Color() const;
  void SetColor(TColor value);

  // The form font as stored, which the controls take unless they have their
  // own. The widget's font(), scaled to the screen's density (the screen's
  // over PixelsPerInch), is put in place when the client area is set up for
  // the first control (SetUpClientArea), and as it is set after that, so
  // controls are made in it; a form without controls never applies it.
  TFont StoredFont() const override;
  void SetStoredFont(const TFont& value);

  // Creation and destruction order of handlers; no such handlers exist, so it
  // is kept and has no effect.
  bool OldCreateOrder() const;
  void SetOldCreateOrder(bool value);

  // The screen density and the form font's text height at design time; the
  // form scales its font and controls by them once it is loaded.
  int PixelsPerInch() const;
  void SetPixelsPerInch(int value);
  int TextHeight() const;  // 0 when none was stored
  void SetTextHeight(int value);

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // What follows once every stored property is assigned: the controls are
  // scaled by the form font's measured text height over the stored one and
  // take their own fonts and colours; labels and bevels paint in stored
  // order below the controls that take the focus; tab order follows
  // TabOrder; the window is placed at its stored bounds; and assistive
  // technology learns which label captions which edit.
  void Loaded();
  std::vector<TControl*> controls() const;
  void applyFont();
  void placeAtStoredBounds();
  QSize outerSizeOnDesktop() const;
  void FitOuterSize();
  struct Private;
  std::unique_ptr<Private> d;
};
