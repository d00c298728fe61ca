// Reading the two kinds of files the framework loads whole: an INI file (the skin file is one) and
// a formula parser's stream. Each is measured at a small and a large size in the same run, and the
// time per item at the large size is printed against the small one's: near 1 means the reading
// grows with the file; near large / small means each item costs in proportion to those before it.
//
//   file_readers_bench [small] [large]     (default 2,000 and 20,000 items)
//
// Measured:
//   - ini sections: a file of N sections "[Abschnitt<n>]" with two keys each, parsed;
//   - ini sections utf-8: the same with the names "[ä<n>]" (the case-insensitive names beyond
//   ASCII);
//   - ini keys: one section of N keys, parsed, listed with their values and each read by name;
//   - ini delete keys, ini erase sections, ini new keys: N / 10 edits of a file of N items read
//     before the clock runs: DeleteKey of every tenth key of one section of N keys, EraseSection of
//     every tenth of N sections, WriteString of new keys into one section of N keys; printed as
//     the time per call at each size and the ratio of the two (`file_readers_bench 5000 50000`
//     for the sizes docs/benchmarks.md names);
//   - parser vars desc/asc: a stream of N variables in descending or ascending order, loaded.

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/core/zolmMeminifiles.h"
#include "base/parser/VarParser.h"

namespace {

using TClock = std::chrono::steady_clock;

std::string Numbered(size_t I) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%07zu", I);
  return buf;
}

std::string SectionsText(size_t N, const std::string& Prefix) {
  std::string text;
  for (size_t i = 0; i < N; ++i)
    text += "[" + Prefix + Numbered(i) + "]\r\nFarbe=" + std::to_string(i) + "\r\nBreite=12\r\n";
  return text;
}

std::string KeysText(size_t N) {
  std::string text = "[Farben]\r\n";
  for (size_t i = 0; i < N; ++i)
    text += "Farbe" + Numbered(i) + "=" + std::to_string(i) + "\r\n";
  return text;
}

// A stream as the parser saves it: an empty constant block, then the variable block.
std::string VarStream(size_t N, bool Descending) {
  std::string text;
  for (size_t k = 0; k < N; ++k) {
    const size_t i = Descending ? N - 1 - k : k;
    if (k) text += "\r\n";
    text += "v" + Numbered(i) + "=" + std::to_string(i);
  }
  std::string bytes;
  auto block = [&bytes](uint16_t Tag, const std::string& Text) {
    const auto n = static_cast<uint32_t>(Text.size());
    bytes += static_cast<char>(Tag & 0xFF);
    bytes += static_cast<char>(Tag >> 8);
    for (int shift = 0; shift < 32; shift += 8)
      bytes += static_cast<char>((n >> shift) & 0xFF);
    bytes += Text;
  };
  block(1, "");
  block(2, text);
  return bytes;
}

// The best of up to three runs (fewer when they take long): what the reading itself costs.
double BestSeconds(const std::function<void()>& Run) {
  double best = 1e300;
  double total = 0;
  for (int i = 0; i < 3 && total < 5; ++i) {
    const auto start = TClock::now();
    Run();
    const double s = std::chrono::duration<double>(TClock::now() - start).count();
    best = std::min(best, s);
    total += s;
  }
  return best;
}

void Check(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "wrong result: %s\n", What);
    std::exit(1);
  }
}

// One kind of file: its bytes at N items (made before the clock runs) and the reading measured.
struct TMeasure {
  const char* Name;
  std::function<std::string(size_t N)> Bytes;
  std::function<void(const std::string& Bytes, size_t N)> Read;
};

void ReadIni(const std::string& Bytes, size_t N) {
  TMemIniFile ini("");
  ini.SetText(Bytes);
  Check(ini.ReadSections().size() == N, "ini sections");
}

// One kind of INI edit: the file at N items (read before the clock runs), N / 10 calls, and
// what the file holds then (looked at after the clock stops).
struct TIniEdit {
  const char* Name;
  std::function<std::string(size_t N)> Bytes;
  std::function<void(TMemIniFile& Ini, size_t N)> Edit;
  std::function<void(TMemIniFile& Ini, size_t N)> Check;
};

// The best of up to three runs (fewer when they take long), each on the file read afresh.
double BestEditSeconds(const TIniEdit& E, const std::string& Bytes, size_t N) {
  double best = 1e300;
  double total = 0;
  for (int i = 0; i < 3 && total < 5; ++i) {
    TMemIniFile ini("");
    ini.SetText(Bytes);
    const auto start = TClock::now();
    E.Edit(ini, N);
    const double s = std::chrono::duration<double>(TClock::now() - start).count();
    E.Check(ini, N);
    best = std::min(best, s);
    total += s;
  }
  return best;
}

void ReadVars(const std::string& Bytes, size_t N) {
  QByteArray data(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  TVarParser parser;
  parser.LoadFromStream(buffer);
  Check(static_cast<size_t>(parser.VarList().Count()) == N, "parser vars");
}

}  // namespace

int main(int argc, char** argv) {
  const size_t small = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000;
  const size_t large = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20000;
  if (small == 0 || large <= small) {
    std::fprintf(stderr, "usage: file_readers_bench [small] [large], 0 < small < large\n");
    return 2;
  }

  const TMeasure measures[] = {
      {"ini sections", [](size_t N) { return SectionsText(N, "Abschnitt"); }, ReadIni},
      {"ini sections utf-8", [](size_t N) { return SectionsText(N, "\xC3\xA4"); }, ReadIni},
      {"ini keys", KeysText,
       [](const std::string& Bytes, size_t N) {
         TMemIniFile ini("");
         ini.SetText(Bytes);
         Check(ini.ReadSectionValues("farben").size() == N, "ini keys listed");
         for (size_t i = 0; i < N; ++i)
           Check(ini.ReadString("Farben", "FARBE" + Numbered(i), "") == std::to_string(i),
                 "ini key read by name");
       }},
      {"parser vars desc", [](size_t N) { return VarStream(N, true); }, ReadVars},
      {"parser vars asc", [](size_t N) { return VarStream(N, false); }, ReadVars},
  };

  std::printf("%-20s %14s %14s %10s\n", "", "small", "large", "ratio");
  std::printf("%-20s %11zu it %11zu it %10s\n", "", small, large, "per item");
  for (const TMeasure& m : measures) {
    const std::string smallBytes = m.Bytes(small);
    const std::string largeBytes = m.Bytes(large);
    const double s = BestSeconds([&] { m.Read(smallBytes, small); });
    const double l = BestSeconds([&] { m.Read(largeBytes, large); });
    const double perSmall = s / static_cast<double>(small);
    const double perLarge = l / static_cast<double>(large);
    std::printf("%-20s %11.1f ms %11.1f ms %10.2f\n", m.Name, s * 1e3, l * 1e3,
                perLarge / perSmall);
  }

  const TIniEdit edits[] = {
      {"ini delete keys", KeysText,
       [](TMemIniFile& Ini, size_t N) {
         for (size_t i = 0; i < N; i += 10)
           Ini.DeleteKey("Farben", "FARBE" + Numbered(i));
       },
       [](TMemIniFile& Ini, size_t N) {
         Check(Ini.ReadSection("farben").size() == N - (N + 9) / 10, "ini keys deleted");
       }},
      {"ini erase sections", [](size_t N) { return SectionsText(N, "Abschnitt"); },
       [](TMemIniFile& Ini, size_t N) {
         for (size_t i = 0; i < N; i += 10)
           Ini.EraseSection("ABSCHNITT" + Numbered(i));
       },
       [](TMemIniFile& Ini, size_t N) {
         Check(Ini.ReadSections().size() == N - (N + 9) / 10, "ini sections erased");
       }},
      {"ini new keys", KeysText,
       [](TMemIniFile& Ini, size_t N) {
         for (size_t i = 0; i < N; i += 10)
           Ini.WriteString("Farben", "Neu" + Numbered(i), "1");
       },
       [](TMemIniFile& Ini, size_t N) {
         Check(Ini.ReadSection("farben").size() == N + (N + 9) / 10, "ini keys added");
       }},
  };
  std::printf("\n%-20s %14s %14s %10s\n", "N / 10 edits", "small", "large", "ratio");
  std::printf("%-20s %14s %14s %10s\n", "", "per call", "per call", "per call");
  for (const TIniEdit& e : edits) {
    const double calls[2] = {static_cast<double>((small + 9) / 10),
                             static_cast<double>((large + 9) / 10)};
    const double s = BestEditSeconds(e, e.Bytes(small), small) / calls[0];
    const double l = BestEditSeconds(e, e.Bytes(large), large) / calls[1];
    std::printf("%-20s %11.2f us %11.2f us %10.2f\n", e.Name, s * 1e6, l * 1e6, l / s);
  }
  return 0;
}
