/*
 * Routes local files from a drop's MIME data to the open-kind file-name edits a form owns.
 * DroppedFiles filters the URLs, DDWMDROPFILES hands each file to the form's SetFile callback
 * while a per-drop receiver set is live, and DDSetFileToComponentBase picks the first visible,
 * enabled edit that IsValid accepts and gives it the file through GiveFile. Each public routine
 * runs inside RunReported under its own name.
 */
#include "base/ui/DropFiles.h"

#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <set>
#include <vector>

#include "base/ui/VclComponents.h"
#include "base/ui/ZolmFileDialogs.h"
#include "platform/sink/ErrorSink.h"

namespace {

// The edits that got a file of the drop now being handed out (none outside a drop).
std::set<const QWidget*>* gDropReceivers = nullptr;

// The local files of Data in order, folders left out.
std::vector<std::string> DroppedFiles(const QMimeData* Data) {
  std::vector<std::string> files;
  if (!Data || !Data->hasUrls()) return files;
  for (const QUrl& url : Data->urls()) {
    // Non-local URLs are skipped and folders are checked on disk, so a path that does not exist
    // counts as a file.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir()) continue;
    files.push_back(path.toStdString());
  }
  return files;
}

bool IsOpenFilenameEdit(const QObject* Component) {
  // qobject_cast gives null for other classes and for a null Component, so both yield false.
  const auto* edit = qobject_cast<const TZolmFilenameEdit*>(Component);
  return edit && edit->DialogKind() == dkOpen;
}

void GiveFile(TZolmFilenameEdit* Edit, const std::string& FileName) {
  // again holds only when this edit already took a file in the current drop; outside DDWMDROPFILES
  // the set is null and each call replaces the name. Example: dropping a.txt then b.txt on a
  // multi-file edit gives "a.txt", then "a.txt,b.txt"; a single-file edit ends with "b.txt". A
  // name held before the drop is replaced by the first file.
  const bool again = gDropReceivers && gDropReceivers->count(Edit) != 0;
  if (again && Edit->MultipleFiles() && !Edit->FileName().empty())
    Edit->SetFileName(Edit->FileName() + "," + FileName);
  else
    Edit->SetFileName(FileName);
  if (gDropReceivers) gDropReceivers->insert(Edit);
}

}  // namespace

bool DDSearchForFilterComponents(QWidget* Form) {
  return RunReported("DDSearchForFilterComponents", [&] {
    if (!Form) return false;
    // Only components owned by Form are scanned; the first open-kind edit ends the search.
    for (QObject* c : OwnedComponents(Form))
      if (IsOpenFilenameEdit(c)) return true;
    return false;
  });
}

void DDWMDROPFILES(const QMimeData* Data, const TDDSetFileProc& SetFile, QWidget* /*Form*/) {
  RunReported("DDWMDROPFILES", [&] {
    std::set<const QWidget*> receivers;
    // The set lives on this stack frame; the scope guard clears the global pointer on every exit,
    // an exception from SetFile included, so GiveFile never sees the set of a finished drop.
    gDropReceivers = &receivers;
    const auto done = qScopeGuard([] { gDropReceivers = nullptr; });
    for (const std::string& file : DroppedFiles(Data))
      if (SetFile) SetFile(file);
  });
}

bool DDSetFileToComponentBase(QWidget* /*Form*/, const std::string& FileName,
                              const TDDIsValidProc& IsValid, QWidget* Owner) {
  return RunReported("DDSetFileToComponentBase", [&] {
    if (!Owner) return false;
    // The first matching edit in OwnedComponents order wins; later edits never see this file.
    for (QObject* c : OwnedComponents(Owner)) {
      if (!IsOpenFilenameEdit(c)) continue;
      // The static_cast is backed by the qobject_cast in IsOpenFilenameEdit just above.
      auto* edit = static_cast<TZolmFilenameEdit*>(c);
      // Seen by the user: not hidden or disabled itself or through its parents.
      if (!edit->isEnabled() || !edit->isVisibleTo(Owner)) continue;
      if (!IsValid || !IsValid(edit, edit->Filter(), FileName)) continue;
      GiveFile(edit, FileName);
      return true;
    }
    return false;
  });
}

bool DDIsValidFilenameForControlBase(QWidget* /*Control*/, const std::string& Filter,
                                     const std::string& FileName) {
  return RunReported("DDIsValidFilenameForControlBase", [&] {
    // suffix() is the part after the last dot: "a.tar.gz" gives "gz".
    const QString ext = QFileInfo(QString::fromStdString(FileName)).suffix();
    // Without an extension the test would look for "|" alone, which every filter holds.
    if (ext.isEmpty()) return false;
    // Example: "Brief.TXT" against "Texte|*.txt|Alle|*.*" gives the needle ".txt|", which the
    // lowercased filter holds, so true.
    const QString needle = QLatin1Char('.') + ext.toLower() + QLatin1Char('|');
    return QString::fromStdString(Filter).toLower().contains(needle);
  });
}

bool HasDroppableFiles(const QMimeData* Data) {
  return !DroppedFiles(Data).empty();
}
