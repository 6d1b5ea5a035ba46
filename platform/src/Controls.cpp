#include "platform/Forms.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

EFormError::EFormError(const QString& resource, int line, const QString& message)
    : std::runtime_error((line > 0 ? QStringLiteral("Form resource %1, line %2: %3").arg(resource).arg(line).arg(message)
                                   : message)
                             .toStdString()),
      resource_(resource),
      line_(line) {}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TEdit::FitHeight() {
  // One line of text plus a two-pixel sunken frame and a two-pixel margin on
  // each side: 13 pixels of text give the classic 21-pixel edit.
  resize(width(), TForm::TextHeightOf(font()) + 8);
}

void TEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitHeight();
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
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

void TLabel::SetCaption(const QString& value) {
  if (value == caption_) return;
  caption_ = value;
  showCaption();
  Fit();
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
  const int lineHeight = TForm::TextHeightOf(font());
  resize(static_cast<int>(std::ceil(widest)), lineHeight * static_cast<int>(lines.size()));
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

// ---------------------------------------------------------------- TButton

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  // Enter clicks the focused button, like Space; outside a dialog Qt only does
  // that for default buttons.
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    if (!event->isAutoRepeat()) click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void TBevel::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  if (w <= 0 || h <= 0) return;
  QPainter painter(this);
  const QColor shadow = palette().color(QPalette::Dark);
  const QColor highlight = palette().color(QPalette::Light);
  // Shadow: left edge and top edge, leaving the far corners to the highlight.
  painter.fillRect(0, 0, 1, std::max(h - 1, 1), shadow);
  painter.fillRect(0, 0, std::max(w - 1, 1), 1, shadow);
  // Highlight: right edge and bottom edge.
  if (w > 1) painter.fillRect(w - 1, 0, 1, h, highlight);
  if (h > 1) painter.fillRect(0, h - 1, w, 1, highlight);
}
