#pragma once
#include <cstdint>
#include <string>

// Number of the module whose short name equals sModulName exactly (rows 0 to 52); 0 when absent.
uint8_t ModulNummerFromModulName(const std::string& sModulName);
