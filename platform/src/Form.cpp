/*
 * Builds a window from a text description and keeps it at its stored place and size.
 * LoadFromResource decodes the text, LoadFromString has it parsed into a tree, and a FormLoader
 * living for that one call applies it: the form's properties, then the controls, then finish,
 * which needs them all for fonts, scaling and tab order. A fault found while applying throws
 * EFormError and can leave the form partly filled. The loader writes the stored bounds into the
 * form, where FitOuterSize reads them again once the window manager's frame is known.
 */
#include "Accessibility.h"
#include "platform/FormReader.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The scrollable page the controls live on. Its minimum size is the extent of
// its visible children, so the scroll area shows scroll bars exactly when the
// viewport is smaller than that; with no children it never does.
class ClientPage : public QWidget {
public:
  ClientPage() {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
  }

protected:
  // Children report their own moves and resizes to themselves, not to the page, so the page
  // becomes an event filter on each child widget as it is added. The extent is measured here too,
  // because a child that leaves can shrink it.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
      auto* child = static_cast<QChildEvent*>(e)->child();
      if (child->isWidgetType()) {
        if (e->type() == QEvent::ChildAdded)
          child->installEventFilter(this);
        else
          child->removeEventFilter(this);
        updateExtent();
      }
    }
    return QWidget::event(e);
  }

  // Only watches: the event goes on to the base class whatever its type, so the child still
  // handles it.
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        updateExtent();
        break;
      default:
        break;
    }
    return QWidget::eventFilter(watched, e);
  }

private:
  void updateExtent() {
    int right = 0;
    int bottom = 0;
    for (QObject* object : children()) {
      auto* widget = qobject_cast<QWidget*>(object);
      // isHidden rather than !isVisible: controls of a window that has not been shown yet are not
      // visible either, but must count.
      if (!widget || widget->isHidden()) continue;
      const QRect r = widget->geometry();
      // x + width is one past the last pixel column, the size needed to show the child whole: x 10
      // and width 75 need 85. Starting from 0, children lying wholly at negative coordinates add
      // nothing.
      right = std::max(right, r.x() + r.width());
      bottom = std::max(bottom, r.y() + r.height());
    }
    const QSize extent(right, bottom);
    if (extent != minimumSize()) setMinimumSize(extent);
  }
};

// Names are matched with their exact case. The clBtn and clWindow names follow the application's
// palette at the time of the call, while black and white are fixed. For an unknown name *ok is
// false and the colour returned is invalid.
QColor colorFromName(const QString& name, bool* ok) {
  const QPalette palette = QApplication::palette();
  *ok = true;
  if (name == QLatin1String("clBtnFace")) return palette.color(QPalette::Button);
  if (name == QLatin1String("clWindowText")) return palette.color(QPalette::WindowText);
  if (name == QLatin1String("clWindow")) return palette.color(QPalette::Base);
  if (name == QLatin1String("clBtnText")) return palette.color(QPalette::ButtonText);
  if (name == QLatin1String("clBlack")) return QColor(0, 0, 0);
  if (name == QLatin1String("clWhite")) return QColor(255, 255, 255);
  *ok = false;
  return {};
}
const char* const kColorNames = "clBtnFace, clWindowText, clWindow, clBtnText, clBlack or clWhite";

// Character sets only matter to single-byte text; Qt's text is Unicode, so
// they are checked and otherwise have no effect.
bool isCharset(const QString& name) {
  static const char* const names[] = {"DEFAULT_CHARSET", "ANSI_CHARSET",   "SYMBOL_CHARSET",  "OEM_CHARSET",
                                      "EASTEUROPE_CHARSET", "RUSSIAN_CHARSET", "GREEK_CHARSET", "TURKISH_CHARSET",
                                      "BALTIC_CHARSET"};
  for (const char* n : names)
    if (name == QLatin1String(n)) return true;
  return false;
}
const char* const kCharsetNames =
    "DEFAULT_CHARSET, ANSI_CHARSET, SYMBOL_CHARSET, OEM_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, "
    "GREEK_CHARSET, TURKISH_CHARSET or BALTIC_CHARSET";

// Scales value by numerator / denominator, rounding halves away from zero: 5 * 1 / 2 gives 3 and
// -5 * 1 / 2 gives -3. Working in double keeps the product from overflowing an int. The
// denominator must not be 0; finish passes 1 or a text height above 0.
int mulDiv(int value, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

}  // namespace

// ---------------------------------------------------------------- loader

// Applies a parsed description to a form: properties in stored order, children
// in stored order, fields and handlers bound by name, then fonts, scaling,
// painting order and tab order.
class FormLoader {
public:
  FormLoader(TForm& form, const QString& resource) : form_(form), resource_(resource) {}

  // The order matters: a control starts with a copy of the form's font, so the form's properties
  // must all be applied before the first control is made. finish comes last because scaling and
  // tab order depend on the complete set.
  void Load(const FormObject& root) {
    const QString formClass = QString::fromLatin1(form_.metaObject()->className());
    if (root.className != formClass)
      throw EFormError(resource_, root.line,
                       QStringLiteral("the description is of class %1 but the form is a %2; expected "
                                      "'object <name>: %2'")
                           .arg(root.className, formClass));
    form_.setObjectName(root.name);
    // The form's own name is taken as well, so a control cannot reuse it.
    names_ << root.name;
    for (const FormProperty& property : root.properties) applyFormProperty(property);
    for (const FormObject& child : root.children) createControl(child);
    finish();
  }

private:
  // A font as described, before any scaling. A negative height is the character height in pixels,
  // a positive one the height of the whole cell. The colour counts only while colorIsWindowText is
  // false; otherwise fontColor takes it from the palette.
  struct StoredFont {
    QString name = QStringLiteral("MS Sans Serif");
    int height = -11;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QColor color;
    bool colorIsWindowText = true;
  };

  struct Control {
    QWidget* widget = nullptr;
    QString className;
    StoredFont font;
    bool ownFont = false;
    // The place as stored, kept apart from the widget's geometry: a font change makes labels and
    // edits resize themselves, so finish scales from these numbers and not from what the widget
    // has become.
    QRect bounds;
    int tabOrder = -1;  // -1: not stored
  };

  [[noreturn]] void badValue(const FormProperty& p, const QString& owner, const QString& expected) const {
    // All four texts go in through one arg call, so a "%1" inside a quoted value is not taken for
    // a placeholder.
    throw EFormError(resource_, p.line,
                     QStringLiteral("bad value %1 for %2 of %3; expected %4")
                         .arg(p.value.Describe(), p.name, owner, expected));
  }

  [[noreturn]] void unknownProperty(const FormProperty& p, const QString& owner, const QString& known) const {
    throw EFormError(resource_, p.line,
                     QStringLiteral("unknown property %1 of %2; expected one of %3").arg(p.name, owner, known));
  }

  int integer(const FormProperty& p, const QString& owner) const {
    if (p.value.kind != FormValue::Kind::Integer) badValue(p, owner, QStringLiteral("a whole number"));
    return p.value.integer;
  }

  int nonNegative(const FormProperty& p, const QString& owner) const {
    const int v = integer(p, owner);
    if (v < 0) badValue(p, owner, QStringLiteral("a whole number not below 0"));
    return v;
  }

  QString string(const FormProperty& p, const QString& owner) const {
    if (p.value.kind != FormValue::Kind::String) badValue(p, owner, QStringLiteral("a 'quoted string'"));
    return p.value.text;
  }

  bool boolean(const FormProperty& p, const QString& owner) const {
    if (p.value.kind == FormValue::Kind::Identifier) {
      if (p.value.text == QLatin1String("True")) return true;
      if (p.value.text == QLatin1String("False")) return false;
    }
    // badValue does not return, so no value is needed after it.
    badValue(p, owner, QStringLiteral("True or False"));
  }

  // When asked, also tells whether the name was clWindowText, so that a font can keep following
  // the palette instead of holding the colour found now.
  QColor color(const FormProperty& p, const QString& owner, bool* isWindowText = nullptr) const {
    bool ok = false;
    QColor c;
    if (p.value.kind == FormValue::Kind::Identifier) c = colorFromName(p.value.text, &ok);
    if (!ok) badValue(p, owner, QStringLiteral("a colour: %1").arg(QLatin1String(kColorNames)));
    if (isWindowText) *isWindowText = p.value.text == QLatin1String("clWindowText");
    return c;
  }

  // Font.* properties, shared by the form and the controls. False when the
  // property is not a font property.
  bool applyFont(const FormProperty& p, const QString& owner, StoredFont& font) const {
    // The character set is checked and then dropped; nothing is stored in the font.
    if (p.name == QLatin1String("Font.Charset")) {
      if (p.value.kind != FormValue::Kind::Identifier || !isCharset(p.value.text))
        badValue(p, owner, QStringLiteral("a character set: %1").arg(QLatin1String(kCharsetNames)));
    } else if (p.name == QLatin1String("Font.Color")) {
      font.color = color(p, owner, &font.colorIsWindowText);
    } else if (p.name == QLatin1String("Font.Height")) {
      const int h = integer(p, owner);
      // 0 is refused because it gives no size at all, and the limits keep the scaled pixel sizes
      // within reason.
      if (h == 0 || h < -1000 || h > 1000)
        badValue(p, owner,
                 QStringLiteral("a character height in pixels as a negative number (-11 is 8 points at 96 "
                                "pixels per inch), or a cell height as a positive one"));
      font.height = h;
    } else if (p.name == QLatin1String("Font.Name")) {
      font.name = string(p, owner);
      if (font.name.trimmed().isEmpty()) badValue(p, owner, QStringLiteral("the name of a font face"));
    } else if (p.name == QLatin1String("Font.Style")) {
      if (p.value.kind != FormValue::Kind::Set)
        badValue(p, owner, QStringLiteral("a set of font styles such as [fsBold, fsItalic]"));
      // The set replaces the earlier styles instead of adding to them: [fsBold] after [fsItalic]
      // leaves bold alone, and [] clears all four. Working on a copy leaves the font as it was if
      // an unknown style makes badValue throw.
      StoredFont styled = font;
      styled.bold = styled.italic = styled.underline = styled.strikeOut = false;
      for (const QString& item : p.value.items) {
        if (item == QLatin1String("fsBold"))
          styled.bold = true;
        else if (item == QLatin1String("fsItalic"))
          styled.italic = true;
        else if (item == QLatin1String("fsUnderline"))
          styled.underline = true;
        else if (item == QLatin1String("fsStrikeOut"))
          styled.strikeOut = true;
        else
          badValue(p, owner,
                   QStringLiteral("a set of font styles from fsBold, fsItalic, fsUnderline and fsStrikeOut"));
      }
      font = styled;
    } else {
      return false;
    }
    return true;
  }

  // Property names are matched with their exact case, and a repeated property overrides the
  // earlier one. Font properties are handled inside the applyFont condition itself, which is why
  // its branch is empty.
  void applyFormProperty(const FormProperty& p) {
    const QString owner = QStringLiteral("%1 (%2)").arg(form_.objectName(), QString::fromLatin1(form_.metaObject()->className()));
    // A reference into the form, so the bounds outlive the loader. moveLeft and moveTop keep the
    // size and setWidth and setHeight keep the corner, so the four properties may come in any
    // order.
    auto& bounds = form_.storedBoundsRef();
    if (p.name == QLatin1String("Left")) {
      bounds.moveLeft(integer(p, owner));
    } else if (p.name == QLatin1String("Top")) {
      bounds.moveTop(integer(p, owner));
    } else if (p.name == QLatin1String("Width")) {
      bounds.setWidth(nonNegative(p, owner));
    } else if (p.name == QLatin1String("Height")) {
      bounds.setHeight(nonNegative(p, owner));
    } else if (p.name == QLatin1String("Caption")) {
      form_.SetCaption(string(p, owner));
    } else if (p.name == QLatin1String("Color")) {
      formColor_ = color(p, owner);
    } else if (applyFont(p, owner, formFont_)) {
    } else if (p.name == QLatin1String("OldCreateOrder")) {
      // The call is made for its check alone: a value other than True or False still throws.
      boolean(p, owner);  // no creation or destruction handlers exist to order
    } else if (p.name == QLatin1String("PixelsPerInch")) {
      pixelsPerInch_ = integer(p, owner);
      // The lower limit also keeps finish from dividing by zero.
      if (pixelsPerInch_ < 24 || pixelsPerInch_ > 960)
        badValue(p, owner, QStringLiteral("a screen density from 24 to 960 pixels per inch"));
    } else if (p.name == QLatin1String("TextHeight")) {
      textHeight_ = integer(p, owner);
      // finish divides by this height, so a stored one must be above 0; the field's initial 0
      // stands for "not stored" and turns scaling off.
      if (textHeight_ <= 0) badValue(p, owner, QStringLiteral("a text height in pixels above 0"));
    } else {
      unknownProperty(p, owner,
                      QStringLiteral("Left, Top, Width, Height, Caption, Color, Font.Charset, Font.Color, "
                                     "Font.Height, Font.Name, Font.Style, OldCreateOrder, PixelsPerInch, "
                                     "TextHeight"));
    }
  }

  // Makes the widget, claims its name, fills the form's field and then applies the properties in
  // stored order. The widget is a child of the client area from the start, so it is destroyed with
  // the form even if a later step throws.
  void createControl(const FormObject& object) {
    QWidget* widget = nullptr;
    QWidget* parent = form_.ClientArea();
    if (object.className == QLatin1String("TEdit"))
      widget = new TEdit(parent);
    else if (object.className == QLatin1String("TLabel"))
      widget = new TLabel(parent);
    else if (object.className == QLatin1String("TButton"))
      widget = new TButton(parent);
    else if (object.className == QLatin1String("TBevel"))
      widget = new TBevel(parent);
    else
      throw EFormError(resource_, object.line,
                       QStringLiteral("unknown class %1 of object %2; expected TEdit, TLabel, TButton or TBevel")
                           .arg(object.className, object.name));

    // The comparison ignores case, so Edit1 and edit1 clash. The widget exists by now and would
    // otherwise stay on the page without a name, hence the delete.
    if (names_.contains(object.name, Qt::CaseInsensitive)) {
      delete widget;
      throw EFormError(resource_, object.line,
                       QStringLiteral("a second object named %1; expected every object to have its own name")
                           .arg(object.name));
    }
    names_ << object.name;
    widget->setObjectName(object.name);

    Control control;
    control.widget = widget;
    control.className = object.className;
    control.font = formFont_;
    controls_.push_back(control);
    // The properties must go to the stored element, as push_back made a copy. The loop below adds
    // no control, so the reference it passes on stays valid.
    const std::size_t index = controls_.size() - 1;

    assignField(object, widget);

    if (!object.children.empty())
      throw EFormError(resource_, object.children.front().line,
                       QStringLiteral("%1 (%2) cannot hold other objects; expected 'end' closing %1")
                           .arg(object.name, object.className));

    for (const FormProperty& p : object.properties) applyControlProperty(controls_[index], p);
  }

  // Stores the new control in the form's published field of the same name,
  // when the form class declares one.
  void assignField(const FormObject& object, QWidget* widget) {
    const QMetaObject* meta = form_.metaObject();
    const int index = meta->indexOfProperty(object.name.toUtf8().constData());
    // Property indexes count the inherited ones first, so anything below TForm's count belongs to
    // TForm or its bases, and -1 means no such property. An object named windowTitle therefore
    // stays without a field instead of overwriting the window's title.
    if (index < TForm::staticMetaObject.propertyCount()) return;  // none, or one of Qt's own
    const QMetaProperty field = meta->property(index);
    const QMetaType type = field.metaType();
    const QMetaObject* fieldClass = type.metaObject();
    if (!(type.flags() & QMetaType::PointerToQObject) || !fieldClass)
      throw EFormError(resource_, object.line,
                       QStringLiteral("the field %1 of %2 is not a control; expected a field of type %3*")
                           .arg(object.name, QString::fromLatin1(meta->className()), object.className));
    // A field of a base class is accepted too: a QWidget* field can hold a TEdit, but a TLabel*
    // field cannot.
    if (!widget->metaObject()->inherits(fieldClass))
      throw EFormError(resource_, object.line,
                       QStringLiteral("the field %1 of %2 holds a %3 but the description makes a %4; expected "
                                      "'object %1: %3'")
                           .arg(object.name, QString::fromLatin1(meta->className()),
                                QString::fromLatin1(fieldClass->className()), object.className));
    // QVariant copies the pointer out of the address it is given, so a variable has to hold it.
    // The type passed is the field's own, which lets write store it without a conversion.
    QObject* pointer = widget;
    if (!field.write(&form_, QVariant(type, &pointer)))
      throw EFormError(resource_, object.line,
                       QStringLiteral("the field %1 of %2 cannot be set; expected a writable field")
                           .arg(object.name, QString::fromLatin1(meta->className())));
  }

  // Which properties are accepted depends on the widget's class, so Caption on an edit ends up as
  // an unknown property. Place and size are recorded in control.bounds as well as set on the
  // widget, since finish works from the record.
  void applyControlProperty(Control& control, const FormProperty& p) {
    QWidget* w = control.widget;
    const QString owner = QStringLiteral("%1 (%2)").arg(w->objectName(), control.className);
    auto* edit = qobject_cast<TEdit*>(w);
    auto* label = qobject_cast<TLabel*>(w);
    auto* button = qobject_cast<TButton*>(w);
    const bool hasFont = edit || label || button;

    if (p.name == QLatin1String("Left")) {
      control.bounds.moveLeft(integer(p, owner));
      w->move(control.bounds.topLeft());
    } else if (p.name == QLatin1String("Top")) {
      control.bounds.moveTop(integer(p, owner));
      w->move(control.bounds.topLeft());
    } else if (p.name == QLatin1String("Width")) {
      control.bounds.setWidth(nonNegative(p, owner));
      w->resize(control.bounds.size());
    } else if (p.name == QLatin1String("Height")) {
      control.bounds.setHeight(nonNegative(p, owner));
      w->resize(control.bounds.size());
    } else if (p.name == QLatin1String("Caption") && label) {
      label->SetCaption(string(p, owner));
    } else if (p.name == QLatin1String("Caption") && button) {
      button->SetCaption(string(p, owner));
    } else if (p.name == QLatin1String("Text") && edit) {
      edit->SetText(string(p, owner));
      // With the cursor at the start, a text wider than the box shows its beginning.
      edit->setCursorPosition(0);
    } else if (hasFont && applyFont(p, owner, control.font)) {
      control.ownFont = true;
    } else if (hasFont && p.name == QLatin1String("ParentFont")) {
      // Order counts here: ParentFont = True drops the Font properties read before it and goes
      // back to the form's font, while a Font property after it makes the font the control's own
      // again.
      control.ownFont = !boolean(p, owner);
      if (!control.ownFont) control.font = formFont_;
    } else if ((edit || button) && p.name == QLatin1String("TabOrder")) {
      control.tabOrder = nonNegative(p, owner);
    } else if (edit && p.name == QLatin1String("OnChange")) {
      // textEdited reports the user's edits and not setText, so a handler that sets the text of
      // its own edit through setText does not call itself again.
      bind(p, owner, edit, &QLineEdit::textEdited);
    } else if (button && p.name == QLatin1String("OnClick")) {
      bind(p, owner, button, &QAbstractButton::clicked);
    } else {
      // The names offered in the message match the branches above for this class; a bevel gets the
      // first four alone. A new property needs an entry in both places.
      QString known = QStringLiteral("Left, Top, Width, Height");
      if (label) known += QStringLiteral(", Caption");
      if (button) known += QStringLiteral(", Caption");
      if (edit) known += QStringLiteral(", Text");
      if (hasFont)
        known += QStringLiteral(", Font.Charset, Font.Color, Font.Height, Font.Name, Font.Style, ParentFont");
      if (edit || button) known += QStringLiteral(", TabOrder");
      if (edit) known += QStringLiteral(", OnChange");
      if (button) known += QStringLiteral(", OnClick");
      unknownProperty(p, owner, known);
    }
  }

  // Connects `signal` of `sender` to the form's handler named by the value:
  // a method `void Name(TObject* Sender)` of the form class.
  template <class Sender, class Signal>
  void bind(const FormProperty& p, const QString& owner, Sender* sender, Signal signal) {
    if (p.value.kind != FormValue::Kind::Identifier || p.value.text.contains(QLatin1Char('.')))
      badValue(p, owner, QStringLiteral("the name of a handler method of the form"));
    // The name is looked up while loading, so a misspelt handler stops the load instead of showing
    // up at the first click.
    const int index = handlerIndex(p.value.text);
    if (index < 0)
      throw EFormError(resource_, p.line,
                       QStringLiteral("unknown handler %1 for %2 of %3; expected a slot "
                                      "'void %1(TObject* Sender)' in %4")
                           .arg(p.value.text, p.name, owner, QString::fromLatin1(form_.metaObject()->className())));
    TForm* form = &form_;
    // With the form as context object, Qt drops the connection when either the sender or the form
    // is destroyed, so the captured pointers are not used after that.
    QObject::connect(sender, signal, form, [form, sender, index] {
      CallHandler([form, sender, index] {
        QObject* senderObject = sender;
        // The layout qt_metacall expects: entry 0 is for the return value, null because handlers
        // return void, and entry 1 is the address of the first argument, itself a QObject*.
        void* args[] = {nullptr, &senderObject};
        form->qt_metacall(QMetaObject::InvokeMetaMethod, index, args);
      });
    });
  }

  int handlerIndex(const QString& name) const {
    const QMetaObject* meta = form_.metaObject();
    const QByteArray wanted = name.toUtf8();
    // Starts after the methods of TForm and its bases, so a description cannot bind an event to
    // one of Qt's own slots. The index returned counts the inherited methods too, as qt_metacall
    // wants it.
    for (int i = TForm::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      // A method of the right name but another signature is passed over, so an overload declared
      // later can still match.
      if (method.name() != wanted) continue;
      if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method) continue;
      if (method.parameterCount() != 1) continue;
      if (method.parameterMetaType(0) != QMetaType::fromType<QObject*>()) continue;
      if (method.returnMetaType() != QMetaType::fromType<void>()) continue;
      return i;
    }
    return -1;
  }

  // Turns a stored height into a pixel size. -11 at a scale of 1.25 gives 13.75, rounded to 14.
  // The result is held at 1 or more, because setPixelSize refuses 0 and below.
  QFont makeFont(const StoredFont& stored, double scale) const {
    QFont font(stored.name);
    if (stored.height < 0) {
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(-stored.height * scale))));
    } else {
      // A positive height is the whole cell, internal leading included.
      QFont probe(stored.name);
      // The share of the cell that the character height takes is measured at 100 pixels, where
      // rounding matters little. If the probe's cell is 125 pixels high, a stored 20 becomes 20 *
      // 100 / 125 = 16 pixels.
      probe.setPixelSize(100);
      const qreal cell = QFontMetricsF(probe).height();
      const double em = stored.height * scale * (cell > 0 ? 100.0 / cell : 1.0);
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    }
    font.setBold(stored.bold);
    font.setItalic(stored.italic);
    font.setUnderline(stored.underline);
    font.setStrikeOut(stored.strikeOut);
    return font;
  }

  // Asked for while finishing, so window text follows the application's palette and not a colour
  // kept from reading.
  QColor fontColor(const StoredFont& stored) const {
    return stored.colorIsWindowText ? QApplication::palette().color(QPalette::WindowText) : stored.color;
  }

  // The steps build on each other: the form's font is set first, its measured height gives the
  // ratio for the controls, and their final places are needed before the accessible names are
  // worked out.
  void finish() {
    // Fonts are heights in pixels at the stored density; scale them to the
    // screen's.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen 96 is assumed. A description stored at 96 and shown at 120 gets a scale of
    // 1.25.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const double dpiScale = dpi / pixelsPerInch_;

    const QFont formFont = makeFont(formFont_, dpiScale);
    // Controls without a font of their own inherit this one. Labels and edits resize themselves on
    // the change, so their geometry has to be set afterwards, in the loop below.
    form_.setFont(formFont);
    QPalette palette = form_.palette();
    palette.setColor(QPalette::Window, formColor_);
    const QColor text = fontColor(formFont_);
    // Three roles for one colour, as labels, edits and buttons each draw their text with a
    // different one.
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    form_.setPalette(palette);

    // When the form font measures otherwise than at design time, the children
    // grow or shrink with it.
    int numerator = 1;
    int denominator = 1;
    if (textHeight_ > 0) {
      const int measured = TForm::TextHeightOf(formFont);
      // With a stored height of 13 and a measured one of 16 the controls grow by 16/13. Equal
      // heights leave the ratio at 1/1 and the stored bounds untouched.
      if (measured != textHeight_) {
        numerator = measured;
        denominator = textHeight_;
      }
    }

    for (Control& control : controls_) {
      QRect& b = control.bounds;
      if (numerator != denominator) {
        // The edges are scaled rather than the width, so controls that touch keep touching. At
        // 16/13, x 10 and width 10 give a left edge of 12 and a right edge of 25, hence width 13,
        // and a neighbour at x 20 starts at 25. Scaling the width alone would give 12 and leave a
        // gap of one pixel.
        const int left = mulDiv(b.x(), numerator, denominator);
        const int top = mulDiv(b.y(), numerator, denominator);
        b = QRect(left, top, mulDiv(b.x() + b.width(), numerator, denominator) - left,
                  mulDiv(b.y() + b.height(), numerator, denominator) - top);
      }
      control.widget->setGeometry(b);
      if (control.ownFont) {
        // Only the form font follows the density; the children's own fonts
        // follow the form font's measured height, like their places.
        control.widget->setFont(makeFont(control.font, static_cast<double>(numerator) / denominator));
        // One role is changed, so the control's other colours stay as they were.
        QPalette own = control.widget->palette();
        own.setColor(control.widget->foregroundRole(), fontColor(control.font));
        control.widget->setPalette(own);
      }
      // Fitting must come after both the geometry and the font. A label with automatic size
      // replaces its stored width and height here.
      if (auto* label = qobject_cast<TLabel*>(control.widget)) label->Fit();
      // The height follows from the font, so the stored height of an edit does not last.
      if (auto* edit = qobject_cast<TEdit*>(control.widget)) edit->FitHeight();
    }

    // Labels and bevels paint in stored order; edits and buttons lie above them.
    for (Control& control : controls_)
      if (qobject_cast<TEdit*>(control.widget) || qobject_cast<TButton*>(control.widget)) control.widget->raise();

    // Tab order: by stored TabOrder, then by creation.
    std::vector<QWidget*> focusable;
    std::vector<std::size_t> order;
    // Labels and bevels take no focus and are left out.
    for (std::size_t i = 0; i < controls_.size(); ++i)
      if (controls_[i].widget->focusPolicy() & Qt::TabFocus) order.push_back(i);
    // A control without a stored TabOrder sorts as the largest int, behind the numbered ones, and
    // the stable sort keeps equal keys in creation order. Orders 1, none and 0 give the third
    // control, the first, then the second.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      const int ka = controls_[a].tabOrder < 0 ? std::numeric_limits<int>::max() : controls_[a].tabOrder;
      const int kb = controls_[b].tabOrder < 0 ? std::numeric_limits<int>::max() : controls_[b].tabOrder;
      return ka < kb;
    });
    for (std::size_t i : order) focusable.push_back(controls_[i].widget);
    // setTabOrder places its second widget after its first, so the pairs have to be chained from
    // front to back.
    for (std::size_t i = 1; i < focusable.size(); ++i) QWidget::setTabOrder(focusable[i - 1], focusable[i]);
    // The form keeps the list to find the control that gets the focus when it is first shown.
    form_.setTabOrderList(focusable);

    // The window keeps its stored size even where the controls were scaled up; the scroll bars
    // then reach what lies outside.
    form_.placeAtStoredBounds();

    // With every place final, name the edits by their captions.
    DescribeForAccessibility(form_);
  }

  TForm& form_;
  QString resource_;
  QStringList names_;
  std::vector<Control> controls_;
  StoredFont formFont_;
  QColor formColor_ = QApplication::palette().color(QPalette::Button);
  int pixelsPerInch_ = 96;
  // 0 means not stored: the controls keep their stored places.
  int textHeight_ = 0;
};

// ---------------------------------------------------------------- TForm

struct TForm::Private {
  QScrollArea* scroll = nullptr;
  ClientPage* client = nullptr;
  QRect storedBounds;
  QString caption;
  // True from placeAtStoredBounds until FitOuterSize has taken the frame off the size.
  bool outerPending = false;
  bool shownOnce = false;
  // QPointer turns null when its control is destroyed, so the list may outlive single controls.
  std::vector<QPointer<QWidget>> tabOrder;
};

// The form is a window without a Qt parent, whatever owner is. An owner that is not a TApplication
// has no effect.
TForm::TForm(QObject* owner) : QWidget(nullptr, Qt::Window), d(std::make_unique<Private>()) {
  InstallAccessibility();
  d->scroll = new QScrollArea(this);
  d->scroll->setFrameShape(QFrame::NoFrame);
  // Neither the scroll area nor its bars may take the focus, or Tab would stop at them between the
  // controls.
  d->scroll->setFocusPolicy(Qt::NoFocus);
  d->scroll->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
  d->scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  d->scroll->viewport()->setBackgroundRole(QPalette::Window);
  d->scroll->viewport()->setAutoFillBackground(true);
  // The page is stretched to fill the viewport but not squeezed below its minimum size; past that
  // point the scroll bars appear.
  d->scroll->setWidgetResizable(true);
  d->client = new ClientPage;
  d->scroll->setWidget(d->client);
  // Placed by hand rather than by a layout, which would give the window a
  // minimum size.
  d->scroll->setGeometry(rect());

  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  setPalette(palette);

  if (auto* app = qobject_cast<TApplication*>(owner)) app->AdoptForm(this);
}

// Defined here because the unique_ptr needs the complete Private to destroy it.
TForm::~TForm() = default;

// The class name comes from the virtual metaObject, so a form class TMainForm gives TMAINFORM.
// Inside TForm's own constructor it would still be TFORM, which is why loading has to wait for the
// derived class's constructor or later.
QString TForm::ResourceName() const { return QString::fromLatin1(metaObject()->className()).toUpper(); }

void TForm::LoadFromResource() {
  const QString className = QString::fromLatin1(metaObject()->className());
  const QString resource = ResourceName();
  QFile file(QStringLiteral(":/forms/") + resource);
  if (!file.exists())
    throw EFormError(resource, 0,
                     QStringLiteral("Resource %1 not found. The program was built without the description of "
                                    "its window (resource %2); rebuild or reinstall the program.")
                         .arg(className, resource));
  if (!file.open(QIODevice::ReadOnly))
    throw EFormError(resource, 0,
                     QStringLiteral("Resource %1 cannot be read (%2); rebuild or reinstall the program.")
                         .arg(resource, file.errorString()));
  const QByteArray bytes = file.readAll();
  QStringDecoder decoder(QStringDecoder::Utf8);
  // Decoding happens as the QString is made, so hasError means something only after this line.
  const QString text = decoder(bytes);
  if (decoder.hasError())
    throw EFormError(resource, 0,
                     QStringLiteral("Resource %1 cannot be read: it is not UTF-8 text; rebuild or reinstall the "
                                    "program with a valid description.")
                         .arg(resource));
  LoadFromString(text, resource);
}

void TForm::LoadFromString(const QString& description, const QString& resourceName) {
  // The whole text is parsed before the form is touched, so a description that cannot be parsed
  // leaves the form as it was.
  const FormObject root = ReadFormDescription(description, resourceName);
  FormLoader loader(*this, resourceName);
  loader.Load(root);
}

QWidget* TForm::ClientArea() const { return d->client; }

QString TForm::Caption() const { return d->caption; }

void TForm::SetCaption(const QString& value) {
  // Kept as given, so that Caption returns it without the doubling done for the window title.
  d->caption = value;
  // Qt reads "[*]" in a window title as the place of a modification mark and
  // drops it; doubled, it shows as written.
  QString title = value;
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(title);
}

QRect TForm::StoredBounds() const { return d->storedBounds; }

// The small amount taken off keeps a rounding error from costing a row: a height of 13.0004 gives
// 13, not 14.
int TForm::TextHeightOf(const QFont& font) {
  // Whole pixels: a line whose ascent and descent add up to 12.3 pixels
  // needs 13 rows.
  return static_cast<int>(std::ceil(QFontMetricsF(font).height() - 1e-3));
}

QRect& TForm::storedBoundsRef() { return d->storedBounds; }

void TForm::setTabOrderList(const std::vector<QWidget*>& controls) {
  d->tabOrder.assign(controls.begin(), controls.end());
}

void TForm::placeAtStoredBounds() {
  // Frame position first, then the outer size as the client size until the
  // window manager's frame is known.
  move(d->storedBounds.topLeft());
  // The window comes out too large by its frame until FitOuterSize corrects it.
  resize(d->storedBounds.size());
  d->outerPending = true;
}

// Shrinks the client area so that window and frame together take up the stored size. It is called
// after many events and does its work once for each placement; while the window is hidden,
// maximized or without a known frame it returns with the request still pending.
void TForm::FitOuterSize() {
  if (!d->outerPending || !isVisible() || windowState() != Qt::WindowNoState) return;
  const QWindow* window = windowHandle();
  if (!window) return;
  const QMargins frame = window->frameMargins();
  if (frame.isNull()) return;
  // Cleared before the resize and the move, whose events lead back into this method.
  d->outerPending = false;
  // A stored 300 x 200 with a frame of 4 pixels left, right and below and 30 above gives a client
  // area of 292 x 166. At least one pixel is kept when the frame is larger than the stored size.
  const QSize client(std::max(1, d->storedBounds.width() - frame.left() - frame.right()),
                     std::max(1, d->storedBounds.height() - frame.top() - frame.bottom()));
  if (size() != client) resize(client);
  // The frame may have moved the window's corner, so the stored position, which is the frame's, is
  // set again.
  if (frameGeometry().topLeft() != d->storedBounds.topLeft()) move(d->storedBounds.topLeft());
}

bool TForm::event(QEvent* e) {
  if (e->type() == QEvent::Show && !d->shownOnce) {
    // Set on the first show whether or not a control is found, so hiding and showing the form
    // again leaves the focus where the user had it.
    d->shownOnce = true;
    // The first control in tab order takes the focus, its text selected as
    // if entered with Tab.
    if (!focusWidget()) {
      for (const QPointer<QWidget>& control : d->tabOrder) {
        // Controls that were destroyed, disabled or hidden since loading are passed over, and the
        // next in order gets its chance.
        if (!control || !control->isEnabled() || control->isHidden()) continue;
        control->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control.data())) edit->selectAll();
        break;
      }
    }
  }
  // The base class handles the event first, so FitOuterSize sees the window's new state.
  const bool result = QWidget::event(e);
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    // No single event announces the frame, so several that follow the window's appearance each
    // give FitOuterSize a try; with nothing pending it returns at once.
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
  // No layout manages the scroll area, so it has to follow the window by hand.
  d->scroll->setGeometry(rect());
}

void TForm::closeEvent(QCloseEvent* e) {
  e->accept();
  // Closing the main form ends the program; nothing is asked.
  if (Application && Application->MainForm() == this) QCoreApplication::quit();
}
