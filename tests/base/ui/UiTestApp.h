#pragma once
// The application object of the widget tests, made as the programs make theirs: PrepareApplication
// before it, InitApplicationStyle after it. One for the whole test program (UiTestEnv.cpp).

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QString>

#include <cstdlib>
#include <ostream>

#include "base/ui/AppStyle.h"
#include "base/ui/VclControl.h"

class TUiAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    PrepareApplication();
    static int argc = 1;
    static char name[] = "jux_ui_test";
    static char* argv[] = {name, nullptr};
    FApp = new QApplication(argc, argv);
    InitApplicationStyle();
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

 private:
  QApplication* FApp = nullptr;
};

// A file name in the test's sandbox folder (set by CTest).
inline QString SandboxFile(const char* Name) {
  const char* dir = std::getenv("JUX_TEST_SANDBOX");
  return QString::fromLocal8Bit(dir ? dir : ".") + QLatin1Char('/') + QLatin1String(Name);
}

// Readable bounds in test failures.
inline void PrintTo(const TBounds& b, std::ostream* os) {
  *os << "(" << b.Left << "," << b.Top << " " << b.Width << "x" << b.Height << ")";
}

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QColor& c, std::ostream* os) {
  *os << c.name(QColor::HexArgb).toStdString();
}
