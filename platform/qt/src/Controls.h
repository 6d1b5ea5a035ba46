#pragma once
// The controls a form description may create. Each is a thin class over the
// matching Qt widget (Qt draws, edits and handles focus) that publishes the
// properties a description may store; the loader assigns them by name.
//
// The C++ accessors of stored properties are named so that none reads like a
// Qt member with another capital letter: where a stored property is just what
// the Qt widget holds, it is read and written with Qt's own accessor (an
// edit's Text is text()); where it is the toolkit's own, its accessor says
// so (BoundsWidth(), StoredFont()).

#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/Limits.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRect>
#include <QString>

// What every control stores besides its own properties: its place and size in
// the form's client area, its font, whether that font is the form's, and its
// place in tab order. A control class derives from its Qt widget first and
// from this second, declares it with Q_INTERFACES(TControl), so that
// qobject_cast finds it, and publishes the accessors it uses.
class TControl {
public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;

  // Place and size in the client area: what the control shows. Setting one
  // moves or resizes the control; a control that fits itself to its content
  // (Fit) keeps them in step.
  int BoundsLeft() const { return bounds_.x(); }
  void SetBoundsLeft(int value);
  int BoundsTop() const { return bounds_.y(); }
  void SetBoundsTop(int value);
  int BoundsWidth() const { return bounds_.width(); }
  void SetBoundsWidth(int value);
  int BoundsHeight() const { return bounds_.height(); }
  void SetBoundsHeight(int value);
  QRect BoundsRect() const { return bounds_; }
  void SetBoundsRect(const QRect& value);

  // The font as a description stores it: the form's while ParentFont is on
  // (a control made without a parent has no form, and answers its own).
  // Setting it turns ParentFont off; turning ParentFont on takes the form's
  // font again. The Qt font the control draws with is its widget's font().
  TFont StoredFont() const;
  void SetStoredFont(const TFont& value);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  // Place in tab order; -1 when none was stored.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int value) { tabOrder_ = value; }

  QWidget& Widget() const { return self_; }

  // Fits the control to what it shows, for a control that sizes itself (a
  // label to its caption, an edit's height to its font). The form calls it
  // once the control's place and font are settled; the controls call it when
  // their caption or font changes.
  virtual void Fit() {}

protected:
  explicit TControl(QWidget& self) : self_(self) {}

  // Resizes the control to `size` from its top left corner, bounds included.
  void FitTo(const QSize& size);

private:
  QWidget& self_;
  QRect bounds_;
  TFont font_;
  bool parentFont_ = true;
  int tabOrder_ = -1;
};

Q_DECLARE_INTERFACE(TControl, "io.github.quorrin.TControl")

// Left, Top, Width and Height, published alike by TForm and every control,
// which provide the Bounds accessors, each limited to what a screen holds.
#define T_BOUNDS_PROPERTIES                                      \
  Q_PROPERTY(int Left READ BoundsLeft WRITE SetBoundsLeft)       \
  T_LIMITED_BY(Left, position)                                   \
  Q_PROPERTY(int Top READ BoundsTop WRITE SetBoundsTop)          \
  T_LIMITED_BY(Top, position)                                    \
  Q_PROPERTY(int Width READ BoundsWidth WRITE SetBoundsWidth)    \
  T_LIMITED_BY(Width, size)                                      \
  Q_PROPERTY(int Height READ BoundsHeight WRITE SetBoundsHeight) \
  T_LIMITED_BY(Height, size)

// Font, ParentFont, published alike by every control that shows text.
#define T_FONT_PROPERTIES                                              \
  Q_PROPERTY(Graphics::TFont Font READ StoredFont WRITE SetStoredFont) \
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)

// Single-line edit. OnChange fires for every change made by the user
// (typing, deleting, cut, paste, undo/redo, from keys or the context menu),
// never for a change made by the program or while the form loads.
// No length limit; entering it by keyboard selects its whole text; its height
// follows its font.
class TEdit : public QLineEdit, public TControl {
  Q_OBJECT
  Q_INTERFACES(TControl)
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Text READ text WRITE SetTextShowingStart)
  T_FONT_PROPERTIES
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
  T_LIMITED_BY(TabOrder, tabOrder)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
  Q_INVOKABLE explicit TEdit(QWidget* parent = nullptr);

  // Replaces the text and puts the caret at its start, so the start shows.
  void SetTextShowingStart(const QString& value);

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
  Q_INTERFACES(TControl)
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  T_FONT_PROPERTIES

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

signals:
  // A button's OnClick handler set the caption, changed or not: the label
  // shows the outcome of that command (assistive technology may announce it).
  // A caption set at any other time, as text is edited or while a form loads,
  // sends nothing.
  void CaptionSetByCommand(const QString& caption);

protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void showCaption();

  QString caption_;
  bool autoSize_ = true;
};

// Push button. OnClick fires on a mouse click, and on Space or Enter while it
// has the keyboard focus. Never a default or cancel button.
class TButton : public QPushButton, public TControl {
  Q_OBJECT
  Q_INTERFACES(TControl)
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  T_FONT_PROPERTIES
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
  T_LIMITED_BY(TabOrder, tabOrder)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)

public:
  Q_INVOKABLE explicit TButton(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& value) { setText(value); }

  TNotifyEvent OnClick() const { return onClick_; }
  void SetOnClick(const TNotifyEvent& value) { onClick_ = value; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  TNotifyEvent onClick_;
};

// A one-pixel sunken box that paints nothing inside: shadow along the top and
// left edges, highlight along the bottom and right edges.
class TBevel : public QFrame, public TControl {
  Q_OBJECT
  Q_INTERFACES(TControl)
  T_BOUNDS_PROPERTIES

public:
  Q_INVOKABLE explicit TBevel(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};
