/*
 * Routes modal dialogs, file dialogs and colour dialogs through replaceable hooks, each kept in a
 * function-local static std::function. When a hook is empty, a non-native Qt dialog runs instead.
 * Each Set function installs a new hook and returns the previous one, so a caller can put it back.
 * The file and colour runners show their dialogs through ShowModalDialog, so a modal hook alone
 * can also answer them. VclFilterToNameFilters turns a classic pipe-separated filter string into
 * Qt name filters.
 */
#include "base/ui/DialogProvider.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QPointer>
#include <QRegularExpression>

#include <utility>
#include <vector>

#include "base/ui/DpiSkalierung.h"

namespace {

// One hook of each kind, empty until set; an empty hook means the Qt dialog runs.
TShowModalHook& ModalHook() {
  static TShowModalHook hook;
  return hook;
}

TFileDialogHook& FileHook() {
  static TFileDialogHook hook;
  return hook;
}

TColorDialogHook& ColorHook() {
  static TColorDialogHook hook;
  return hook;
}

TColorDialogAnswer RunQtColorDialog(const TColorDialogRequest& Request) {
  QColorDialog dialog(Request.Parent);
  // Non-native, so the dialog is an ordinary Qt widget that ShowModalDialog and its hook handle
  // like any other dialog.
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  if (Request.Color.isValid()) dialog.setCurrentColor(Request.Color);
  TColorDialogAnswer answer;
  answer.Accepted = ShowModalDialog(&dialog) == QDialog::Accepted;
  if (answer.Accepted) answer.Color = dialog.currentColor();
  return answer;
}

TFileDialogAnswer RunQtFileDialog(const TFileDialogRequest& Request) {
  QFileDialog dialog(Request.Parent, Request.Title, Request.InitialDir);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving always allows a new name. Opening needs existing files with MultiSelect, or one
  // existing file with FileMustExist.
  if (Request.Save)
    dialog.setFileMode(QFileDialog::AnyFile);
  else
    dialog.setFileMode(Request.MultiSelect ? QFileDialog::ExistingFiles
                                           : (Request.FileMustExist ? QFileDialog::ExistingFile
                                                                    : QFileDialog::AnyFile));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !Request.OverwritePrompt);
  if (!Request.NameFilters.isEmpty()) {
    dialog.setNameFilters(Request.NameFilters);
    // FilterIndex counts from 1. Example: 2 selects the second filter; 0 or an index past the list
    // leaves Qt's own choice.
    const int index = Request.FilterIndex - 1;
    if (index >= 0 && index < Request.NameFilters.size())
      dialog.selectNameFilter(Request.NameFilters.at(index));
  }
  if (!Request.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(Request.DefaultSuffix);
  if (!Request.FileName.isEmpty()) dialog.selectFile(Request.FileName);

  QPointer<QWidget> side = Request.SidePanel;
  if (side) {
    // The side panel is added only when the dialog's layout is a grid. It spans all current rows
    // in a new column.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      // A column of its own right of the file list, a little below the dialog's top row.
      grid->addWidget(side, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
      side->setContentsMargins(0, DpiScale(4), 0, 0);
    }
  }
  if (Request.OnSelectionChange)
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, Request.OnSelectionChange);
  if (Request.OnShow) Request.OnShow(&dialog);

  TFileDialogAnswer answer;
  answer.Accepted = ShowModalDialog(&dialog) == QDialog::Accepted;
  if (Request.OnClose) Request.OnClose();
  // Detached after the dialog closes and before the dialog on the stack is destroyed, which would
  // otherwise delete the panel as its child.
  if (side) {
    side->hide();
    side->setParent(nullptr);  // the caller owns it, not the dialog that ends here
  }
  if (answer.Accepted) answer.Files = dialog.selectedFiles();
  // Set even when the dialog is cancelled. indexOf gives -1 for a filter not in the list, so
  // FilterIndex becomes 0; otherwise it counts from 1, like the request.
  answer.FilterIndex = int(Request.NameFilters.indexOf(dialog.selectedNameFilter())) + 1;
  return answer;
}

// The patterns of one classic entry ("*.jpg;*.jpeg") as Qt wants them, separated by blanks.
QStringList SplitPatterns(const QString& Patterns) {
  // Splits on any run of semicolons, commas or whitespace and drops empty pieces: "*.jpg; *.jpeg"
  // gives *.jpg and *.jpeg.
  static const QRegularExpression kSeparators(QStringLiteral("[;,\\s]+"));
  return Patterns.split(kSeparators, Qt::SkipEmptyParts);
}

// The description without the bracketed pattern lists it ends with when those name exactly
// Patterns ("Text (*.txt)", "Alle (*.bmp), (*.jpg) "): Qt shows the patterns it is given once.
QString BareDescription(const QString& Description, const QStringList& Patterns) {
  // Matches one or more bracketed groups at the very end, each optionally followed by blanks or
  // commas.
  static const QRegularExpression kTail(QStringLiteral("(\\([^()]*\\)[\\s,]*)+$"));
  static const QRegularExpression kGroup(QStringLiteral("\\(([^()]*)\\)"));
  const QRegularExpressionMatch tail = kTail.match(Description);
  if (!tail.hasMatch()) return Description.trimmed();
  std::vector<QRegularExpressionMatch> groups;
  for (const QRegularExpressionMatch& g : kGroup.globalMatch(Description, tail.capturedStart(0)))
    groups.push_back(g);
  // The shortest run of trailing groups that lists the patterns; earlier groups are text.
  for (size_t first = groups.size(); first-- > 0;) {
    QStringList named;
    for (size_t i = first; i < groups.size(); ++i)
      named << SplitPatterns(groups[i].captured(1));
    // The comparison respects order: the groups must list the patterns in the same order as the
    // pattern part.
    if (named != Patterns) continue;
    QString bare = Description.left(groups[first].capturedStart(0)).trimmed();
    while (bare.endsWith(QLatin1Char(',')))
      bare = bare.chopped(1).trimmed();
    return bare;
  }
  // Without a matching suffix the brackets stay part of the description.
  return Description.trimmed();
}

}  // namespace

int ShowModalDialog(QDialog* Dialog) {
  // A null dialog counts as rejected, and the hook is not called.
  if (!Dialog) return QDialog::Rejected;
  if (ModalHook()) return ModalHook()(Dialog);
  return Dialog->exec();
}

TShowModalHook SetShowModalHook(TShowModalHook Hook) {
  return std::exchange(ModalHook(), std::move(Hook));
}

TFileDialogAnswer RunFileDialog(const TFileDialogRequest& Request) {
  if (FileHook()) return FileHook()(Request);
  return RunQtFileDialog(Request);
}

TFileDialogHook SetFileDialogHook(TFileDialogHook Hook) {
  return std::exchange(FileHook(), std::move(Hook));
}

TColorDialogAnswer RunColorDialog(const TColorDialogRequest& Request) {
  if (ColorHook()) return ColorHook()(Request);
  return RunQtColorDialog(Request);
}

TColorDialogHook SetColorDialogHook(TColorDialogHook Hook) {
  return std::exchange(ColorHook(), std::move(Hook));
}

QStringList VclFilterToNameFilters(const std::string& Filter) {
  QStringList out;
  const QStringList parts = QString::fromStdString(Filter).split(QLatin1Char('|'));
  // Parts come in description|patterns pairs, and a trailing unpaired part is dropped. Example:
  // "Text (*.txt)|*.txt|Alle|*.*" gives "Text (*.txt)" and "Alle (*.*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QStringList patterns = SplitPatterns(parts.at(i + 1));
    // An entry whose pattern part is empty or only separators is skipped.
    if (patterns.isEmpty()) continue;
    const QString description = BareDescription(parts.at(i), patterns);
    const QString joined = patterns.join(QLatin1Char(' '));
    // A description that consisted only of bracketed patterns is now empty, and the entry is then
    // just the patterns in brackets.
    out << (description.isEmpty() ? QStringLiteral("(%1)").arg(joined)
                                  : QStringLiteral("%1 (%2)").arg(description, joined));
  }
  return out;
}
