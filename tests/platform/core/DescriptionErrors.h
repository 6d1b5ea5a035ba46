#pragma once
// Descriptions that do not load, and the message each must give: one test,
// DescriptionErrors, run over the reader's rows (FormReaderTest.cpp) and the
// loader's (FormLoaderTest.cpp).

#include "CoreTest.h"
#include "TestForms.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Loads `description` into a fresh TTestForm and returns the error message,
// or "" when it loads.
inline std::string LoadError(std::u16string_view description) {
  TTestForm form;
  try {
    form.LoadFromString(description, u"TTESTFORM");
  } catch (const EFormError& e) {
    return e.what();
  }
  return {};
}

// A description that does not load (UTF-8), and the message it must give.
struct Malformed {
  const char* name;
  const char* description;
  const char* message;
};

class DescriptionErrors : public CoreTest, public testing::WithParamInterface<Malformed> {};

// Each row's test is named after the row.
struct MalformedName {
  std::string operator()(const testing::TestParamInfo<Malformed>& row) const { return row.param.name; }
};
