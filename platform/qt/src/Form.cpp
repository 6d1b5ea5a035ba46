#include "platform/Form.h"

#include "Accessibility.h"
#include "ClientPage.h"
#include "FormLoader.h"
#include "WaylandConnection.h"
#include "platform/FormError.h"
#include "platform/FormReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QResource>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

// ---------------------------------------------------------------- TForm

struct TForm::Private {
  QScrollArea* scroll = nullptr;
  ClientPage* client = nullptr;
  QRect storedBounds;
  QString caption;
  TColor color = Graphics::clBtnFace;
  TFont font;
  bool oldCreateOrder = false;
  int pixelsPerInch = 96;
  int textHeight = 0;
  bool outerPending = false;
  bool shownOnce = false;
  std::vector<QPointer<QWidget>> tabOrder;
};

TForm::TForm(QObject* owner) : QWidget(nullptr, Qt::Window), d(std::make_unique<Private>()) {
  InstallAccessibility();
  // A form's layout is data, stored left to right: a right-to-left language
  // mirrors Qt's own dialogs and menus, never a form.
  setLayoutDirection(Qt::LeftToRight);
  // The page the controls live on fills the window. The scroll area around
  // it and the font the controls inherit are set up with the first control
  // (SetUpClientArea()): a window without controls never needs them, and
  // spares their set-up at start.
  d->client = new ClientPage;
  d->client->setParent(this);
  // Placed by hand rather than by a layout, which would give the window a
  // minimum size.
  d->client->setGeometry(rect());

  SetColor(d->color);

  // An owner keeps the form and destroys it while Qt still runs. Any other
  // object could only delete it as it is itself destroyed, which may be after
  // Qt is gone: such an owner is refused.
  if (owner) {
    auto* keeper = qobject_cast<FormOwner*>(owner);
    if (!keeper)
      throw std::invalid_argument(std::string("a form's owner must be the application object or none, not a ") +
                                  owner->metaObject()->className() +
                                  "; make the form with Application as owner, or with none and destroy it before "
                                  "the application object");
    keeper->AdoptForm(this);
  }
}

TForm::~TForm() = default;

QString TForm::ResourceName() const { return QString::fromLatin1(metaObject()->className()).toUpper(); }

void TForm::LoadFromResource() {
  const QString className = QString::fromLatin1(metaObject()->className());
  const QString resource = ResourceName();
  // Read where the executable holds it, unpacked if it was stored packed.
  const QResource stored(QStringLiteral(":/forms/") + resource);
  if (!stored.isValid())
    throw EFormError(resource, 0,
                     QStringLiteral("Resource %1 not found. The program was built without the description of "
                                    "its window (resource %2); rebuild or reinstall the program.")
                         .arg(className, resource));
  const QByteArray bytes = stored.uncompressedData();
  if (bytes.isEmpty() && stored.uncompressedSize() > 0)
    throw EFormError(resource, 0,
                     QStringLiteral("Resource %1 cannot be unpacked; rebuild or reinstall the program.").arg(resource));
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(bytes);
  if (decoder.hasError())
    throw EFormError(resource, 0,
                     QStringLiteral("Resource %1 cannot be read: it is not UTF-8 text; rebuild or reinstall the "
                                    "program with a valid description.")
                         .arg(resource));
  LoadFromString(text, resource);
}

void TForm::LoadFromString(const QString& description, const QString& resourceName) {
  const FormObject root = ReadFormDescription(description, resourceName);
  const auto page = [this] { return SetUpClientArea(); };
  FormLoader loader(*this, TForm::staticMetaObject, page, resourceName);
  loader.Load(root);
  Loaded();
}

QWidget* TForm::ClientArea() const { return d->client; }

QWidget* TForm::SetUpClientArea() {
  if (!d->scroll) {
    d->scroll = new QScrollArea(this);
    d->scroll->setFrameShape(QFrame::NoFrame);
    d->scroll->setFocusPolicy(Qt::NoFocus);
    d->scroll->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    d->scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    d->scroll->viewport()->setBackgroundRole(QPalette::Window);
    d->scroll->viewport()->setAutoFillBackground(true);
    d->scroll->setWidgetResizable(true);
    d->scroll->setWidget(d->client);
    d->scroll->setGeometry(rect());
    d->scroll->show();
    applyFont();
  }
  return d->client;
}

QString TForm::Caption() const { return d->caption; }

void TForm::SetCaption(const QString& value) {
  d->caption = value;
  // Qt reads "[*]" in a window title as the place of a modification mark and
  // drops it; doubled, it shows as written.
  QString title = value;
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(title);
}

QRect TForm::StoredBounds() const { return d->storedBounds; }

void TForm::SetBoundsLeft(int value) { d->storedBounds.moveLeft(value); }
void TForm::SetBoundsTop(int value) { d->storedBounds.moveTop(value); }
void TForm::SetBoundsWidth(int value) { d->storedBounds.setWidth(value); }
void TForm::SetBoundsHeight(int value) { d->storedBounds.setHeight(value); }

TColor TForm::Color() const { return d->color; }

void TForm::SetColor(TColor value) {
  d->color = value;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Graphics::ColorOf(value));
  setPalette(palette);
}

TFont TForm::StoredFont() const { return d->font; }

void TForm::SetStoredFont(const TFont& value) {
  d->font = value;
  applyFont();
}

void TForm::applyFont() {
  // For the controls, which inherit them: until the first is made there is
  // nothing to apply them to.
  if (!d->scroll) return;
  // Heights are pixels at the stored density: scaled to the screen's.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  setFont(d->font.ToQFont(dpi / d->pixelsPerInch));
  QPalette palette = this->palette();
  const QColor text = Graphics::ColorOf(d->font.Color);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  setPalette(palette);
}

bool TForm::OldCreateOrder() const { return d->oldCreateOrder; }
void TForm::SetOldCreateOrder(bool value) { d->oldCreateOrder = value; }

int TForm::PixelsPerInch() const { return d->pixelsPerInch; }
void TForm::SetPixelsPerInch(int value) {
  d->pixelsPerInch = value;
  applyFont();
}

int TForm::TextHeight() const { return d->textHeight; }
void TForm::SetTextHeight(int value) { d->textHeight = value; }

std::vector<TControl*> TForm::controls() const {
  // The client page's children in the order they were made, which is the
  // description's order.
  std::vector<TControl*> found;
  for (QObject* child : d->client->children())
    if (auto* control = qobject_cast<TControl*>(child)) found.push_back(control);
  return found;
}

void TForm::Loaded() {
  const std::vector<TControl*> laidOut = controls();

  // When the form font measures otherwise than at design time, the children
  // grow or shrink with it. A form without children has nothing to scale
  // and measures nothing: a measurement is what starts Qt's font set-up.
  int numerator = 1;
  int denominator = 1;
  if (d->textHeight > 0 && !laidOut.empty()) {
    const int measured = TextHeightOf(font());
    if (measured != d->textHeight) {
      numerator = measured;
      denominator = d->textHeight;
    }
  }

  for (TControl* control : laidOut) {
    QRect b = control->BoundsRect();
    if (numerator != denominator) b = geometry::scaled(b, numerator, denominator);
    control->SetBoundsRect(b);
    QWidget& widget = control->Widget();
    if (!control->ParentFont()) {
      // Only the form font follows the density; the children's own fonts
      // follow the form font's measured height, like their places.
      const TFont own = control->StoredFont();
      widget.setFont(own.ToQFont(static_cast<double>(numerator) / denominator));
      QPalette ownPalette = widget.palette();
      ownPalette.setColor(widget.foregroundRole(), Graphics::ColorOf(own.Color));
      widget.setPalette(ownPalette);
    }
    control->Fit();
  }

  // Labels and bevels paint in stored order; the controls that take the focus
  // (edits, buttons) are windows of their own and lie above them all.
  std::vector<TControl*> focusable;
  for (TControl* control : laidOut) {
    if (!(control->Widget().focusPolicy() & Qt::TabFocus)) continue;
    control->Widget().raise();
    focusable.push_back(control);
  }

  // Tab order: by stored TabOrder, then by creation.
  std::stable_sort(focusable.begin(), focusable.end(), [](const TControl* a, const TControl* b) {
    const int ka = a->TabOrder() < 0 ? std::numeric_limits<int>::max() : a->TabOrder();
    const int kb = b->TabOrder() < 0 ? std::numeric_limits<int>::max() : b->TabOrder();
    return ka < kb;
  });
  d->tabOrder.clear();
  for (TControl* control : focusable) d->tabOrder.emplace_back(&control->Widget());
  for (std::size_t i = 1; i < d->tabOrder.size(); ++i) QWidget::setTabOrder(d->tabOrder[i - 1], d->tabOrder[i]);

  placeAtStoredBounds();

  // With every place final, name the edits by their captions.
  if (!laidOut.empty()) DescribeForAccessibility(*this);
}

QSize TForm::outerSizeOnDesktop() const {
  // As a desktop does, a window gets no larger than all screens together,
  // frame included; the stored size is kept as stored.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return d->storedBounds.size();
  return d->storedBounds.size().boundedTo(screen->virtualSize());
}

void TForm::placeAtStoredBounds() {
  // Frame position first, then the outer size as the client size until the
  // window manager's frame is known. On Wayland there is no window manager's
  // frame to learn: the compositor draws its own and says nothing of it, or Qt
  // draws one inside the window's surface, with margins that hold its shadows
  // too. Fitting to those would leave the controls too little room, so there
  // the stored outer size stays the client size.
  move(d->storedBounds.topLeft());
  resize(outerSizeOnDesktop());
  d->outerPending = !IsWaylandPlatform(QGuiApplication::platformName());
}

void TForm::FitOuterSize() {
  if (!d->outerPending || !isVisible() || windowState() != Qt::WindowNoState) return;
  const QWindow* window = windowHandle();
  if (!window) return;
  const QMargins frame = window->frameMargins();
  if (frame.isNull()) return;
  d->outerPending = false;
  // The client's place comes from the margins just read. Until the window
  // manager's first configure arrives, Qt still holds the position asked for
  // before the frame existed (the frame's place) and a frame strut of zero, so
  // neither geometry() nor frameGeometry() can be trusted here: a resize alone
  // would put the client where the frame belongs.
  const QRect client(d->storedBounds.topLeft() + QPoint(frame.left(), frame.top()),
                     geometry::clientSizeFor(outerSizeOnDesktop(), frame));
  if (geometry() != client) setGeometry(client);
}

bool TForm::event(QEvent* e) {
  if (e->type() == QEvent::Show && !d->shownOnce) {
    d->shownOnce = true;
    // The first control in tab order takes the focus, its text selected as
    // if entered with Tab.
    if (!focusWidget()) {
      for (const QPointer<QWidget>& control : d->tabOrder) {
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
      FitOuterSize();
      break;
    default:
      break;
  }
  return result;
}

void TForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (d->scroll)
    d->scroll->setGeometry(rect());
  else
    d->client->setGeometry(rect());
}

void TForm::closeEvent(QCloseEvent* e) {
  // Closing asks nothing; closing the main form ends the program (the
  // application object sees to that).
  e->accept();
}
