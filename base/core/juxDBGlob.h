/*
 * Declares the numbering of modules, versions and product groups and the record types of their
 * tables. It also gives the table sizes and the functions that check and look up these numbers.
 */
#pragma once
// The module catalogue: modules, versions and product groups that the register keeps track of.

#include <array>
#include <cstdint>
#include <string>

// The values are row indices into cjuxModule and follow the table's grouping by product group.
enum TjuxModul : uint8_t {
  cmlNone = 0,
  // Planung
  cmlGrundriss,
  cmlSchnitt,
  cmlGelaende,
  cmlDach,
  cmlTreppe,
  cmlFassade,
  cmlTragwerk,
  cmlBewehrung,
  cmlHtHeizung,
  cmlHtSanitaer,
  cmlHtLueftung,
  cmlElektro,
  cmlInnenausbau,
  cmlMoeblierung,
  cmlVisualisierung,
  cmlSymbole,
  cmlMaterial,
  cmlBauteile,
  cmlPlanverwaltung,
  cmlPlot,
  // Gebäudemanagement
  cmlFlaechen,
  cmlRaumbuch,
  cmlInventar,
  cmlWartung,
  cmlReinigung,
  cmlSchluessel,
  cmlVermietung,
  cmlNebenkosten,
  cmlEnergie,
  cmlUmzug,
  cmlBelegung,
  cmlVertraege,
  cmlDokumente,
  cmlBrandschutz,
  cmlZutritt,
  cmlAussenanlagen,
  cmlKabel,
  cmlStoermeldung,
  // Auswertung und Export
  cmlMengen,
  cmlKosten,
  cmlAusschreibung,
  cmlBerichte,
  cmlFormeln,
  cmlExport,
  cmlImport,
  cmlIfc,
  cmlDwg,
  cmlGis,
  cmlWebportal,
  cmlMobil,
  cmlStatistik,
  cmlAdmin,
  cmlLast  // end marker (53)
};
// Adding or removing a module changes cmlLast and stops the build here, because cjuxModule and
// cjuxModulCount are sized for 53.
static_assert(cmlLast == 53);

// Value i is the row of its text in cjuxVersionStrings.
enum TjuxVersion : uint8_t {
  cmvNone = 0,
  cmv2011,
  cmv2012,
  cmv2013,
  cmv2014,
  cmv2015,
  cmv2016,
  cmv2017,
  cmv2018,
  cmv2019,
  cmv2020,
  cmv2021,
  cmv2022,
  cmv2023,
  cmv2024,
  cmv2025,
  cmv2026,
  cmv2027
};
static_assert(cmv2027 == 17);

// The values index cZolmProduktGruppen.
enum TZolmProduktGruppe : uint8_t { pgNone, pgPlanung, pgGebaeude, pgAuswertung, pgDienste };

struct TProduktGrRec {
  const char* sName;
};

struct TjuxModulItem {
  TZolmProduktGruppe iProduktGruppe;
  const char* sDisplayName;
  // sModulKuerzel is the short name that ModulNummerFromModulName matches.
  const char* sModulKuerzel;
};

// The counts are derived from the enums: 54 is cmlLast + 1, 18 is cmv2027 + 1 and 5 is pgDienste +
// 1.
inline constexpr int cjuxModulCount = 54;
inline constexpr int cjuxVersionCount = 18;
inline constexpr int cZolmProduktGruppeCount = 5;

extern const std::array<const char*, cjuxVersionCount> cjuxVersionStrings;
extern const std::array<TProduktGrRec, cZolmProduktGruppeCount> cZolmProduktGruppen;
extern const std::array<TjuxModulItem, cjuxModulCount> cjuxModule;

bool IsValidModulNr(uint8_t iModul);
bool IsValidVersionNr(uint8_t iVersion);
// Index of the text among the version texts of rows 0 to 15; 0 when absent.
uint8_t VersionNummerFromVersionString(const std::string& sVersion);
