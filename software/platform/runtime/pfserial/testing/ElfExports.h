// The names a shared library exports: the defined global and weak symbols of its dynamic
// symbol table, read from the file itself (64-bit ELF of this machine's byte order).
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// Loads the whole file into memory. A path that cannot be opened gives an empty vector, which the
// size checks of the readers below turn into an empty result.
inline std::vector<char> ReadElfImage(const std::string& aPath) {
  std::ifstream lFile(aPath, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(lFile)), std::istreambuf_iterator<char>());
}

// Every section header of the image; empty for anything but a 64-bit ELF file.
inline std::vector<Elf64_Shdr> ReadElfSections(const std::vector<char>& aImage) {
  std::vector<Elf64_Shdr> lSections;
  Elf64_Ehdr lHeader;
  // An empty or shorter image ends here, so the header copy below stays within the buffer.
  if (aImage.size() < sizeof lHeader) return lSections;
  // Headers are copied out instead of cast in place, because a byte buffer promises no alignment
  // for the ELF structures.
  std::memcpy(&lHeader, aImage.data(), sizeof lHeader);
  if (std::memcmp(lHeader.e_ident, ELFMAG, SELFMAG) != 0 || lHeader.e_ident[EI_CLASS] != ELFCLASS64) return lSections;
  for (size_t lIndex = 0; lIndex < lHeader.e_shnum; ++lIndex) {
    Elf64_Shdr lSection{};
    // The step between headers is the entry size the file states, not the size of the structure
    // here.
    const size_t lAt = lHeader.e_shoff + lIndex * lHeader.e_shentsize;
    // A table that runs past the end of the image yields just the headers that fit.
    if (lAt + sizeof lSection > aImage.size()) break;
    std::memcpy(&lSection, aImage.data() + lAt, sizeof lSection);
    lSections.push_back(lSection);
  }
  return lSections;
}

// Whether the library binds its own symbols to itself (linked -Bsymbolic).
inline bool ElfBindsSymbolically(const std::string& aPath) {
  const std::vector<char> lImage = ReadElfImage(aPath);
  for (const Elf64_Shdr& lSection : ReadElfSections(lImage)) {
    if (lSection.sh_type != SHT_DYNAMIC) continue;
    // The walk stops at the end of the section or of the image, whichever comes first, and reads
    // whole entries only.
    for (size_t lAt = lSection.sh_offset; lAt + sizeof(Elf64_Dyn) <= lSection.sh_offset + lSection.sh_size &&
                                          lAt + sizeof(Elf64_Dyn) <= lImage.size();
         lAt += sizeof(Elf64_Dyn)) {
      Elf64_Dyn lEntry;
      std::memcpy(&lEntry, lImage.data() + lAt, sizeof lEntry);
      // Linkers record the option either as a tag of its own or as a bit of DT_FLAGS, so one of
      // the two is enough.
      if (lEntry.d_tag == DT_SYMBOLIC || (lEntry.d_tag == DT_FLAGS && (lEntry.d_un.d_val & DF_SYMBOLIC) != 0)) return true;
    }
  }
  return false;
}

// Finds the dynamic symbol table among the section headers and resolves each name through the
// string table linked to it. An unreadable or foreign file gives an empty set, and a name that
// occurs twice is kept once.
inline std::set<std::string> ReadElfExports(const std::string& aPath) {
  std::ifstream lFile(aPath, std::ios::binary);
  const std::vector<char> lImage((std::istreambuf_iterator<char>(lFile)), std::istreambuf_iterator<char>());
  std::set<std::string> lNames;
  if (lImage.size() < sizeof(Elf64_Ehdr)) return lNames;
  Elf64_Ehdr lHeader;
  std::memcpy(&lHeader, lImage.data(), sizeof lHeader);
  if (std::memcmp(lHeader.e_ident, ELFMAG, SELFMAG) != 0 || lHeader.e_ident[EI_CLASS] != ELFCLASS64) return lNames;
  const auto lSectionAt = [&](size_t aIndex) {
    Elf64_Shdr lSection{};
    const size_t lAt = lHeader.e_shoff + aIndex * lHeader.e_shentsize;
    // A header outside the image stays zeroed. Its type is then SHT_NULL, which the loop below
    // skips.
    if (lAt + sizeof lSection <= lImage.size()) std::memcpy(&lSection, lImage.data() + lAt, sizeof lSection);
    return lSection;
  };
  for (size_t lIndex = 0; lIndex < lHeader.e_shnum; ++lIndex) {
    const Elf64_Shdr lSymbols = lSectionAt(lIndex);
    if (lSymbols.sh_type != SHT_DYNSYM || lSymbols.sh_entsize != sizeof(Elf64_Sym)) continue;
    // For a symbol table, sh_link holds the section index of its string table.
    const Elf64_Shdr lStrings = lSectionAt(lSymbols.sh_link);
    for (size_t lAt = lSymbols.sh_offset; lAt + sizeof(Elf64_Sym) <= lSymbols.sh_offset + lSymbols.sh_size &&
                                          lAt + sizeof(Elf64_Sym) <= lImage.size();
         lAt += sizeof(Elf64_Sym)) {
      Elf64_Sym lSymbol;
      std::memcpy(&lSymbol, lImage.data() + lAt, sizeof lSymbol);
      const unsigned lBinding = ELF64_ST_BIND(lSymbol.st_info);
      // An undefined entry is an import from another library, and a local one is not visible
      // outside.
      if (lSymbol.st_shndx == SHN_UNDEF || (lBinding != STB_GLOBAL && lBinding != STB_WEAK)) continue;
      // st_name counts from the start of the string table: a table at 0x400 and an st_name of 5
      // put the name at 0x405.
      const size_t lName = lStrings.sh_offset + lSymbol.st_name;
      if (lName < lImage.size()) lNames.insert(std::string(lImage.data() + lName));
    }
  }
  return lNames;
}
