#pragma once
// Path routines on 8-bit (UTF-8) path strings: valid file names, the deepest existing folder of a
// path, the program's template folder, creating folders.
//
// The path separator is "/". File names are made valid for Windows as well (the forbidden sets
// below keep "\" and ":"), so that files written here can be copied to a Windows share unchanged.

#include <string>

// Replaces forbidden characters by "_", trims blanks and control characters at both ends, drops
// trailing dots and puts "_" in front of a reserved device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9). bWindowsSet: the forbidden set is  " * / : < > ? \ |  ; otherwise it is the blank and
//  " ' * + / ; < = > ? [ \ ] |  (the colon is allowed and counts as a drive delimiter).
std::string MakeValidFileName(const std::string& Name, bool bWindowsSet);

// The file name of Path (after its last "/" or ":") without its extension.
std::string ExtractFileNameWithoutExt(const std::string& Path);

// Dir: the longest leading part of Path that is an existing folder, with a trailing "/" (empty
// when none exists); Rest: what follows it. Returns whether Rest is not empty.
bool SplitExistingDir(const std::string& Path, std::string& Dir, std::string& Rest);

// The deepest existing folder of Path + the rest made one valid file name (missing sub folders
// are folded into the name); empty when Path has no rest (it is an existing folder, or empty).
std::string MakeValidPath(const std::string& Path);

// Path with a "/" added when it does not end in one.
std::string IncludeTrailingBackslashAnsi(const std::string& Path);

// The program folder with a trailing "/" ("" on an error, which is reported).
std::string ApplGetMainPath_s();
// The folder of the configuration files: the program folder; bIsUserPath is always false.
std::string GetConfigPath_s(bool& bIsUserPath);
// The template folder (program folder + "Template/"); Flag has no effect.
std::string ApplGetPatternPath_s(bool Flag = false);

// Whether Path lies in the template folder (compared ignoring case).
bool IsInPatternPath(const std::string& Path);

// Maps a path in the program folder to the same place under the template folder (creating the
// folder part with bCreateDir); any other path, and one already in the template folder, comes
// back unchanged.
std::string Set_PatternPath(const std::string& Path, bool bCreateDir);

// Always empty here: Linux has no MAX_PATH limit to escape and no "\\?\" name space, so a prefix
// would only become part of the name. Kept so callers stay as they are.
std::string LongPathPrefix(const std::string& Path);

// Creates the folder Path with all missing parents. True when it exists afterwards; otherwise an
// error box with errno and its text, and false.
bool ForceDirectoriesLong(const std::string& Path);

// The real writability probe of a folder: false when a "chk.tmp" lies in it (as on Windows, where
// the probe file is created exclusively), otherwise whether an unnamed temporary file can be
// created there (O_TMPFILE; where the file system lacks it, a uniquely named file removed at once).
bool DirectoryWritableProbe(const std::string& Dir);
