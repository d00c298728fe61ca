// getSpecialFolder: which folder each kind asks for, and the XDG folders the Linux layer finds.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/core/SysInfo.h"
#include "platform/system/LinuxSystemApi.h"
#include "tests/platform/system/TestUtil.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/TestFiles.h"

using systest::TFakeSystemApi;
using systest::TScopedEnv;
using systest::TScopedSystemApi;
using systest::TTempDir;
using testkit::WriteFile;

namespace {

// Seeds the output with a non-empty value, so every expectation of "" below also proves that
// getSpecialFolder overwrote the string and did not just leave it alone.
std::string Folder(uint8_t kind) {
  std::string path = "stale";  // must be replaced, also by an empty path
  getSpecialFolder(kind, path);
  return path;
}

}  // namespace

// Each folder of the fake gets its own path, "/f" followed by its enum value, so a kind routed to
// the wrong folder shows up as a different string rather than a matching one.
TEST(SpecialFolder, KindsAskForTheirFolders) {
  TFakeSystemApi fake;
  const TSpecialFolder all[] = {TSpecialFolder::Applications, TSpecialFolder::Root,
                                TSpecialFolder::Desktop,      TSpecialFolder::Documents,
                                TSpecialFolder::GenericData,  TSpecialFolder::Favourites,
                                TSpecialFolder::Templates,    TSpecialFolder::Autostart};
  for (auto f : all)
    fake.Folders[f] = "/f" + std::to_string(static_cast<int>(f));
  TScopedSystemApi scoped(fake);
  auto at = [&](TSpecialFolder f) { return fake.Folders[f]; };
  // Two pairs of kinds share a folder: sfStartMenu and sfPrograms both ask for Applications, and
  // sfDesktop and sfDesktopDir both ask for Desktop.
  const std::pair<uint8_t, TSpecialFolder> kinds[] = {
      {sfStartMenu, TSpecialFolder::Applications},
      {sfPrograms, TSpecialFolder::Applications},
      {sfDrives, TSpecialFolder::Root},
      {sfDesktopDir, TSpecialFolder::Desktop},
      {sfPersonal, TSpecialFolder::Documents},
      {sfAppData, TSpecialFolder::GenericData},
      {sfFavourites, TSpecialFolder::Favourites},
      {sfTemplates, TSpecialFolder::Templates},
      {sfDesktop, TSpecialFolder::Desktop},
      {sfStartup, TSpecialFolder::Autostart},
  };
  for (const auto& [kind, folder] : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(Folder(kind), at(folder));
  }
  // These kinds are not in the table above and must give an empty path, even though the fake holds
  // a path for every folder; the cast keeps 255 within uint8_t.
  for (int kind : {10, 11, 100, 255}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Folder(static_cast<uint8_t>(kind)), "");
  }
}

// No layer is installed here, so the default layer answers: unknown kinds are empty there too, and
// sfDrives is the root "/".
TEST(SpecialFolder, OtherKindsAreEmptyOnTheRealLayer) {
  EXPECT_EQ(Folder(10), "");
  EXPECT_EQ(Folder(255), "");
  EXPECT_EQ(Folder(sfDrives), "/");
}

TEST(SpecialFolder, XdgFoldersFromTheEnvironment) {
  TTempDir tmp;
  const std::string home = tmp / "home", cfg = tmp / "cfg", data = tmp / "data";
  // The file names only Desktop and Templates, both through $HOME. The Templates value ends in a
  // slash that must not survive, and Documents is missing, so it falls back to HOME/Documents.
  WriteFile(cfg + "/user-dirs.dirs",
            "# written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen/\"\n");
  struct TCase {
    const char* Name;
    std::optional<std::string> ConfigHome, DataHome;
    uint8_t Kind;
    std::string Path;
  };
  // Trailing slashes on XDG_DATA_HOME are dropped ("data//" gives data). A relative XDG value is
  // ignored in favour of the default under HOME. With XDG_CONFIG_HOME unset, user-dirs.dirs in cfg
  // is not read, so Templates falls back to HOME/Templates.
  const TCase cases[] = {
      {"start menu", cfg, data + "/", sfStartMenu, data + "/applications"},
      {"programs", cfg, std::nullopt, sfPrograms, home + "/.local/share/applications"},
      {"desktop from user-dirs", cfg, data, sfDesktop, home + "/Schreibtisch"},
      {"desktop folder", cfg, data, sfDesktopDir, home + "/Schreibtisch"},
      {"documents by default", cfg, data, sfPersonal, home + "/Documents"},
      {"application data", cfg, data + "//", sfAppData, data},
      {"application data, relative variable ignored", cfg, "rel/data", sfAppData,
       home + "/.local/share"},
      {"favourites", cfg, data, sfFavourites, home},
      {"templates from user-dirs", cfg, data, sfTemplates, home + "/Vorlagen"},
      {"templates by default", std::nullopt, data, sfTemplates, home + "/Templates"},
      {"start-up", cfg, data, sfStartup, cfg + "/autostart"},
      {"start-up by default", std::nullopt, data, sfStartup, home + "/.config/autostart"},
      {"start-up, relative variable ignored", "rel/cfg", data, sfStartup,
       home + "/.config/autostart"},
  };
  TScopedEnv envHome("HOME", home);
  TLinuxSystemApi api;
  TScopedSystemApi scoped(api);
  // Reports are cleared before the loop, so the final check sees only what these lookups reported.
  ClearCapturedReports();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both variables are set or unset per case and restored when the loop body ends, so no case
    // leaks into the next.
    TScopedEnv envConfig("XDG_CONFIG_HOME", c.ConfigHome);
    TScopedEnv envData("XDG_DATA_HOME", c.DataHome);
    EXPECT_EQ(Folder(c.Kind), c.Path);
  }
  // No case may produce a report, not even one whose relative variable was ignored.
  EXPECT_TRUE(CapturedTexts().empty());
}

// The fake's failure text comes back as exactly one report prefixed with the routine name, and the
// path is left empty.
TEST(SpecialFolder, FailingLayerIsReported) {
  TFakeSystemApi fake;
  fake.FailWith = "kaputt";
  TScopedSystemApi scoped(fake);
  ClearCapturedReports();
  EXPECT_EQ(Folder(sfPersonal), "");
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"getSpecialFolder: kaputt"});
}
