// The form-description reader on any text (the input read as UTF-8, anything
// malformed in it replaced): it must return a tree or throw EFormError,
// nothing else, and never crash. What it returns must make sense: every line
// number lies within the text (lines end with "\n", "\r\n" or a lone "\r"),
// children start at or after their parent, nesting stays within its bound. An
// error names the resource and a line of the text.

#include "FuzzCheck.h"
#include "platform/FormReader.h"
#include "platform/Text.h"

#include <string>
#include <string_view>

namespace {

int lineCount(std::u16string_view text) {
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' || (text[i] == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n'))) ++lines;
  }
  return lines;
}

std::string utf8(std::u16string_view text) { return text::ToUtf8(text); }

void checkObject(const FormObject& object, int depth, int firstLine, int lines) {
  FUZZ_CHECK(depth <= 32, "object %s nested %d deep", utf8(object.name).c_str(), depth);
  FUZZ_CHECK(object.line >= firstLine && object.line <= lines, "object %s at line %d, outside %d..%d",
             utf8(object.name).c_str(), object.line, firstLine, lines);
  FUZZ_CHECK(!object.name.empty() && !object.className.empty(), "object at line %d without a name or class",
             object.line);
  for (const FormProperty& property : object.properties) {
    FUZZ_CHECK(property.line >= object.line && property.line <= lines, "property %s at line %d, outside %d..%d",
               utf8(property.name).c_str(), property.line, object.line, lines);
    FUZZ_CHECK(property.value.line >= property.line, "value of %s at line %d, before its name at line %d",
               utf8(property.name).c_str(), property.value.line, property.line);
  }
  for (const FormObject& child : object.children) checkObject(child, depth + 1, object.line, lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = text::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const int lines = lineCount(text);
  try {
    const FormObject root = ReadFormDescription(text, u"FUZZ");
    checkObject(root, 1, 1, lines);
  } catch (const EFormError& error) {
    FUZZ_CHECK(error.Line() >= 1 && error.Line() <= lines, "error at line %d of %d: %s", error.Line(), lines,
               error.what());
    const std::string prefix = "Form resource FUZZ, line " + std::to_string(error.Line()) + ": ";
    FUZZ_CHECK(std::string(error.what()).rfind(prefix, 0) == 0, "message without \"%s\": %s", prefix.c_str(),
               error.what());
    FUZZ_CHECK(error.Resource() == u"FUZZ", "error naming the resource %s", utf8(error.Resource()).c_str());
  }
  return 0;
}
