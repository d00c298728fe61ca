// The built libJUXkClient_32.so as a host sees it: its dynamic symbol table and a call through
// dlsym.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <QCoreApplication>

#include <cstring>
#include <set>
#include <string>

#include "client/include/JUXkClient_32.h"
#include "tests/support/TestFiles.h"

namespace {

const char* const kLibrary = JUX_CLIENT_LIBRARY_PATH;

// Names of the defined global and weak symbols of the .dynsym section (what a loader can bind);
// empty when the file is not a 64-bit ELF file or is damaged.
std::set<std::string> DefinedDynamicSymbols(const std::string& Path) {
  const std::string file = testkit::ReadFile(Path);
  std::set<std::string> names;
  auto fits = [&](uint64_t offset, uint64_t size) {
    return offset <= file.size() && size <= file.size() - offset;
  };
  Elf64_Ehdr eh;
  if (!fits(0, sizeof eh)) return names;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr) ||
      !fits(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr)))
    return names;
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, file.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM || sym.sh_link >= eh.e_shnum) continue;
    const Elf64_Shdr str = section(sym.sh_link);
    if (!fits(sym.sh_offset, sym.sh_size) || !fits(str.sh_offset, str.sh_size)) return {};
    for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sym.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, file.data() + sym.sh_offset + off, sizeof s);
      const unsigned bind = ELF64_ST_BIND(s.st_info);
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (s.st_name >= str.sh_size) return {};
      const char* name = file.data() + str.sh_offset + s.st_name;
      names.insert(std::string(name, strnlen(name, str.sh_size - s.st_name)));
    }
  }
  return names;
}

TEST(LibrarySoTest, ExportsExactlyTheSeventeenFunctions) {
  EXPECT_THAT(
      DefinedDynamicSymbols(kLibrary),
      ::testing::UnorderedElementsAre(
          "MeldeFuncsAn", "MeldeRechnerAn", "MeldeRechnerAb", "MeldeModulAn", "MeldeModulAb",
          "GetModulOK", "ConnectToHost", "DisConnectFromHost", "StopTimerPing", "GetPingBase",
          "GetAdminVers", "GetStandardHost", "GetAktHost", "SelectByDienst",
          "GetListeAngemeldeteteRechner", "GetDataFromRechner", "GetDataFromModul"));
}

// Loaded into a host without a Qt application object: the library makes one and answers.
TEST(LibrarySoTest, GetStandardHostThroughDlsym) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto getStandardHost = reinterpret_cast<TGetStandardHostFn>(dlsym(lib, "GetStandardHost"));
  auto getPingBase = reinterpret_cast<TGetPingBaseFn>(dlsym(lib, "GetPingBase"));
  ASSERT_NE(getStandardHost, nullptr);
  ASSERT_NE(getPingBase, nullptr);

  char buffer[JUX_CLIENT_HOST_BUFFER_SIZE];
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(getStandardHost(buffer), buffer);
  // JUX_ADMIN_HOST is set for this test by CTest
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), std::strlen("\\\\so-test-host"));
  EXPECT_EQ(std::string(buffer + 1, static_cast<unsigned char>(buffer[0])), "\\\\so-test-host");
  EXPECT_NE(QCoreApplication::instance(), nullptr);
  EXPECT_EQ(getPingBase(), 0);  // nothing connected
  // Left loaded: its state is freed by its exit hook when this process ends. (After a dlclose
  // the registry emulation's never-freed SQLite connection would show up as a leak.)
}

}  // namespace
