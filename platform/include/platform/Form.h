#pragma once
// TForm: a top-level window whose layout comes from a stored description.

#include "platform/Geometry.h"
#include "platform/Graphics.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// A top-level window whose layout comes from the stored description named
// after its class ("TForm1" -> resource ":/forms/TFORM1"). Derived forms
// publish their controls as Q_PROPERTY(TEdit* Edit1 MEMBER Edit1) and their
// handlers as slots; the loader fills the one and binds the other by name.
//
// Stored Left/Top are the outer (frame) position on the screen, Width/Height
// the outer size with frame and title bar, in device-independent pixels. The
// window opens there, no larger than all screens together; once the window
// manager's frame is known the client area is corrected so that the outer
// size matches. A client area smaller than the controls scrolls; an empty
// form never shows scroll bars.
class TForm : public QWidget {
  Q_OBJECT
  T_BOUNDS_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(Graphics::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(Graphics::TFont Font READ Font WRITE SetFont)
  Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE SetOldCreateOrder)
  Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
  Q_CLASSINFO("PixelsPerInch", "24..960: a screen density from 24 to 960 pixels per inch")
  Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
  Q_CLASSINFO("TextHeight", "1..2147483647: a text height in pixels above 0")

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

  // Parent for child controls: the client area, which scrolls when the
  // window is smaller than its controls. Made scrollable when first asked
  // for, so that a form without controls never sets up scrolling.
  QWidget* ClientArea();

  // The stored outer bounds: screen position and size with the frame. The
  // window is placed there when loading ends.
  int Left() const { return StoredBounds().x(); }
  void SetLeft(int value);
  int Top() const { return StoredBounds().y(); }
  void SetTop(int value);
  int Width() const { return StoredBounds().width(); }
  void SetWidth(int value);
  int Height() const { return StoredBounds().height(); }
  void SetHeight(int value);
  QRect StoredBounds() const;

  // The title bar shows the caption exactly as given.
  QString Caption() const;
  void SetCaption(const QString& value);

  // The client area's colour.
  TColor Color() const;
  void SetColor(TColor value);

  // The form font, which the controls take unless they have their own. It
  // is put in place as it is set, scaled to the screen's density (the
  // screen's over PixelsPerInch), so controls are made in it.
  TFont Font() const;
  void SetFont(const TFont& value);

  // Creation and destruction order of handlers; no such handlers exist, so it
  // is kept and has no effect.
  bool OldCreateOrder() const;
  void SetOldCreateOrder(bool value);

  // The screen density and the form font's text height at design time; the
  // loader scales the font and the controls by them.
  int PixelsPerInch() const;
  void SetPixelsPerInch(int value);
  int TextHeight() const;  // 0 when none was stored
  void SetTextHeight(int value);

  // Height in pixels of a line of text in `font`: whole pixels covering its
  // ascent and descent. Compared with the stored TextHeight when loading.
  static int TextHeightOf(const QFont& font);

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  friend class FormLoader;
  void setTabOrderList(const std::vector<QWidget*>& controls);
  void applyFont();
  void placeAtStoredBounds();
  QSize outerSizeOnDesktop() const;
  void FitOuterSize();
  struct Private;
  std::unique_ptr<Private> d;
};
