#include "platform/Controls.h"

#include "platform/FormHost.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// ---------------------------------------------------------------- TControl

void TControl::SetBoundsLeft(int value) {
  bounds_.moveLeft(value);
  self_.move(bounds_.topLeft());
}

void TControl::SetBoundsTop(int value) {
  bounds_.moveTop(value);
  self_.move(bounds_.topLeft());
}

void TControl::SetBoundsWidth(int value) {
  bounds_.setWidth(value);
  self_.resize(bounds_.size());
}

void TControl::SetBoundsHeight(int value) {
  bounds_.setHeight(value);
  self_.resize(bounds_.size());
}

void TControl::SetBoundsRect(const QRect& value) {
  bounds_ = value;
  self_.setGeometry(bounds_);
}

void TControl::FitTo(const QSize& size) {
  bounds_.setSize(size);
  self_.resize(size);
}

TFont TControl::StoredFont() const {
  if (!parentFont_) return font_;
  // The font of the form the control is on. A control made without a parent
  // is a window of its own, with no form around it: its font is its own.
  const FormHost* form = FormHost::Of(self_);
  return form ? form->StoredFont() : font_;
}

void TControl::SetStoredFont(const TFont& value) {
  font_ = value;
  parentFont_ = false;
}

void TControl::SetParentFont(bool value) {
  font_ = StoredFont();
  parentFont_ = value;
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), TControl(static_cast<QWidget&>(*this)) {
  setMaxLength(std::numeric_limits<int>::max());
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  connect(this, &QLineEdit::textEdited, this, [this] { onChange_(this); });
}

void TEdit::SetTextShowingStart(const QString& value) {
  setText(value);
  setCursorPosition(0);
}

void TEdit::Fit() {
  // One line of text plus a two-pixel sunken frame and a two-pixel margin on
  // each side: 13 pixels of text give the classic 21-pixel edit.
  FitTo(QSize(width(), TextHeightOf(font()) + 8));
}

void TEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(QWidget* parent) : QLabel(parent), TControl(static_cast<QWidget&>(*this)) {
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

namespace {
// How many buttons' OnClick handlers are running on the GUI thread (a handler
// may click another button).
int clicksInProgress = 0;
}  // namespace

void TLabel::SetCaption(const QString& value) {
  if (value != caption_) {
    caption_ = value;
    showCaption();
    Fit();
  }
  if (clicksInProgress > 0) emit CaptionSetByCommand(caption_);
}

void TLabel::SetCaptionFor(QWidget* control) {
  setBuddy(control);
  showCaption();
}

void TLabel::showCaption() {
  // A label with a buddy reads a single '&' as a mnemonic: it hides the '&'
  // and grabs Alt+<next letter>. Doubled, each '&' is shown as one and makes
  // no key, so the caption looks and behaves as without a buddy.
  QString shown = caption_;
  if (buddy()) shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  setText(shown);
}

void TLabel::SetAutoSize(bool value) {
  autoSize_ = value;
  Fit();
}

void TLabel::Fit() {
  if (!autoSize_) return;
  const QFontMetricsF metrics(font());
  const QStringList lines = caption_.split(QLatin1Char('\n'));
  qreal widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  const std::int64_t height = std::int64_t{TextHeightOf(font())} * lines.size();
  // A long caption in a large font can be wider than any widget may be (and
  // than an int holds): the label stops at the largest width.
  const double width = std::min(std::ceil(widest), static_cast<double>(geometry::largestExtent));
  FitTo(QSize(static_cast<int>(width), geometry::clampTo(height, 0, geometry::largestExtent)));
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

void TLabel::paintEvent(QPaintEvent*) {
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
  painter.translate(0, Graphics::BaselineShiftOf(font(), Qt::AlignTop));
  for (const QString& line : caption_.split(QLatin1Char('\n'))) {
    style()->drawItemText(&painter, box, flags, option.palette, isEnabled(), line, foregroundRole());
    painter.translate(0, lineHeight);
  }
}

// ---------------------------------------------------------------- TButton

TButton::TButton(QWidget* parent) : QPushButton(parent), TControl(static_cast<QWidget&>(*this)) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    ++clicksInProgress;
    // The handler reports its own exceptions; nothing leaves it.
    onClick_(this);
    --clicksInProgress;
  });
}

void TButton::keyPressEvent(QKeyEvent* event) {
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

void TButton::paintEvent(QPaintEvent*) {
  // The style draws the button without its caption, then the caption alone,
  // lowered so that its baseline is where centring the face's Windows ascent
  // and descent puts it (see TLabel::paintEvent).
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  QStyleOptionButton label = option;
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);
  label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &label, this);
  painter.translate(0, Graphics::BaselineShiftOf(font(), Qt::AlignVCenter));
  painter.drawControl(QStyle::CE_PushButtonLabel, label);
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(QWidget* parent) : QFrame(parent), TControl(static_cast<QWidget&>(*this)) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void TBevel::paintEvent(QPaintEvent*) {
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
