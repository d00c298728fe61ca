#pragma once
#include <string>

// Absolute path of the running program file ("" when it cannot be read).
std::string ProgramFilePath();
// Its folder with a trailing "/".
std::string ProgramDirectory();
