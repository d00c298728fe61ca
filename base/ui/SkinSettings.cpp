// The skin file and applying skins to forms.

#include "base/ui/SkinSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/core/PathFuncs.h"
#include "base/core/QtText.h"
#include "base/core/SysInfo.h"
#include "base/core/cadinterface.h"
#include "base/core/zolmMeminifiles.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "platform/system/Files.h"
#include "platform/system/ProgramPath.h"

// GetSkinParamsByName searches this table only when no section of the name exists, comparing the
// name exactly and with case. A name equal to kSkinNeutral therefore gets row 0 (240, 240, 240).
const std::array<TSkin, kSkinTableSize> SkinTable = {{
    {kSkinNeutral, 240, 240, 240, 0},
    {"aliceblue", 240, 248, 255, 0},
    {"antiquewhite", 250, 235, 215, 0},
    {"aqua", 0, 255, 255, 0},
    {"aquamarine", 127, 255, 212, 0},
    {"azure", 240, 255, 255, 0},
    {"beige", 245, 245, 220, 0},
    {"bisque", 255, 228, 196, 0},
    {"black", 0, 0, 0, 0},
    {"blanchedalmond", 255, 235, 205, 0},
    {"blue", 0, 0, 255, 0},
    {"blueviolet", 138, 43, 226, 0},
    {"brown", 165, 42, 42, 0},
    {"burlywood", 222, 184, 135, 0},
    {"cadetblue", 95, 158, 160, 0},
    {"chartreuse", 127, 255, 0, 0},
    {"chocolate", 210, 105, 30, 0},
    {"coral", 255, 127, 80, 0},
    {"cornflowerblue", 100, 149, 237, 0},
    {"cornsilk", 255, 248, 220, 0},
    {"crimson", 220, 20, 60, 0},
    {"cyan", 0, 255, 255, 0},
    {"darkblue", 0, 0, 139, 0},
    {"darkcyan", 0, 139, 139, 0},
    {"darkgoldenrod", 184, 134, 11, 0},
    {"darkgray", 169, 169, 169, 0},
    {"darkgreen", 0, 100, 0, 0},
    {"darkkhaki", 189, 183, 107, 0},
    {"darkmagenta", 139, 0, 139, 0},
    {"darkolivegreen", 85, 107, 47, 0},
    {"darkorange", 255, 140, 0, 0},
    {"darkorchid", 153, 50, 204, 0},
    {"darkred", 139, 0, 0, 0},
    {"darksalmon", 233, 150, 122, 0},
    {"darkseagreen", 143, 188, 143, 0},
    {"darkslateblue", 72, 61, 139, 0},
    {"darkslategray", 47, 79, 79, 0},
    {"darkturquoise", 0, 206, 209, 0},
    {"darkviolet", 148, 0, 211, 0},
    {"deeppink", 255, 20, 147, 0},
    {"deepskyblue", 0, 191, 255, 0},
    {"dimgray", 105, 105, 105, 0},
    {"dodgerblue", 30, 144, 255, 0},
    {"firebrick", 178, 34, 34, 0},
    {"floralwhite", 255, 250, 240, 0},
    {"forestgreen", 34, 139, 34, 0},
    {"fuchsia", 255, 0, 255, 0},
    {"gainsboro", 220, 220, 220, 0},
    {"ghostwhite", 248, 248, 255, 0},
    {"gold", 255, 215, 0, 0},
    {"goldenrod", 218, 165, 32, 0},
    {"gray", 128, 128, 128, 0},
    {"green", 0, 128, 0, 0},
    {"greenyellow", 173, 255, 47, 0},
    {"honeydew", 240, 255, 240, 0},
    {"hotpink", 255, 105, 180, 0},
    {"indianred", 205, 92, 92, 0},
    {"indigo", 75, 0, 130, 0},
    {"ivory", 255, 255, 240, 0},
    {"khaki", 240, 230, 140, 0},
    {"lavender", 230, 230, 250, 0},
    {"lavenderblush", 255, 240, 245, 0},
    {"lawngreen", 124, 252, 0, 0},
    {"lemonchiffon", 255, 250, 205, 0},
    {"lightblue", 173, 216, 230, 0},
    {"lightcoral", 240, 128, 128, 0},
    {"lightcyan", 224, 255, 255, 0},
    {"lightgoldenrodyellow", 250, 250, 210, 0},
    {"lightgreen", 144, 238, 144, 0},
    {"lightgrey", 211, 211, 211, 0},
    {"lightpink", 255, 182, 193, 0},
    {"lightsalmon", 255, 160, 122, 0},
    {"lightseagreen", 32, 178, 170, 0},
    {"lightskyblue", 135, 206, 250, 0},
    {"lightslategray", 119, 136, 153, 0},
    {"lightsteelblue", 176, 196, 222, 0},
    {"lightyellow", 255, 255, 224, 0},
    {"lime", 0, 255, 0, 0},
    {"limegreen", 50, 205, 50, 0},
    {"linen", 250, 240, 230, 0},
    {"magenta", 255, 0, 255, 0},
    {"maroon", 128, 0, 0, 0},
    {"mediumaquamarine", 102, 205, 170, 0},
    {"mediumblue", 0, 0, 205, 0},
    {"mediumorchid", 186, 85, 211, 0},
    {"mediumpurple", 147, 112, 219, 0},
    {"mediumseagreen", 60, 179, 113, 0},
    {"mediumslateblue", 123, 104, 238, 0},
    {"mediumspringgreen", 0, 250, 154, 0},
    {"mediumturquoise", 72, 209, 204, 0},
    {"mediumvioletred", 199, 21, 133, 0},
    {"midnightblue", 25, 25, 112, 0},
    {"mintcream", 245, 255, 250, 0},
    {"mistyrose", 255, 228, 225, 0},
    {"moccasin", 255, 228, 181, 0},
    {"navajowhite", 255, 222, 173, 0},
    {"navy", 0, 0, 128, 0},
    {"oldlace", 253, 245, 230, 0},
    {"olive", 128, 128, 0, 0},
    {"olivedrab", 107, 142, 35, 0},
    {"orange", 255, 165, 0, 0},
    {"orangered", 255, 69, 0, 0},
    {"orchid", 218, 112, 214, 0},
    {"palegoldenrod", 238, 232, 170, 0},
    {"palegreen", 152, 251, 152, 0},
    {"paleturquoise", 175, 238, 238, 0},
    {"palevioletred", 219, 112, 147, 0},
    {"papayawhip", 255, 239, 213, 0},
    {"peachpuff", 255, 218, 185, 0},
    {"peru", 205, 133, 63, 0},
    {"pink", 255, 192, 203, 0},
    {"plum", 221, 160, 221, 0},
    {"powderblue", 176, 224, 230, 0},
    {"purple", 128, 0, 128, 0},
    {"red", 255, 0, 0, 0},
    {"rosybrown", 188, 143, 143, 0},
    {"royalblue", 65, 105, 225, 0},
    {"saddlebrown", 139, 69, 19, 0},
    {"salmon", 250, 128, 114, 0},
    {"sandybrown", 244, 164, 96, 0},
    {"seagreen", 46, 139, 87, 0},
    {"seashell", 255, 245, 238, 0},
    {"sienna", 160, 82, 45, 0},
    {"silver", 192, 192, 192, 0},
    {"skyblue", 135, 206, 235, 0},
    {"slateblue", 106, 90, 205, 0},
    {"slategray", 112, 128, 144, 0},
    {"snow", 255, 250, 250, 0},
    {"springgreen", 0, 255, 127, 0},
    {"steelblue", 70, 130, 180, 0},
    {"tan", 210, 180, 140, 0},
    {"teal", 0, 128, 128, 0},
    {"thistle", 216, 191, 216, 0},
    {"tomato", 255, 99, 71, 0},
    {"turquoise", 64, 224, 208, 0},
    {"violet", 238, 130, 238, 0},
    {"wheat", 245, 222, 179, 0},
    {"white", 255, 255, 255, 0},
    {"whitesmoke", 245, 245, 245, 0},
    {"yellow", 255, 255, 0, 0},
}};

namespace {

// The font the skin's NewFont replaces.
constexpr const char* kReplacedFont = "MS Sans Serif";
// What ReadFontMainSetting gives for a missing "NewFont".
constexpr const char* kDefaultNewFont = "Microsoft Sans Serif";
// Each of SKIN_R, SKIN_G and SKIN_B falls back to this when missing. A failed read falls back to
// the grey 128, 128, 128.
constexpr int kDefaultPart = 128;

// An address inside the module this code is linked into.
const char kModuleAnchor = 0;

// --- the one skin file object ---

std::unique_ptr<TzolmMemIniFile> gIni;
// HasUnsavedChanges compares against this. CloseIni clears it together with the object.
std::string gIniLoadedText;  // its content as loaded: anything else is not saved yet
// While true and without an object, a reading GetIni returns nullptr without checking the disk
// again. A writing GetIni and CloseIni reset it.
bool gLookedFor = false;     // looked for; without an object: in vain
bool gHasFolder = false;
std::string gFolder;
// nullptr makes ApplicationForms fall back to TopLevelForms.
TApplicationFormsProvider gFormsProvider = nullptr;

// A writing operation. The outermost one starts from the file on disk; the operations it calls
// work on what it has changed so far.
int gWriteDepth = 0;
// Set by the outermost TWriteScope and cleared by the first writing GetIni inside it. Nested
// writers such as WriteREMsection and WriteFontMainSetting thus keep building on the object that
// call loaded, instead of rereading the disk and losing the outer call's edits.
bool gReloadDue = false;

// Example: SetSkinParams raises the depth from 0 to 1 and arms the reload. Its GetIni(false)
// reloads and disarms it. WriteREMsection raises the depth to 2, and its GetIni(false) sees depth
// 2 with nothing due, so it keeps the object.
class TWriteScope {
 public:
  TWriteScope() {
    // Post-increment: only the scope that finds depth 0 arms the reload.
    if (gWriteDepth++ == 0) gReloadDue = true;
  }
  ~TWriteScope() {
    // Leaving the outermost scope disarms any reload that no writing GetIni used.
    if (--gWriteDepth == 0) gReloadDue = false;
  }
  TWriteScope(const TWriteScope&) = delete;
  TWriteScope& operator=(const TWriteScope&) = delete;
};

// The whole text is compared, so edits that restore the loaded content count as saved. Without an
// object there is nothing unsaved.
bool HasUnsavedChanges() {
  return gIni && gIni->Text() != gIniLoadedText;
}

// Holds the skin file locked for one save, from reading it to replacing it, in the way of the
// crash report file (OpenLockedFile): the saves of other programs wait meanwhile, so none replaces
// the file with a version made before another's save. Throws when others kept the file busy for
// longer than the lock's patience.
class TSaveLock {
 public:
  // Must be built inside a TWriteScope: the outermost operation then sees depth 1 and locks, while
  // nested ones see more and skip.
  TSaveLock() {
    // an inner one would wait for the outer one's lock (flock holds against another open of the
    // file in this process as well)
    if (gWriteDepth > 1) return;
    // Without a file name nothing is locked (FFd stays -1), and the writing GetIni that follows
    // finds no file either.
    FName = GetIniNameSkin();
    if (FName.empty()) return;
    // Within the lock's patience also while another holds it: a program that keeps it while its
    // user answers a question must not freeze this one.
    FFd = OpenLockedFile(FName, O_RDONLY | O_CREAT, 0666, &FCreated, TLockWait::WithinPatience);
    // Only a timeout throws. Every other open failure leaves FFd negative, and the caller's catch
    // reports the throw.
    if (FFd < 0 && errno == ETIMEDOUT)
      throw std::runtime_error("Datei <" + FName +
                               "> kann nicht gesperrt werden: andere Programme halten sie fest "
                               "oder ersetzen sie ohne Pause");
    // Where it cannot be locked at all (a folder that refuses the file, a folder in its place)
    // the save goes on, and the INI class says why the file cannot be written.
  }
  // Runs after the caller's save, because the return value is computed before locals are
  // destroyed. The file is unlinked only when this lock made it, the name still leads to the same
  // device and inode (a replacement would give a new inode) and it is still empty. Unlinking
  // before close keeps the lock held meanwhile.
  ~TSaveLock() {
    if (FFd < 0) return;
    // A file made only to be locked goes again when no save took its place (a write failed):
    // readers would take it for a skin file.
    struct stat named {};
    struct stat held {};
    if (FCreated && ::stat(FName.c_str(), &named) == 0 && ::fstat(FFd, &held) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && held.st_size == 0)
      ::unlink(FName.c_str());
    ::close(FFd);
  }
  TSaveLock(const TSaveLock&) = delete;
  TSaveLock& operator=(const TSaveLock&) = delete;

 private:
  std::string FName;
  // Negative means no lock is held, and the destructor then does nothing.
  int FFd = -1;
  // Filled by OpenLockedFile when the open made the file.
  bool FCreated = false;
};

// --- texts ---

using qt_text::Q;

// Compares through QString, so case folding also covers letters beyond ASCII.
bool SameText(const std::string& A, const std::string& B) {
  return Q(A).compare(Q(B), Qt::CaseInsensitive) == 0;
}

// Bytes up to and including the blank count as blank. Bytes from 0x80 do not, because of the
// unsigned cast. An empty line is blank.
bool IsBlankLine(const std::string& Line) {
  for (char c : Line)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// The user name is the U in the B-U and B-A-U section names.
std::string UserName() {
  InitMachineIdentity();  // once per run; the program's start-up normally did it already
  return sWinUserName;
}

// --- reading ---

TColor ColorOfParts(int32_t R, int32_t G, int32_t B) {
  // Keeps the low 8 bits of each part: 300 gives 44 and -1 gives 255.
  return RGB(static_cast<uint8_t>(R & 0xFF), static_cast<uint8_t>(G & 0xFF),
             static_cast<uint8_t>(B & 0xFF));
}

// The colour of one section ("SKIN_R", "SKIN_G", "SKIN_B", each 128 when missing).
TColor GetSkinSecParams_(TzolmMemIniFile& Ini, const std::string& Section) {
  // Any read failure yields the 128 grey rather than a partial colour.
  try {
    return ColorOfParts(Ini.ReadInteger(Section, "SKIN_R", kDefaultPart),
                        Ini.ReadInteger(Section, "SKIN_G", kDefaultPart),
                        Ini.ReadInteger(Section, "SKIN_B", kDefaultPart));
  } catch (const std::exception& e) {
    ReportError("GetSkinSecParams_", e);
    return RGB(kDefaultPart, kDefaultPart, kDefaultPart);
  }
}

// These defaults are also the result after a failed read, which resets the whole struct.
struct TMainSetting {
  bool ChangeColor = false;
  TColor Color = RGB(kDefaultPart, kDefaultPart, kDefaultPart);
  std::string Name;
  bool ChangeFont = false;
  std::string NewFont;
};

// The resolved main setting; false after a failure (the defaults stay then).
bool GetSkinParams_(TzolmMemIniFile& Ini, TMainSetting& M) {
  try {
    // All keys come from one section, the last existing variant. A user's B-A-U section wins over
    // the shared B.
    const std::string section = ResolveSkinSection(Ini, kSkinMainSetting);
    M.ChangeColor = Ini.ReadBool(section, "ChangeColor", false);
    M.Color = GetSkinSecParams_(Ini, section);
    M.Name = Ini.ReadString(section, "SKIN_Name", "");
    M.ChangeFont = Ini.ReadBool(section, "ChangeFont", false);
    M.NewFont = Ini.ReadString(section, "NewFont", "");
    return true;
  } catch (const std::exception& e) {
    ReportError("GetSkinParams_", e);
    // Drops values read before the failure, so callers never mix two sections.
    M = TMainSetting{};
    return false;
  }
}

// --- the remark section ---

// Key and value; an empty value leaves nothing behind the "=".
struct TRemark {
  const char* Key;
  const char* Value;
};

// Written line by line as "Key=Value". An empty value leaves the line ending in "=".
constexpr TRemark kRemarks[] = {
    {"* Section-Zusatz kann sein", ""},
    {"  . -Verwaltung", ""},
    {"  . -Labor", ""},
    {"  . -Lager", ""},
    {"  . -Schulung", ""},
    {"* ChangeColor", "0/1"},
    {"- Farbe von Controls ändern [nein/ja]", ""},
    {"* RGB-Werte", ""},
    {"- SKIN_R", "174"},
    {"- SKIN_G", "134"},
    {"- SKIN_B", "11"},
    {"- SKIN_H", "0/1 [ja/nein] Helligkeit von Schrift autom. anpassen (Lesbarkeit)"},
    {"- SKIN_NAME", "<Neutral  (Windows-Standard)> ... hat Vorrang gegenüber R,G,B"},
    {"* ChangeFont", "0/1"},
    {"- Font von Controls ändern [nein/ja]", ""},
    {"* NewFont", ""},
    {"- zu setzenden Font angeben (z.B. 'Microsoft Sans Serif')", ""},
};

// Appends the remark section as whole lines: the INI class trims the blanks in front of a key it
// writes, and the example lines begin with two.
void AppendRemarkSection(TzolmMemIniFile& Ini) {
  std::vector<std::string> lines;
  // Works on the whole text as lines and writes it back with SetStrings, so the INI class never
  // rewrites these keys.
  Ini.GetStrings(lines);
  // set apart by a blank line, as the INI class does with a new section
  if (!lines.empty() && !IsBlankLine(lines.back())) lines.emplace_back();
  lines.push_back(std::string("[") + kSkinRemarkSection + "]");
  for (const TRemark& r : kRemarks)
    lines.push_back(std::string(r.Key) + "=" + r.Value);
  Ini.SetStrings(lines);
}

// --- applying ---

bool IsSkinColorHost(QObject* Object) {
  // dynamic_cast because TSkinColorHost is a plain mix-in, not a QObject, so qobject_cast cannot
  // see it.
  return dynamic_cast<TSkinColorHost*>(Object) != nullptr;
}

// Colours Form and what it owns; bNeutral: the skin is kSkinNeutral (ignoring case).
void ChangeColorsOfSomeControls_(QWidget* Form, TColor Color, bool bNeutral) {
  try {
    SetColor(Form, Color);
    for (QObject* o : OwnedComponents(Form)) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w) continue;
      // The host test comes first, so a host that is also a panel or group box still gets
      // SetParentColor(w, false).
      if (IsSkinColorHost(w)) {
        SetColor(w, Color);
        SetParentColor(w, false);
      } else if (qobject_cast<TPanel*>(w) || qobject_cast<QGroupBox*>(w)) {
        SetColor(w, Color);
      } else if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) {
        SetColor(w, Color);
        // A label or check box inside a host or group box gets SetParentColor(w, false) only for a
        // non-neutral skin. Under the neutral skin that setting is left as it was.
        QWidget* parent = ParentControl(w);
        if (parent && !bNeutral && (IsSkinColorHost(parent) || qobject_cast<QGroupBox*>(parent)))
          SetParentColor(w, false);
      }
    }
  } catch (const std::exception& e) {
    ReportError("ChangeColorsOfSomeControls_", e);
  }
}

// Only the family changes, and only from kReplacedFont. Size, weight and style stay. Widgets use
// font(). Other objects need a "font" property holding a QFont, or are left alone.
void ReplaceFont(QObject* Component, const std::string& NewFont) {
  const QString replaced = QString::fromLatin1(kReplacedFont);
  if (auto* w = qobject_cast<QWidget*>(Component)) {
    QFont f = w->font();
    if (f.family().compare(replaced, Qt::CaseInsensitive) != 0) return;
    f.setFamily(Q(NewFont));
    SetFont(w, f);
    return;
  }
  const QVariant v = Component->property("font");
  if (v.typeId() != QMetaType::QFont) return;
  QFont f = v.value<QFont>();
  if (f.family().compare(replaced, Qt::CaseInsensitive) != 0) return;
  f.setFamily(Q(NewFont));
  Component->setProperty("font", f);
}

// Form first: controls that follow its font have the new one before they are visited.
void ChangeFontOfSomeControls_(QWidget* Form, const std::string& NewFont) {
  try {
    ReplaceFont(Form, NewFont);
    for (QObject* o : OwnedComponents(Form))
      ReplaceFont(o, NewFont);
  } catch (const std::exception& e) {
    ReportError("ChangeFontOfSomeControls_", e);
  }
}

// Holds a form's painting for the length of a scope.
class TPaintLock {
 public:
  // Restores the earlier state rather than true, so a form that was already held stays held after
  // the scope.
  explicit TPaintLock(QWidget* W) : FWidget(W), FWas(W->updatesEnabled()) {
    W->setUpdatesEnabled(false);
  }
  ~TPaintLock() { FWidget->setUpdatesEnabled(FWas); }
  TPaintLock(const TPaintLock&) = delete;
  TPaintLock& operator=(const TPaintLock&) = delete;

 private:
  QWidget* FWidget;
  bool FWas;
};

// Empty in a process without QApplication, such as a core-only run. Popups, tool tips and other
// window types are left out.
std::vector<QWidget*> TopLevelForms() {
  std::vector<QWidget*> forms;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return forms;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) forms.push_back(w);
  }
  return forms;
}

}  // namespace

// --- section names ---

std::string SkinSectionAddition() {
  // Always empty: B-A becomes "B-" and B-A-U becomes "B--U".
  return {};
}

std::string SkinSectionUser(const std::string& Base) {
  return Base + "-" + UserName();
}

std::string SkinSectionAdded(const std::string& Base) {
  return Base + "-" + SkinSectionAddition();
}

std::string SkinSectionAddedUser(const std::string& Base) {
  return Base + "-" + SkinSectionAddition() + "-" + UserName();
}

// Later forms overwrite earlier ones, so precedence runs B, B-U, B-A, B-A-U. With B and B-U
// present the result is B-U. With B-A-U present as well it is B-A-U.
std::string ResolveSkinSection(const TzolmMemIniFile& Ini, const std::string& Base) {
  std::string section = Base;
  for (const std::string& form :
       {SkinSectionUser(Base), SkinSectionAdded(Base), SkinSectionAddedUser(Base)})
    if (Ini.SectionExists(form)) section = form;
  return section;
}

bool IsSkinSectionVariant(const std::string& Section, const std::string& Base) {
  for (const std::string& form :
       {Base, SkinSectionUser(Base), SkinSectionAdded(Base), SkinSectionAddedUser(Base)})
    if (SameText(Section, form)) return true;
  return false;
}

// --- the skin file ---

std::string GetIniNameSkin() {
  try {
    // A folder set by SetSkinFileFolder replaces the module's folder entirely.
    if (gHasFolder) return IncludeTrailingBackslashAnsi(gFolder) + kSkinFileName;
    // The address of kModuleAnchor identifies the module that holds this code, the program or the
    // library.
    const std::string module = ModuleFilePath(&kModuleAnchor);
    std::error_code ec;
    // A module path that is not a regular file on disk gives "", which every caller treats as
    // having no skin file.
    if (module.empty() || !std::filesystem::is_regular_file(module, ec)) return {};
    return ModuleDirectory(&kModuleAnchor) + kSkinFileName;
  } catch (const std::exception& e) {
    ReportError("GetIniNameSkin", e);
    return {};
  }
}

void SetSkinFileFolder(const std::string& Folder) {
  CloseIni(false);
  gHasFolder = !Folder.empty();
  gFolder = Folder;
}

// Writing calls return a pointer that stays valid for the rest of their write operation, because
// only its first call may reload.
TzolmMemIniFile* GetIni(bool bRead) {
  try {
    if (!bRead) {
      gLookedFor = false;
      // Outside any write operation every writing call reloads, while inside one only the first
      // does.
      const bool reload = gWriteDepth == 0 || gReloadDue;
      gReloadDue = false;
      // Another user may have written since: start from the file as it is now.
      if (gIni && reload && !HasUnsavedChanges()) gIni.reset();
    }
    // Reached with no object. gLookedFor is set before the existence check, so a missing file is
    // checked once until a writing call or CloseIni.
    if (!gIni && !gLookedFor) {
      const std::string name = GetIniNameSkin();
      if (!name.empty()) {
        gLookedFor = true;
        std::error_code ec;
        // A reading call never creates an object for a missing file. A writing call does, and its
        // save creates the file.
        if (bRead && !std::filesystem::is_regular_file(name, ec)) return nullptr;
        gIni = std::make_unique<TzolmMemIniFile>(name);
        // The snapshot HasUnsavedChanges compares with.
        gIniLoadedText = gIni->Text();
      }
    }
    return gIni.get();
  } catch (const std::exception& e) {
    ReportError("TSkinManager.GetIni", e);
    // On failure the caller gets whatever object exists, possibly nullptr.
    return gIni.get();
  }
}

// The object is freed whether or not saving worked, so unsaved edits are lost when bSave is false
// or the save fails.
bool CloseIni(bool bSave) {
  bool ok = true;
  try {
    if (bSave && gIni) ok = gIni->UpdateFile();
  } catch (const std::exception& e) {
    ReportError("TSkinManager.CloseIni", e);
    ok = false;
  }
  gIni.reset();
  gIniLoadedText.clear();
  gLookedFor = false;
  return ok;
}

// --- applying a skin ---

void UpdateSkin(QWidget* Form, bool bAutoMode) {
  if (!Form) return;
  try {
    // Held across both steps and released even when one of them throws.
    TPaintLock lock(Form);
    if (!bAutoMode) ChangeColorsOfSomeControls(Form);
    ChangeFontOfSomeControls(Form);
  } catch (const std::exception& e) {
    ReportError("UpdateSkin", e);
  }
}

void ChangeColorsOfSomeControls(QWidget* Form) {
  if (!Form) return;
  try {
    // Reading GetIni keeps the object open, so the font step that follows reuses it instead of
    // reading the disk again.
    TzolmMemIniFile* ini = GetIni(true);
    if (!ini) return;
    TMainSetting m;
    if (!GetSkinParams_(*ini, m) || !m.ChangeColor) return;
    // The button-face colour replaces R, G, B only for an exact match with kSkinNeutral. The
    // neutral flag passed on ignores case.
    const TColor color = m.Name == kSkinNeutral ? clBtnFace : m.Color;
    ChangeColorsOfSomeControls_(Form, color, SameText(m.Name, kSkinNeutral));
  } catch (const std::exception& e) {
    ReportError("ChangeColorsOfSomeControls", e);
  }
}

void ChangeFontOfSomeControls(QWidget* Form) {
  if (!Form) return;
  try {
    TzolmMemIniFile* ini = GetIni(true);
    if (!ini) return;
    TMainSetting m;
    // An empty NewFont leaves fonts alone even with ChangeFont on.
    if (!GetSkinParams_(*ini, m) || !m.ChangeFont || m.NewFont.empty()) return;
    ChangeFontOfSomeControls_(Form, m.NewFont);
  } catch (const std::exception& e) {
    ReportError("ChangeFontOfSomeControls", e);
  }
}

void ProcChangeForm() {
  try {
    // Every form uses the same cached object, so the file is read at most once for the whole pass.
    for (QWidget* form : ApplicationForms())
      ChangeColorsOfSomeControls(form);
  } catch (const std::exception& e) {
    ReportError("ProcChangeForm", e);
  }
}

void SetApplicationFormsProvider(TApplicationFormsProvider Provider) {
  gFormsProvider = Provider;
}

std::vector<QWidget*> ApplicationForms() {
  // The one place that knows where the application's forms are listed.
  return gFormsProvider ? gFormsProvider() : TopLevelForms();
}

// --- reading and writing skins ---

bool GetListOfSkinsFromIni(std::vector<std::string>& List) {
  List.clear();
  bool exists = false;
  try {
    if (TzolmMemIniFile* ini = GetIni(true)) {
      exists = true;
      // A file with no sections gives an empty list but still returns true.
      const std::vector<std::string> sections = ini->ReadSections();
      if (!sections.empty()) {
        List.emplace_back(kSkinCustom);
        List.emplace_back(kSkinNeutral);
        // Empty names and every form of the four reserved bases are left out, in any case.
        for (const std::string& s : sections)
          if (!s.empty() && !IsSkinSectionVariant(s, kSkinMainSetting) &&
              !IsSkinSectionVariant(s, kSkinCustom) && !IsSkinSectionVariant(s, kSkinNeutral) &&
              !IsSkinSectionVariant(s, kSkinRemarkSection))
            List.push_back(s);
      }
    }
  } catch (const std::exception& e) {
    ReportError("GetListOfSkinsFromIni", e);
    exists = false;
  }
  // Closed so the next call reads the file as it is on disk.
  CloseIni(false);
  return exists;
}

bool GetSkinParamsByName(const std::string& Name, TColor& Color, bool& bFont) {
  Color = 0;
  bFont = false;
  bool found = false;
  try {
    if (TzolmMemIniFile* ini = GetIni(true)) {
      // Most specific first, the same precedence ResolveSkinSection reaches by keeping the last
      // match. A found section sets bFont even without colour keys, which then read as 128.
      for (const std::string& section :
           {SkinSectionAddedUser(Name), SkinSectionAdded(Name), SkinSectionUser(Name), Name}) {
        if (!ini->SectionExists(section)) continue;
        Color = GetSkinSecParams_(*ini, section);
        bFont = true;
        found = true;
        break;
      }
      if (!found) {
        std::string key = Name;
        // Only the first "- " anywhere in the name goes: "- navy" becomes "navy". The table
        // comparison then needs exact case, so "Navy" finds nothing.
        const size_t dash = key.find("- ");
        if (dash != std::string::npos) key.erase(dash, 2);
        for (const TSkin& row : SkinTable) {
          if (key != row.Name) continue;
          Color = RGB(row.r, row.g, row.b);
          found = true;
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    ReportError("GetSkinParamsByName", e);
    Color = 0;
    bFont = false;
    found = false;
  }
  CloseIni(false);
  return found;
}

bool GetSkinParams(TColor& Color, bool& bFont, std::string& SkinName) {
  TMainSetting m;
  bool ok = false;
  try {
    if (TzolmMemIniFile* ini = GetIni(true)) ok = GetSkinParams_(*ini, m);
  } catch (const std::exception& e) {
    ReportError("GetSkinParams", e);
    m = TMainSetting{};
    ok = false;
  }
  Color = m.Color;
  // True whatever the file holds, even without a file.
  bFont = true;
  SkinName = m.Name;
  return ok;
}

bool SetSkinParams(uint8_t R, uint8_t G, uint8_t B, const std::string& Name, bool bCustom,
                   bool bShared) {
  // The scope comes before the lock, because the lock's constructor decides from gWriteDepth
  // whether it is the outermost one.
  TWriteScope scope;
  try {
    // Locked before GetIni(false) reloads, so the read, the edit and the replacement all happen
    // under one lock.
    const TSaveLock lock;
    TzolmMemIniFile* ini = GetIni(false);
    if (!ini) return false;
    const std::string base = bCustom ? kSkinCustom : kSkinMainSetting;
    // Shared writes go to the plain base B. Otherwise they go to B-A-U, which ResolveSkinSection
    // prefers for this user.
    const std::string section = bShared ? base : SkinSectionAddedUser(base);
    // Erasing first removes keys left from an earlier custom colour, such as SKIN_Name.
    if (bCustom && ini->SectionExists(section)) ini->EraseSection(section);
    ini->WriteInteger(section, "SKIN_R", R);
    ini->WriteInteger(section, "SKIN_G", G);
    ini->WriteInteger(section, "SKIN_B", B);
    if (!bShared) ini->WriteString(section, "SKIN_Name", Name);
    // Both nested writers run inside this scope, so they edit this same object without reloading.
    WriteREMsection();
    WriteFontMainSetting(section);
    // The save happens before the lock's destructor runs, still under the lock.
    return CloseIni(true);
  } catch (const std::exception& e) {
    ReportError("SetSkinParams", e);
    // Edits made before the failure are discarded, not saved.
    CloseIni(false);
    return false;
  }
}

bool SetSkinParams(TColor Color, const std::string& Name, bool bCustom, bool bShared) {
  // The colour goes through ColorToRGB before being split into its three bytes.
  const TColor rgb = ColorToRGB(Color);
  return SetSkinParams(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), Name, bCustom, bShared);
}

bool CheckBoxAktivClick_(bool bOn) {
  TWriteScope scope;
  // Optional, so that a timeout thrown while building the lock lands in this catch, and the lock
  // still lives on until CloseIni has saved.
  std::optional<TSaveLock> lock;
  bool opened = false;
  try {
    lock.emplace();
    if (TzolmMemIniFile* ini = GetIni(false)) {
      opened = true;
      ini->WriteBool(SkinSectionAddedUser(kSkinMainSetting), "ChangeColor", bOn);
    }
  } catch (const std::exception& e) {
    ReportError("CheckBoxAktivClick_", e);
  }
  // Runs even after a failure. With nothing opened the result is false whatever CloseIni returns.
  const bool saved = CloseIni(true);
  return opened && saved;
}

bool GetCheckBoxAktiv() {
  bool on = false;
  try {
    if (TzolmMemIniFile* ini = GetIni(true))
      on = ini->ReadBool(ResolveSkinSection(*ini, kSkinMainSetting), "ChangeColor", false);
  } catch (const std::exception& e) {
    ReportError("GetCheckBoxAktiv", e);
    on = false;
  }
  CloseIni(false);
  return on;
}

void ReadFontMainSetting(bool& bChangeFont, std::string& FontName) {
  // These defaults stay when there is no file or reading fails. Unlike GetSkinParams_, a missing
  // ChangeFont means true here.
  bChangeFont = true;
  FontName = kDefaultNewFont;
  try {
    if (TzolmMemIniFile* ini = GetIni(true)) {
      const std::string section = ResolveSkinSection(*ini, kSkinMainSetting);
      bChangeFont = ini->ReadBool(section, "ChangeFont", true);
      FontName = ini->ReadString(section, "NewFont", kDefaultNewFont);
    }
  } catch (const std::exception& e) {
    ReportError("ReadFontMainSetting", e);
  }
}

void WriteFontMainSetting(const std::string& Section) {
  TWriteScope scope;
  try {
    // This first writing call does any reload the operation is due. ReadFontMainSetting's reading
    // call then reuses that object.
    if (!GetIni(false)) return;
    bool changeFont = true;
    std::string fontName;
    // Values come from the resolved main setting, which may be another section than Section.
    ReadFontMainSetting(changeFont, fontName);
    // Fetched again because a writing GetIni is what the header guarantees until the next one.
    // Inside this scope no reload is due any more, so the same object returns.
    TzolmMemIniFile* ini = GetIni(false);
    if (!ini) return;
    // Only missing keys are written, so values already in Section stay.
    if (!ini->ValueExists(Section, "ChangeFont")) ini->WriteBool(Section, "ChangeFont", changeFont);
    if (!ini->ValueExists(Section, "NewFont")) ini->WriteString(Section, "NewFont", fontName);
  } catch (const std::exception& e) {
    ReportError("WriteFontMainSetting", e);
  }
}

void WriteREMsection() {
  TWriteScope scope;
  try {
    TzolmMemIniFile* ini = GetIni(false);
    if (!ini) return;
    // Erasing before appending moves the section to the file's end and drops any lines added to it
    // by hand.
    if (ini->SectionExists(kSkinRemarkSection)) ini->EraseSection(kSkinRemarkSection);
    AppendRemarkSection(*ini);
  } catch (const std::exception& e) {
    ReportError("WriteREMsection", e);
  }
}
