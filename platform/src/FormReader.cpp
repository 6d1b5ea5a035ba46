/*
 * Turns the text of a form description into a tree of FormObject values, applying the grammar but
 * leaving class and property names unchecked. ReadFormDescription builds a Parser, which pulls
 * tokens one at a time from its Lexer and decides each step from the one in current_. The read
 * methods call one another in the shape of the text: an object reads properties and inner objects,
 * a property its value, a value perhaps a set. Each starts on its first token and leaves current_
 * just past its last. The first error in either class throws EFormError with a line.
 */
#include "platform/FormReader.h"

#include <limits>

namespace {

struct Token {
  enum class Kind { End, Identifier, Integer, String, Symbol };
  Kind kind = Kind::End;
  QString text;  // identifier, digits with sign, string contents, symbol
  int line = 0;

  bool isSymbol(QChar c) const { return kind == Kind::Symbol && text == c; }
  // Keywords ignore case, so End and END close an object too; a quoted 'end' is a String and does
  // not count.
  bool isKeyword(const char* word) const {
    return kind == Kind::Identifier && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }

  QString Describe() const {
    switch (kind) {
      case Kind::End:
        return QStringLiteral("the end of the description");
      case Kind::String: {
        QString quoted = text;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QStringLiteral("the string '%1'").arg(quoted);
      }
      case Kind::Identifier:
      case Kind::Integer:
      case Kind::Symbol:
        break;
    }
    return QStringLiteral("'%1'").arg(text);
  }
};

// How deep objects may nest. A form holds controls and a control holds
// nothing, so two levels are all a usable description has; the bound leaves
// room for the loader to say what is wrong with a third level, and keeps the
// recursive reading far from any stack limit whatever the text.
constexpr int deepestNesting = 32;

// Numbers are written with the digits 0 to 9 only; other scripts' digits
// (Arabic-Indic, full-width) are refused rather than read as numbers.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Letters of any script may start a name and digits of any script may follow them; the refusal of
// foreign digits concerns numbers alone.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Cuts the text into tokens from left to right; pos_ and line_ only move forward. Both strings are
// held by reference, so they must outlive the lexer.
class Lexer {
public:
  Lexer(const QString& text, const QString& resource) : text_(text), resource_(resource) {}

  Token Next() {
    skipSpace();
    Token token;
    // Taken after the white space, so it is the line the token itself stands on.
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const QChar c = text_[pos_];
    if (isIdentStart(c)) {
      // Dotted names (Font.Height) are one identifier.
      const qsizetype start = pos_;
      // A dot joins only when a name goes on behind it: Font.Height is one token, while in Font.1
      // the name stops at Font and the next call refuses the dot.
      while (pos_ < text_.size() &&
             (isIdentPart(text_[pos_]) ||
              (text_[pos_] == QLatin1Char('.') && pos_ + 1 < text_.size() && isIdentStart(text_[pos_ + 1]))))
        ++pos_;
      token.kind = Token::Kind::Identifier;
      token.text = text_.mid(start, pos_ - start);
      return token;
    }
    const bool sign = c == QLatin1Char('-') || c == QLatin1Char('+');
    // A sign belongs to a number only with a digit right behind it; "- 5" is refused at the minus.
    if (isAsciiDigit(c) || (sign && pos_ + 1 < text_.size() && isAsciiDigit(text_[pos_ + 1]))) {
      const qsizetype start = pos_;
      ++pos_;
      while (pos_ < text_.size() && isAsciiDigit(text_[pos_])) ++pos_;
      // Without this test a number running into another script's digit would be cut short and
      // returned as a smaller number.
      if (isForeignDigitAt(pos_)) foreignDigit(pos_);
      token.kind = Token::Kind::Integer;
      token.text = text_.mid(start, pos_ - start);
      return token;
    }
    if (isForeignDigitAt(pos_)) foreignDigit(pos_);
    if (sign && isForeignDigitAt(pos_ + 1)) foreignDigit(pos_ + 1);
    if (c == QLatin1Char('\'')) {
      token.kind = Token::Kind::String;
      ++pos_;
      for (;;) {
        // Tested before each character, so a missing quote is reported on its own line instead of
        // swallowing the lines below.
        if (pos_ >= text_.size() || text_[pos_] == QLatin1Char('\n') || text_[pos_] == QLatin1Char('\r'))
          throw EFormError(resource_, line_,
                           QStringLiteral("unterminated string; expected a closing ' before the end of the line"));
        if (text_[pos_] == QLatin1Char('\'')) {
          // Two quotes in a row stand for one: 'it''s' gives it's, and '''' gives a single quote.
          // The pair has to be tested before a lone quote is taken as the end.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == QLatin1Char('\'')) {
            token.text += QLatin1Char('\'');
            pos_ += 2;
            continue;
          }
          ++pos_;
          return token;
        }
        token.text += text_[pos_++];
      }
    }
    if (c == QLatin1Char('=') || c == QLatin1Char(':') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
        c == QLatin1Char(',')) {
      token.kind = Token::Kind::Symbol;
      token.text = c;
      ++pos_;
      return token;
    }
    throw EFormError(resource_, line_,
                     QStringLiteral("unexpected character '%1'; expected a name, a number, a 'string', "
                                    "'=', ':', '[', ']' or ','")
                         .arg(characterAt(pos_)));
  }

private:
  // The code point at `at`, a surrogate pair taken whole; 0 past the end.
  char32_t codePointAt(qsizetype at) const {
    if (at >= text_.size()) return 0;
    const QChar c = text_[at];
    if (c.isHighSurrogate() && at + 1 < text_.size() && text_[at + 1].isLowSurrogate())
      return QChar::surrogateToUcs4(c, text_[at + 1]);
    return c.unicode();
  }

  // The whole character at `at`, as text.
  QString characterAt(qsizetype at) const {
    const char32_t c = codePointAt(at);
    return QString::fromUcs4(&c, 1);
  }

  bool isForeignDigitAt(qsizetype at) const {
    const char32_t c = codePointAt(at);
    // ASCII digits are left out because Next reads them as numbers. Working on the code point also
    // catches a digit stored as a surrogate pair.
    return c > 0x7F && QChar::isDigit(c);
  }

  [[noreturn]] void foreignDigit(qsizetype at) const {
    // The code is padded to four places: the Arabic-Indic digit three is shown as U+0663.
    throw EFormError(
        resource_, line_,
        QStringLiteral("the digit '%1' (U+%2) is not one of 0-9; expected a number written with "
                       "the digits 0 to 9")
            .arg(characterAt(at), QString::number(codePointAt(at), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
  }

  // Skips white space, counting line ends: "\n", "\r\n" and a lone "\r" each
  // end one line.
  void skipSpace() {
    while (pos_ < text_.size()) {
      const QChar c = text_[pos_];
      // The "\r" of a "\r\n" is passed over as plain space and the "\n" behind it does the
      // counting, so the pair counts once.
      if (c == QLatin1Char('\n') ||
          (c == QLatin1Char('\r') && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == QLatin1Char('\n')))) {
        // Stays at the largest int, since counting past it would overflow a signed number.
        if (line_ < std::numeric_limits<int>::max()) ++line_;
      } else if (!c.isSpace()) {
        return;
      }
      ++pos_;
    }
  }

  const QString& text_;
  const QString& resource_;
  qsizetype pos_ = 0;
  int line_ = 1;
};

class Parser {
public:
  // The first token is read here, so an unreadable first character throws from the constructor,
  // before ReadDescription runs.
  Parser(const QString& text, const QString& resource) : lexer_(text, resource), resource_(resource) { advance(); }

  FormObject ReadDescription() {
    if (!current_.isKeyword("object"))
      fail(QStringLiteral("expected 'object' at the start of the description but found %1").arg(current_.Describe()));
    FormObject root = readObject();
    if (current_.kind != Token::Kind::End)
      fail(QStringLiteral("expected nothing after the final 'end' but found %1").arg(current_.Describe()));
    return root;
  }

private:
  // Reports the line of the token in hand, so callers must fail before advancing past the
  // offending one.
  [[noreturn]] void fail(const QString& message) const { throw EFormError(resource_, current_.line, message); }

  void advance() { current_ = lexer_.Next(); }

  // At 'object'; `depth` is 1 for the outermost object.
  FormObject readObject(int depth = 1) {
    FormObject object;
    object.line = current_.line;
    // Checked on entry, before anything deeper is read: level 32 is accepted and level 33 throws.
    if (depth > deepestNesting)
      fail(QStringLiteral("an object nested %1 levels deep; expected at most %2 levels (a form holds controls, "
                          "a control holds no objects): close each object with 'end'")
               .arg(depth)
               .arg(deepestNesting));
    advance();
    if (current_.kind != Token::Kind::Identifier || current_.text.contains(QLatin1Char('.')))
      fail(QStringLiteral("expected the object's name after 'object' but found %1").arg(current_.Describe()));
    object.name = current_.text;
    advance();
    if (!current_.isSymbol(QLatin1Char(':')))
      fail(QStringLiteral("expected ':' and a class name after the object name %1 but found %2")
               .arg(object.name, current_.Describe()));
    advance();
    if (current_.kind != Token::Kind::Identifier || current_.text.contains(QLatin1Char('.')))
      fail(
          QStringLiteral("expected the class name of %1 after ':' but found %2").arg(object.name, current_.Describe()));
    object.className = current_.text;
    advance();

    for (;;) {
      // Keywords are identifiers too, so they are tested first; otherwise "end" would be read as a
      // property name.
      if (current_.isKeyword("end")) {
        advance();
        return object;
      }
      if (current_.isKeyword("object")) {
        object.children.push_back(readObject(depth + 1));
        continue;
      }
      // Chained arg calls rescan the text filled in so far. The order matters: a name cannot
      // contain a percent sign, and the token's free text goes in last.
      if (current_.kind == Token::Kind::End)
        fail(QStringLiteral("expected 'end' to close object %1 (opened at line %2) but found %3")
                 .arg(object.name)
                 .arg(object.line)
                 .arg(current_.Describe()));
      if (current_.kind != Token::Kind::Identifier)
        fail(QStringLiteral("expected a property name, 'object' or 'end' in %1 but found %2")
                 .arg(object.name, current_.Describe()));
      // Properties and inner objects go to separate lists, each in text order; how the two were
      // mixed is not kept.
      object.properties.push_back(readProperty());
    }
  }

  FormProperty readProperty() {
    FormProperty property;
    property.name = current_.text;
    property.line = current_.line;
    advance();
    if (!current_.isSymbol(QLatin1Char('=')))
      fail(QStringLiteral("expected '=' after the property name %1 but found %2")
               .arg(property.name, current_.Describe()));
    advance();
    property.value = readValue(property.name);
    return property;
  }

  FormValue readValue(const QString& propertyName) {
    FormValue value;
    value.line = current_.line;
    switch (current_.kind) {
      case Token::Kind::Integer: {
        bool ok = false;
        // Read as 64 bits, then compared with the range of int: 2147483648 parses but is refused,
        // and a number too long for 64 bits leaves ok false.
        const qlonglong number = current_.text.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
          fail(QStringLiteral("the number %1 for %2 is out of range; expected a whole number from %3 to %4")
                   .arg(current_.text, propertyName)
                   .arg(std::numeric_limits<int>::min())
                   .arg(std::numeric_limits<int>::max()));
        value.kind = FormValue::Kind::Integer;
        value.integer = static_cast<int>(number);
        advance();
        return value;
      }
      case Token::Kind::String:
        value.kind = FormValue::Kind::String;
        value.text = current_.text;
        advance();
        return value;
      case Token::Kind::Identifier:
        // When a value is left out, the next word may be "end" or "object"; taking it as the value
        // would hide the mistake and upset the nesting.
        if (current_.isKeyword("object") || current_.isKeyword("end")) break;
        value.kind = FormValue::Kind::Identifier;
        value.text = current_.text;
        advance();
        return value;
      case Token::Kind::Symbol:
        if (current_.isSymbol(QLatin1Char('['))) return readSet(propertyName);
        break;
      case Token::Kind::End:
        break;
    }
    fail(QStringLiteral("expected a value for %1 (a number, a 'string', a name or a [set]) but found %2")
             .arg(propertyName, current_.Describe()));
  }

  FormValue readSet(const QString& propertyName) {
    FormValue value;
    value.kind = FormValue::Kind::Set;
    value.line = current_.line;
    advance();
    // An empty pair of brackets is a valid set without items. The test stands outside the loop, so
    // [a,] is refused: after a comma a name must follow.
    if (current_.isSymbol(QLatin1Char(']'))) {
      advance();
      return value;
    }
    for (;;) {
      if (current_.kind != Token::Kind::Identifier || current_.text.contains(QLatin1Char('.')))
        fail(QStringLiteral("expected a name in the set of %1 but found %2").arg(propertyName, current_.Describe()));
      value.items << current_.text;
      advance();
      if (current_.isSymbol(QLatin1Char(']'))) {
        advance();
        return value;
      }
      if (!current_.isSymbol(QLatin1Char(',')))
        fail(
            QStringLiteral("expected ',' or ']' in the set of %1 but found %2").arg(propertyName, current_.Describe()));
      advance();
    }
  }

  Lexer lexer_;
  const QString& resource_;
  Token current_;
};

}  // namespace

// Writes the value back in the notation of a description, for use in messages: a string regains
// its quotes, with inner ones doubled, and a set its brackets.
QString FormValue::Describe() const {
  switch (kind) {
    case Kind::Integer:
      return QString::number(integer);
    case Kind::String: {
      QString quoted = text;
      quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
      return QStringLiteral("'%1'").arg(quoted);
    }
    case Kind::Identifier:
      return text;
    case Kind::Set:
      return QStringLiteral("[%1]").arg(items.join(QStringLiteral(", ")));
  }
  return {};
}

FormObject ReadFormDescription(const QString& text, const QString& resourceName) {
  Parser parser(text, resourceName);
  return parser.ReadDescription();
}
