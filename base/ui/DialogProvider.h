#pragma once
// The modal windows of the program behind injectable hooks, so that tests script them instead of
// waiting for a user: modal forms (ShowModalDialog), the file dialogs (RunFileDialog) and the
// colour dialog (RunColorDialog).
//
// The defaults run the real thing: QDialog::exec, a non-native QFileDialog (the same dialog on
// every desktop, and one whose layout can take the picture preview) and a non-native QColorDialog
// (with its custom colours). Both dialogs are shown through ShowModalDialog. File-dialog filters
// are written in the classic form "Text (*.txt)|*.txt|Bilder|*.jpg;*.jpeg"; VclFilterToNameFilters
// is the one place where they become Qt's name filters.

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QDialog;
class QWidget;

// --- modal forms ---

// Shows Dialog modally and returns its result (QDialog::exec by default).
using TShowModalHook = std::function<int(QDialog* Dialog)>;
int ShowModalDialog(QDialog* Dialog);
// Installs Hook (an empty one restores the default) and returns the previous one.
TShowModalHook SetShowModalHook(TShowModalHook Hook);

// --- file dialogs ---

struct TFileDialogRequest {
  QWidget* Parent = nullptr;
  bool Save = false;
  QString Title;
  QStringList NameFilters;  // Qt's form (VclFilterToNameFilters)
  int FilterIndex = 1;      // 1-based, as the classic dialogs count
  QString InitialDir;
  QString FileName;
  QString DefaultSuffix;  // without dot; added to a typed name without extension
  bool MultiSelect = false;
  bool OverwritePrompt = false;
  bool FileMustExist = false;
  // A widget placed to the right of the file list (the picture preview). The dialog takes it as
  // a child while it runs and leaves it without a parent afterwards; the caller owns it.
  QWidget* SidePanel = nullptr;
  // The dialog's events: shown, the current file changed (full path), closed.
  std::function<void(QWidget* DialogWindow)> OnShow;
  std::function<void(const QString& Path)> OnSelectionChange;
  std::function<void()> OnClose;
};

struct TFileDialogAnswer {
  bool Accepted = false;
  QStringList Files;    // full paths, in the order chosen
  int FilterIndex = 0;  // 1-based index of the filter in use at the end (0: unknown)
};

using TFileDialogHook = std::function<TFileDialogAnswer(const TFileDialogRequest& Request)>;
TFileDialogAnswer RunFileDialog(const TFileDialogRequest& Request);
// Installs Hook (an empty one restores the default) and returns the previous one.
TFileDialogHook SetFileDialogHook(TFileDialogHook Hook);

// --- the colour dialog ---

struct TColorDialogRequest {
  QWidget* Parent = nullptr;
  QColor Color;  // the colour the dialog starts with
};

struct TColorDialogAnswer {
  bool Accepted = false;
  QColor Color;  // the chosen colour when accepted
};

using TColorDialogHook = std::function<TColorDialogAnswer(const TColorDialogRequest& Request)>;
TColorDialogAnswer RunColorDialog(const TColorDialogRequest& Request);
// Installs Hook (an empty one restores the default) and returns the previous one.
TColorDialogHook SetColorDialogHook(TColorDialogHook Hook);

// The classic filter "Description|Patterns|Description|Patterns..." as Qt name filters: each
// entry "Description (p1 p2)". A trailing "(...)" of the description that lists the same patterns
// is not repeated; an entry without patterns is left out.
QStringList VclFilterToNameFilters(const std::string& Filter);
