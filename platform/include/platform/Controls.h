#pragma once
// The controls a form description may create. Each is a thin class over the
// matching Qt widget (Qt draws, edits and handles focus) that publishes the
// properties a description may store; the loader assigns them by name.

#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>

// What every control stores besides its own properties: its place and size in
// the form's client area, its font, whether that font is the form's, and its
// place in tab order. A control class derives from its Qt widget first and
// from this second, and publishes the accessors it uses.
class TControl {
public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;

  // Place and size in the client area. Setting one moves or resizes the
  // control; the loader scales them together once the form's font is known.
  int Left() const { return bounds_.x(); }
  void SetLeft(int value);
  int Top() const { return bounds_.y(); }
  void SetTop(int value);
  int Width() const { return bounds_.width(); }
  void SetWidth(int value);
  int Height() const { return bounds_.height(); }
  void SetHeight(int value);
  QRect BoundsRect() const { return bounds_; }
  void SetBoundsRect(const QRect& value);

  // The stored font: the form's while ParentFont is on. Setting it turns
  // ParentFont off; turning ParentFont on takes the form's font again.
  TFont Font() const;
  void SetFont(const TFont& value);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  // Place in tab order; -1 when none was stored.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int value) { tabOrder_ = value; }

  QWidget& Widget() const { return self_; }

  // Fits the control to what it shows, for a control that sizes itself (a
  // label to its caption, an edit's height to its font). The loader calls it
  // once the control's place and font are settled; the controls call it when
  // their caption or font changes.
  virtual void Fit() {}

protected:
  explicit TControl(QWidget& self) : self_(self) {}

private:
  TFont formFont() const;

  QWidget& self_;
  QRect bounds_;
  TFont font_;
  bool parentFont_ = true;
  int tabOrder_ = -1;
};

// Single-line edit. OnChange fires for every change made by the user
// (typing, deleting, cut, paste, undo/redo, from keys or the context menu),
// never for a change made by the program or while the form loads.
// No length limit; entering it by keyboard selects its whole text; its height
// follows its font.
class TEdit : public QLineEdit, public TControl {
  Q_OBJECT
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(Graphics::TFont Font READ Font WRITE SetFont)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
  Q_CLASSINFO("TabOrder", "0..2147483647: a whole number not below 0")
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
  Q_INVOKABLE explicit TEdit(QWidget* parent = nullptr);

  // Setting the text puts the caret at its start, so the start shows.
  QString Text() const { return text(); }
  void SetText(const QString& value);

  TNotifyEvent OnChange() const { return onChange_; }
  void SetOnChange(const TNotifyEvent& value) { onChange_ = value; }

  // Fits the height to the font: one line of text plus the frame.
  void Fit() override;

protected:
  void changeEvent(QEvent* event) override;

private:
  TNotifyEvent onChange_;
};

// Static caption, opaque in its parent's colour, text at the top left, no
// word wrap. AutoSize keeps the top-left corner and fits the caption.
class TLabel : public QLabel, public TControl {
  Q_OBJECT
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(Graphics::TFont Font READ Font WRITE SetFont)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)

public:
  Q_INVOKABLE explicit TLabel(QWidget* parent = nullptr);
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
  void Fit() override;

protected:
  void changeEvent(QEvent* event) override;

private:
  void showCaption();

  QString caption_;
  bool autoSize_ = true;
};

// Push button. OnClick fires on a mouse click, and on Space or Enter while it
// has the keyboard focus. Never a default or cancel button.
class TButton : public QPushButton, public TControl {
  Q_OBJECT
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(Graphics::TFont Font READ Font WRITE SetFont)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
  Q_CLASSINFO("TabOrder", "0..2147483647: a whole number not below 0")
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)

public:
  Q_INVOKABLE explicit TButton(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& value) { setText(value); }

  TNotifyEvent OnClick() const { return onClick_; }
  void SetOnClick(const TNotifyEvent& value) { onClick_ = value; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  TNotifyEvent onClick_;
};

// A one-pixel sunken box that paints nothing inside: shadow along the top and
// left edges, highlight along the bottom and right edges.
class TBevel : public QFrame, public TControl {
  Q_OBJECT
  T_BOUNDS_PROPERTIES

public:
  Q_INVOKABLE explicit TBevel(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};
