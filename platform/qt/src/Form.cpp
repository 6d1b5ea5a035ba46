#include "Form.h"

#include "ClientPage.h"
#include "WaylandConnection.h"
#include "platform/qt/Graphics.h"
#include "platform/qt/Widgets.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

namespace qt_backend {

FormWindow::FormWindow(TForm& form) : QWidget(nullptr, Qt::Window), form_(form) {
  // A form's layout is data, stored left to right: a right-to-left language
  // mirrors Qt's own dialogs and menus, never a form.
  setLayoutDirection(Qt::LeftToRight);
  // The page the controls live on fills the window. The scroll area around
  // it and the font the controls inherit are set up with the first control
  // (PrepareForControls()): a window without controls never needs them, and
  // spares their set-up at start.
  client_ = new ClientPage;
  client_->setParent(this);
  // Placed by hand rather than by a layout, which would give the window a
  // minimum size.
  client_->setGeometry(rect());
}

FormWindow::~FormWindow() = default;

QWidget* FormWindow::ClientArea() const { return client_; }

void FormWindow::PrepareForControls() {
  if (scroll_) return;
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
  scroll_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->setBackgroundRole(QPalette::Window);
  scroll_->viewport()->setAutoFillBackground(true);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(client_);
  scroll_->setGeometry(rect());
  scroll_->show();
}

void FormWindow::SetCaption(const std::u16string& caption) {
  caption_ = QString::fromStdU16String(caption);
  // Qt reads "[*]" in a window title as the place of a modification mark and
  // drops it; doubled, it shows as written.
  QString title = caption_;
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(title);
}

void FormWindow::SetColor(TColor color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ColorOf(color));
  setPalette(palette);
}

void FormWindow::SetFont(const TFont& font, double scale) {
  // The controls inherit both.
  setFont(ToQFont(font, scale));
  QPalette palette = this->palette();
  const QColor text = ColorOf(font.Color);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  setPalette(palette);
}

double FormWindow::ScreenDensity() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

int FormWindow::TextHeight() const { return TextHeightOf(font()); }

void FormWindow::SetTabOrder(const std::vector<backend::ControlPeer*>& order) {
  tabOrder_.clear();
  for (backend::ControlPeer* control : order) tabOrder_.emplace_back(&WidgetOf(*control));
  for (std::size_t i = 1; i < tabOrder_.size(); ++i) QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
}

QSize FormWindow::outerSizeOnDesktop() const {
  // As a desktop does, a window gets no larger than all screens together,
  // frame included; the stored size is kept as stored.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return storedBounds_.size();
  return storedBounds_.size().boundedTo(screen->virtualSize());
}

void FormWindow::PlaceAt(const Rect& outer) {
  storedBounds_ = QRect(outer.Left(), outer.Top(), outer.Width(), outer.Height());
  // Frame position first, then the outer size as the client size until the
  // window manager's frame is known. On Wayland there is no window manager's
  // frame to learn: the compositor draws its own and says nothing of it, or Qt
  // draws one inside the window's surface, with margins that hold its shadows
  // too. Fitting to those would leave the controls too little room, so there
  // the stored outer size stays the client size.
  move(storedBounds_.topLeft());
  resize(outerSizeOnDesktop());
  outerPending_ = !IsWaylandPlatform(QGuiApplication::platformName());
}

void FormWindow::fitOuterSize() {
  if (!outerPending_ || !isVisible() || windowState() != Qt::WindowNoState) return;
  const QWindow* window = windowHandle();
  if (!window) return;
  const QMargins frame = window->frameMargins();
  if (frame.isNull()) return;
  outerPending_ = false;
  // The client's place comes from the margins just read. Until the window
  // manager's first configure arrives, Qt still holds the position asked for
  // before the frame existed (the frame's place) and a frame strut of zero, so
  // neither geometry() nor frameGeometry() can be trusted here: a resize alone
  // would put the client where the frame belongs.
  const QSize outer = outerSizeOnDesktop();
  const Size client = geometry::clientSizeFor(Size{outer.width(), outer.height()},
                                              Margins{frame.left(), frame.top(), frame.right(), frame.bottom()});
  const QRect placed(storedBounds_.topLeft() + QPoint(frame.left(), frame.top()), QSize(client.width, client.height));
  if (geometry() != placed) setGeometry(placed);
}

void FormWindow::Show(const std::u16string& applicationTitle) {
  // The application's title names the program while its window is minimised
  // (the window title stays the form's caption).
  setWindowIconText(QString::fromStdU16String(applicationTitle));
  show();
}

void FormWindow::Close() { close(); }

bool FormWindow::IsVisible() const { return isVisible(); }

void FormWindow::SetName(const std::u16string& name) { setObjectName(QString::fromStdU16String(name)); }

bool FormWindow::event(QEvent* e) {
  if (e->type() == QEvent::Show && !shownOnce_) {
    shownOnce_ = true;
    // The first control in tab order takes the focus, its text selected as
    // if entered with Tab.
    if (!focusWidget()) {
      for (const QPointer<QWidget>& control : tabOrder_) {
        if (!control || !control->isEnabled() || control->isHidden()) continue;
        control->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control.data())) edit->selectAll();
        break;
      }
    }
  }
  const bool result = QWidget::event(e);
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
      fitOuterSize();
      break;
    default:
      break;
  }
  return result;
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (scroll_)
    scroll_->setGeometry(rect());
  else
    client_->setGeometry(rect());
}

void FormWindow::closeEvent(QCloseEvent* e) {
  // Closing asks nothing; closing the main form ends the program (the
  // application object sees to that).
  e->accept();
  form_.NotifyClosed();
}

QWidget& WindowOf(const backend::FormPeer& peer) {
  return const_cast<FormWindow&>(dynamic_cast<const FormWindow&>(peer));
}

QWidget& ClientAreaOf(const backend::FormPeer& peer) { return *dynamic_cast<const FormWindow&>(peer).ClientArea(); }

}  // namespace qt_backend
