/*
 * Checks the module and version catalogue: which numbers are valid, the exact-match lookups from
 * text to number, and the shape of the module table. Short names must be unique, fit the log
 * column and lead back to their own number; a failed lookup returns 0 and reports nothing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/core/juxDBGlob.h"
#include "base/core/juxDataGlob.h"
#include "tests/support/CaptureSink.h"

TEST(Catalogue, ValidityBounds) {
  struct Case {
    uint8_t nr;
    bool modul;
    bool version;
  };
  // Module numbers run from 1 to 52 and version numbers from 1 to 15, so 16 and 17 are modules but
  // not versions.
  const Case cases[] = {{0, false, false},  {1, true, true},    {15, true, true},
                        {16, true, false},  {17, true, false},  {52, true, false},
                        {53, false, false}, {255, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidModulNr(c.nr), c.modul) << int(c.nr);
    EXPECT_EQ(IsValidVersionNr(c.nr), c.version) << int(c.nr);
  }
}

TEST(Catalogue, VersionLookupCoversOnlyValidVersions) {
  struct Case {
    const char* text;
    uint8_t nr;
  };
  // "2026" has a string in the table but is not a valid version, so it still maps to 0, as does
  // any text that is not an exact match.
  const Case cases[] = {{"2011", 1},   {"2025", 15}, {"2026", 0}, {"2027", 0},
                        {"(leer)", 0}, {"2011 ", 0}, {"", 0},     {"2010", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(VersionNummerFromVersionString(c.text), c.nr) << c.text;
  // The string table runs to index 17 (2027), past the last valid version, so lookup and table
  // length differ.
  for (int v = 1; v <= 17; ++v)
    EXPECT_EQ(cjuxVersionStrings[v], std::to_string(2010 + v)) << v;
  EXPECT_STREQ(cjuxVersionStrings[0], "(leer)");
}

TEST(Catalogue, ModuleTableShape) {
  EXPECT_STREQ(cjuxModule[cmlNone].sModulKuerzel, "(leer)");
  EXPECT_STREQ(cjuxModule[cmlNone].sDisplayName, "(leer)");
  EXPECT_STREQ(cjuxModule[cmlLast].sModulKuerzel, "(leer)");
  EXPECT_EQ(cjuxModule[cmlLast].iProduktGruppe, pgNone);
  EXPECT_STREQ(cZolmProduktGruppen[pgNone].sName, "");

  std::set<std::string> shortNames;
  std::set<int> groups;
  for (int m = 0; m <= 52; ++m) {
    const TjuxModulItem& item = cjuxModule[m];
    EXPECT_TRUE(shortNames.insert(item.sModulKuerzel).second) << item.sModulKuerzel;
    // Index 0 is the "(leer)" placeholder; it takes part only in the uniqueness check.
    if (m == 0) continue;
    // the service log shows short names in 18 columns
    EXPECT_LE(std::string(item.sModulKuerzel).size(), 18u) << m;
    EXPECT_GE(item.iProduktGruppe, pgPlanung) << m;
    EXPECT_LE(item.iProduktGruppe, pgAuswertung) << m;
    groups.insert(item.iProduktGruppe);
    // every module is found again by its short name
    EXPECT_EQ(ModulNummerFromModulName(item.sModulKuerzel), m) << item.sModulKuerzel;
  }
  // Every module falls into one of three groups, although groups 1 to 4 all carry names.
  EXPECT_EQ(groups.size(), 3u);
  for (int g = 1; g <= 4; ++g)
    EXPECT_STRNE(cZolmProduktGruppen[g].sName, "") << g;
}

TEST(Catalogue, ModuleLookupIsExact) {
  struct Case {
    const char* name;
    uint8_t nr;
  };
  const Case cases[] = {
      {"GRUNDRISS", cmlGrundriss}, {"grundriss", 0}, {"GRUNDRISS ", 0}, {"(leer)", 0}, {"", 0},
      {"ADMIN", cmlAdmin}};
  // Failed lookups must return 0 without raising a report, which the check after the loop
  // confirms.
  ClearCapturedReports();
  for (const Case& c : cases)
    EXPECT_EQ(ModulNummerFromModulName(c.name), c.nr) << c.name;
  EXPECT_TRUE(CapturedReports().empty());
}
