/*
 * Maps a module short name back to its TjuxModul number by an exact linear search of cjuxModule; a
 * match on the placeholder row 0 also gives 0.
 */
#include "base/core/juxDataGlob.h"

#include "base/core/cadinterface.h"
#include "base/core/juxDBGlob.h"

uint8_t ModulNummerFromModulName(const std::string& sModulName) {
  try {
    for (uint8_t i = 0; i <= 52; ++i)
      if (sModulName == cjuxModule.at(i).sModulKuerzel) return i;
  } catch (const std::exception& e) {
    ReportError("ModulNummerFromModulName", e);
  }
  return 0;
}
