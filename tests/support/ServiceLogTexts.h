#pragma once
// The service's log as the tests read it: every entry is CR LF, "<date-time> - " and its text.

#include <cstddef>
#include <filesystem>
#include <functional>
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
  // BeforeRead runs before every look at the file: the log's flush where its writer is in this
  // process (another process writes its batches within moments, so its readers wait and poll).
  explicit TServiceLogReader(std::filesystem::path File, std::function<void()> BeforeRead = {})
      : FFile(std::move(File)), FBeforeRead(std::move(BeforeRead)) {}

  // Moves the mark to the end of the log.
  void Mark();
  // The entries written since the mark (one out of form fails the test); moves the mark behind
  // them.
  std::vector<std::string> Take();
  const std::filesystem::path& File() const { return FFile; }

 private:
  void BeforeRead() const {
    if (FBeforeRead) FBeforeRead();
  }

  std::filesystem::path FFile;
  std::function<void()> FBeforeRead;
  std::size_t FOffset = 0;
};

}  // namespace testkit
