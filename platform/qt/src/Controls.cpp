#include "Controls.h"

#include "platform/qt/Graphics.h"
#include "platform/qt/Widgets.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>

#include <algorithm>
#include <limits>

namespace qt_backend {

namespace {

QString toQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// ---------------------------------------------------------------- ControlWidget

void ControlWidget::SetBounds(const Rect& bounds) {
  self_.setGeometry(bounds.Left(), bounds.Top(), bounds.Width(), bounds.Height());
}

void ControlWidget::SetOwnFont(const TFont& font, double scale) {
  self_.setFont(ToQFont(font, scale));
  QPalette palette = self_.palette();
  palette.setColor(self_.foregroundRole(), ColorOf(font.Color));
  self_.setPalette(palette);
}

int ControlWidget::TextHeight() const { return TextHeightOf(self_.font()); }

double ControlWidget::TextWidth(std::u16string_view line) const {
  return QFontMetricsF(self_.font()).horizontalAdvance(toQString(line));
}

void ControlWidget::Raise() { self_.raise(); }

void ControlWidget::SetName(const std::u16string& name) { self_.setObjectName(QString::fromStdU16String(name)); }

void ControlWidget::FontChanged() {
  if (attached_) control_.NotifyFontChanged();
}

QWidget& WidgetOf(const backend::ControlPeer& peer) { return dynamic_cast<const ControlWidget&>(peer).Widget(); }

// ---------------------------------------------------------------- EditWidget

EditWidget::EditWidget(TEdit& edit, QWidget* parent) : QLineEdit(parent), ControlWidget(*this, edit) {
  setMaxLength(std::numeric_limits<int>::max());
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // Every change the user makes, and none the program makes (setText).
  connect(this, &QLineEdit::textEdited, this, [&edit] { edit.NotifyUserEdit(); });
}

std::u16string EditWidget::Text() const { return text().toStdU16String(); }

void EditWidget::SetText(const std::u16string& text) {
  setText(QString::fromStdU16String(text));
  setCursorPosition(0);
}

void EditWidget::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
}

// ---------------------------------------------------------------- LabelWidget

LabelWidget::LabelWidget(TLabel& label, QWidget* parent) : QLabel(parent), ControlWidget(*this, label) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
  setMargin(0);
  setIndent(0);
  setFocusPolicy(Qt::NoFocus);
  // Opaque: the label fills its box with its parent's colour before drawing.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

void LabelWidget::SetCaption(const std::u16string& caption) {
  caption_ = QString::fromStdU16String(caption);
  showCaption();
}

void LabelWidget::SetCaptionFor(backend::ControlPeer* control) {
  setBuddy(control ? &WidgetOf(*control) : nullptr);
  showCaption();
}

void LabelWidget::showCaption() {
  // A label with a buddy reads a single '&' as a mnemonic: it hides the '&'
  // and grabs Alt+<next letter>. Doubled, each '&' is shown as one and makes
  // no key, so the caption looks and behaves as without a buddy.
  QString shown = caption_;
  if (buddy()) shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  setText(shown);
}

void LabelWidget::SetReadout(bool readout) { readout_ = readout; }

void LabelWidget::Announce(const std::u16string& caption) {
  // Politely: a screen reader waits for what it is speaking. Qt has the event
  // from 6.8; before, a screen reader only gets the name change that setting
  // a new caption sends.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  if (!QAccessible::isActive()) return;
  QAccessibleAnnouncementEvent event(this, QString::fromStdU16String(caption));
  event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
  QAccessible::updateAccessibility(&event);
#else
  Q_UNUSED(caption);
#endif
}

void LabelWidget::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
}

void LabelWidget::paintEvent(QPaintEvent*) {
  // Line by line on the baselines the label's height was measured for: the
  // first at the face's Windows ascent, each next one a text height lower.
  // Qt's own ascent and line spacing follow the typographic metrics of a face
  // that asks for them, which would draw the caption pixels higher than the
  // layout places it. The caption is drawn as written: an '&' is no mnemonic.
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  const Qt::LayoutDirection direction = caption_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  // Not clipped to the box moved with the baseline: the label's own bounds clip.
  const int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment())) | Qt::TextDontClip |
                    (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  const QRect box = contentsRect();
  const int lineHeight = TextHeightOf(font());
  painter.translate(0, BaselineShiftOf(font(), Qt::AlignTop));
  for (const QString& line : caption_.split(QLatin1Char('\n'))) {
    style()->drawItemText(&painter, box, flags, option.palette, isEnabled(), line, foregroundRole());
    painter.translate(0, lineHeight);
  }
}

// ---------------------------------------------------------------- ButtonWidget

ButtonWidget::ButtonWidget(TButton& button, QWidget* parent) : QPushButton(parent), ControlWidget(*this, button) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [&button] { button.Click(); });
}

void ButtonWidget::SetCaption(const std::u16string& caption) { setText(QString::fromStdU16String(caption)); }

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
  // Enter clicks the focused button, like Space; outside a dialog Qt only does
  // that for default buttons.
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    if (!event->isAutoRepeat()) click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void ButtonWidget::paintEvent(QPaintEvent*) {
  // The style draws the button without its caption, then the caption alone,
  // lowered so that its baseline is where centring the face's Windows ascent
  // and descent puts it (see LabelWidget::paintEvent).
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  QStyleOptionButton label = option;
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);
  label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &label, this);
  painter.translate(0, BaselineShiftOf(font(), Qt::AlignVCenter));
  painter.drawControl(QStyle::CE_PushButtonLabel, label);
}

// ---------------------------------------------------------------- BevelWidget

BevelWidget::BevelWidget(TBevel& bevel, QWidget* parent) : QFrame(parent), ControlWidget(*this, bevel) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void BevelWidget::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  // Drawn in whole device pixels: on a scaled screen (150 %) a line one
  // logical pixel wide would straddle device pixels and come out one pixel
  // wide on some sides and two on others. The box's edges are rounded to
  // device pixels, and every line is as wide as a logical pixel's whole
  // device pixels (one at 100 % and 150 %, two at 200 %).
  const QTransform toDevice = painter.deviceTransform();
  const QRectF box = toDevice.mapRect(QRectF(rect()));
  const int line = std::max(1, static_cast<int>(devicePixelRatioF()));
  const int left = qRound(box.left());
  const int top = qRound(box.top());
  const int w = qRound(box.right()) - left;
  const int h = qRound(box.bottom()) - top;
  if (w <= 0 || h <= 0) return;
  painter.setWorldTransform(toDevice.inverted());
  const QColor shadow = palette().color(QPalette::Dark);
  const QColor highlight = palette().color(QPalette::Light);
  // Shadow: left edge and top edge, leaving the far corners to the highlight.
  painter.fillRect(left, top, line, std::max(h - line, line), shadow);
  painter.fillRect(left, top, std::max(w - line, line), line, shadow);
  // Highlight: right edge and bottom edge.
  if (w > line) painter.fillRect(left + w - line, top, line, h, highlight);
  if (h > line) painter.fillRect(left, top + h - line, w, line, highlight);
}

}  // namespace qt_backend
