#pragma once
// Reader of stored form descriptions: turns the text into a tree of objects
// with their properties in stored order. It checks the layout only; what the
// names and values mean is up to the form loader.
//
//   object Form1: TForm1
//     Left = 334                  number: digits 0-9, optionally signed
//     Caption = 'It''s'           string, '' is one quote
//     Color = clBtnFace           identifier (constant, True/False, handler)
//     Font.Style = [fsBold]       set of identifiers
//     object Edit1: TEdit
//       ...
//     end
//   end

#include "platform/FormError.h"

#include <string>
#include <vector>

struct FormValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  int integer = 0;                    // Integer
  std::u16string text;                // String, Identifier
  std::vector<std::u16string> items;  // Set
  int line = 0;

  // How the value reads in a message: 12, 'text', clBtnFace, [fsBold].
  std::string Describe() const;
};

struct FormProperty {
  std::u16string name;  // possibly dotted: Font.Height
  FormValue value;
  int line = 0;
};

struct FormObject {
  std::u16string name;
  std::u16string className;
  int line = 0;
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
};

// Parses one description. Throws EFormError naming `resourceName`, the line
// and what was expected there. Any text gives a result or an EFormError:
// nesting is bounded (32 levels), and lines end with "\n", "\r\n" or a lone
// "\r".
FormObject ReadFormDescription(std::u16string_view text, const std::u16string& resourceName);
