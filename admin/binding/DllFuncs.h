#pragma once
// Loading a shared library at run time and resolving its exports by name; a failure is shown to
// the user in an error box.

#include <memory>
#include <string>

class QLibrary;

// The address of a resolved export; cast to its function type before calling.
using TDllProc = void (*)();

// Loads FileName. A bare file name is taken from Folder first (the program's folder when Folder
// is empty), since the system's loader does not look there, and else found by the system's search
// order; a path is loaded as it is. Returns the loaded library; nullptr for an empty name or when
// loading failed, which bMitMessage shows in an error box naming the file tried. The library
// stays loaded when the object goes (QLibrary::unload unloads it).
std::unique_ptr<QLibrary> LoadDllWithMessage(const std::string& FileName, bool bMitMessage,
                                             const std::string& Folder = {});

// The export Name of Lib; nullptr when Lib or Name is missing or Lib lacks the export, which
// bMitMessage shows in an error box naming the export.
TDllProc GetProcWithMessage(QLibrary* Lib, const char* Name, bool bMitMessage);
