#pragma once
// The top-level window that shows a core form (its peer, Backend.h).
// Internal to the Qt backend.

#include "platform/Backend.h"
#include "platform/Form.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace qt_backend {

class ClientPage;

// Stored Left/Top are the outer (frame) position on the screen, Width/Height
// the outer size with frame and title bar, in device-independent pixels. The
// window opens there, no larger than all screens together; once the window
// manager's frame is known the client area is corrected so that the outer
// size matches. The controls live on a page filling the window, which a
// scroll area holds once the first control is made: a client area smaller
// than the controls scrolls, and an empty form has neither scroll area nor
// scroll bars.
class FormWindow final : public QWidget, public backend::FormPeer {
  Q_OBJECT

public:
  explicit FormWindow(TForm& form);
  ~FormWindow() override;

  void SetCaption(const std::u16string& caption) override;
  void SetColor(TColor color) override;
  void PrepareForControls() override;
  void SetFont(const TFont& font, double scale) override;
  double ScreenDensity() const override;
  int TextHeight() const override;
  void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override;
  void PlaceAt(const Rect& outer) override;
  void Show(const std::u16string& applicationTitle) override;
  void Close() override;
  bool IsVisible() const override;
  void SetName(const std::u16string& name) override;

  // The caption exactly as set (the title shows it, a modification mark
  // included).
  const QString& Caption() const { return caption_; }

  // The page the controls live on: their parent.
  QWidget* ClientArea() const;

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QSize outerSizeOnDesktop() const;
  void fitOuterSize();

  TForm& form_;
  QScrollArea* scroll_ = nullptr;
  ClientPage* client_ = nullptr;
  QString caption_;
  QRect storedBounds_;
  bool outerPending_ = false;
  bool shownOnce_ = false;
  std::vector<QPointer<QWidget>> tabOrder_;
};

}  // namespace qt_backend
