#pragma once
// The model's UTF-8 text as Qt's string.

#include <QString>

#include <string>

namespace qt_text {

inline QString Q(const std::string& S) {
  return QString::fromStdString(S);
}

}  // namespace qt_text
