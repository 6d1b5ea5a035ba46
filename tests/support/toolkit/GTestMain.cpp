// The main of a GoogleTest executable of the toolkit: Qt on the offscreen
// platform (unless QT_QPA_PLATFORM names another) and the toolkit's
// application object, then every test.

#include "platform/Application.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  TApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
