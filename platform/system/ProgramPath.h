#pragma once
#include <string>

// Absolute path of the running program file ("" when it cannot be read).
std::string ProgramFilePath();
// Its folder with a trailing "/".
std::string ProgramDirectory();

// Absolute path of the file of the module (program or shared library) that holds Address; the
// program file for an address of the program itself. Code linked into a shared library passes an
// address of its own to find the library's file. "" for an address no module holds.
std::string ModuleFilePath(const void* Address);
// Its folder with a trailing "/" ("" as above).
std::string ModuleDirectory(const void* Address);
