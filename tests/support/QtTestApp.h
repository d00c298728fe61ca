#pragma once
// One QCoreApplication for a whole test program: sockets, timers and processes need one. Made on
// first use; kept until the program ends.

#include <gtest/gtest.h>

#include <QCoreApplication>

inline QCoreApplication& TestCoreApplication() {
  static int argc = 1;
  static char name[] = "jux_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
  return *app;
}

// For test programs whose every test needs the application object.
class TQtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TestCoreApplication(); }
};
