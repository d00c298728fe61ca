#pragma once
// File operations the framework needs beyond std::filesystem: whole-file reads that never block
// on a pipe, atomic replacement, appends, permission bits and a writability probe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The bytes of a regular file. Throws std::system_error (errno) when it cannot be read and
// std::runtime_error for something that is not a regular file (a pipe or device could block).
std::string ReadFileBytes(const std::string& Path);
// The same without exceptions: false when the file cannot be read.
bool TryReadFileBytes(const std::string& Path, std::string& Out) noexcept;

// Replaces the file's content as one step: a temporary file in the same folder, synced, renamed
// over it, so a crash leaves the old or the new content, never a mix. Through a symbolic link the
// file it names is replaced. An existing file keeps its mode (and owner, where allowed); a new
// one gets 0666 less the umask. Throws std::system_error (errno).
void ReplaceFileAtomically(const std::string& Path, std::string_view Bytes);

// Appends Bytes; a missing file is created with Mode (less the umask). False on any failure.
bool AppendToFile(const std::string& Path, std::string_view Bytes, uint32_t Mode = 0644) noexcept;

// Permission bits (07777) of an existing file or folder.
std::optional<uint32_t> FileMode(const std::string& Path) noexcept;
bool SetFileMode(const std::string& Path, uint32_t Mode) noexcept;
// Size of a regular file.
std::optional<int64_t> FileSize(const std::string& Path) noexcept;

// Whether a file can be created in Dir, tried with an unnamed temporary file (nothing is left
// behind); a uniquely named one, removed at once, where the file system has no unnamed files.
bool CanCreateFileIn(const std::string& Dir) noexcept;
