/*
 * Defines the constant lookup tables of the attribute model. Each std::array is sized to its
 * initializer by hand. Entries left out would be null pointers, so adding or removing a label
 * means changing the declared count too.
 */
#include "controls/attrprops/AttrCrit_GLOB.h"

const std::array<const char*, 34> ArrEinheiten = {
    "[mm]",    "[cm]",      "[m]",       "[ha]",   "[m²]",       "[m³]",    "[mNN]",
    "[mHN]",   "[DHHN92]",  "[NNüA]",    "[NHN]",  "[DHHN2016]", "Höhe",    "[Höhe]",
    "[s]",     "[l/s]",     "[m/s]",     "[m³/s]", "[m³/h]",     "[1:n]",   "[%]",
    "[Prom.]", "Gefälle",   "[Gefälle]", "[°]",    "[kg/m]",     "[m²/m]",  "[€]",
    "Währung", "[Währung]", "[bar]",     "[km]",   "Winkel",     "[Winkel]"};

// The two ratio tables are read by the same index: "1:n" pairs with "1:n", "Proz." with "%" and
// "Prom." with "‰".
const std::array<const char*, 3> ArrRatioWorte = {"1:n", "Proz.", "Prom."};
const std::array<const char*, 3> ArrRatioZeichen = {"1:n", "%", "‰"};

// Each row holds an internal name, a German word and a display sign. For criteria without a sign,
// the third column repeats the word.
const std::array<TArrCrit, 13> ArrCrit = {{
    {"EQUAL", "gleich", "="},
    {"NOT_EQUAL", "nicht gleich", "<>"},
    {"GREATER_THEN", "größer", ">"},
    {"GREATER_EQUAL_THEN", "größer gleich", ">="},
    {"LOWER_THEN", "kleiner", "<"},
    {"LOWER_EQUAL_THEN", "kleiner gleich", "<="},
    {"EXIST", "existiert", "existiert"},
    {"NOT_EXIST", "existiert nicht", "existiert nicht"},
    {"NUMERIC", "ist numerisch", "ist numerisch"},
    {"NOT_NUMERIC", "ist nicht numerisch", "ist nicht numerisch"},
    {"NOT_WHOLE_NUMBER", "nicht ganzzahlig", "nicht ganzzahlig"},
    {"WITHIN", "innerhalb", "innerhalb"},
    {"OUTSIDE", "außerhalb", "außerhalb"},
}};
