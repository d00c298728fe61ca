// The file dialogs and the file-name edit: kinds, titles and options, filters and default
// extensions, the file name at the start of a run, the choice taken over, the picture preview,
// the edit's text and file list. Every run goes through a scripted dialog provider.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ui/ControlKinds.h"
#include "base/ui/DialogProvider.h"
#include "base/ui/VclActions.h"
#include "base/ui/ZolmFileDialogs.h"
#include "tests/base/ui/ScriptedDialog.h"
#include "tests/base/ui/form/FormTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

using TScriptedFileDialog =
    TScriptedDialog<TFileDialogRequest, TFileDialogAnswer, &SetFileDialogHook>;

// The classic filter is a list of description and pattern pairs separated by "|". Entry 1 is the
// text entry and entry 2 the picture entry; FilterIndex counts from 1.
const std::string kTextAndPictures = "Text (*.txt)|*.txt|Bilder (*.jpg;*.jpeg)|*.jpg;*.jpeg";

using FileDialog = FormTest;

TEST_F(FileDialog, FilterGivesPatternListAndDefaultExtension) {
  // slFilter holds one pattern item per filter entry. A lone "*.txt" appears as "txt", while lists
  // of several patterns are kept whole.
  const struct {
    TZolmFileDialogKind kind;
    std::string filter;
    int index;
    std::vector<std::string> slFilter;
    std::string defaultExt;
    bool allEntryFirst;
  } cases[] = {
      // Open: the all-formats entry comes first, so the text entry is the second.
      {dkaOpen, kTextAndPictures, 2, {"*.txt;*.jpg;*.jpeg", "txt", "*.jpg;*.jpeg"}, "txt", true},
      {dkaOpen, kTextAndPictures, 1, {"*.txt;*.jpg;*.jpeg", "txt", "*.jpg;*.jpeg"}, "txt", true},
      {dkaOpen, kTextAndPictures, 3, {"*.txt;*.jpg;*.jpeg", "txt", "*.jpg;*.jpeg"}, "jpg", true},
      // Out of range: the default extension is left alone.
      {dkaOpen, kTextAndPictures, 4, {"*.txt;*.jpg;*.jpeg", "txt", "*.jpg;*.jpeg"}, "", true},
      {dkaSave, kTextAndPictures, 1, {"txt", "*.jpg;*.jpeg"}, "txt", false},
      {dkaSave, kTextAndPictures, 2, {"txt", "*.jpg;*.jpeg"}, "jpg", false},
      // Descriptions without patterns in brackets name no formats to collect.
      {dkaOpen, "Text|*.txt|Bilder|*.jpg;*.jpeg", 2, {"txt", "*.jpg;*.jpeg"}, "jpg", false},
      {dkaOpen, "All files (*.*)|*.*", 1, {"*"}, "*", false},
  };
  // For the open kind, with descriptions that carry bracketed patterns, an all-formats entry
  // joining every pattern is put first, so every index shifts by one. Index 1 picks the joined
  // list and gives "txt", index 2 gives "txt" and index 3 gives "jpg". The save kind adds no such
  // entry, so index 2 there already gives "jpg". Index 4 lies past the three entries and leaves
  // the extension empty. "*.*" becomes "*".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter + " index " + std::to_string(c.index));
    TZolmOpenSaveDialog dialog;
    dialog.SetDialogKind(c.kind);
    // The index is set before the filter, so the extension comes from deriving it against an index
    // that is already chosen.
    dialog.SetFilterIndex(c.index);
    dialog.SetFilter(c.filter);
    EXPECT_EQ(dialog.slFilter(), c.slFilter);
    EXPECT_EQ(dialog.DefaultExt(), c.defaultExt);
    // The added description lists each entry's bracketed patterns, separated by commas, then the
    // joined pattern list. The caller's filter follows unchanged.
    if (c.allEntryFirst)
      EXPECT_THAT(dialog.Filter(), StartsWith("Alle unterstützten Formate (*.txt), (*.jpg;*.jpeg)"
                                              " |*.txt;*.jpg;*.jpeg|" +
                                              c.filter));
    else
      EXPECT_EQ(dialog.Filter(), c.filter);
  }
}

TEST_F(FileDialog, DefaultExtensionFromPatternList) {
  const struct {
    const char* value;
    const char* ext;
  } cases[] = {{"*.jpg;*.jpeg", "jpg"},
               {"*.txt;*.jpg;*.jpeg", "txt"},
               {"txt", "txt"},
               {"*.txt", "*.txt"},
               {"", ""},
               {"x*.a;;*.b", "a;"},
               {"*.tif;*.tiff;*.gif", "tif"}};
  // The expected results match taking, when a ";" is present, the text after the first "*." up to
  // the next ";*". So "x*.a;;*.b" gives "a;" and "*.tif;*.tiff;*.gif" gives "tif". Values without
  // ";", even "*.txt", are kept as given.
  for (const auto& c : cases) {
    TZolmOpenSaveDialog dialog;
    dialog.SetDefaultExt(c.value);
    EXPECT_EQ(dialog.DefaultExt(), c.ext) << c.value;
  }
}

TEST_F(FileDialog, KindSetsTitleAndOptions) {
  const struct {
    TZolmFileDialogKind kind;
    const char* title;
    const char* expected;
  } cases[] = {
      {dkaSave, "Browse", "Datei speichern unter"},
      {dkaSave, "Export", "Export"},
      {dkaSave, "", "Datei speichern unter"},
      {dkaSave, "Öffnen", "Datei speichern unter"},
      {dkaSave, "Speichern", "Speichern"},
      {dkaOpen, "Browse", "Öffnen"},
      {dkaOpen, "", "Öffnen"},
      {dkaOpen, "Speichern", "Öffnen"},
      {dkaOpen, "Datei speichern unter", "Öffnen"},
      {dkaOpen, "Export", "Export"},
  };
  // Only custom titles survive a change of kind. For save, an empty title, "Browse" and "Öffnen"
  // become the save title. For open, an empty title, "Browse", "Speichern" and "Datei speichern
  // unter" become "Öffnen". "Export" stays for both, and "Speichern" stays for save.
  for (const auto& c : cases) {
    TZolmOpenSaveDialog dialog;
    // The options are set before the kind, so the kind must both set and clear its own flags. For
    // open this includes the overwrite prompt set here, while ofHideReadOnly must survive.
    dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofFileMustExist);
    dialog.SetTitle(c.title);
    dialog.SetDialogKind(c.kind);
    EXPECT_EQ(dialog.Title(), c.expected) << c.title;
    const TOpenOptions o = dialog.Options();
    const bool save = c.kind == dkaSave;
    EXPECT_EQ((o & ofOverwritePrompt) != 0, save);
    EXPECT_EQ((o & ofNoReadOnlyReturn) != 0, save);
    EXPECT_EQ((o & ofPathMustExist) != 0, !save);
    EXPECT_EQ((o & ofFileMustExist) != 0, !save);
    EXPECT_NE(o & ofHideReadOnly, 0u) << "other options stay";
  }
}

TEST_F(FileDialog, ExecuteStartsWithoutANameOfAnotherFormat) {
  const struct {
    std::string fileName;
    int index;
    std::string startName;
  } cases[] = {
      {"/tmp/a.doc", 2, ""},  {"/tmp/a.TXT", 2, "/tmp/a.TXT"}, {"/tmp/b.jpeg", 3, "/tmp/b.jpeg"},
      {"/tmp/b.jpeg", 2, ""}, {"/tmp/ohne", 2, "/tmp/ohne"},   {"/tmp/a.txt", 9, ""}};
  // A start name is kept only if its extension fits the selected entry, compared without regard to
  // case, or if it has no extension. Index 2 is the text entry, as in the open cases above, so
  // "a.TXT" stays and "b.jpeg" is cleared. Index 9 matches no entry and clears the name.
  for (const auto& c : cases) {
    TScriptedFileDialog script;
    TZolmOpenSaveDialog dialog;
    dialog.SetFilterIndex(c.index);
    dialog.SetFilter(kTextAndPictures);
    dialog.SetFileName(c.fileName);
    // The script has no answer set here, so the run is cancelled, but its request is still
    // recorded.
    EXPECT_FALSE(dialog.Execute());
    ASSERT_EQ(script.Requests.size(), 1u);
    EXPECT_EQ(script.Requests[0].FileName.toStdString(), c.startName) << c.fileName;
  }
}

TEST_F(FileDialog, ExecuteTakesOverTheChoice) {
  TScriptedFileDialog script;
  TZolmOpenSaveDialog dialog;
  dialog.SetDialogKind(dkaSave);
  dialog.SetTitle("Protokoll speichern");
  dialog.SetFilter(kTextAndPictures);
  dialog.SetInitialDir("/var/tmp");
  dialog.SetFileName("/var/tmp/alt.txt");

  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/var/tmp/alt.txt") << "a cancelled run changes nothing";
  // The first request must carry the save flags, the title, the folder, the default extension and
  // the converted filters.
  const TFileDialogRequest& r = script.Requests.at(0);
  EXPECT_TRUE(r.Save);
  EXPECT_TRUE(r.OverwritePrompt);
  EXPECT_FALSE(r.FileMustExist);
  EXPECT_EQ(r.Title, QStringLiteral("Protokoll speichern"));
  EXPECT_EQ(r.InitialDir, QStringLiteral("/var/tmp"));
  EXPECT_EQ(r.DefaultSuffix, QStringLiteral("txt"));
  // The save kind adds no all-formats entry. Each pattern list becomes a bracketed list separated
  // by spaces.
  EXPECT_EQ(r.NameFilters,
            (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("Bilder (*.jpg *.jpeg)")}));

  // The answer gives the accepted flag, the chosen files and the 1-based filter index, all of
  // which the dialog must take over.
  script.Answer = {true, {QStringLiteral("/var/tmp/neu.jpg")}, 2};
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/var/tmp/neu.jpg");
  EXPECT_THAT(dialog.Files(), ElementsAre("/var/tmp/neu.jpg"));
  EXPECT_EQ(dialog.FilterIndex(), 2);
}

TEST_F(FileDialog, InitialDirMovesTheFileName) {
  const struct {
    const char* name;
    const char* dir;
    const char* moved;
  } cases[] = {{"/Alt/Ordner/a.txt", "/neu", "/neu/a.txt"},
               {"/alt/ordner/a.txt", "/NEU/", "/NEU/a.txt"},
               {"/ALT/Ordner/x/b.txt", "/n", "/n/b.txt"},
               // No folder part: nothing to replace, and nothing runs away.
               {"a.txt", "/neu", "a.txt"},
               {"", "/neu", ""}};
  // The new folder replaces the folder part of the name and keeps the base name. A trailing "/" is
  // not doubled, as "/NEU/" gives "/NEU/a.txt". The old folder's case plays no part.
  for (const auto& c : cases) {
    TZolmOpenSaveDialog dialog;
    dialog.SetFileName(c.name);
    dialog.SetInitialDir(c.dir);
    EXPECT_EQ(dialog.InitialDir(), c.dir);
    EXPECT_EQ(dialog.FileName(), c.moved) << c.name;
  }
}

TEST_F(FileDialog, ClassicFiltersBecomeQtNameFilters) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"Text (*.txt)|*.txt", {"Text (*.txt)"}},
      {"Text|*.txt|Bilder|*.jpg;*.jpeg", {"Text (*.txt)", "Bilder (*.jpg *.jpeg)"}},
      {"Alle unterstützten Formate (*.txt), (*.jpg;*.jpeg) |*.txt;*.jpg;*.jpeg|Text (*.txt)|*.txt",
       {"Alle unterstützten Formate (*.txt *.jpg *.jpeg)", "Text (*.txt)"}},
      {"Log (alt) (*.log)|*.log", {"Log (alt) (*.log)"}},
      {"Andere (*.a)|*.b", {"Andere (*.a) (*.b)"}},
      {"Leer||Text|*.txt|Rest", {"Text (*.txt)"}},
      {"", {}},
  };
  // Each complete pair becomes "description (patterns)", with ";" turned into spaces. A bracket
  // that already equals the patterns is not repeated. The all-formats list collapses into one
  // bracket. A differing bracket, as in "(*.a)" with "*.b", gets the patterns appended. Only the
  // last bracket counts as patterns, so "(alt)" remains part of the text. Pairs with an empty half
  // and a trailing lone description are dropped.
  for (const auto& c : cases)
    EXPECT_EQ(VclFilterToNameFilters(c.filter), c.expected) << c.filter;
}

// The default provider: Qt's own dialog (never the desktop's), set up from the request, and the
// side panel handed back afterwards. The modal hook plays the user.
TEST_F(FileDialog, DefaultProviderRunsAQtFileDialog) {
  // SandboxFile("") yields the sandbox folder, which the chosen file name is appended to.
  const QString dir = SandboxFile("");
  const QString chosen = dir + QStringLiteral("wahl.jpg");
  // The unique_ptr owns the side panel. The provider must hand it back before the dialog is
  // destroyed, or Qt's parent ownership would delete it a second time.
  auto side = std::make_unique<QWidget>();
  QString seen;
  bool shown = false, closed = false;
  TFileDialogRequest r;
  r.Save = true;
  r.Title = QStringLiteral("Bild speichern");
  r.NameFilters = VclFilterToNameFilters(kTextAndPictures);
  r.FilterIndex = 2;
  r.InitialDir = dir;
  // A false overwrite prompt must appear as DontConfirmOverwrite on the Qt dialog.
  r.OverwritePrompt = false;
  r.SidePanel = side.get();
  r.OnShow = [&](QWidget*) { shown = true; };
  r.OnSelectionChange = [&](const QString& Path) { seen = Path; };
  r.OnClose = [&] { closed = true; };
  // The hook stands in for running the dialog modally, and its return value becomes the dialog's
  // result.
  const TShowModalHook previous = SetShowModalHook([&](QDialog* d) {
    auto* dialog = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(dialog, nullptr);
    // Rejecting when the cast fails lets the test fail without dereferencing null.
    if (!dialog) return int(QDialog::Rejected);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bild speichern"));
    EXPECT_EQ(dialog->nameFilters(), r.NameFilters);
    // FilterIndex 2, counted from 1, selects the second name filter.
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Bilder (*.jpg *.jpeg)"));
    EXPECT_TRUE(dialog->isAncestorOf(side.get())) << "the preview sits in the dialog";
    // Emitting currentChanged drives OnSelectionChange the way a user moving the selection would.
    Q_EMIT dialog->currentChanged(chosen);
    dialog->selectFile(chosen);
    return int(QDialog::Accepted);
  });
  const TFileDialogAnswer answer = RunFileDialog(r);
  // The previous hook is restored before any checks, so a failing expectation cannot leave this
  // hook behind.
  SetShowModalHook(previous);
  EXPECT_TRUE(answer.Accepted);
  EXPECT_EQ(answer.Files, QStringList{chosen});
  // The filter index is read back from the selected name filter, still counted from 1.
  EXPECT_EQ(answer.FilterIndex, 2);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closed);
  EXPECT_EQ(seen, chosen);
  EXPECT_EQ(side->parent(), nullptr) << "handed back before the dialog goes";
}

// --- the picture dialog ---

QString WritePicture(const char* Name, int W, int H) {
  // Writes a solid PNG of the given size into the sandbox and returns its path.
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(QColor(30, 120, 200));
  const QString file = SandboxFile(Name);
  img.save(file, "PNG");
  return file;
}

TEST_F(FileDialog, PictureDialogOffersTheImageFormats) {
  TZolmOpenSavePictureDialog dialog;
  EXPECT_EQ(dialog.DialogKind(), dkaOpen);
  EXPECT_THAT(dialog.Filter(), StartsWith("Alle unterstützten Formate ("));
  // The graphics filter's own "Alle (" entry is dropped, because the dialog puts its all-formats
  // entry in front instead.
  EXPECT_EQ(dialog.Filter().find("|Alle ("), std::string::npos) << "its own entry is removed";
  EXPECT_NE(dialog.Filter().find("PNG (*.png)|*.png"), std::string::npos);
  EXPECT_THAT(TZolmOpenSavePictureDialog::GraphicFilter(), StartsWith("Alle (*."));
}

TEST_F(FileDialog, PictureDialogPreviewsTheSelection) {
  const QString picture = WritePicture("bild.png", 64, 48);
  TZolmOpenSavePictureDialog dialog;
  TScriptedFileDialog script;
  // OnRun is called with each request while Execute is running, so the preview can be driven
  // through the request's callbacks.
  script.OnRun = [&](const TFileDialogRequest& r) {
    ASSERT_EQ(r.SidePanel, dialog.PicturePanel());
    r.OnShow(nullptr);
    EXPECT_EQ(dialog.PaintPanel()->Caption(), QStringLiteral("(Ohne)"));
    // The preview button's right edge must sit DpiScale(2) inside the right edge of the paint
    // panel.
    EXPECT_EQ(Left(dialog.PreviewButton()) + Width(dialog.PreviewButton()),
              Left(dialog.PaintPanel()) + Width(dialog.PaintPanel()) - DpiScale(2));

    // A readable picture shows its size in the label, enables the button, clears the caption and
    // loads the image.
    r.OnSelectionChange(picture);
    EXPECT_EQ(dialog.PictureLabel()->text(), QStringLiteral(" (64x48)"));
    EXPECT_TRUE(dialog.PreviewButton()->isEnabled());
    EXPECT_EQ(dialog.PaintPanel()->Caption(), QString());
    EXPECT_EQ(dialog.ImageCtrl()->Picture().size(), QSize(64, 48));

    // A file that cannot be read resets the label, the button, the caption and the image.
    r.OnSelectionChange(SandboxFile("fehlt.png"));
    EXPECT_EQ(dialog.PictureLabel()->text(), QStringLiteral("Bild:"));
    EXPECT_FALSE(dialog.PreviewButton()->isEnabled());
    EXPECT_EQ(dialog.PaintPanel()->Caption(), QStringLiteral("(Ohne)"));
    EXPECT_TRUE(dialog.ImageCtrl()->Picture().isNull());
    r.OnClose();
  };
  // The script still cancels, so Execute returns false after the scripted run.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(script.Requests.size(), 1u);

  // The old-style dialog has no room for the preview.
  dialog.SetOptions(dialog.Options() | ofOldStyleDialog);
  // Without OnRun the second run only records its request.
  script.OnRun = nullptr;
  dialog.Execute();
  EXPECT_EQ(script.Requests.at(1).SidePanel, nullptr);
}

TEST_F(FileDialog, PictureDialogClearsANameOfAnotherExtension) {
  const struct {
    const char* name;
    const char* defaultExt;
    const char* start;
  } cases[] = {{"/tmp/x.jpg", "png", ""},
               {"/tmp/x.PNG", "png", "/tmp/x.PNG"},
               {"/tmp/x.jpg", "", "/tmp/x.jpg"},
               {"/tmp/x", ".png", ""}};
  // A name whose extension differs from the default extension is cleared, compared without regard
  // to case. An empty default extension keeps any name. With ".png", a name without an extension
  // is also cleared.
  for (const auto& c : cases) {
    TScriptedFileDialog script;
    TZolmOpenSavePictureDialog dialog;
    dialog.SetDefaultExt(c.defaultExt);
    dialog.SetFileName(c.name);
    dialog.Execute();
    EXPECT_EQ(script.Requests.at(0).FileName.toStdString(), c.start) << c.name;
  }
}

TEST_F(FileDialog, PreviewWindowFitsThePicture) {
  TZolmOpenSavePictureDialog dialog;
  // DoSelectionChange loads the picture directly, without running the dialog.
  dialog.DoSelectionChange(WritePicture("klein.png", 120, 80));
  std::optional<QSize> client;
  QString title, name;
  // The hook captures the preview window's size, title and object name before rejecting it.
  const TShowModalHook previous = SetShowModalHook([&](QDialog* d) {
    client = d->size();
    title = d->windowTitle();
    name = d->objectName();
    return int(QDialog::Rejected);
  });
  dialog.ShowPreview();
  SetShowModalHook(previous);
  ASSERT_TRUE(client);
  EXPECT_EQ(name, QStringLiteral("PreviewForm"));
  EXPECT_EQ(title, QStringLiteral("Vorschau"));
  // The picture, the panel's border of 1 each side and DpiScale(10) for its border width.
  EXPECT_EQ(*client, QSize(120 + 2 + DpiScale(10), 80 + 2 + DpiScale(10)));
}

TEST_F(FileDialog, SilentPanelShowsTextWhenPaintingFails) {
  TSilentPaintPanel panel;
  panel.resize(120, 60);
  // The handler throws on purpose, so the panel must catch the failure and still produce an image.
  panel.OnPaint = [](QPainter&) { throw std::runtime_error("kaputt"); };
  const QImage shot = panel.grab().toImage();
  EXPECT_TRUE(panel.PaintFailed());
  // A paint without a failing handler clears PaintFailed again.
  panel.OnPaint = nullptr;
  panel.grab();
  EXPECT_FALSE(panel.PaintFailed());
  EXPECT_FALSE(shot.isNull());
}

// --- the file-name edit ---

using FilenameEdit = FormTest;

// A new edit starts as the open kind, with the open title, the all-files filter at index 1 and
// these three options.
TEST_F(FilenameEdit, StartsWithTheBrowseDialogTurnedToOpen) {
  TZolmFilenameEdit edit;
  EXPECT_EQ(edit.DialogKind(), dkOpen);
  EXPECT_EQ(edit.DialogTitle(), "Öffnen");
  EXPECT_EQ(edit.Filter(), "All files (*.*)|*.*");
  EXPECT_EQ(edit.FilterIndex(), 1);
  EXPECT_EQ(edit.DialogOptions(), ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  EXPECT_TRUE(IsFilenameEdit(&edit));
}

TEST_F(FilenameEdit, TextIsDescriptionAndFileName) {
  const struct {
    const char* bez;
    const char* name;
    const char* text;
    const char* fileName;
  } cases[] = {{"Protokoll", "C:\\x.log", "Protokoll: C:\\x.log", "C:\\x.log"},
               {"", "C:\\x.log", "C:\\x.log", "C:\\x.log"},
               {"Protokoll", "", "Protokoll", ""},
               {"Protokoll", "\"/tmp/mit blank.log\"", "Protokoll: /tmp/mit blank.log",
                "/tmp/mit blank.log"}};
  // The text is "description: name" when both are set, otherwise whichever is non-empty. Quotes
  // around a name are removed from both the text and FileName.
  for (const auto& c : cases) {
    TZolmFilenameEdit edit;
    edit.SetFileName(c.name);
    edit.SetFileBez(c.bez);
    EXPECT_EQ(edit.text().toStdString(), c.text);
    EXPECT_EQ(edit.FileName(), c.fileName);
    // Setting the name after the description composes the same text.
    TZolmFilenameEdit other;
    other.SetFileBez(c.bez);
    other.SetText(c.name);
    EXPECT_EQ(other.text().toStdString(), c.text);
  }
}

TEST_F(FilenameEdit, ButtonTakesTheChosenFilesAsCommaList) {
  TScriptedFileDialog script;
  TZolmFilenameEdit edit;
  edit.SetDialogOptions(edit.DialogOptions() | ofAllowMultiSelect);
  // The answer returns two files with filter index 1.
  script.Answer = {true, {QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")}, 1};
  edit.Button()->click();
  ASSERT_EQ(script.Requests.size(), 1u);
  EXPECT_TRUE(script.Requests[0].MultiSelect);
  // Several chosen files become one comma-separated name. The folder of the first file, with a
  // trailing "/", becomes the initial folder.
  EXPECT_EQ(edit.FileName(), "/tmp/a.txt,/tmp/b.txt");
  EXPECT_THAT(edit.Dialog()->Files(), ElementsAre("/tmp/a.txt", "/tmp/b.txt"));
  EXPECT_EQ(edit.InitialDir(), "/tmp/");

  // Without multi-selection the list goes.
  edit.SetDialogOptions(edit.DialogOptions() & ~ofAllowMultiSelect);
  EXPECT_TRUE(edit.Dialog()->Files().empty());
}

TEST_F(FilenameEdit, ButtonStartsInTheFolderOfTheName) {
  TScriptedFileDialog script;
  TZolmFilenameEdit edit;
  edit.SetFilter("Text (*.txt)|*.txt");
  const std::string dir = SandboxFile("").toStdString();
  edit.SetFileName(dir + "start.txt");
  edit.DoClick();
  ASSERT_EQ(script.Requests.size(), 1u);
  // The dialog starts in the name's folder and is given only the base name.
  EXPECT_EQ(script.Requests[0].InitialDir.toStdString(), dir);
  EXPECT_EQ(script.Requests[0].FileName, QStringLiteral("start.txt"));
  EXPECT_EQ(edit.FileName(), dir + "start.txt") << "cancelled: the name stays";
}

TEST_F(FilenameEdit, DialogEventsMayChangeOrCancel) {
  TScriptedFileDialog script;
  script.Answer = {true, {QStringLiteral("/tmp/gewählt.txt")}, 1};
  TZolmFilenameEdit edit;
  // Setting Action to false before the dialog stops the run, so no request is recorded.
  edit.OnBeforeDialog = [](QObject*, std::string&, bool& Action) { Action = false; };
  edit.DoClick();
  EXPECT_TRUE(script.Requests.empty());

  edit.OnBeforeDialog = nullptr;
  // The name rewritten after the dialog is stored with its surrounding spaces and line breaks
  // trimmed.
  edit.OnAfterDialog = [](QObject*, std::string& Name, bool&) { Name = "  /tmp/anders.txt \r\n"; };
  edit.DoClick();
  EXPECT_EQ(edit.FileName(), "/tmp/anders.txt");

  edit.OnAfterDialog = [](QObject*, std::string&, bool& Action) { Action = false; };
  edit.DoClick();
  // The second and third clicks each ran the dialog. Setting Action to false after the third run
  // keeps the previous name.
  EXPECT_EQ(script.Requests.size(), 2u);
  EXPECT_EQ(edit.FileName(), "/tmp/anders.txt") << "cancelled after the dialog: kept";
}

TEST_F(FilenameEdit, KindChangeKeepsTheDialogsSettings) {
  TZolmFilenameEdit edit;
  edit.SetFilter(kTextAndPictures);
  edit.SetFilterIndex(3);
  edit.SetFileName("/tmp/bild.jpg");
  edit.SetDialogTitle("Bild wählen");
  edit.SetInitialDir("/tmp");
  const std::string filter = edit.Filter();
  TZolmOpenSaveDialog* before = edit.Dialog();

  edit.SetDialogKind(dkOpenPicture);
  // Changing to a picture kind replaces the dialog object. The filter, index, title and folder are
  // carried over to the new dialog.
  EXPECT_NE(edit.Dialog(), before);
  EXPECT_NE(qobject_cast<TZolmOpenSavePictureDialog*>(edit.Dialog()), nullptr);
  EXPECT_EQ(edit.Filter(), filter);
  EXPECT_EQ(edit.FilterIndex(), 3);
  // The edit keeps the name itself, so the new dialog starts with an empty one.
  EXPECT_EQ(edit.Dialog()->FileName(), "");  // the edit keeps its own name
  EXPECT_EQ(edit.FileName(), "/tmp/bild.jpg");
  EXPECT_EQ(edit.DialogTitle(), "Bild wählen");
  EXPECT_EQ(edit.InitialDir(), "/tmp");

  edit.SetDialogKind(dkSave);
  // The edit's save kind maps to the dialog's save kind, which turns on the overwrite prompt and
  // keeps the custom title.
  EXPECT_EQ(edit.Dialog()->DialogKind(), dkaSave);
  EXPECT_EQ(edit.DialogTitle(), "Bild wählen");
  EXPECT_NE(edit.DialogOptions() & ofOverwritePrompt, 0u);
}

TEST_F(FilenameEdit, KindChangeTurnsTheStandardTitle) {
  TZolmFilenameEdit edit;
  // A standard title follows the kind in both directions.
  edit.SetDialogKind(dkSavePicture);
  EXPECT_EQ(edit.DialogTitle(), "Datei speichern unter");
  EXPECT_EQ(edit.Dialog()->DialogKind(), dkaSave);
  edit.SetDialogKind(dkOpenPicture);
  EXPECT_EQ(edit.DialogTitle(), "Öffnen");
}

TEST_F(FilenameEdit, DroppedFiles) {
  TZolmFilenameEdit edit;
  // Without multi-selection each dropped file replaces the name, and no list is built.
  edit.ReceptFileDir("/tmp/eins.txt");
  edit.ReceptFileDir("/tmp/zwei.txt");
  EXPECT_EQ(edit.FileName(), "/tmp/zwei.txt");
  EXPECT_TRUE(edit.Dialog()->Files().empty());

  edit.SetDialogOptions(edit.DialogOptions() | ofAllowMultiSelect);
  // The name and the list are emptied first. The first drop then sets the name, and every drop is
  // appended to the list.
  edit.SetFileName("");
  edit.ClearFileList();
  edit.ReceptFileDir("/tmp/eins.txt");
  edit.ReceptFileDir("/tmp/zwei.txt");
  EXPECT_EQ(edit.FileName(), "/tmp/eins.txt");
  EXPECT_THAT(edit.Dialog()->Files(), ElementsAre("/tmp/eins.txt", "/tmp/zwei.txt"));
}

TEST_F(FilenameEdit, LongNameOnlyForExistingFiles) {
  TZolmFilenameEdit edit;
  const QString file = WritePicture("da.png", 2, 2);
  edit.SetFileName(file.toStdString());
  // For an existing file both the long and the short name are expected to equal the path as given.
  // For a missing file the long name is empty.
  EXPECT_EQ(edit.LongName(), file.toStdString());
  EXPECT_EQ(edit.ShortName(), file.toStdString());
  edit.SetFileName(SandboxFile("weg.png").toStdString());
  EXPECT_EQ(edit.LongName(), "");
}

// Rendered at the run's scale (1 and, in the scaled variant, 1.25): the button sits inside the
// edit's frame at its right end and the text stops before it.
TEST_F(FilenameEdit, RendersEditAndButton) {
  QWidget host;
  host.resize(300, 80);
  auto* edit = new TZolmFilenameEdit(&host);
  edit->setGeometry(10, 10, 280, 22);
  edit->SetFileBez("Protokoll");
  edit->SetFileName("/var/log/juxAdmin/ein_recht_langer_name_der_nicht_passt.log");
  auto* picture = new TZolmOpenSavePictureDialog(&host);
  picture->DoSelectionChange(WritePicture("vorschau.png", 90, 60));
  picture->PicturePanel()->resize(169, 200);
  host.show();
  QApplication::processEvents();
  // The button's geometry is in the edit's coordinates, so edit->width() - 1 is the edit's last
  // column.
  const QRect button = edit->Button()->geometry();
  EXPECT_LE(edit->width() - 1 - button.right(), 3) << "at the right end, inside the frame";
  EXPECT_EQ(button.width(), DpiScale(21));
  EXPECT_EQ(edit->textMargins().right(), button.width()) << "the text stops before the button";
  EXPECT_LE(button.bottom(), edit->height() - 1);
  EXPECT_GE(button.top(), 0);
  const qreal scale = host.devicePixelRatioF();
  // The suffix separates the images saved at scale 1.25 from those saved at scale 1.
  const QString suffix = scale > 1 ? QStringLiteral("_125") : QString();
  ASSERT_TRUE(host.grab().save(SandboxFile("filename_edit") + suffix + ".png", "PNG"));
  ASSERT_TRUE(
      picture->PicturePanel()->grab().save(SandboxFile("picture_panel") + suffix + ".png", "PNG"));
  delete picture;
}

}  // namespace
