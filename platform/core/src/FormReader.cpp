#include "platform/FormReader.h"

#include "platform/Text.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

std::string utf8(std::u16string_view text) { return text::ToUtf8(text); }

// A text as a description writes it: quoted, each ' doubled.
std::string quoted(std::u16string_view text) {
  std::string out = "'";
  for (const char c : utf8(text)) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

struct Token {
  enum class Kind { End, Identifier, Integer, String, Symbol };
  Kind kind = Kind::End;
  std::u16string text;  // identifier, digits with sign, string contents, symbol
  int line = 0;

  bool isSymbol(char16_t c) const { return kind == Kind::Symbol && text.size() == 1 && text[0] == c; }
  bool isKeyword(std::u16string_view word) const {
    return kind == Kind::Identifier && text::EqualsIgnoringAsciiCase(text, word);
  }

  std::string Describe() const {
    switch (kind) {
      case Kind::End:
        return "the end of the description";
      case Kind::String:
        return "the string " + quoted(text);
      case Kind::Identifier:
      case Kind::Integer:
      case Kind::Symbol:
        break;
    }
    return "'" + utf8(text) + "'";
  }
};

// How deep objects may nest. A form holds controls and a control holds
// nothing, so two levels are all a usable description has; the bound leaves
// room for the loader to say what is wrong with a third level, and keeps the
// recursive reading far from any stack limit whatever the text.
constexpr int deepestNesting = 32;

// Numbers are written with the digits 0 to 9 only; other scripts' digits
// (Arabic-Indic, full-width) are refused rather than read as numbers.
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Names are made of letters, digits and '_', each one UTF-16 unit: a letter
// beyond the Basic Multilingual Plane is no part of a name.
bool isIdentStart(char16_t c) { return text::IsLetter(c) || c == u'_'; }
bool isIdentPart(char16_t c) { return text::IsLetterOrNumber(c) || c == u'_'; }

class Lexer {
public:
  Lexer(std::u16string_view text, const std::u16string& resource) : text_(text), resource_(resource) {}

  Token Next() {
    skipSpace();
    Token token;
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const char16_t c = text_[pos_];
    if (isIdentStart(c)) {
      // Dotted names (Font.Height) are one identifier.
      const std::size_t start = pos_;
      while (pos_ < text_.size() && (isIdentPart(text_[pos_]) ||
                                     (text_[pos_] == u'.' && pos_ + 1 < text_.size() && isIdentStart(text_[pos_ + 1]))))
        ++pos_;
      token.kind = Token::Kind::Identifier;
      token.text = text_.substr(start, pos_ - start);
      return token;
    }
    const bool sign = c == u'-' || c == u'+';
    if (isAsciiDigit(c) || (sign && pos_ + 1 < text_.size() && isAsciiDigit(text_[pos_ + 1]))) {
      const std::size_t start = pos_;
      ++pos_;
      while (pos_ < text_.size() && isAsciiDigit(text_[pos_])) ++pos_;
      if (isForeignDigitAt(pos_)) foreignDigit(pos_);
      token.kind = Token::Kind::Integer;
      token.text = text_.substr(start, pos_ - start);
      return token;
    }
    if (isForeignDigitAt(pos_)) foreignDigit(pos_);
    if (sign && isForeignDigitAt(pos_ + 1)) foreignDigit(pos_ + 1);
    if (c == u'\'') {
      token.kind = Token::Kind::String;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == u'\n' || text_[pos_] == u'\r')
          throw EFormError(resource_, line_, "unterminated string; expected a closing ' before the end of the line");
        if (text_[pos_] == u'\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\'') {
            token.text += u'\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          return token;
        }
        token.text += text_[pos_++];
      }
    }
    if (c == u'=' || c == u':' || c == u'[' || c == u']' || c == u',') {
      token.kind = Token::Kind::Symbol;
      token.text = std::u16string(1, c);
      ++pos_;
      return token;
    }
    throw EFormError(resource_, line_,
                     "unexpected character '" + utf8(characterAt(pos_)) +
                         "'; expected a name, a number, a 'string', '=', ':', '[', ']' or ','");
  }

private:
  std::u16string characterAt(std::size_t at) const { return text::FromCodePoint(text::CodePointAt(text_, at).value); }

  bool isForeignDigitAt(std::size_t at) const {
    const char32_t c = text::CodePointAt(text_, at).value;
    return c > 0x7F && text::IsDecimalDigit(c);
  }

  [[noreturn]] void foreignDigit(std::size_t at) const {
    static const char hex[] = "0123456789ABCDEF";
    std::string number;
    for (char32_t value = text::CodePointAt(text_, at).value; value != 0; value >>= 4)
      number.insert(number.begin(), hex[value & 0xF]);
    while (number.size() < 4) number.insert(number.begin(), '0');
    throw EFormError(resource_, line_,
                     "the digit '" + utf8(characterAt(at)) + "' (U+" + number +
                         ") is not one of 0-9; expected a number written with the digits 0 to 9");
  }

  // Skips white space, counting line ends: "\n", "\r\n" and a lone "\r" each
  // end one line.
  void skipSpace() {
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_];
      if (c == u'\n' || (c == u'\r' && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n'))) {
        if (line_ < std::numeric_limits<int>::max()) ++line_;
      } else if (!text::IsSpace(c)) {
        return;
      }
      ++pos_;
    }
  }

  std::u16string_view text_;
  const std::u16string& resource_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// The value of a number's text (digits after an optional sign), or nothing
// when it is outside an int.
std::optional<int> intOf(std::u16string_view digits) {
  bool negative = false;
  std::size_t at = 0;
  if (!digits.empty() && (digits[0] == u'-' || digits[0] == u'+')) {
    negative = digits[0] == u'-';
    at = 1;
  }
  std::int64_t value = 0;
  for (; at < digits.size(); ++at) {
    value = value * 10 + (digits[at] - u'0');
    if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

class Parser {
public:
  Parser(std::u16string_view text, const std::u16string& resource) : lexer_(text, resource), resource_(resource) {
    advance();
  }

  FormObject ReadDescription() {
    if (!current_.isKeyword(u"object"))
      fail("expected 'object' at the start of the description but found " + current_.Describe());
    FormObject root = readObject();
    if (current_.kind != Token::Kind::End)
      fail("expected nothing after the final 'end' but found " + current_.Describe());
    return root;
  }

private:
  [[noreturn]] void fail(const std::string& message) const { throw EFormError(resource_, current_.line, message); }

  void advance() { current_ = lexer_.Next(); }

  bool isPlainName() const {
    return current_.kind == Token::Kind::Identifier && current_.text.find(u'.') == std::u16string::npos;
  }

  // At 'object'; `depth` is 1 for the outermost object.
  FormObject readObject(int depth = 1) {
    FormObject object;
    object.line = current_.line;
    if (depth > deepestNesting)
      fail("an object nested " + std::to_string(depth) + " levels deep; expected at most " +
           std::to_string(deepestNesting) +
           " levels (a form holds controls, a control holds no objects): close each object with 'end'");
    advance();
    if (!isPlainName()) fail("expected the object's name after 'object' but found " + current_.Describe());
    object.name = current_.text;
    advance();
    if (!current_.isSymbol(u':'))
      fail("expected ':' and a class name after the object name " + utf8(object.name) + " but found " +
           current_.Describe());
    advance();
    if (!isPlainName())
      fail("expected the class name of " + utf8(object.name) + " after ':' but found " + current_.Describe());
    object.className = current_.text;
    advance();

    for (;;) {
      if (current_.isKeyword(u"end")) {
        advance();
        return object;
      }
      if (current_.isKeyword(u"object")) {
        object.children.push_back(readObject(depth + 1));
        continue;
      }
      if (current_.kind == Token::Kind::End)
        fail("expected 'end' to close object " + utf8(object.name) + " (opened at line " + std::to_string(object.line) +
             ") but found " + current_.Describe());
      if (current_.kind != Token::Kind::Identifier)
        fail("expected a property name, 'object' or 'end' in " + utf8(object.name) + " but found " +
             current_.Describe());
      object.properties.push_back(readProperty());
    }
  }

  FormProperty readProperty() {
    FormProperty property;
    property.name = current_.text;
    property.line = current_.line;
    advance();
    if (!current_.isSymbol(u'='))
      fail("expected '=' after the property name " + utf8(property.name) + " but found " + current_.Describe());
    advance();
    property.value = readValue(property.name);
    return property;
  }

  FormValue readValue(const std::u16string& propertyName) {
    FormValue value;
    value.line = current_.line;
    switch (current_.kind) {
      case Token::Kind::Integer: {
        const std::optional<int> number = intOf(current_.text);
        if (!number)
          fail("the number " + utf8(current_.text) + " for " + utf8(propertyName) +
               " is out of range; expected a whole number from " + std::to_string(std::numeric_limits<int>::min()) +
               " to " + std::to_string(std::numeric_limits<int>::max()));
        value.kind = FormValue::Kind::Integer;
        value.integer = *number;
        advance();
        return value;
      }
      case Token::Kind::String:
        value.kind = FormValue::Kind::String;
        value.text = current_.text;
        advance();
        return value;
      case Token::Kind::Identifier:
        if (current_.isKeyword(u"object") || current_.isKeyword(u"end")) break;
        value.kind = FormValue::Kind::Identifier;
        value.text = current_.text;
        advance();
        return value;
      case Token::Kind::Symbol:
        if (current_.isSymbol(u'[')) return readSet(propertyName);
        break;
      case Token::Kind::End:
        break;
    }
    fail("expected a value for " + utf8(propertyName) + " (a number, a 'string', a name or a [set]) but found " +
         current_.Describe());
  }

  FormValue readSet(const std::u16string& propertyName) {
    FormValue value;
    value.kind = FormValue::Kind::Set;
    value.line = current_.line;
    advance();
    if (current_.isSymbol(u']')) {
      advance();
      return value;
    }
    for (;;) {
      if (!isPlainName())
        fail("expected a name in the set of " + utf8(propertyName) + " but found " + current_.Describe());
      value.items.push_back(current_.text);
      advance();
      if (current_.isSymbol(u']')) {
        advance();
        return value;
      }
      if (!current_.isSymbol(u','))
        fail("expected ',' or ']' in the set of " + utf8(propertyName) + " but found " + current_.Describe());
      advance();
    }
  }

  Lexer lexer_;
  const std::u16string& resource_;
  Token current_;
};

}  // namespace

std::string FormValue::Describe() const {
  switch (kind) {
    case Kind::Integer:
      return std::to_string(integer);
    case Kind::String:
      return quoted(text);
    case Kind::Identifier:
      return utf8(text);
    case Kind::Set: {
      std::string out = "[";
      for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + utf8(items[i]);
      return out + "]";
    }
  }
  return {};
}

FormObject ReadFormDescription(std::u16string_view text, const std::u16string& resourceName) {
  Parser parser(text, resourceName);
  return parser.ReadDescription();
}
