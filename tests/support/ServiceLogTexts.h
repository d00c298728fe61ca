#pragma once
// The service's log as the tests read it: every entry is CR LF, "<date-time> - " and its text.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// The texts of the entries (what follows " - "). An entry out of that form is kept whole and
// clears *WellFormed when given.
std::vector<std::string> ServiceLogTexts(std::string_view Log, bool* WellFormed = nullptr);

// The texts of the log file's entries; an entry out of form fails the test.
std::vector<std::string> ServiceLogTextsOf(const std::filesystem::path& File);

// The entries a log file gets from a mark on.
class TServiceLogReader {
 public:
  explicit TServiceLogReader(std::filesystem::path File) : FFile(std::move(File)) {}

  // Moves the mark to the end of the log.
  void Mark();
  // The entries written since the mark (one out of form fails the test); moves the mark behind
  // them.
  std::vector<std::string> Take();
  const std::filesystem::path& File() const { return FFile; }

 private:
  std::filesystem::path FFile;
  std::size_t FOffset = 0;
};

}  // namespace testkit
