#include "tests/support/ServiceLogTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace testkit {

namespace {

std::size_t FileSize(const fs::path& File) {
  std::error_code ec;
  const auto size = fs::file_size(File, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

std::vector<std::string> CheckedTexts(std::string_view Log, const fs::path& File) {
  bool wellFormed = true;
  auto texts = ServiceLogTexts(Log, &wellFormed);
  EXPECT_TRUE(wellFormed) << "entries of " << File << " out of form:\n" << Log;
  return texts;
}

}  // namespace

std::vector<std::string> ServiceLogTexts(std::string_view Log, bool* WellFormed) {
  std::vector<std::string> texts;
  bool ok = true;
  std::size_t pos = 0;
  while (pos < Log.size()) {
    if (Log.compare(pos, 2, "\r\n") == 0)
      pos += 2;
    else
      ok = false;  // an entry starts with CR LF
    std::size_t next = Log.find("\r\n", pos);
    if (next == std::string_view::npos) next = Log.size();
    const std::string_view entry = Log.substr(pos, next - pos);
    const std::size_t dash = entry.find(" - ");
    if (dash == std::string_view::npos) ok = false;
    texts.emplace_back(dash == std::string_view::npos ? entry : entry.substr(dash + 3));
    pos = next;
  }
  if (WellFormed) *WellFormed = ok;
  return texts;
}

std::vector<std::string> ServiceLogTextsOf(const fs::path& File) {
  return CheckedTexts(ReadFile(File), File);
}

void TServiceLogReader::Mark() {
  // Far below the log's size limit, so no trim shifts the entries under the mark (the log
  // checks its file before every batch, so a removed file is simply started again).
  BeforeRead();
  std::error_code ec;
  if (FileSize(FFile) > 256 * 1024) fs::remove(FFile, ec);
  FOffset = FileSize(FFile);
}

std::vector<std::string> TServiceLogReader::Take() {
  BeforeRead();
  std::ifstream in(FFile, std::ios::binary);
  std::string added;
  if (in) {
    in.seekg(static_cast<std::streamoff>(FOffset));
    added.assign(std::istreambuf_iterator<char>(in), {});
  }
  FOffset += added.size();
  return CheckedTexts(added, FFile);
}

}  // namespace testkit
