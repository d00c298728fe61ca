#pragma once
#include <string>

// The work group of the Samba configuration file at Path: the last "workgroup" of its [global]
// section (or of the lines before the first section), as written; "WORKGROUP", Samba's default,
// when the file has none; "" when the file cannot be read. Reads at most 1 MiB; "include" lines
// are not followed.
std::string ReadSmbWorkgroup(const std::string& Path);
