/*
 * Tests the network-drive helpers against remembered drives, which are keys under the current
 * user's "\Network\<letter>" registry key made by the fixture helper. The cases cover no
 * remembered drives, then two of them, one with a remote path and one without. They check listing,
 * lookup and the reconnect calls, drive-letter extraction, and the file and folder existence
 * checks made after the reconnect step.
 */
#include <gtest/gtest.h>

#include "base/core/NetDriveAccess.h"
#include "platform/registry/Registry.h"
#include "tests/base/inifile/IniTestSupport.h"

class NetDrives : public IniTest {
 protected:
  // Marks a drive as remembered by opening its key with creation allowed; with a null RemotePath
  // the key holds no value, so lookups count the drive but give an empty remote path. A failed
  // ASSERT here ends only this helper, not the calling test.
  static void RememberDrive(const std::string& Letter, const std::string* RemotePath) {
    TRegistry reg;
    reg.SetRootKey(TRegRoot::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("\\Network\\" + Letter, true));
    if (RemotePath) {
      ASSERT_TRUE(reg.WriteString("RemotePath", *RemotePath));
    }
  }
};

TEST_F(NetDrives, NoRememberedDrives) {
  // Prefilled with "stale" to show GetNetworkDrives clears the array instead of appending.
  TDriveArray drives = {"stale"};
  GetNetworkDrives(drives);
  EXPECT_TRUE(drives.empty());
  EXPECT_FALSE(IsNetworkDrive("Z"));
  EXPECT_EQ(GetNetworkDriveRemotePath("Z"), "");
  EXPECT_EQ(ReconnectDrive("Z", "", ""), NETDRIVE_NO_ERROR);
  EXPECT_FALSE(ReconnectNetworkDrive("Z", "", ""));
  EXPECT_FALSE(fs::exists(UserFile())) << "reading never creates the settings file";
}

TEST_F(NetDrives, RememberedDrivesComeFromTheNetworkKey) {
  const std::string share = "\\\\server\\share";
  RememberDrive("Z", &share);
  RememberDrive("y", nullptr);

  TDriveArray drives;
  GetNetworkDrives(drives);
  EXPECT_THAT(drives, ::testing::UnorderedElementsAre("Z", "y"));

  struct Case {
    std::string drive;
    bool remembered;
    std::string remote;
  };
  // Lookups match the letter in either case ("z" finds "Z", "Y" finds "y"), while "Z:" with its
  // colon and the empty string count as no drive.
  const Case cases[] = {
      {"Z", true, share}, {"z", true, share}, {"Y", true, ""},
      {"x", false, ""},   {"Z:", false, ""},  {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNetworkDrive(c.drive), c.remembered) << c.drive;
    EXPECT_EQ(GetNetworkDriveRemotePath(c.drive), c.remote) << c.drive;
    // connecting is not supported here: a remembered drive reports so, any other is left alone
    EXPECT_EQ(ReconnectDrive(c.drive, "user", "pw"),
              c.remembered ? NETDRIVE_ERROR_NOT_SUPPORTED : NETDRIVE_NO_ERROR)
        << c.drive;
    EXPECT_FALSE(ReconnectNetworkDrive(c.drive, "", "")) << c.drive;
  }
  // Adding a connection reports not-supported too, even for a drive that is already remembered.
  EXPECT_EQ(AddNetworkConnection("Z:", share, "", "", true), NETDRIVE_ERROR_NOT_SUPPORTED);
}

TEST(ExtractFileDrive, OnlyALetterAndColon) {
  struct Case {
    std::string path;
    std::string drive;
  };
  // Only a leading letter plus colon counts, so a digit, a UNC path, a bare letter or an empty
  // path all give "".
  const Case cases[] = {{"Z:/x.ini", "Z:"},  {"c:", "c:"}, {"/x.ini", ""}, {"1:/x", ""},
                        {"//srv/share", ""}, {"Z", ""},    {"", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(ExtractFileDrive(c.path), c.drive) << c.path;
}

TEST_F(NetDrives, ExistenceTestsAfterTheReconnectStep) {
  const std::string share = "//server/share";
  RememberDrive("Z", &share);
  fs::create_directories(Dir() / "folder");
  WriteFile(Dir() / "file.ini", "x");
  struct Case {
    std::string path;
    bool file;
    bool folder;
  };
  // Paths on the remembered drive Z: report neither file nor folder, because connecting cannot
  // succeed; local paths report their real kind.
  const Case cases[] = {
      {PathIn("file.ini"), true, false},
      {PathIn("folder"), false, true},
      {PathIn("missing"), false, false},
      {"Z:/skins/x.ini", false, false},
      {"Z:", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExistsReconnect(c.path), c.file) << c.path;
    EXPECT_EQ(DirectoryExistsReconnect(c.path), c.folder) << c.path;
  }
}
