/*
 * Implements an open/save file dialog, a picture variant with a preview side panel, and a
 * file-name edit that drives either one. TZolmOpenSaveDialog keeps its settings (filter string,
 * 1-based filter index, default extension, initial folder, option flags) as plain strings and
 * bits. PrepareRequest turns them into a TFileDialogRequest, and RunDialog runs that request
 * through RunFileDialog and copies an accepted choice back. The picture dialog adds its panel plus
 * show, selection-change and close callbacks to the request; these callbacks load and display the
 * selected picture. TZolmFilenameEdit owns one dialog, recreates it when the kind changes and
 * carries the settings over, and on its button click seeds the dialog from the edited name and
 * writes the result back as a comma list.
 */
#include "base/ui/ZolmFileDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "base/core/PathFuncs.h"
#include "base/core/QtText.h"
#include "base/core/TBStrings.h"
#include "base/core/cadinterface.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/VclActions.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclControl.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "platform/sink/ErrorSink.h"

namespace {

// The picture texts.
constexpr const char* kPictureLabel = "Bild:";
constexpr const char* kPictureSize = " (%1x%2)";
constexpr const char* kNoPicture = "(Ohne)";
constexpr const char* kPreview = "Vorschau";
constexpr const char* kAllEntry = "Alle";
constexpr const char* kInvalidPicture = "Ungültiges Bild";
constexpr const char* kAllFilesFilter = "All files (*.*)|*.*";

using qt_text::Q;
std::string S(const QString& Q) {
  return Q.toStdString();
}

// Upper-cases through QString, so non-ASCII letters in UTF-8 text are converted as well.
std::string Upper(const std::string& Text) {
  return S(Q(Text).toUpper());
}

// The folder part of Path with its trailing "/", "" when it has none.
std::string DirPart(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// Everything after the last '/', or the whole path when it has none; "a/b/" gives "".
std::string NamePart(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The extension of the name part with its dot; "" when there is none.
std::string FileExt(const std::string& Path) {
  // Only the name part is searched, so a dot in a folder name, as in "/x.d/file", yields "" rather
  // than ".d/file".
  const std::string name = NamePart(Path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A path is usable when it is non-empty and has no control character below 0x20; after the
// unsigned cast, UTF-8 sequence bytes are 0x80 or higher and pass.
bool ValidPath(const std::string& Path) {
  if (Path.empty()) return false;
  return std::none_of(Path.begin(), Path.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A leaf must also not be "." or ".." and must not contain a separator, so it can go to the dialog
// as a bare file name.
bool ValidLeaf(const std::string& Name) {
  return ValidPath(Name) && Name != "." && Name != ".." && Name.find('/') == std::string::npos;
}

// Deletes from Text the entry that starts with Entry: up to and including the second "|" after it.
std::string WithoutEntry(const std::string& Text, const std::string& Entry) {
  // Example: with Text "Alle (*.a)|*.a|A (*.a)|*.a" and Entry "Alle", the erase runs from 0
  // through the second bar and leaves "A (*.a)|*.a"; when no second bar follows, everything from
  // the entry on is removed.
  const size_t at = Text.find(Entry);
  if (at == std::string::npos) return Text;
  size_t end = Text.find('|', at);
  if (end != std::string::npos) end = Text.find('|', end + 1);
  std::string out = Text;
  out.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  return out;
}

void SetLabelText(QLabel* Label, const char* Text) {
  Label->setText(QString::fromUtf8(Text));
}

}  // namespace

// --- TZolmOpenSaveDialog ---

TZolmOpenSaveDialog::TZolmOpenSaveDialog(QObject* AOwner) : QObject(AOwner) {}

TZolmOpenSaveDialog::~TZolmOpenSaveDialog() = default;

void TZolmOpenSaveDialog::SetDialogKind(TZolmFileDialogKind Value) {
  FDialogKind = Value;
  // The title is replaced only when it is empty or a stock title of the other kind, so a title set
  // by the caller survives a kind change.
  if (Value == dkaOpen) {
    if (FTitle.empty() || FTitle == kTitleBrowse || FTitle == kTitleSave || FTitle == kTitleSaveAs)
      FTitle = kTitleOpen;
    // Open requires an existing path and file and drops the save-only flags, while save does the
    // reverse, so a kind change never leaves both sets active.
    FOptions |= ofPathMustExist | ofFileMustExist;
    FOptions &= ~(ofOverwritePrompt | ofNoReadOnlyReturn);
  } else {
    if (FTitle.empty() || FTitle == kTitleBrowse || FTitle == kTitleOpen) FTitle = kTitleSaveAs;
    FOptions |= ofOverwritePrompt | ofNoReadOnlyReturn;
    FOptions &= ~(ofPathMustExist | ofFileMustExist);
  }
}

void TZolmOpenSaveDialog::SetFilter(const std::string& Value) {
  RunReported("TZolmOpenSaveDialog.SetFilter", [&] {
    const std::string filter = FDialogKind == dkaSave ? Value : Set_FilterAll(Value);
    Set_slFilter(filter);
    FFilter = filter;
    // FFilterIndex is 1-based; when it lies inside the rebuilt list, the default extension follows
    // that entry; for example, index 2 of the save filter "A|*.a|B|*.b" gives the pattern "b" and
    // the default extension "b".
    if (FFilterIndex >= 1 && size_t(FFilterIndex) <= FslFilter.size())
      SetDefaultExt(FslFilter[size_t(FFilterIndex - 1)]);
  });
}

void TZolmOpenSaveDialog::Set_slFilter(const std::string& Value) {
  RunReported("TZolmOpenSaveDialog.Set_slFilter", [&] {
    std::vector<std::string> patterns;
    size_t start = 0;
    // Splits at every '|' and keeps only the odd parts, which are the pattern halves of
    // description|pattern pairs; a trailing description without a pattern adds nothing.
    for (size_t part = 0;; ++part) {
      const size_t bar = Value.find('|', start);
      // For the last part, bar is npos, which as a length takes the rest of the string.
      const std::string piece = Value.substr(start, bar == std::string::npos ? bar : bar - start);
      if (part % 2 == 1) {
        std::string pattern = piece;
        const size_t first = pattern.find("*.");
        // Only a lone "*.ext" becomes the bare extension; a list of patterns stays whole.
        if (first != std::string::npos && pattern.find("*.", first + 2) == std::string::npos)
          pattern.erase(first, 2);
        patterns.push_back(pattern);
      }
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    FslFilter = std::move(patterns);
  });
}

void TZolmOpenSaveDialog::SetDefaultExt(const std::string& Value) {
  const size_t first = Value.find("*.");
  const size_t second = first == std::string::npos ? first : Value.find("*.", first + 2);
  // With fewer than two "*." marks the value is stored whole, so "*.png" stays "*.png";
  // PrepareRequest then does not use it as a suffix because it contains '*'.
  if (second == std::string::npos) {
    FDefaultExt = Value;
    return;
  }
  // Takes the text between the first two marks and drops one ';': "*.jpg;*.jpeg" gives "jpg;" and
  // then "jpg".
  std::string ext = Value.substr(first + 2, second - first - 2);
  const size_t semicolon = ext.find(';');
  if (semicolon != std::string::npos) ext.erase(semicolon, 1);
  FDefaultExt = ext;
}

void TZolmOpenSaveDialog::SetInitialDir(const std::string& Value) {
  RunReported("TZolmOpenSaveDialog.SetInitialDir", [&] {
    QString name = Q(FFileName);
    const std::string dir = DirPart(FFileName);
    // A name without a folder has nothing to move (and an empty pattern would match everywhere).
    if (!dir.empty()) {
      const std::string target = Value.empty() ? Value : IncludeTrailingBackslashAnsi(Value);
      // QString::replace changes every occurrence of the old folder text in the name; with an
      // empty Value the folder is removed and the bare file name remains.
      name.replace(Q(dir), Q(target), Qt::CaseInsensitive);
    }
    FInitialDir = Value;
    FFileName = S(name);
  });
}

bool TZolmOpenSaveDialog::Execute() {
  return RunReported("TZolmOpenSaveDialog.Execute", [&] {
    const std::string ext = ExtWithoutDot(FileExt(FFileName));
    if (!ext.empty()) {
      // The extension must occur, ignoring case, anywhere in the selected entry's pattern; for
      // example, "plan.dwg" against pattern "dxf" is cleared, while a name without an extension is
      // kept.
      const bool fits =
          !FslFilter.empty() && FFilterIndex >= 1 && size_t(FFilterIndex) <= FslFilter.size() &&
          Upper(FslFilter[size_t(FFilterIndex - 1)]).find(Upper(ext)) != std::string::npos;
      if (!fits) FFileName.clear();
    }
    return RunDialog();
  });
}

void TZolmOpenSaveDialog::PrepareRequest(TFileDialogRequest& Request) {
  // QPointer reads as null once the stored window is destroyed, and the active window is used
  // instead.
  Request.Parent = FParentWindow ? FParentWindow.data() : QApplication::activeWindow();
  Request.Save = FDialogKind == dkaSave;
  Request.Title = Q(FTitle);
  Request.NameFilters = VclFilterToNameFilters(FFilter);
  Request.FilterIndex = FFilterIndex;
  Request.InitialDir = Q(FInitialDir);
  Request.FileName = Q(FFileName);
  // Only a plain extension becomes the suffix; a value that still holds wildcards or a ';' list is
  // not passed on.
  if (FDefaultExt.find_first_of("*?;") == std::string::npos)
    Request.DefaultSuffix = Q(ExtWithoutDot(FDefaultExt));
  Request.MultiSelect = (FOptions & ofAllowMultiSelect) != 0;
  Request.OverwritePrompt = (FOptions & ofOverwritePrompt) != 0;
  Request.FileMustExist = (FOptions & ofFileMustExist) != 0;
}

bool TZolmOpenSaveDialog::RunDialog() {
  TFileDialogRequest request;
  PrepareRequest(request);
  const TFileDialogAnswer answer = RunFileDialog(request);
  // On cancel nothing changes, so FileName, Files and FilterIndex keep their earlier values.
  if (!answer.Accepted) return false;
  FFiles.clear();
  for (const QString& file : answer.Files)
    FFiles.push_back(S(file));
  FFileName = FFiles.empty() ? std::string() : FFiles.front();
  // An answer index of zero or less keeps the previous filter index.
  if (answer.FilterIndex > 0) FFilterIndex = answer.FilterIndex;
  return true;
}

// --- TSilentPaintPanel ---

TSilentPaintPanel::TSilentPaintPanel(QWidget* Parent) : TPanel(Parent) {}

TSilentPaintPanel::~TSilentPaintPanel() = default;

void TSilentPaintPanel::paintEvent(QPaintEvent* Event) {
  // Any exception from the base painting or from OnPaint is caught here and does not leave the
  // event handler; instead the panel is filled with its window colour and the fixed text is drawn
  // centred.
  try {
    TPanel::paintEvent(Event);
    if (OnPaint) {
      // This painter lives inside the try block, so unwinding ends it before the catch block opens
      // its own painter on the same widget.
      QPainter painter(this);
      OnPaint(painter);
    }
    FPaintFailed = false;
  } catch (...) {
    FPaintFailed = true;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(kInvalidPicture));
  }
}

// --- TPictureImage ---

TPictureImage::TPictureImage(QWidget* Parent)
    : QWidget(Parent), FPicture(std::make_unique<QImage>()) {}

TPictureImage::~TPictureImage() = default;

const QImage& TPictureImage::Picture() const {
  return *FPicture;
}

void TPictureImage::SetPicture(const QImage& Value) {
  *FPicture = Value;
  update();
}

QRect TPictureImage::PictureRect() const {
  if (FPicture->isNull() || width() <= 0 || height() <= 0) return {};
  // Proportional: stretched to fit, never cut; centred in the control.
  QSize size = FPicture->size();
  // Example: a 400x200 picture in a 157x145 control scales to 157x78 and is placed at (0,33).
  size.scale(this->size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TPictureImage::paintEvent(QPaintEvent* /*Event*/) {
  const QRect target = PictureRect();
  if (target.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, *FPicture);
}

void TPictureImage::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (OnDblClick) OnDblClick();
  // Accepting the event stops the double click from reaching the parent panel.
  Event->accept();
}

// --- TZolmOpenSavePictureDialog ---

TZolmOpenSavePictureDialog::TZolmOpenSavePictureDialog(QObject* AOwner)
    : TZolmOpenSaveDialog(AOwner) {
  RunReported("TZolmOpenSavePictureDialog.Create", [&] {
    // For the open kind, SetFilter puts its own all-formats entry in front through Set_FilterAll,
    // so the "Alle" entry of GraphicFilter is removed first.
    SetFilter(WithoutEntry(GraphicFilter(), kAllEntry));
    // The preview's sizes stay as designed: the file dialog around it is not scaled either.
    FPicturePanel = std::make_unique<TPanel>();
    FPicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    FPicturePanel->SetBevelOuter(bvNone);
    FPicturePanel->SetBorderWidth(6);
    SetBounds(FPicturePanel.get(), 204, 5, 169, 200);
    FPicturePanel->setMinimumSize(169, 200);

    FPictureLabel = new QLabel(FPicturePanel.get());
    FPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    SetLabelText(FPictureLabel, kPictureLabel);
    SetBounds(FPictureLabel, 6, 6, 157, 23);
    SetAlign(FPictureLabel, alTop);

    FPaintPanel = new TSilentPaintPanel(FPicturePanel.get());
    FPaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    FPaintPanel->SetBevelInner(bvRaised);
    FPaintPanel->SetBevelOuter(bvLowered);
    SetBounds(FPaintPanel, 6, 29, 157, 145);
    SetAlign(FPaintPanel, alClient);

    FImageCtrl = new TPictureImage(FPaintPanel);
    FImageCtrl->setObjectName(QStringLiteral("PaintBox"));
    SetAlign(FImageCtrl, alClient);
    // A double click on the image and the preview button both open the same preview window.
    FImageCtrl->OnDblClick = [this] { ShowPreview(); };

    FPreviewButton = new TSpeedButton(FPicturePanel.get());
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    SetBounds(FPreviewButton, 77, 1, 23, 22);
    FPreviewButton->SetGlyph(DialogGlyph("PREVIEWGLYPH"));
    // The button stays disabled until DoSelectionChange loads a valid picture.
    FPreviewButton->setEnabled(false);
    SetHint(FPreviewButton, QString::fromUtf8(kPreview));
    SetShowHint(FPreviewButton, true);
    connect(FPreviewButton, &QToolButton::clicked, this, [this] { ShowPreview(); });
    FPreviewButton->raise();
  });
}

TZolmOpenSavePictureDialog::~TZolmOpenSavePictureDialog() = default;

std::string TZolmOpenSavePictureDialog::GraphicFilter() {
  // A std::set sorts the lower-cased names and merges those that differ only in case; formats png
  // and bmp give "Alle (*.bmp;*.png)|*.bmp;*.png|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png".
  std::set<std::string> suffixes;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    suffixes.insert(format.toLower().toStdString());
  std::string all, entries;
  for (const std::string& suffix : suffixes) {
    const std::string pattern = "*." + suffix;
    all += (all.empty() ? "" : ";") + pattern;
    entries += "|" + S(Q(suffix).toUpper()) + " (" + pattern + ")|" + pattern;
  }
  return std::string(kAllEntry) + " (" + all + ")|" + all + entries;
}

void TZolmOpenSavePictureDialog::PrepareRequest(TFileDialogRequest& Request) {
  TZolmOpenSaveDialog::PrepareRequest(Request);
  // An old-style dialog gets no side panel and no callbacks, so the preview is never shown and the
  // Do* handlers are not wired.
  if (Options() & ofOldStyleDialog) return;
  Request.SidePanel = FPicturePanel.get();
  Request.OnShow = [this](QWidget* DialogWindow) { DoShow(DialogWindow); };
  Request.OnSelectionChange = [this](const QString& Path) { DoSelectionChange(Path); };
  Request.OnClose = [this] { DoClose(); };
}

bool TZolmOpenSavePictureDialog::Execute() {
  return RunReported("TZolmOpenSavePictureDialog.Execute", [&] {
    // The name's extension and DefaultExt are both normalised to one leading dot and upper case;
    // "a.PNG" with DefaultExt "png" is kept, "a.jpg" is cleared, and the base class's filter-entry
    // check is not run.
    if (!DefaultExt().empty() &&
        Upper(ExtWithDot(ExtWithoutDot(FileExt(FileName())))) != Upper(ExtWithDot(DefaultExt())))
      SetFileName({});
    return RunDialog();
  });
}

void TZolmOpenSavePictureDialog::DoShow(QWidget* /*DialogWindow*/) {
  RunReported("TZolmOpenSavePictureDialog.DoShow", [&] {
    // Right-aligns the preview button with the paint panel, inset by two DPI-scaled pixels.
    SetLeft(FPreviewButton,
            Left(FPaintPanel) + Width(FPaintPanel) - Width(FPreviewButton) - DpiScale(2));
    FImageCtrl->SetPicture(QImage());
    // Clearing FSavedFilename makes the first selection after showing always load, even when it
    // names the file shown last time.
    FSavedFilename.clear();
    FPaintPanel->SetCaption(QString::fromUtf8(kNoPicture));
  });
}

void TZolmOpenSavePictureDialog::DoSelectionChange(const QString& Path) {
  RunReported("TZolmOpenSavePictureDialog.DoSelectionChange", [&] {
    const std::string name = S(Path);
    // Repeated notifications for the same path are ignored, so the picture is not reloaded.
    if (name == FSavedFilename) return;
    FSavedFilename = name;
    QImage picture;
    // Only regular files are loaded; a folder or a missing path leaves the image null and shows
    // the empty state.
    if (QFileInfo(Path).isFile()) picture.load(Path);
    if (picture.isNull()) {
      ShowNoPicture();
      return;
    }
    FImageCtrl->SetPicture(picture);
    // The label becomes the size text alone, such as " (640x480)"; ShowNoPicture restores the
    // plain label.
    FPictureLabel->setText(
        QString::fromUtf8(kPictureSize).arg(picture.width()).arg(picture.height()));
    FPreviewButton->setEnabled(true);
    FPaintPanel->SetCaption(QString());
  });
}

void TZolmOpenSavePictureDialog::ShowNoPicture() {
  SetLabelText(FPictureLabel, kPictureLabel);
  FPreviewButton->setEnabled(false);
  FImageCtrl->SetPicture(QImage());
  FPaintPanel->SetCaption(QString::fromUtf8(kNoPicture));
}

void TZolmOpenSavePictureDialog::DoClose() {
  CancelHint();
}

void TZolmOpenSavePictureDialog::ShowPreview() {
  RunReported("TZolmOpenSavePictureDialog.ShowPreview", [&] {
    // The window holding the picture panel is used as parent, so the modal preview belongs to the
    // file dialog; without a panel the preview has no parent.
    QDialog form(FPicturePanel ? FPicturePanel->window() : nullptr,
                 Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form.setObjectName(QStringLiteral("PreviewForm"));
    form.setWindowTitle(QString::fromUtf8(kPreview));
    form.setSizeGripEnabled(true);
    MakeAlignContainer(&form);
    SetBounds(&form, 0, 0, 350, 250);

    auto* panel = new TPanel(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->SetBevelOuter(bvNone);
    panel->SetBorderStyle(bsSingle);
    panel->SetBorderWidth(5);
    SetColor(panel, clWindow);
    panel->setAttribute(Qt::WA_OpaquePaintEvent);
    SetAlign(panel, alClient);

    auto* image = new TPictureImage(panel);
    image->setObjectName(QStringLiteral("Image"));
    image->SetPicture(FImageCtrl->Picture());
    SetAlign(image, alClient);

    const QImage& picture = FImageCtrl->Picture();
    if (picture.width() > 0) {
      QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
      const QSize monitor = screen ? screen->size() : QSize(800, 600);
      // The panel's single border is the only thing around its client area.
      const int chromeW = Width(&form) - (Width(panel) - 2);
      const int chromeH = Height(&form) - (Height(panel) - 2);
      // The window grows to the picture plus its frame and a 10-pixel margin, capped at three
      // quarters of the screen (800x600 when no screen is known); on a 1920x1080 screen a
      // 2000x1000 picture gives 1440x810.
      const int w = std::min(monitor.width() * 3 / 4, chromeW + picture.width() + DpiScale(10));
      const int h = std::min(monitor.height() * 3 / 4, chromeH + picture.height() + DpiScale(10));
      form.resize(w, h);
    }
    // Centring comes after the resize, so the final frame size is used.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = form.frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      form.move(frame.topLeft());
    }
    ShowModalDialog(&form);
  });
}

// --- TZolmFilenameEdit ---

TZolmFilenameEdit::TZolmFilenameEdit(QWidget* Parent) : TComboEdit(Parent) {
  // textEdited fires only for user edits, so the setText in UpdateText does not feed back into
  // FFileName.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& Typed) {
    // What the user types is the file name; the description in front is not part of it.
    std::string text = S(Typed);
    const std::string prefix = FFileBez.empty() ? std::string() : FFileBez + ": ";
    // With FFileBez "Protokoll", typing "Protokoll: /tmp/a" stores "/tmp/a"; text that does not
    // start with the prefix is stored whole.
    if (!prefix.empty() && text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    FFileName = text;
  });
  // FDialog is still empty here, so this creates the first open dialog with the browse defaults.
  CreateEditDialog(dkOpen);
  SetGlyphKind(gkDefault);
}

TZolmFilenameEdit::~TZolmFilenameEdit() = default;

QImage TZolmFilenameEdit::DefaultGlyph() const {
  return DialogGlyph("FILEOPENGLYPH");
}

void TZolmFilenameEdit::ButtonClick() {
  TComboEdit::ButtonClick();
  DoClick();
}

void TZolmFilenameEdit::CreateEditDialog(TFileDialogKind Kind) {
  // The picture kinds get the picture dialog and the save kinds get dkaSave; a later dialog copies
  // every setting of the old one.
  const bool picture = Kind == dkOpenPicture || Kind == dkSavePicture;
  const TZolmFileDialogKind kind = Kind == dkSave || Kind == dkSavePicture ? dkaSave : dkaOpen;
  std::unique_ptr<TZolmOpenSaveDialog> dialog = picture
                                                    ? std::make_unique<TZolmOpenSavePictureDialog>()
                                                    : std::make_unique<TZolmOpenSaveDialog>();
  if (!FDialog) {
    dialog->SetTitle(kTitleBrowse);
    dialog->SetFilter(kAllFilesFilter);
    dialog->SetOptions(ofHideReadOnly);
    dialog->SetDialogKind(dkaOpen);
  } else {
    const TZolmOpenSaveDialog& old = *FDialog;
    dialog->SetDefaultExt(old.DefaultExt());
    dialog->SetFileEditStyle(old.FileEditStyle());
    dialog->SetFileName(old.FileName());
    dialog->SetFilter(old.Filter());
    dialog->SetFilterIndex(old.FilterIndex());
    dialog->SetInitialDir(old.InitialDir());
    dialog->HistoryList() = old.HistoryList();
    dialog->FilesList() = old.Files();
    dialog->SetOptions(old.Options());
    dialog->SetTitle(old.Title());
    // The kind is set last, so it adjusts the copied title and options to the new kind.
    dialog->SetDialogKind(kind);
  }
  // Assigning FDialog destroys the old dialog, so every setting has to be copied before this line.
  FDialog = std::move(dialog);
  FDialogKind = Kind;
}

void TZolmFilenameEdit::SetDialogKind(TFileDialogKind Value) {
  // The same kind keeps the existing dialog together with its settings.
  if (Value == FDialogKind) return;
  RunReported("TZolmFilenameEdit.SetDialogKind", [&] { CreateEditDialog(Value); });
}

std::string TZolmFilenameEdit::DefaultExt() const {
  return FDialog->DefaultExt();
}
void TZolmFilenameEdit::SetDefaultExt(const std::string& Value) {
  FDialog->SetDefaultExt(Value);
}
TFileEditStyle TZolmFilenameEdit::FileEditStyle() const {
  return FDialog->FileEditStyle();
}
void TZolmFilenameEdit::SetFileEditStyle(TFileEditStyle Value) {
  FDialog->SetFileEditStyle(Value);
}
std::string TZolmFilenameEdit::Filter() const {
  return FDialog->Filter();
}
void TZolmFilenameEdit::SetFilter(const std::string& Value) {
  FDialog->SetFilter(Value);
}
int TZolmFilenameEdit::FilterIndex() const {
  return FDialog->FilterIndex();
}
void TZolmFilenameEdit::SetFilterIndex(int Value) {
  FDialog->SetFilterIndex(Value);
}
std::string TZolmFilenameEdit::InitialDir() const {
  return FDialog->InitialDir();
}
void TZolmFilenameEdit::SetInitialDir(const std::string& Value) {
  FDialog->SetInitialDir(Value);
}
std::vector<std::string> TZolmFilenameEdit::HistoryList() const {
  return FDialog->HistoryList();
}
void TZolmFilenameEdit::SetHistoryList(const std::vector<std::string>& Value) {
  FDialog->HistoryList() = Value;
}
TOpenOptions TZolmFilenameEdit::DialogOptions() const {
  return FDialog->Options();
}
std::string TZolmFilenameEdit::DialogTitle() const {
  return FDialog->Title();
}
void TZolmFilenameEdit::SetDialogTitle(const std::string& Value) {
  FDialog->SetTitle(Value);
}

void TZolmFilenameEdit::SetDialogOptions(TOpenOptions Value) {
  if (Value == FDialog->Options()) return;
  FDialog->SetOptions(Value);
  if (!(Value & ofAllowMultiSelect)) ClearFileList();
}

void TZolmFilenameEdit::SetFileBez(const std::string& Value) {
  FFileBez = Value;
  UpdateText();
}

std::string TZolmFilenameEdit::FileName() const {
  return UnquotedFileName(FFileName);
}

void TZolmFilenameEdit::SetFileName(const std::string& Value) {
  FFileName = UnquotedFileName(Value);
  UpdateText();
  ClearFileList();
  // With multi-selection the comma list is split into the dialog's file list: "/a/x,/a/y" gives
  // two entries, and an empty name gives one empty entry.
  if (!MultipleFiles()) return;
  size_t start = 0;
  for (;;) {
    const size_t comma = FFileName.find(',', start);
    FDialog->FilesList().push_back(
        FFileName.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

void TZolmFilenameEdit::UpdateText() {
  const std::string text =
      !FFileBez.empty() && !FFileName.empty() ? FFileBez + ": " + FFileName : FFileBez + FFileName;
  QLineEdit::setText(Q(text));
  // The description and the start of the path say more than the end of a long name.
  if (!hasFocus()) setCursorPosition(0);
}

std::string TZolmFilenameEdit::LongName() const {
  const QFileInfo info(Q(FileName()));
  // filePath returns the path as it was given, so an existing file keeps the spelling the edit
  // holds.
  return info.exists() ? S(info.filePath()) : std::string();
}

std::string TZolmFilenameEdit::ShortName() const {
  return LongName();
}

void TZolmFilenameEdit::ReceptFileDir(const std::string& AFileName) {
  // The first dropped file goes through SetFileName, which also seeds the file list; later files
  // are only appended, so the edit text keeps showing the first name.
  if (MultipleFiles() && !FDialog->Files().empty())
    FDialog->FilesList().push_back(AFileName);
  else
    SetFileName(AFileName);
}

void TZolmFilenameEdit::ClearFileList() {
  FDialog->FilesList().clear();
}

void TZolmFilenameEdit::DoClick() {
  RunReported("TZolmFilenameEdit.ButtonClick", [&] {
    std::string name = FileName();
    bool action = true;
    // OnBeforeDialog may rewrite the name used to seed the dialog, or cancel the run by clearing
    // action.
    if (OnBeforeDialog) OnBeforeDialog(this, name, action);
    if (!action) return;
    // An invalid name leaves the dialog's previous folder and file name as they are.
    if (ValidPath(name)) {
      const std::string dir = DirPart(name);
      // The folder is applied only if it exists, and before SetFileName, so SetInitialDir moves
      // the old name rather than the new leaf.
      if (!dir.empty() && QFileInfo(Q(dir)).isDir()) FDialog->SetInitialDir(dir);
      const std::string leaf = NamePart(name);
      // Only the leaf is passed, so the dialog shows it inside its folder; a leaf such as ".."
      // clears the name.
      FDialog->SetFileName(ValidLeaf(leaf) ? leaf : std::string());
    }
    FDialog->SetHelpContext(0);
    FDialog->SetParentWindow(window());
    if (!FDialog->Execute()) return;
    std::string result;
    // The files are joined with CRLF for OnAfterDialog; when the dialog reported no files, its
    // FileName is used instead.
    for (const std::string& file : FDialog->Files())
      result += file + "\r\n";
    if (result.empty()) result = FDialog->FileName();
    if (isEnabled() && isVisible()) setFocus();
    if (OnAfterDialog) OnAfterDialog(this, result, action);
    if (!action) return;
    // Trimming and replacing the line breaks give the comma form that SetFileName splits:
    // "/a/x\r\n/a/y\r\n" becomes "/a/x,/a/y".
    QString joined = Q(result).trimmed();
    joined.replace(QStringLiteral("\r\n"), QStringLiteral(","));
    joined.replace(QLatin1Char('\n'), QLatin1Char(','));
    SetFileName(S(joined));
    // The next run starts in the folder of the first chosen file.
    FDialog->SetInitialDir(DirPart(FDialog->FileName()));
  });
}

std::string UnquotedFileName(const std::string& Name) {
  // A name that exists as a file with its quotes is kept; otherwise one leading and one trailing
  // quote are removed independently, so "\"/a b\"" gives "/a b" and "\"/x" gives "/x".
  if (Name.find('"') == std::string::npos || QFileInfo(Q(Name)).isFile()) return Name;
  std::string out = Name;
  if (!out.empty() && out.front() == '"') out.erase(0, 1);
  if (!out.empty() && out.back() == '"') out.pop_back();
  return out;
}

QImage DialogGlyph(const char* Name) {
  // Loads from Qt's resource system, so "PREVIEWGLYPH" reads :/base_ui/PREVIEWGLYPH.xpm; an
  // unknown name gives a null image.
  return QImage(QStringLiteral(":/base_ui/%1.xpm").arg(QLatin1String(Name)));
}
