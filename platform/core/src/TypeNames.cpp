#include "platform/TypeNames.h"

#include <cstddef>
#include <vector>

namespace typenames {

namespace {

// The builtin types by their codes, named as the demangler names them.
struct Builtin {
  char code[3];
  const char* name;
};
constexpr Builtin builtins[] = {
    {"a", "signed char"}, {"b", "bool"},
    {"c", "char"},        {"d", "double"},
    {"e", "long double"}, {"f", "float"},
    {"g", "__float128"},  {"h", "unsigned char"},
    {"i", "int"},         {"j", "unsigned int"},
    {"l", "long"},        {"m", "unsigned long"},
    {"n", "__int128"},    {"o", "unsigned __int128"},
    {"s", "short"},       {"t", "unsigned short"},
    {"v", "void"},        {"w", "wchar_t"},
    {"x", "long long"},   {"y", "unsigned long long"},
    {"Di", "char32_t"},   {"Dn", "decltype(nullptr)"},
    {"Ds", "char16_t"},   {"Du", "char8_t"},
};

// How a literal template argument of these types is written: its number and
// this suffix ("5u"). Any other type's literal is written as a cast, "(char)65",
// and bool's as true or false.
struct LiteralSuffix {
  char code;
  const char* suffix;
};
constexpr LiteralSuffix literalSuffixes[] = {{'i', ""}, {'j', "u"}, {'l', "l"}, {'m', "ul"}, {'x', "ll"}, {'y', "ull"}};

// The standard abbreviations (St, "std", only starts a name).
struct Abbreviation {
  char code;
  const char* name;
};
constexpr Abbreviation abbreviations[] = {{'a', "std::allocator"}, {'b', "std::basic_string"}, {'s', "std::string"},
                                          {'i', "std::istream"},   {'o', "std::ostream"},      {'d', "std::iostream"}};

// Deeper than any name a program declares: a guard against input that nests
// without end.
constexpr int deepest = 64;

// One mangled type read front to back, by the grammar's productions. Each
// returns false for input it does not read; the substitution candidates (the
// names and types a later S<index>_ may refer to) are kept in the order the ABI
// numbers them.
class Reader {
public:
  explicit Reader(std::string_view mangled) : in_(mangled) {}

  std::optional<std::string> WholeType() {
    std::string out;
    if (!type(out) || at_ != in_.size()) return std::nullopt;
    return out;
  }

private:
  bool more() const { return at_ < in_.size(); }
  bool next(char c) const { return more() && in_[at_] == c; }
  bool nextIsDigit() const { return more() && in_[at_] >= '0' && in_[at_] <= '9'; }
  bool take(char c) {
    if (!next(c)) return false;
    ++at_;
    return true;
  }
  bool take(std::string_view s) {
    if (in_.substr(at_, s.size()) != s) return false;
    at_ += s.size();
    return true;
  }

  // <number>, non-negative, in decimal.
  bool number(std::size_t& value) {
    if (!nextIsDigit()) return false;
    value = 0;
    while (nextIsDigit()) {
      if (value > in_.size()) return false;  // longer than any name it could count
      value = value * 10 + static_cast<std::size_t>(in_[at_++] - '0');
    }
    return true;
  }

  // <type>. Every way the grammar nests passes through here or through a
  // local name, which count how deep they are: input read once, not unwound
  // after an exception.
  bool type(std::string& out) {
    if (++depth_ > deepest) return false;
    const bool read = typeHere(out);
    --depth_;
    return read;
  }

  bool typeHere(std::string& out) {
    if (!more()) return false;
    const char c = in_[at_];
    if (c == 'r' || c == 'V' || c == 'K') return qualifiedType(out);
    if (c == 'P' || c == 'R' || c == 'O') {
      ++at_;
      if (!type(out)) return false;
      out += c == 'P' ? "*" : c == 'R' ? "&" : "&&";
      candidates_.push_back(out);
      return true;
    }
    for (const Builtin& builtin : builtins) {
      if (take(builtin.code)) {
        out = builtin.name;
        return true;
      }
    }
    if (c == 'S' && in_.substr(at_, 2) != "St") {
      // A name or type read before; followed by arguments it is a template.
      if (!substitution(out)) return false;
      if (!next('I')) return true;
      if (!templateArgs(out)) return false;
      candidates_.push_back(out);
      return true;
    }
    if (!name(out)) return false;
    candidates_.push_back(out);
    return true;
  }

  // <CV-qualifiers> <type>: restrict, volatile and const in that order, written
  // after the type in the reverse order.
  bool qualifiedType(std::string& out) {
    const bool isRestrict = take('r');
    const bool isVolatile = take('V');
    const bool isConst = take('K');
    if (!type(out)) return false;
    if (isConst) out += " const";
    if (isVolatile) out += " volatile";
    if (isRestrict) out += " restrict";
    candidates_.push_back(out);
    return true;
  }

  // <name> of a class, an enumeration or (in a local name) a function; sets
  // `isTemplate` when it ends in template arguments.
  bool name(std::string& out, bool* isTemplate = nullptr) {
    if (isTemplate) *isTemplate = false;
    if (next('N')) return nestedName(out, nullptr, isTemplate);
    if (next('Z')) return localName(out);
    if (take("St")) {
      if (!unqualifiedName(out)) return false;
      out.insert(0, "std::");
    } else if (!unqualifiedName(out)) {
      return false;
    }
    if (!next('I')) return true;
    // <unscoped-template-name> <template-args>
    candidates_.push_back(out);
    if (isTemplate) *isTemplate = true;
    return templateArgs(out);
  }

  // N [<CV-qualifiers>] [<ref-qualifier>] <prefix>... E. The qualifiers are a
  // member function's, for a local name's function (`qualifiers`); a type's
  // name has none.
  bool nestedName(std::string& out, std::string* qualifiers, bool* isTemplate) {
    if (!take('N')) return false;
    const bool isRestrict = take('r');
    const bool isVolatile = take('V');
    const bool isConst = take('K');
    std::string own;
    if (isConst) own += " const";
    if (isVolatile) own += " volatile";
    if (isRestrict) own += " restrict";
    if (take('R')) {
      own += " &";
    } else if (take('O')) {
      own += " &&";
    }
    if (!own.empty() && !qualifiers) return false;
    if (qualifiers) *qualifiers = own;
    out.clear();
    bool first = true;
    bool lastWasArgs = false;
    while (!take('E')) {
      if (!more()) return false;
      bool candidate = true;
      lastWasArgs = false;
      if (next('I')) {
        if (first) return false;
        if (!templateArgs(out)) return false;
        lastWasArgs = true;
      } else if (first && in_.substr(at_, 2) == "St") {
        at_ += 2;
        out = "std";
        candidate = false;
        if (!more() || next('E')) return false;
      } else if (first && next('S')) {
        if (!substitution(out)) return false;
        candidate = false;
      } else {
        std::string component;
        if (!unqualifiedName(component)) return false;
        if (!out.empty()) out += "::";
        out += component;
      }
      first = false;
      // Every prefix of the name is a candidate, the whole name not (a type's
      // is added as the type).
      if (candidate && !next('E')) candidates_.push_back(out);
    }
    if (isTemplate) *isTemplate = lastWasArgs;
    return !first;
  }

  // Z <function encoding> E <entity name> [<discriminator>]: a class local to a
  // function, "f(int)::Local". A function template's return type, which comes
  // first among its types, is read and not written, as the demangler does.
  bool localName(std::string& out) {
    if (++depth_ > deepest) return false;
    const bool read = localNameHere(out);
    --depth_;
    return read;
  }

  bool localNameHere(std::string& out) {
    if (!take('Z')) return false;
    std::string function;
    std::string qualifiers;
    bool isTemplate = false;
    if (next('N')) {
      if (!nestedName(function, &qualifiers, &isTemplate)) return false;
    } else if (!name(function, &isTemplate)) {
      return false;
    }
    if (isTemplate) {
      std::string returned;
      if (!type(returned)) return false;
    }
    // The parameters; none written at all (main) or void alone is ().
    if (!next('E')) {
      function += '(';
      const std::size_t first = function.size();
      while (!next('E')) {
        std::string parameter;
        if (!type(parameter)) return false;
        if (function.size() > first) function += ", ";
        function += parameter;
      }
      if (std::string_view(function).substr(first) == "void") function.resize(first);
      function += ')';
    }
    function += qualifiers;
    if (!take('E')) return false;
    std::string entity;
    if (!name(entity)) return false;
    // <discriminator> ::= _ <digit> | __ <number> _, which is not written.
    if (take("__")) {
      std::size_t index = 0;
      if (!number(index) || !take('_')) return false;
    } else if (take('_')) {
      if (!nextIsDigit()) return false;
      ++at_;
    }
    out = function + "::" + entity;
    return true;
  }

  // <source-name> and its <abi-tag>s; the anonymous namespace by its name.
  bool unqualifiedName(std::string& out) {
    std::size_t length = 0;
    if (!number(length) || length == 0 || length > in_.size() - at_) return false;
    const std::string_view identifier = in_.substr(at_, length);
    at_ += length;
    // _GLOBAL_ and one of . _ $, then N: the anonymous namespace.
    if (identifier.size() > 9 && identifier.substr(0, 8) == "_GLOBAL_" &&
        (identifier[8] == '.' || identifier[8] == '_' || identifier[8] == '$') && identifier[9] == 'N') {
      out = "(anonymous namespace)";
    } else {
      out = identifier;
    }
    while (take('B')) {
      std::size_t tagLength = 0;
      if (!number(tagLength) || tagLength == 0 || tagLength > in_.size() - at_) return false;
      out += "[abi:";
      out += in_.substr(at_, tagLength);
      out += ']';
      at_ += tagLength;
    }
    return true;
  }

  // I <template-arg>+ E, appended to `out` as "<int, char const*>"; ">>" is
  // written "> >".
  bool templateArgs(std::string& out) {
    if (!take('I')) return false;
    out += '<';
    bool first = true;
    while (!take('E')) {
      if (!more()) return false;
      if (!first) out += ", ";
      first = false;
      std::string argument;
      if (next('L')) {
        if (!literal(argument)) return false;
      } else if (!type(argument)) {
        return false;
      }
      out += argument;
    }
    if (first) return false;
    if (out.back() == '>') out += ' ';
    out += '>';
    return true;
  }

  // L <type> <value number> E, a literal argument: "5", "5u", "true", "(char)65".
  bool literal(std::string& out) {
    if (!take('L') || next('_')) return false;
    const std::size_t typeStart = at_;
    std::string literalType;
    if (!type(literalType)) return false;
    // Its type a builtin one by a one-letter code: bool, or one written with a suffix.
    const char code = at_ == typeStart + 1 ? in_[typeStart] : '\0';
    std::string value;
    if (take('n')) value = "-";
    const std::size_t digits = at_;
    std::size_t ignored = 0;
    if (!number(ignored)) return false;
    value += in_.substr(digits, at_ - digits);
    if (!take('E')) return false;
    if (code == 'b' && (value == "0" || value == "1")) {
      out = value == "1" ? "true" : "false";
      return true;
    }
    for (const LiteralSuffix& literal : literalSuffixes) {
      if (literal.code == code) {
        out = value;
        out += literal.suffix;
        return true;
      }
    }
    out = "(" + literalType + ")" + value;
    return true;
  }

  // <substitution>: S_, S <base-36 index> _, or an abbreviation other than St.
  bool substitution(std::string& out) {
    if (!take('S')) return false;
    for (const Abbreviation& abbreviation : abbreviations) {
      if (take(abbreviation.code)) {
        out = abbreviation.name;
        return true;
      }
    }
    std::size_t index = 0;
    if (!take('_')) {
      std::size_t value = 0;
      while (more() && !next('_')) {
        const char c = in_[at_++];
        std::size_t digit = 0;
        if (c >= '0' && c <= '9') {
          digit = static_cast<std::size_t>(c - '0');
        } else if (c >= 'A' && c <= 'Z') {
          digit = static_cast<std::size_t>(c - 'A') + 10;
        } else {
          return false;
        }
        if (value > candidates_.size()) return false;
        value = value * 36 + digit;
      }
      if (!take('_')) return false;
      index = value + 1;
    }
    if (index >= candidates_.size()) return false;
    out = candidates_[index];
    return true;
  }

  std::string_view in_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::vector<std::string> candidates_;
};

}  // namespace

std::optional<std::string> Demangle(std::string_view mangled) { return Reader(mangled).WholeType(); }

}  // namespace typenames
