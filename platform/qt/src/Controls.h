#pragma once
// The Qt widgets that show the core's controls, each the peer of one control
// (Backend.h): a thin class over the matching Qt widget, which draws, edits
// and handles focus, and which tells its control what the user did. Internal
// to the Qt backend.

#include "platform/Backend.h"
#include "platform/Controls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace qt_backend {

// What the widget of every control does for its control: its place and size,
// its own font and the measure of text in it, its place among the painted
// controls, and its name for Qt's tools. A widget class derives from its Qt
// widget first and from this second.
class ControlWidget : public virtual backend::ControlPeer {
public:
  void SetBounds(const Rect& bounds) override;
  void SetOwnFont(const TFont& font, double scale) override;
  int TextHeight() const override;
  double TextWidth(std::u16string_view line) const override;
  void Raise() override;
  void SetName(const std::u16string& name) override;

  QWidget& Widget() const { return self_; }
  TControl& Control() const { return control_; }

  // The control holds this peer from now on: changes of the widget's font
  // reach it (its Fit). Until then the control is still being made.
  void Attached() { attached_ = true; }

protected:
  ControlWidget(QWidget& self, TControl& control) : self_(self), control_(control) {}

  // For the widget's changeEvent: the font the widget shows changed.
  void FontChanged();

private:
  QWidget& self_;
  TControl& control_;
  bool attached_ = false;
};

// An edit: OnChange for the user's edits only (Qt's textEdited), no length
// limit, its whole text selected when entered with the keyboard.
class EditWidget final : public QLineEdit, public ControlWidget, public backend::EditPeer {
  Q_OBJECT

public:
  EditWidget(TEdit& edit, QWidget* parent);

  std::u16string Text() const override;
  void SetText(const std::u16string& text) override;

protected:
  void changeEvent(QEvent* event) override;
};

// A label: its caption drawn as written (no mnemonic) on the baselines its
// height was measured for; what assistive technology learns of it (the
// control it captions, whether it reads out a result) is kept here for the
// accessible interface (Accessibility.cpp).
class LabelWidget final : public QLabel, public ControlWidget, public backend::LabelPeer {
  Q_OBJECT

public:
  LabelWidget(TLabel& label, QWidget* parent);

  void SetCaption(const std::u16string& caption) override;
  void SetCaptionFor(backend::ControlPeer* control) override;
  void SetReadout(bool readout) override;
  void Announce(const std::u16string& caption) override;

  // The caption exactly as set.
  const QString& Caption() const { return caption_; }
  // The widget of the control this label captions, or null.
  QWidget* CaptionFor() const { return buddy(); }
  bool IsReadout() const { return readout_; }

protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void showCaption();

  QString caption_;
  bool readout_ = false;
};

// A push button: Enter clicks it as Space does; never a default button.
class ButtonWidget final : public QPushButton, public ControlWidget, public backend::ButtonPeer {
  Q_OBJECT

public:
  ButtonWidget(TButton& button, QWidget* parent);

  void SetCaption(const std::u16string& caption) override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// A bevel: a one-pixel sunken box that paints nothing inside, left out of
// the accessible tree.
class BevelWidget final : public QFrame, public ControlWidget, public backend::BevelPeer {
  Q_OBJECT

public:
  BevelWidget(TBevel& bevel, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace qt_backend
