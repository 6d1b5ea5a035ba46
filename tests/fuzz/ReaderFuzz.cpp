// The form-description reader on any text (the input read as UTF-8): it must
// return a tree or throw EFormError, nothing else, and never crash. What it
// returns must make sense: every line number lies within the text (lines end
// with "\n", "\r\n" or a lone "\r"), children start at or after their parent,
// nesting stays within its bound. An error names the resource and a line of
// the text.

#include "FuzzCheck.h"
#include "platform/FormReader.h"

#include <QString>

#include <string>

namespace {

int lineCount(const QString& text) {
  int lines = 1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\n') ||
        (text[i] == QLatin1Char('\r') && !(i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))))
      ++lines;
  }
  return lines;
}

void checkObject(const FormObject& object, int depth, int firstLine, int lines) {
  FUZZ_CHECK(depth <= 32, "object %s nested %d deep", qPrintable(object.name), depth);
  FUZZ_CHECK(object.line >= firstLine && object.line <= lines, "object %s at line %d, outside %d..%d",
             qPrintable(object.name), object.line, firstLine, lines);
  FUZZ_CHECK(!object.name.isEmpty() && !object.className.isEmpty(), "object at line %d without a name or class",
             object.line);
  for (const FormProperty& property : object.properties) {
    FUZZ_CHECK(property.line >= object.line && property.line <= lines, "property %s at line %d, outside %d..%d",
               qPrintable(property.name), property.line, object.line, lines);
    FUZZ_CHECK(property.value.line >= property.line, "value of %s at line %d, before its name at line %d",
               qPrintable(property.name), property.value.line, property.line);
  }
  for (const FormObject& child : object.children) checkObject(child, depth + 1, object.line, lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const int lines = lineCount(text);
  try {
    const FormObject root = ReadFormDescription(text, QStringLiteral("FUZZ"));
    checkObject(root, 1, 1, lines);
  } catch (const EFormError& error) {
    FUZZ_CHECK(error.Line() >= 1 && error.Line() <= lines, "error at line %d of %d: %s", error.Line(), lines,
               error.what());
    const std::string prefix = "Form resource FUZZ, line " + std::to_string(error.Line()) + ": ";
    FUZZ_CHECK(std::string(error.what()).rfind(prefix, 0) == 0, "message without \"%s\": %s", prefix.c_str(),
               error.what());
  }
  return 0;
}
