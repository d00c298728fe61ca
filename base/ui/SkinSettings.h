#pragma once
// Skins: a background colour (and optionally a replacement for the font "MS Sans Serif") that the
// windows take on when they are shown, kept in the skin file "Skins.smc" beside the program (in
// the client library: beside the library file).
//
// Sections are named from a base name B, the user name U (sWinUserName, SysInfo.h) and a section
// addition A, which is always empty here:
//   B (shared, all users), B-U (one user), B-A = "B-" (one addition), B-A-U = "B--U" (what is
//   written for a user).
// The resolved section of B is the last existing one of B, B-U, B-A, B-A-U (B when none exists).
//
//   [MainSetting]                  ChangeColor, SKIN_R, SKIN_G, SKIN_B, SKIN_Name, ChangeFont,
//                                  NewFont: the chosen skin
//   [<Benutzerdefiniert>]          SKIN_R, SKIN_G, SKIN_B, SKIN_Name: the user's own colour
//   [Beschreibung für MainSetting] remarks for people editing the file, rewritten on every save
//   [any other]                    SKIN_R, SKIN_G, SKIN_B: a named skin
// Keys and sections match ignoring case; colour parts use their low 8 bits (default 128).
//
// One skin file object serves the program: opened on first use and kept in memory; a flag
// remembers that the file was looked for in vain, so reading calls do not look again until a
// writing call or CloseIni. Every writing operation starts from the file as it is on disk then
// and saves atomically. A save (SetSkinParams, CheckBoxAktivClick_) holds the file locked from
// reading it to replacing it (OpenLockedFile, as the crash report file; a missing file is made
// empty for that and goes again when the save does not replace it), so the saves of programs at
// the same time wait for each other and users do not overwrite each other's sections. A save that
// others keep from the file beyond the lock's patience (holding it, or replacing it again and
// again) fails, so that a program whose user leaves a question open does not freeze the others
// that save; where the file cannot be locked at
// all the save goes on unlocked (with a folder in its place, or a folder that refuses it, to fail
// as it would).
//
// Every operation reports its own failures through the error sink ("<name>: <message>") and
// gives its neutral result. GUI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ui/VclColors.h"

class QWidget;
class TzolmMemIniFile;

// --- names ---

inline constexpr const char* kSkinFileName = "Skins.smc";
inline constexpr const char* kSkinMainSetting = "MainSetting";
inline constexpr const char* kSkinCustom = "<Benutzerdefiniert>";
// The system's button-face colour instead of R, G, B (two blanks after "Neutral").
inline constexpr const char* kSkinNeutral = "<Neutral  (Windows-Standard)>";
inline constexpr const char* kSkinRemarkSection = "Beschreibung für MainSetting";

// --- the named colours ---

struct TSkin {
  const char* Name;
  uint8_t r;
  uint8_t g;
  uint8_t b;
  uint16_t h;  // always 0, never read
};

// Row 0 is kSkinNeutral (240, 240, 240); then the CSS colour keywords in lower case and
// alphabetical order, "gray" spellings only (but "lightgrey"), without "yellowgreen".
inline constexpr int kSkinTableSize = 140;
extern const std::array<TSkin, kSkinTableSize> SkinTable;

// --- section names ---

std::string SkinSectionAddition();                          // the section addition A: ""
std::string SkinSectionUser(const std::string& Base);       // B-U
std::string SkinSectionAdded(const std::string& Base);      // B-A
std::string SkinSectionAddedUser(const std::string& Base);  // B-A-U
// The last existing one of B, B-U, B-A, B-A-U; B when none exists.
std::string ResolveSkinSection(const TzolmMemIniFile& Ini, const std::string& Base);
// Section is one of the four forms of Base (ignoring case).
bool IsSkinSectionVariant(const std::string& Section, const std::string& Base);

// --- the skin file ---

// Full name of the skin file: kSkinFileName in the folder of the module this code is linked into
// (the program, or the client library); "" when that module's file does not exist on disk.
std::string GetIniNameSkin();
// Looks for the skin file in Folder instead (tests, or a program that keeps it elsewhere); ""
// returns to the module's folder. Closes the skin file object.
void SetSkinFileFolder(const std::string& Folder);

// The shared skin file object, or nullptr. A reading call (bRead) gives none when the file does
// not exist; a writing call makes the object also for a missing file, and first reloads it from
// disk unless it holds changes not yet saved (inside one writing operation of this unit only its
// first call reloads). A pointer stays valid until the next writing GetIni or CloseIni.
TzolmMemIniFile* GetIni(bool bRead);
// Saves first when bSave (only when the content changed), then frees the object and clears the
// looked-in-vain flag. False when saving failed or was declined.
bool CloseIni(bool bSave);

// --- applying a skin ---

// Recolours (unless bAutoMode) and refonts Form, with its painting held meanwhile.
void UpdateSkin(QWidget* Form, bool bAutoMode);
// With "ChangeColor" of the resolved main setting on: Form, its panels and group boxes, the skin
// hosts (TSkinColorHost), labels and check boxes take the skin colour (the button-face colour for
// kSkinNeutral).
void ChangeColorsOfSomeControls(QWidget* Form);
// With "ChangeFont" on and "NewFont" not empty: every font named "MS Sans Serif" (ignoring case)
// of Form and its components gets the name NewFont; other fonts stay.
void ChangeFontOfSomeControls(QWidget* Form);
// ChangeColorsOfSomeControls for every form of the application (ApplicationForms).
void ProcChangeForm();

// The application's forms in the application's order. Until the base form keeps its ordered
// registry of forms, the top-level widgets that are windows, dialogs or tool windows (Qt keeps
// those in no defined order). The base form installs its registry here; nullptr restores that.
using TApplicationFormsProvider = std::vector<QWidget*> (*)();
void SetApplicationFormsProvider(TApplicationFormsProvider Provider);
std::vector<QWidget*> ApplicationForms();

// Carried by the controls that take the skin colour as a whole and keep it for their own labels
// and check boxes: the skin chooser (TSkinManager) and the search bar (TrhSearchBox).
class TSkinColorHost {
 protected:
  ~TSkinColorHost() = default;
};

// --- reading and writing skins ---

// Clears List; with a skin file that has sections: kSkinCustom, kSkinNeutral, then every named
// section in file order that is no form of MainSetting, kSkinCustom, kSkinNeutral or the remark
// section.
// True when the skin file exists. Closes the file.
bool GetListOfSkinsFromIni(std::vector<std::string>& List);
// The colour of skin Name: from its B-A-U, B-A, B-U or B section (bFont true), else, with the
// first "- " removed from Name, from SkinTable (exact; bFont false). Only with a skin file; colour
// 0 and false when nothing is found. Closes the file.
bool GetSkinParamsByName(const std::string& Name, TColor& Color, bool& bFont);
// The resolved main setting: its colour (128, 128, 128 without one), bFont always true, its skin
// name. False without a skin file or after a failure.
bool GetSkinParams(TColor& Color, bool& bFont, std::string& SkinName);
// Writes the colour into the main setting (bCustom: into kSkinCustom, erased first), in its
// shared form (bShared: without SKIN_Name) or the B-A-U form (with SKIN_Name = Name); rewrites the
// remark section, adds the font keys where missing and saves. True when saved.
bool SetSkinParams(uint8_t R, uint8_t G, uint8_t B, const std::string& Name, bool bCustom,
                   bool bShared);
bool SetSkinParams(TColor Color, const std::string& Name, bool bCustom, bool bShared);
// Writes "ChangeColor" into the B-A-U form of MainSetting and saves. True when saved.
bool CheckBoxAktivClick_(bool bOn);
// "ChangeColor" of the resolved main setting (false without one). Closes the file.
bool GetCheckBoxAktiv();
// "ChangeFont" (default true) and "NewFont" (default "Microsoft Sans Serif") of the resolved main
// setting.
void ReadFontMainSetting(bool& bChangeFont, std::string& FontName);
// Writes "ChangeFont" and "NewFont" into Section where missing, with ReadFontMainSetting's values.
void WriteFontMainSetting(const std::string& Section);
// Rewrites the remark section (at the file's end).
void WriteREMsection();
