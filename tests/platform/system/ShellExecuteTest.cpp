// ShellExecuteMsg: error codes and box texts, quoting and argument vectors, the Linux layer's
// choice between starting a program and handing a file to the opener, and one real start.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/SysInfo.h"
#include "platform/system/LinuxSystemApi.h"
#include "tests/platform/system/TestUtil.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/TestFiles.h"

using systest::TFakeSystemApi;
using systest::TScopedEnv;
using systest::TScopedSystemApi;
using systest::TTempDir;
using testkit::WriteFile;

namespace {

using TArgs = std::vector<std::string>;

// Calls ShellExecuteMsg with handle 0 and show mode 1, so tests pass only what varies; error boxes
// default to on and parameter quoting to off.
int32_t Open(const std::string& file, const std::string& params = "", const std::string& dir = "",
             bool showError = true, bool quoteParams = false) {
  return ShellExecuteMsg(0, file, params, dir, 1, showError, quoteParams);
}

// The Linux layer with starting replaced by recording, so nothing is really run.
class TRecordingLinuxApi : public TLinuxSystemApi {
 public:
  using TLinuxSystemApi::TLinuxSystemApi;
  // One recorded start request, compared field by field.
  struct TStart {
    std::string Program;
    TArgs Args;
    std::string Dir;
    bool operator==(const TStart&) const = default;
  };
  std::vector<TStart> Started;
  // Set to false to make every start fail.
  bool StartSucceeds = true;

 protected:
  // Replaces the layer's start step: it records the request and returns the configured result
  // instead of spawning a process.
  bool StartDetached(const std::string& Program, const TArgs& Args,
                     const std::string& Dir) override {
    Started.push_back({Program, Args, Dir});
    return StartSucceeds;
  }
};

// Prints each argument in angle brackets, so empty arguments or arguments with blanks stand out
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TRecordingLinuxApi::TStart& s) {
  os << s.Program << " [";
  for (const auto& a : s.Args)
    os << "<" << a << ">";
  return os << "] in " << s.Dir;
}

// Makes the file executable for all; an ASSERT in a void helper returns only from the helper, so
// the calling test goes on.
void MakeExecutable(const std::string& path, const std::string& content) {
  WriteFile(path, content);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

}  // namespace

// Each code from the fake must come back unchanged and give exactly one box: the code's text, two
// CRLF breaks, then the file name. Codes outside the table have empty text, so their box starts
// with the breaks.
TEST(ShellExecuteMsg, ErrorCodesAndTheirTexts) {
  struct TCase {
    int32_t Code;
    const char* Text;
  };
  const TCase cases[] = {
      {0, "Systemressourcen erschöpft"},
      {2, "Datei nicht gefunden"},
      {3, "Verzeichnis nicht gefunden"},
      {5,
       "Fehler beim gemeinsamen Zugriff auf eine Datei oder beim Zugriff auf eine gesperrte "
       "Datei"},
      {8, "nicht genügend Speicher vorhanden"},
      {11, "ungültige Dateiverknüpfung (keine EXE-Datei)"},
      {26, "share-Fehler"},
      {27, "ungültige Dateiverknüpfung"},
      {28, "DDE-Kommando fehlgeschlagen (timeout-Fehler)"},
      {29, "DDE-Kommando fehlgeschlagen"},
      {30, "Fehler bei Ausführung des DDE-Kommandos"},
      {31, "Keine Dateiverknüpfung vorhanden"},
      {32, "Bibliotheksdatei nicht gefunden"},
      // outside the table: the line breaks and the name alone
      {1, ""},
      {4, ""},
      {12, ""},
      {25, ""},
      {-1, ""},
  };
  TFakeSystemApi fake;
  TScopedSystemApi scoped(fake);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    fake.OpenResult = c.Code;
    TBoxCapture boxes;
    EXPECT_EQ(Open("/opt/plan.pdf"), c.Code);
    EXPECT_EQ(TBoxCapture::Texts(), TArgs{std::string(c.Text) + "\r\n\r\n/opt/plan.pdf"});
  }
}

// Codes above 32 count as success and show no box; a failure, 32 included, shows one only when
// showError is set.
TEST(ShellExecuteMsg, BoxOnlyOnFailureAndWhenAsked) {
  TFakeSystemApi fake;
  TScopedSystemApi scoped(fake);
  struct TCase {
    int32_t Code;
    bool ShowError;
    size_t Boxes;
  };
  const TCase cases[] = {{33, true, 0}, {42, true, 0}, {100000, true, 0},
                         {2, false, 0}, {2, true, 1},  {32, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Code) + (c.ShowError ? " shown" : " quiet"));
    fake.OpenResult = c.Code;
    TBoxCapture boxes;
    EXPECT_EQ(Open("/usr/bin/prog", "", "", c.ShowError), c.Code);
    EXPECT_EQ(TBoxCapture::Texts().size(), c.Boxes);
  }
}

// Checks what ShellExecuteMsg passes to the layer. Outer quotes are stripped from the file. Params
// are split on blanks, with double quotes grouping words, and $, ; and * are kept literally.
// quoteParams makes params one argument unless they already hold a quote. The directory is trimmed
// of whitespace or, when blank, becomes the file's folder with a trailing slash; a bare name or
// URL gets none. The box quotes the name only when it has a blank.
TEST(ShellExecuteMsg, QuotingFoldersAndArgumentVectors) {
  struct TCase {
    const char* Name;
    std::string File, Params, Directory;
    bool QuoteParams;
    // what the layer is asked, and the name the box shows
    std::string OpenFile;
    TArgs Args;
    std::string Dir, Shown;
  };
  const TCase cases[] = {
      {"blank in the name",
       "/opt/my docs/plan a.pdf",
       "",
       "",
       false,
       "/opt/my docs/plan a.pdf",
       {},
       "/opt/my docs/",
       "\"/opt/my docs/plan a.pdf\""},
      {"name quoted by the caller",
       "\"/opt/my docs/x.pdf\"",
       "",
       "",
       false,
       "/opt/my docs/x.pdf",
       {},
       "/opt/my docs/",
       "\"/opt/my docs/x.pdf\""},
      {"params split like a command line",
       "/usr/bin/prog",
       "-a \"two words\"  b",
       "",
       false,
       "/usr/bin/prog",
       {"-a", "two words", "b"},
       "/usr/bin/",
       "/usr/bin/prog"},
      {"quoted params stay one argument",
       "/usr/bin/prog",
       "one two",
       "",
       true,
       "/usr/bin/prog",
       {"one two"},
       "/usr/bin/",
       "/usr/bin/prog"},
      {"params with a quote are not quoted again",
       "/usr/bin/prog",
       "say \"hi there\" now",
       "",
       true,
       "/usr/bin/prog",
       {"say", "hi there", "now"},
       "/usr/bin/",
       "/usr/bin/prog"},
      {"no shell syntax",
       "/usr/bin/prog",
       "$HOME;rm *|x",
       "",
       false,
       "/usr/bin/prog",
       {"$HOME;rm", "*|x"},
       "/usr/bin/",
       "/usr/bin/prog"},
      {"directory trimmed",
       "prog",
       "",
       " \t/work/dir \r\n",
       false,
       "prog",
       {},
       "/work/dir",
       "prog"},
      {"blank directory: the file's folder",
       "/a b/prog",
       "",
       "  ",
       false,
       "/a b/prog",
       {},
       "/a b/",
       "\"/a b/prog\""},
      {"bare name: no folder", "prog", "x", "", false, "prog", {"x"}, "", "prog"},
      {"URL: no folder",
       "https://example.org/a b",
       "",
       "",
       false,
       "https://example.org/a b",
       {},
       "",
       "\"https://example.org/a b\""},
      {"UTF-8 name",
       "/daten/Übersicht Süd.txt",
       "",
       "",
       false,
       "/daten/Übersicht Süd.txt",
       {},
       "/daten/",
       "\"/daten/Übersicht Süd.txt\""},
  };
  TFakeSystemApi fake;
  // Code 2 makes every case a failure, so each case also shows a box carrying the shown name.
  fake.OpenResult = 2;
  TScopedSystemApi scoped(fake);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fake.Opened.clear();
    TBoxCapture boxes;
    EXPECT_EQ(Open(c.File, c.Params, c.Directory, true, c.QuoteParams), 2);
    // Each call must ask the layer exactly once.
    ASSERT_EQ(fake.Opened.size(), 1u);
    EXPECT_EQ(fake.Opened[0].File, c.OpenFile);
    EXPECT_EQ(fake.Opened[0].Args, c.Args);
    EXPECT_EQ(fake.Opened[0].Dir, c.Dir);
    EXPECT_EQ(TBoxCapture::Texts(), TArgs{"Datei nicht gefunden\r\n\r\n" + c.Shown});
  }
}

// When the layer itself fails, the call returns 0 and the failure goes to the report sink under
// the "ShellExecuteMsg" label, never into a box.
TEST(ShellExecuteMsg, FailingLayerIsReportedNotShown) {
  TFakeSystemApi fake;
  fake.FailWith = "kaputt";
  TScopedSystemApi scoped(fake);
  TBoxCapture boxes;
  ClearCapturedReports();
  EXPECT_EQ(Open("/usr/bin/prog"), 0);
  EXPECT_EQ(CapturedTexts(), TArgs{"ShellExecuteMsg: kaputt"});
  EXPECT_TRUE(TBoxCapture::Texts().empty());
}

// Shows the Linux layer's choices. A missing file gives 2, and a missing or non-folder directory
// gives 3, each with a box. An executable starting with #!, or a program found in PATH, is started
// itself with the split params. Any other file, a folder, a URL or a mailto link goes to the
// opener as its single argument, and params are dropped. Something that exists but is neither file
// nor folder gives 31. A recorded start returns 42.
TEST(ShellExecuteMsg, LinuxLayerStartsProgramsAndOpensTheRest) {
  TTempDir tmp;
  const std::string d = tmp.Path();
  WriteFile(d + "/doc.txt", "text\n");
  // Executable but without #!, so it has to go to the opener.
  MakeExecutable(d + "/noshebang.txt", "touch marker\n");
  MakeExecutable(d + "/script.sh", "#!/bin/sh\nexit 0\n");
  std::filesystem::create_directories(d + "/my folder");
  // A FIFO exists but is neither a regular file nor a folder.
  ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
  const std::string opener = JUX_VERSION_HELPER;  // only recorded, never run here
  const std::string truePath = QStandardPaths::findExecutable("true").toStdString();
  ASSERT_FALSE(truePath.empty());

  using TStart = TRecordingLinuxApi::TStart;
  struct TCase {
    const char* Name;
    std::string File, Params, Directory;
    int32_t Code;
    std::optional<TStart> Started;
  };
  const TCase cases[] = {
      {"missing file", d + "/missing.txt", "", "", 2, {}},
      {"missing folder in the path", d + "/nofolder/x.txt", "", "", 3, {}},
      {"missing directory", "doc.txt", "", d + "/nofolder", 3, {}},
      {"directory is a file", "doc.txt", "", d + "/doc.txt", 3, {}},
      {"document", d + "/doc.txt", "-x", "", 42, TStart{opener, {d + "/doc.txt"}, d + "/"}},
      {"document in the directory", "doc.txt", "", d, 42, TStart{opener, {d + "/doc.txt"}, d}},
      {"executable text without #! is no program", d + "/noshebang.txt", "a", "", 42,
       TStart{opener, {d + "/noshebang.txt"}, d + "/"}},
      {"script", d + "/script.sh", "-v \"a b\"", "", 42,
       TStart{d + "/script.sh", {"-v", "a b"}, d + "/"}},
      {"script by relative name", "./script.sh", "", d, 42, TStart{d + "/./script.sh", {}, d}},
      {"program from PATH", "true", "x", "", 42, TStart{truePath, {"x"}, ""}},
      {"folder", d + "/my folder", "", "", 42, TStart{opener, {d + "/my folder"}, d + "/"}},
      {"URL", "https://example.org/x?y=1", "", "", 42,
       TStart{opener, {"https://example.org/x?y=1"}, ""}},
      {"mail address", "mailto:someone@example.org", "", "", 42,
       TStart{opener, {"mailto:someone@example.org"}, ""}},
      {"neither file nor folder", d + "/fifo", "", "", 31, {}},
  };
  // The layer hands everything that is not a program to this opener.
  TRecordingLinuxApi api({.Opener = opener});
  TScopedSystemApi scoped(api);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case, so the check sees only this call's starts.
    api.Started.clear();
    TBoxCapture boxes;
    EXPECT_EQ(Open(c.File, c.Params, c.Directory), c.Code);
    // A case either records one start and shows no box, or starts nothing and shows exactly one
    // box.
    if (c.Started) {
      EXPECT_EQ(api.Started, std::vector<TStart>{*c.Started});
      EXPECT_TRUE(TBoxCapture::Texts().empty());
    } else {
      EXPECT_TRUE(api.Started.empty());
      EXPECT_EQ(TBoxCapture::Texts().size(), 1u);
    }
  }
}

// An opener that is missing, not in PATH or a folder gives 31. When starts fail, a program gives
// 11 and a document handed to the opener gives 0.
TEST(ShellExecuteMsg, LinuxLayerWithoutOpenerOrFailingStarts) {
  TTempDir tmp;
  const std::string d = tmp.Path();
  WriteFile(d + "/doc.txt", "text\n");
  MakeExecutable(d + "/script.sh", "#!/bin/sh\nexit 0\n");
  struct TCase {
    const char* Name;
    std::string Opener;
    bool StartSucceeds;
    std::string File;
    int32_t Code;
  };
  const TCase cases[] = {
      {"opener path missing", "/nonexistent/xdg-open", true, d + "/doc.txt", 31},
      {"opener not in PATH", "jux-no-such-opener", true, "https://example.org/", 31},
      {"opener is a folder", d, true, d + "/doc.txt", 31},
      {"program does not start", JUX_VERSION_HELPER, false, d + "/script.sh", 11},
      {"opener does not start", JUX_VERSION_HELPER, false, d + "/doc.txt", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new layer for each case, because the opener is fixed when the layer is built.
    TRecordingLinuxApi api({.Opener = c.Opener});
    api.StartSucceeds = c.StartSucceeds;
    TScopedSystemApi scoped(api);
    TBoxCapture boxes;
    EXPECT_EQ(Open(c.File, "", "", false), c.Code);
  }
}

// Real layer and real paths: the box shows the code's text and the quoted name, quoted because the
// name contains blanks.
TEST(ShellExecuteMsg, RealFailuresShowTheirText) {
  TTempDir tmp;
  struct TCase {
    std::string File;
    int32_t Code;
    const char* Text;
  };
  const TCase cases[] = {
      {tmp / "no such file.exe", 2, "Datei nicht gefunden"},
      {tmp / "no such folder/prog", 3, "Verzeichnis nicht gefunden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TBoxCapture boxes;
    EXPECT_EQ(Open(c.File), c.Code);
    EXPECT_EQ(TBoxCapture::Texts(), TArgs{std::string(c.Text) + "\r\n\r\n\"" + c.File + "\""});
  }
}

// Starts a copy of the helper from a folder with blanks and passes params holding quotes, $, ; and
// *. The helper's record must show the file's folder as the working directory and exactly four
// literal arguments.
TEST(ShellExecuteMsg, StartsARealProgramWithAnArgumentVector) {
  TTempDir tmp;
  const std::string folder = tmp / "dir with blanks";
  const std::string program = folder + "/helper copy";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(JUX_VERSION_HELPER, program);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const std::string record = tmp / "record";
  // The helper writes its record to the path given in this variable; the record's fields are
  // separated by NUL bytes.
  TScopedEnv env("JUX_HELPER_RECORD", record);

  TBoxCapture boxes;
  int32_t code = Open(program, "alpha \"beta gamma\" $HOME;ls *");
  // The soft check lets the box expectation still run; the ASSERT after it stops the test before
  // it waits for a record from a program that never started.
  EXPECT_GT(code, 32);
  EXPECT_TRUE(TBoxCapture::Texts().empty());
  ASSERT_GT(code, 32);

  // The helper runs detached; wait (bounded) for its record.
  for (int i = 0; i < 1500 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The loop above gives up after 1500 polls of 20 ms, about 30 s.
  ASSERT_TRUE(std::filesystem::exists(record)) << "the started program left no record";
  std::string bytes = testkit::ReadFile(record);
  TArgs fields;
  // Splits the record at NUL bytes. A last field without a NUL is kept, and a trailing NUL adds no
  // empty field: for "a\0b\0" the position reaches the size after "b", and the loop stops.
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    fields.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_FALSE(fields.empty());
  // canonical resolves any symlinks in the temporary path before comparing it with the recorded
  // folder.
  EXPECT_EQ(fields[0], std::filesystem::canonical(folder).string());  // the file's folder
  EXPECT_EQ(TArgs(fields.begin() + 1, fields.end()),
            (TArgs{"alpha", "beta gamma", "$HOME;ls", "*"}));
}
