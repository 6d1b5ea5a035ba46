// plain_quorrin: Quorrin's window written by hand in plain Qt, as a Qt
// developer would write this fixed layout without the form toolkit: the same
// widgets at the same places, the same caption, the same faces the toolkit
// ends up with ("MS Sans Serif" is Liberation Sans, "Myriad Web" Liberation
// Sans Narrow), the button face colour behind them, and a Quorrin that works
// (Evaluate shows the verdict, editing brings back "    result"). The start-up
// benchmark (bench/startup.sh) times it against the real Quorrin.
//
// Like the toolkit's window it keeps its controls on a page inside a scroll
// area, so a window made smaller than the layout scrolls instead of cutting
// controls off. It sets no window icon: a program started from its build
// folder shows the window manager's default, and an installed one gets its
// icon from its desktop entry. No accessibility descriptions beyond Qt's own.

#include "engine/Accept.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <string>

namespace {

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

std::u32string codePoints(const QString& text) {
  const QList<uint> units = text.toUcs4();
  return std::u32string(units.begin(), units.end());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Form1"));
  window.setFont(pixelFont(QStringLiteral("Liberation Sans"), 11));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  window.setPalette(palette);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control, not to the page
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  auto* page = new QWidget;
  page->setMinimumSize(374, 225);  // right and bottom edges of the outer bevel and the verdict frame

  auto* bevelVerdict = new QFrame(page);
  bevelVerdict->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bevelVerdict->setGeometry(125, 184, 169, 41);
  auto* bevelInputs = new QFrame(page);
  bevelInputs->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bevelInputs->setGeometry(45, 24, 329, 137);

  auto* inputLabel = new QLabel(QStringLiteral("Input"), page);
  inputLabel->move(202, 32);
  inputLabel->adjustSize();
  auto* expressionLabel = new QLabel(QStringLiteral("Expression"), page);
  expressionLabel->move(190, 75);
  expressionLabel->adjustSize();
  const QString neutral = QStringLiteral("    result");
  auto* verdict = new QLabel(neutral, page);
  verdict->setFont(pixelFont(QStringLiteral("Liberation Sans Narrow"), 23, true));
  verdict->move(155, 192);
  verdict->adjustSize();

  auto* input = new QLineEdit(QStringLiteral("android"), page);
  input->setGeometry(53, 48, 313, 21);
  auto* expression = new QLineEdit(QStringLiteral("a*o?d"), page);
  expression->setGeometry(53, 90, 313, 21);
  auto* evaluate = new QPushButton(QStringLiteral("Evaluate"), page);
  evaluate->setFont(pixelFont(QStringLiteral("Liberation Sans"), 13, true));
  evaluate->setGeometry(181, 120, 73, 33);

  scroll->setWidget(page);
  // The input takes the focus with its text selected, ready to be typed over.
  input->setFocus();
  input->selectAll();

  const auto show = [verdict](const QString& text) {
    verdict->setText(text);
    verdict->adjustSize();
  };
  QObject::connect(evaluate, &QPushButton::clicked, [=] {
    const bool match = engine::accept(codePoints(expression->text()), codePoints(input->text())) == 1;
    show(match ? QStringLiteral("ACCEPTED") : QStringLiteral("REJECTED"));
  });
  QObject::connect(input, &QLineEdit::textEdited, [=] { show(neutral); });
  QObject::connect(expression, &QLineEdit::textEdited, [=] { show(neutral); });

  // The outer 428x281 at 334,136 of Quorrin's layout: the client size is what
  // is left inside openbox's default frame (1, 1, 20, 5).
  window.move(334, 136);
  window.resize(426, 256);
  window.show();
  return app.exec();
}
