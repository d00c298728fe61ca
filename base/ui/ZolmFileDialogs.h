#pragma once
// The file dialogs of the system's windows and the file-name edit.
//
// `TZolmOpenSaveDialog` is one dialog for opening and saving: its kind sets title and options,
// its filter (the classic "Text (*.txt)|*.txt|..." form) the default extension. An open dialog
// puts an entry for all supported formats in front of the filter (Set_FilterAll). Execute runs
// the dialog through the dialog provider (DialogProvider.h), so tests script it.
//
// `TZolmOpenSavePictureDialog` adds a picture preview to the right of the file list: the picture
// of the current file, its size, and a button that opens it in a window of its own.
//
// `TZolmFilenameEdit` is an edit with a dialog button: it shows a description before the file
// name ("Protokoll: /var/log/x.log") and with multi-selection holds several files as a comma list.
//
// 8-bit texts are UTF-8. Paths use "/".

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/ComboEdit.h"
#include "base/ui/VclPanels.h"

class QDialog;
class QImage;
class QLabel;
class QToolButton;
class TSpeedButton;
struct TFileDialogRequest;

// --- options of the classic file dialogs ---

using TOpenOptions = uint32_t;
inline constexpr TOpenOptions ofReadOnly = 1u << 0;
inline constexpr TOpenOptions ofOverwritePrompt = 1u << 1;
inline constexpr TOpenOptions ofHideReadOnly = 1u << 2;
inline constexpr TOpenOptions ofAllowMultiSelect = 1u << 6;
inline constexpr TOpenOptions ofPathMustExist = 1u << 8;
inline constexpr TOpenOptions ofFileMustExist = 1u << 9;
inline constexpr TOpenOptions ofNoReadOnlyReturn = 1u << 12;
inline constexpr TOpenOptions ofOldStyleDialog = 1u << 16;

enum TZolmFileDialogKind : uint8_t { dkaOpen, dkaSave };
enum TFileEditStyle : uint8_t { fsEdit, fsComboBox };

// The title texts the kinds switch between.
inline constexpr const char* kTitleBrowse = "Browse";
inline constexpr const char* kTitleOpen = "Öffnen";
inline constexpr const char* kTitleSave = "Speichern";
inline constexpr const char* kTitleSaveAs = "Datei speichern unter";

// --- the dialog ---

class TZolmOpenSaveDialog : public QObject {
  Q_OBJECT

 public:
  explicit TZolmOpenSaveDialog(QObject* AOwner = nullptr);
  ~TZolmOpenSaveDialog() override;

  TZolmFileDialogKind DialogKind() const { return FDialogKind; }
  // Stores the kind, then adjusts title and options to it.
  void SetDialogKind(TZolmFileDialogKind Value);

  const std::string& Filter() const { return FFilter; }
  // Open: the all-formats entry goes in front. Rebuilds slFilter and, for a filter index within
  // it, the default extension. Errors: "TZolmOpenSaveDialog.SetFilter: ", state kept.
  void SetFilter(const std::string& Value);
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  // The pattern half of every filter entry; a lone "*.ext" reduced to "ext".
  const std::vector<std::string>& slFilter() const { return FslFilter; }

  const std::string& DefaultExt() const { return FDefaultExt; }
  // "*.jpg;*.jpeg" gives "jpg"; anything else is taken as it is.
  void SetDefaultExt(const std::string& Value);
  const std::string& InitialDir() const { return FInitialDir; }
  // Also moves the current file name into the new folder. Errors:
  // "TZolmOpenSaveDialog.SetInitialDir: ", state kept.
  void SetInitialDir(const std::string& Value);

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  // The files chosen (with multi-selection several; else the one file).
  const std::vector<std::string>& Files() const { return FFiles; }
  std::vector<std::string>& FilesList() { return FFiles; }

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  TFileEditStyle FileEditStyle() const { return FFileEditStyle; }
  void SetFileEditStyle(TFileEditStyle Value) { FFileEditStyle = Value; }
  std::vector<std::string>& HistoryList() { return FHistoryList; }
  const std::vector<std::string>& HistoryList() const { return FHistoryList; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  // The window the dialog is shown over (none: the active window).
  QWidget* ParentWindow() const { return FParentWindow; }
  void SetParentWindow(QWidget* Value) { FParentWindow = Value; }

  // An existing file name whose extension does not belong to the chosen filter entry is cleared;
  // then the dialog runs. True when the user confirmed: FileName, Files and FilterIndex are the
  // choice then.
  virtual bool Execute();

 protected:
  // The request of one run; the picture dialog adds its preview.
  virtual void PrepareRequest(TFileDialogRequest& Request);
  // Runs the provider's dialog and takes over the choice.
  bool RunDialog();

 private:
  void Set_slFilter(const std::string& Value);

  TZolmFileDialogKind FDialogKind = dkaOpen;
  std::vector<std::string> FslFilter;
  std::string FFilter;
  int FFilterIndex = 1;
  std::string FDefaultExt;
  std::string FInitialDir;
  std::string FFileName;
  std::vector<std::string> FFiles;
  std::string FTitle;
  TOpenOptions FOptions = ofHideReadOnly;
  TFileEditStyle FFileEditStyle = fsEdit;
  std::vector<std::string> FHistoryList;
  int FHelpContext = 0;
  QPointer<QWidget> FParentWindow;
};

// --- the picture dialog ---

// A panel that paints like a panel; when its painting fails it shows "Ungültiges Bild" instead.
class TSilentPaintPanel : public TPanel {
  Q_OBJECT

 public:
  explicit TSilentPaintPanel(QWidget* Parent = nullptr);
  ~TSilentPaintPanel() override;

  // Extra painting after the panel's own (the picture control draws itself; this is for callers
  // that paint on the panel).
  std::function<void(QPainter& Painter)> OnPaint;
  // The last painting failed and the text was shown instead.
  bool PaintFailed() const { return FPaintFailed; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  bool FPaintFailed = false;
};

// An image control: the picture stretched proportionally into the control, centred.
class TPictureImage : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureImage(QWidget* Parent = nullptr);
  ~TPictureImage() override;

  const QImage& Picture() const;
  void SetPicture(const QImage& Value);
  // Where the picture is drawn inside the control (empty without a picture).
  QRect PictureRect() const;
  std::function<void()> OnDblClick;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  std::unique_ptr<QImage> FPicture;
};

class TZolmOpenSavePictureDialog : public TZolmOpenSaveDialog {
  Q_OBJECT

 public:
  explicit TZolmOpenSavePictureDialog(QObject* AOwner = nullptr);
  ~TZolmOpenSavePictureDialog() override;

  // Clears a file name whose extension differs from DefaultExt, then runs the dialog by kind with
  // the preview beside the file list (not for ofOldStyleDialog).
  bool Execute() override;
  // Opens the current picture in the modal window "PreviewForm".
  virtual void ShowPreview();

  // The dialog's events (the provider calls them; tests may too).
  void DoShow(QWidget* DialogWindow);
  void DoSelectionChange(const QString& Path);
  void DoClose();

  // The filter of every image format Qt reads, "Alle" entry first.
  static std::string GraphicFilter();

  TPanel* PicturePanel() const { return FPicturePanel.get(); }
  QLabel* PictureLabel() const { return FPictureLabel; }
  TSpeedButton* PreviewButton() const { return FPreviewButton; }
  TSilentPaintPanel* PaintPanel() const { return FPaintPanel; }
  TPictureImage* ImageCtrl() const { return FImageCtrl; }
  const std::string& SavedFilename() const { return FSavedFilename; }

 protected:
  void PrepareRequest(TFileDialogRequest& Request) override;

 private:
  void ShowNoPicture();

  std::unique_ptr<TPanel> FPicturePanel;
  QLabel* FPictureLabel = nullptr;
  TSpeedButton* FPreviewButton = nullptr;
  TSilentPaintPanel* FPaintPanel = nullptr;
  TPictureImage* FImageCtrl = nullptr;
  std::string FSavedFilename;
};

// --- the file-name edit ---

// RxLib's kinds of the edit's dialog.
enum TFileDialogKind : uint8_t { dkOpen, dkSave, dkOpenPicture, dkSavePicture };

class TZolmFilenameEdit : public TComboEdit {
  Q_OBJECT

 public:
  // Before the dialog: may change the name or cancel (Action false).
  using TExecOpenDialogEvent =
      std::function<void(QObject* Sender, std::string& Name, bool& Action)>;

  explicit TZolmFilenameEdit(QWidget* Parent = nullptr);
  ~TZolmFilenameEdit() override;

  TFileDialogKind DialogKind() const { return FDialogKind; }
  // A different kind makes a new dialog that takes over the old one's settings.
  void SetDialogKind(TFileDialogKind Value);
  TZolmOpenSaveDialog* Dialog() const { return FDialog.get(); }

  std::string DefaultExt() const;
  void SetDefaultExt(const std::string& Value);
  TFileEditStyle FileEditStyle() const;
  void SetFileEditStyle(TFileEditStyle Value);
  std::string Filter() const;
  void SetFilter(const std::string& Value);
  int FilterIndex() const;
  void SetFilterIndex(int Value);
  std::string InitialDir() const;
  void SetInitialDir(const std::string& Value);
  std::vector<std::string> HistoryList() const;
  void SetHistoryList(const std::vector<std::string>& Value);
  TOpenOptions DialogOptions() const;
  // Multi-selection follows ofAllowMultiSelect; without it the file list is cleared.
  void SetDialogOptions(TOpenOptions Value);
  std::string DialogTitle() const;
  void SetDialogTitle(const std::string& Value);

  const std::string& FileBez() const { return FFileBez; }
  void SetFileBez(const std::string& Value);
  // The stored name without surrounding double quotes.
  std::string FileName() const;
  void SetFileName(const std::string& Value);
  std::string Text() const { return FileName(); }
  void SetText(const std::string& Value) { SetFileName(Value); }
  bool MultipleFiles() const { return (DialogOptions() & ofAllowMultiSelect) != 0; }

  // The name as the file system spells it, empty for a missing file. Linux has one spelling.
  std::string LongName() const;
  std::string ShortName() const;

  // A dropped file: with multi-selection it is added to the file list (the first one becomes the
  // file name), otherwise it becomes the file name.
  void ReceptFileDir(const std::string& AFileName);
  void ClearFileList();

  // The button: runs the dialog and takes the choice.
  void DoClick();
  void ButtonClick() override;

  TExecOpenDialogEvent OnBeforeDialog;
  TExecOpenDialogEvent OnAfterDialog;

 protected:
  // The folder picture.
  QImage DefaultGlyph() const override;

 private:
  void CreateEditDialog(TFileDialogKind Kind);
  void UpdateText();

  TFileDialogKind FDialogKind = dkOpen;
  std::unique_ptr<TZolmOpenSaveDialog> FDialog;
  std::string FFileName;
  std::string FFileBez;
};

// The file name without surrounding double quotes, unless it names an existing file as it is.
std::string UnquotedFileName(const std::string& Name);
// The images of the dialogs by their resource names ("PREVIEWGLYPH", "FILEOPENGLYPH").
QImage DialogGlyph(const char* Name);
