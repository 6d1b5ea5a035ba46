#pragma once
// The main of an in-process test of the Qt backend or of a program's window,
// on Qt's offscreen platform:
//
//   TOOLKIT_TEST_MAIN(WidgetTest, QtAndToolkit)   // QApplication, then TApplication
//   TOOLKIT_TEST_MAIN(QuorrinWindowTest, QtOnly)  // the test makes its TApplication
//   TOOLKIT_TEST_MAIN(LanguageTest, AsAProgram)   // TApplication makes the QApplication
//
// The application object starts the Qt backend, which takes the QApplication
// running, or makes one as a program's does.

#include "platform/Application.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace toolkit_test {

enum class Start {
  QtAndToolkit,  // a QApplication, and the toolkit's application object on it
  QtOnly,        // a QApplication only
  AsAProgram,    // the toolkit's application object, whose backend makes the QApplication as a program's does
};

// Runs the Qt Test class T on the offscreen platform (unless QT_QPA_PLATFORM
// names another) after starting Qt and the toolkit as `start` says.
template <class T>
int Run(int argc, char** argv, Start start) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QApplication> qt;
  if (start != Start::AsAProgram) qt = std::make_unique<QApplication>(argc, argv);
  std::unique_ptr<TApplication> application;
  if (start != Start::QtOnly) application = std::make_unique<TApplication>(argc, argv);
  T test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace toolkit_test

#define TOOLKIT_TEST_MAIN(TestClass, start) \
  int main(int argc, char** argv) { return toolkit_test::Run<TestClass>(argc, argv, toolkit_test::Start::start); }
