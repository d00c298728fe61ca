#pragma once
// Files dropped on a window go to its file-name edits (TZolmFilenameEdit).
//
// Each dropped file goes to the first file-name edit of the open kind (dkOpen) among the form's
// components that is visible and enabled and whose filter names the file's extension followed by
// "|". A file that no edit takes is ignored without a message. The base form accepts drops
// exactly when it owns such an edit, and hands its drop events to DDWMDROPFILES with its own
// SetFileToComponent; the routines are plain so that a derived form can replace its three virtual
// steps and still call them.
//
// Only local files are taken; folders are skipped, and a name without an extension matches no
// filter. A multi-selection edit that gets several files of one drop holds them as a comma list,
// as if they had been chosen together in its dialog; any other edit keeps the last of them.

#include <functional>
#include <string>

class QMimeData;
class QWidget;

// The form's SetFileToComponent.
using TDDSetFileProc = std::function<bool(const std::string& FileName)>;
// The form's IsValidFilenameForControl.
using TDDIsValidProc =
    std::function<bool(QWidget* Control, const std::string& Filter, const std::string& FileName)>;

// A component of Form is a file-name edit of the open kind. Errors:
// "DDSearchForFilterComponents: ", false.
bool DDSearchForFilterComponents(QWidget* Form);

// Every local file of Data that is no folder, in order, through SetFile. Errors: "DDWMDROPFILES: ".
void DDWMDROPFILES(const QMimeData* Data, const TDDSetFileProc& SetFile, QWidget* Form);

// Gives FileName to the first file-name edit of Owner (see above) for which IsValid holds; false
// when there is none. Errors: "DDSetFileToComponentBase: ", false.
bool DDSetFileToComponentBase(QWidget* Form, const std::string& FileName,
                              const TDDIsValidProc& IsValid, QWidget* Owner);

// The extension of FileName with its dot, followed by "|", occurs in Filter, ignoring case. Errors:
// "DDIsValidFilenameForControlBase: ", false.
bool DDIsValidFilenameForControlBase(QWidget* Control, const std::string& Filter,
                                     const std::string& FileName);

// A drag carries a local file that is no folder (what the form is offered at all).
bool HasDroppableFiles(const QMimeData* Data);
