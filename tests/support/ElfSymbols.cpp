/*
 * Reads the whole file into memory and walks its section headers as a 64-bit ELF file, gathering
 * the names from each dynamic symbol table it finds. Every copy out of the buffer is preceded by a
 * bounds check, and a table or name that reaches past the end empties the whole result.
 */
#include "tests/support/ElfSymbols.h"

#include <elf.h>

#include <cstdint>
#include <cstring>

#include "tests/support/TestFiles.h"

namespace testkit {

std::set<std::string> DefinedDynamicSymbols(const std::string& Path) {
  const std::string file = ReadFile(Path);
  std::set<std::string> names;
  // Compares size with the bytes left after offset instead of adding the two, so huge values
  // cannot wrap: for a 100-byte file, offset 90 and size 20 fail because 20 > 10.
  auto fits = [&](uint64_t offset, uint64_t size) {
    return offset <= file.size() && size <= file.size() - offset;
  };
  Elf64_Ehdr eh;
  if (!fits(0, sizeof eh)) return names;
  std::memcpy(&eh, file.data(), sizeof eh);
  // The section helper below copies without checks of its own, so the header table must be proven
  // in range here first.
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
    // sh_link names the string table holding this table's names; a link past the last section
    // skips the table instead of reading it.
    if (sym.sh_type != SHT_DYNSYM || sym.sh_link >= eh.e_shnum) continue;
    const Elf64_Shdr str = section(sym.sh_link);
    // Returns empty, not what earlier tables gave.
    if (!fits(sym.sh_offset, sym.sh_size) || !fits(str.sh_offset, str.sh_size)) return {};
    for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sym.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, file.data() + sym.sh_offset + off, sizeof s);
      const unsigned bind = ELF64_ST_BIND(s.st_info);
      // Undefined entries (imports, and the null symbol at index 0) and local symbols are not
      // bindable from outside.
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (s.st_name >= str.sh_size) return {};
      const char* name = file.data() + str.sh_offset + s.st_name;
      // strnlen stops at the string table's end, so an unterminated last name is cut there.
      names.insert(std::string(name, strnlen(name, str.sh_size - s.st_name)));
    }
  }
  return names;
}

}  // namespace testkit
