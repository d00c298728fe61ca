/*
 * Defines the catalogue tables declared in the header and the checks and lookup over them. Each
 * table is indexed by the enum values declared there, so a number maps straight to its row.
 */
#include "base/core/juxDBGlob.h"

#include <cstring>

#include "base/core/cadinterface.h"

// Row i is the text of TjuxVersion value i. Row 0 is the empty entry and rows 1 to 17 are the
// years 2011 to 2027.
const std::array<const char*, cjuxVersionCount> cjuxVersionStrings = {
    "(leer)", "2011", "2012", "2013", "2014", "2015", "2016", "2017", "2018",
    "2019",   "2020", "2021", "2022", "2023", "2024", "2025", "2026", "2027"};

// Row i names TZolmProduktGruppe value i, and row 0 is empty for pgNone. No row of cjuxModule
// refers to pgDienste.
const std::array<TProduktGrRec, cZolmProduktGruppeCount> cZolmProduktGruppen = {{
    {""},
    {"Planung"},
    {"Gebäudemanagement"},
    {"Auswertung und Export"},
    {"Dienste"},
}};

// Row i describes TjuxModul value i by its group, display name and short name. Rows 0 and 53
// (cmlLast) are placeholders, so the table has the 54 rows of cjuxModulCount.
const std::array<TjuxModulItem, cjuxModulCount> cjuxModule = {{
    {pgNone, "(leer)", "(leer)"},
    {pgPlanung, "Grundriss", "GRUNDRISS"},
    {pgPlanung, "Schnitte und Ansichten", "SCHNITT"},
    {pgPlanung, "Geländemodell", "GELAENDE"},
    {pgPlanung, "Dachkonstruktion", "DACH"},
    {pgPlanung, "Treppenplaner", "TREPPE"},
    {pgPlanung, "Fassadenplaner", "FASSADE"},
    {pgPlanung, "Tragwerk", "TRAGWERK"},
    {pgPlanung, "Bewehrung", "BEWEHRUNG"},
    {pgPlanung, "Haustechnik Heizung", "HT_HEIZUNG"},
    {pgPlanung, "Haustechnik Sanitär", "HT_SANITAER"},
    {pgPlanung, "Haustechnik Lüftung", "HT_LUEFTUNG"},
    {pgPlanung, "Elektroplanung", "ELEKTRO"},
    {pgPlanung, "Innenausbau", "INNENAUSBAU"},
    {pgPlanung, "Möblierung", "MOEBLIERUNG"},
    {pgPlanung, "Visualisierung", "VISUALISIERUNG"},
    {pgPlanung, "Symbolbibliothek", "SYMBOLE"},
    {pgPlanung, "Materialkatalog", "MATERIAL"},
    {pgPlanung, "Bauteilkatalog", "BAUTEILE"},
    {pgPlanung, "Planverwaltung", "PLANVERWALTUNG"},
    {pgPlanung, "Plotten und Drucken", "PLOT"},
    {pgGebaeude, "Flächenmanagement", "FLAECHEN"},
    {pgGebaeude, "Raumbuch", "RAUMBUCH"},
    {pgGebaeude, "Inventar", "INVENTAR"},
    {pgGebaeude, "Wartung und Instandhaltung", "WARTUNG"},
    {pgGebaeude, "Reinigungsplanung", "REINIGUNG"},
    {pgGebaeude, "Schlüsselverwaltung", "SCHLUESSEL"},
    {pgGebaeude, "Vermietung", "VERMIETUNG"},
    {pgGebaeude, "Nebenkosten", "NEBENKOSTEN"},
    {pgGebaeude, "Energiecontrolling", "ENERGIE"},
    {pgGebaeude, "Umzugsmanagement", "UMZUG"},
    {pgGebaeude, "Belegungsplanung", "BELEGUNG"},
    {pgGebaeude, "Verträge", "VERTRAEGE"},
    {pgGebaeude, "Dokumentenarchiv", "DOKUMENTE"},
    {pgGebaeude, "Brandschutz", "BRANDSCHUTZ"},
    {pgGebaeude, "Zutrittskontrolle", "ZUTRITT"},
    {pgGebaeude, "Außenanlagen", "AUSSENANLAGEN"},
    {pgGebaeude, "Kabelmanagement", "KABEL"},
    {pgGebaeude, "Störmeldungen", "STOERMELDUNG"},
    {pgAuswertung, "Mengenermittlung", "MENGEN"},
    {pgAuswertung, "Kostenschätzung", "KOSTEN"},
    {pgAuswertung, "Ausschreibung", "AUSSCHREIBUNG"},
    {pgAuswertung, "Berichte", "BERICHTE"},
    {pgAuswertung, "Formeleditor", "FORMELN"},
    {pgAuswertung, "Datenexport", "EXPORT"},
    {pgAuswertung, "Datenimport", "IMPORT"},
    {pgAuswertung, "IFC-Schnittstelle", "IFC"},
    {pgAuswertung, "DWG-Schnittstelle", "DWG"},
    {pgAuswertung, "GIS-Anbindung", "GIS"},
    {pgAuswertung, "Webportal", "WEBPORTAL"},
    {pgAuswertung, "Mobile Erfassung", "MOBIL"},
    {pgAuswertung, "Statistik", "STATISTIK"},
    {pgAuswertung, "Administration", "ADMIN"},
    {pgNone, "(leer)", "(leer)"},
}};

bool IsValidModulNr(uint8_t iModul) {
  // Accepts the real modules cmlGrundriss (1) to cmlAdmin (52). The placeholders 0 and 53 give
  // false.
  return iModul >= 1 && iModul <= 52;
}

bool IsValidVersionNr(uint8_t iVersion) {
  // Accepts 1 to 15, that is cmv2011 to cmv2025. The values 0, 16 and 17 give false.
  return iVersion >= 1 && iVersion <= 15;
}

uint8_t VersionNummerFromVersionString(const std::string& sVersion) {
  // The whole text is compared exactly and case-sensitively with each row in turn.
  try {
    // rows 0 to 15 only: 15 is the highest valid version
    for (uint8_t i = 0; i <= 15; ++i)
      if (sVersion == cjuxVersionStrings.at(i)) return i;
  } catch (const std::exception& e) {
    ReportError("VersionNummerFromVersionString", e);
  }
  // A match on row 0, "(leer)", also returns 0, so the empty entry and an unknown text give the
  // same result.
  return 0;
}
