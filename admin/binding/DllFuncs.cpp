/*
 * Loads a shared library through QLibrary and resolves exports from it, showing a German error box
 * on failure when the caller asks for one. LoadDllWithMessage picks the file to try with
 * FirstChoice and hands it to QLibrary. GetProcWithMessage resolves names from a library loaded
 * that way. Both fill the same three-slot message through ShowLoaderError: the name, the fixed
 * code 0 and the loader's text.
 */
#include "admin/binding/DllFuncs.h"

#include <QLibrary>
#include <QString>

#include <exception>
#include <filesystem>

#include "base/core/MessageBox.h"
#include "platform/system/ProgramPath.h"

namespace {

// dlopen and dlsym report no error number, only a text (QLibrary::errorString); the code shown
// is therefore always 0 and the text tells the reason.
constexpr int kNoErrorCode = 0;

void ShowLoaderError(const char* Format, const std::string& What, const QString& Why) {
  MessageDlg(QString::asprintf(Format, What.c_str(), kNoErrorCode, Why.toUtf8().constData()),
             mtError, mbOK, mrOk);
}

// A name that contains '/' is a path and is used as given. Otherwise the folder is tried: with
// Folder "/opt/x" and "lib.so", "/opt/x/lib.so" is returned if it is a regular file, else the bare
// name, which leaves the search to the system loader. The error_code overload keeps
// is_regular_file from throwing.
std::string FirstChoice(const std::string& FileName, const std::string& Folder) {
  if (FileName.find('/') != std::string::npos) return FileName;
  std::string dir = Folder.empty() ? ProgramDirectory() : Folder;
  if (dir.empty()) return FileName;
  if (dir.back() != '/') dir += '/';
  std::error_code ec;
  return std::filesystem::is_regular_file(dir + FileName, ec) ? dir + FileName : FileName;
}

}  // namespace

std::unique_ptr<QLibrary> LoadDllWithMessage(const std::string& FileName, bool bMitMessage,
                                             const std::string& Folder) {
  // An empty name returns nullptr without a box, even when bMitMessage is set.
  if (FileName.empty()) return nullptr;
  try {
    const std::string tried = FirstChoice(FileName, Folder);
    auto lib = std::make_unique<QLibrary>(QString::fromStdString(tried));
    if (lib->load()) return lib;
    if (bMitMessage)
      ShowLoaderError("Fehler beim Laden der DLL <%s> !\r\nFehlercode: %d\r\n%s", tried,
                      lib->errorString());
  } catch (const std::exception& e) {
    // Any std::exception raised while choosing or loading shows its text whatever bMitMessage
    // says, and the call then returns nullptr.
    ShowMessageBox(QString::fromUtf8(e.what()));
  }
  return nullptr;
}

TDllProc GetProcWithMessage(QLibrary* Lib, const char* Name, bool bMitMessage) {
  if (!Lib || !Name || !*Name) return nullptr;
  // resolve gives nullptr when the export is absent.
  TDllProc proc = Lib->resolve(Name);
  if (!proc && bMitMessage)
    ShowLoaderError("Funktion <%s> nicht gefunden !\r\nFehlercode: %d\r\n%s", Name,
                    Lib->errorString());
  return proc;
}
