#include "tests/base/selbuttons/SelectionButtonCases.h"

#include <QObject>
#include <QVariant>

#include <stdexcept>

namespace selcases {

namespace {

const TGetCase kGetCases[] = {
    {"---", 0},  // three nil references
    {"uuu", 0},  // none down
    {"uud", 0},  // the third down
    {"ddd", 0},  // the third wins over both others
    {"dud", 0},  //
    {"duu", 1},  // the first down
    {"ddu", 1},  // the first and the second down, the third up
    {"du-", 1},  //
    {"udu", 2},  // the second down
    {"-d-", 2},  //
    {"UUU", 3},  // all three disabled
    {"DUU", 3},  // all disabled, the first down: Down is not looked at
    {"UUD", 3},  //
    {"DUu", 1},  // the third enabled: not all disabled
    {"uDU", 2},  // the first enabled
    {"DUd", 0},  //
    {"DU-", 1},  // two disabled, the third absent: the pressed button decides
    {"UD-", 2},  //
    {"-DU", 2},  // the first absent
    {"D-U", 1},  // the second absent
    {"U-D", 0},  //
};

const TSetCase kSetCases[] = {
    {"uuu", 1, "duu"}, {"uuu", 2, "udu"},   {"uuu", 0, "uud"},
    {"uuu", 3, "uud"},  // every kind but 1 and 2 presses the third
    {"uuu", 7, "uud"}, {"uuu", 255, "uud"}, {"duu", 2, "ddu"},  // releases nothing
    {"UUU", 1, "DUU"},                                          // changes no Enabled
    {"u-u", 2, "u-u"},                                          // nil second: nothing
    {"u0u", 2, "u0u"},                                          // no reference: nothing
    {"-uu", 1, "-uu"}, {"uu-", 0, "uu-"},   {"uu0", 9, "uu0"},
    {"000", 1, "000"},
};

const TSetCase kSetFalseCases[] = {
    {"ddd", 3, "UUU"}, {"DuD", 3, "UUU"}, {"uuu", 3, "UUU"}, {"DDD", 0, "uuu"},
    {"DDD", 1, "uuu"}, {"DDD", 2, "uuu"}, {"DDD", 4, "uuu"}, {"DDD", 255, "uuu"},
    {"ddd", 1, "uuu"}, {"d-D", 3, "U-U"},  // nil references are skipped
    {"0D-", 0, "0u-"}, {"--0", 3, "--0"},
};

bool Absent(char C) {
  return C == '-' || C == '0';
}

// A Qt button made checkable shows its pressed state in "checked"; any other object in "down".
const char* PressedProperty(const QObject& Button) {
  return Button.property("checked").isValid() && Button.property("checkable").toBool() ? "checked"
                                                                                       : "down";
}

}  // namespace

std::span<const TGetCase> GetCases() {
  return kGetCases;
}
std::span<const TSetCase> SetCases() {
  return kSetCases;
}
std::span<const TSetCase> SetFalseCases() {
  return kSetFalseCases;
}

void Lay(const char* Pattern, const TButtons& Buttons) {
  for (size_t i = 0; i < Buttons.size(); ++i) {
    const char c = Pattern[i];
    if (Absent(c)) continue;
    if (std::string("duDU").find(c) == std::string::npos)
      throw std::invalid_argument(std::string("no button state ") + c);
    Buttons[i]->setProperty(PressedProperty(*Buttons[i]), c == 'd' || c == 'D');
    Buttons[i]->setProperty("enabled", c == 'd' || c == 'u');
  }
}

std::string Read(const char* Pattern, const TButtons& Buttons) {
  std::string states;
  for (size_t i = 0; i < Buttons.size(); ++i) {
    const char c = Pattern[i];
    if (Absent(c)) {
      states += c;
      continue;
    }
    const bool down = Buttons[i]->property(PressedProperty(*Buttons[i])).toBool();
    const bool enabled = Buttons[i]->property("enabled").toBool();
    states += enabled ? (down ? 'd' : 'u') : (down ? 'D' : 'U');
  }
  return states;
}

uint8_t RunGet(TGetAuswahlButtonFn Get, const TGetCase& Case, const TButtons& Buttons) {
  Lay(Case.Buttons, Buttons);
  auto at = [&](size_t i) { return Absent(Case.Buttons[i]) ? nullptr : Buttons[i]; };
  return Get(at(0), at(1), at(2));
}

std::string RunSet(TSetAuswahlButtonFn Set, const TSetCase& Case, const TButtons& Buttons) {
  Lay(Case.Before, Buttons);
  // each reference a variable of its own, as the caller's
  std::array<QObject*, 3> vars{};
  std::array<QObject**, 3> refs{};
  for (size_t i = 0; i < Buttons.size(); ++i) {
    const char c = Case.Before[i];
    vars[i] = Absent(c) ? nullptr : Buttons[i];
    refs[i] = c == '0' ? nullptr : &vars[i];
  }
  Set(refs[0], refs[1], refs[2], Case.Kind);
  return Read(Case.Before, Buttons);
}

}  // namespace selcases
