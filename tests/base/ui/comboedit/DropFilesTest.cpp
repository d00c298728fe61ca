// Files dropped on a base form: which file-name edit gets which file (filters, hidden and disabled
// edits, kinds other than open, multi-selection), names without extension and folders skipped,
// drops on a control of the form, forms that take no drops, and the extension test itself.
// Drops are QDropEvents with URL data sent to the form offscreen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/ui/DropFiles.h"
#include "base/ui/VclControl.h"
#include "base/ui/ZolmFileDialogs.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/support/CaptureSink.h"

namespace {

using ::testing::ElementsAre;

// A form with file-name edits in this order:
//   Hidden   *.txt|, hidden              Text     *.txt| and *.*
//   Disabled *.txt|, disabled            Text2    *.txt|
//   Bilder   *.bmp;*.jpg|, multi-select  Log      *.log without "|" after it
//   Save     *.txt|, save kind           Picture  *.png|, open-picture kind
// and a plain edit "Notiz".
class TDropForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TDropForm(QWidget* Main) : TZolm_Allgemein(Main) {
    Hidden = Edit("Hidden", "Text|*.txt|");
    Hidden->hide();
    Text = Edit("Text", "Text (*.txt)|*.txt|Alle (*.*)|*.*");
    Disabled = Edit("Disabled", "Text|*.txt|");
    Disabled->setEnabled(false);
    Text2 = Edit("Text2", "Text|*.txt|");
    Bilder = Edit("Bilder", "Bilder|*.bmp;*.jpg|");
    Bilder->SetDialogOptions(Bilder->DialogOptions() | ofAllowMultiSelect);
    Log = Edit("Log", "Protokoll|*.log");
    Save = Edit("Save", "Text|*.txt|");
    Save->SetDialogKind(dkSave);
    Picture = Edit("Picture", "PNG|*.png|");
    Picture->SetDialogKind(dkOpenPicture);
    Notiz = new QLineEdit(Panel);
    Notiz->setObjectName(QStringLiteral("Notiz"));
  }

  void AfterDropFiles() override { ++AfterDrops; }

  std::map<std::string, std::string> FileNames() const {
    std::map<std::string, std::string> out;
    for (const TZolmFilenameEdit* e : {Hidden, Text, Disabled, Text2, Bilder, Log, Save, Picture})
      if (!e->FileName().empty()) out[e->objectName().toStdString()] = e->FileName();
    return out;
  }

  TZolmFilenameEdit* Hidden;
  TZolmFilenameEdit* Text;
  TZolmFilenameEdit* Disabled;
  TZolmFilenameEdit* Text2;
  TZolmFilenameEdit* Bilder;
  TZolmFilenameEdit* Log;
  TZolmFilenameEdit* Save;
  TZolmFilenameEdit* Picture;
  QLineEdit* Notiz;
  int AfterDrops = 0;

 private:
  TZolmFilenameEdit* Edit(const char* Name, const std::string& Filter) {
    auto* edit = new TZolmFilenameEdit(Panel);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->SetFilter(Filter);
    return edit;
  }
};

// A form whose file-name edits are all of other kinds than open.
class TNoDropForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TNoDropForm(QWidget* Main) : TZolm_Allgemein(Main) {
    auto* save = new TZolmFilenameEdit(Panel);
    save->SetDialogKind(dkSave);
    auto* picture = new TZolmFilenameEdit(Panel);
    picture->SetDialogKind(dkOpenPicture);
  }
};

// A form that takes any file for any edit (its own extension test).
class TAnyFileForm : public TDropForm {
  Q_OBJECT

 public:
  using TDropForm::TDropForm;
  bool IsValidFilenameForControl(QWidget*, const std::string&, const std::string&) override {
    return true;
  }
};

class DropFiles : public FormTest {
 protected:
  // A URL list of local files; a name ending in "/" is made as a folder in the sandbox.
  static QMimeData* FileData(const std::vector<std::string>& Names) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& name : Names) {
      if (name.rfind("http", 0) == 0) {
        urls << QUrl(QString::fromStdString(name));
        continue;
      }
      QString path = SandboxFile(name.c_str());
      if (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
        QDir().mkpath(path);
      }
      urls << QUrl::fromLocalFile(path);
    }
    data->setUrls(urls);
    return data;
  }

  static std::string Path(const char* Name) { return SandboxFile(Name).toStdString(); }

  // Drags Data over Target and drops it there; true when the drag was accepted.
  static bool Drop(QWidget* Target, QMimeData* Data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &drop);
    return enter.isAccepted();
  }
};

TEST_F(DropFiles, EachFileGoesToTheFirstMatchingEdit) {
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"a text file: the first visible, enabled open edit whose filter names .txt",
       {"a.txt"},
       {{"Text", Path("a.txt")}}},
      {"upper-case extension", {"GROSS.TXT"}, {{"Text", Path("GROSS.TXT")}}},
      {"*.bmp;*.jpg| takes .jpg", {"b.jpg"}, {{"Bilder", Path("b.jpg")}}},
      {"*.bmp;*.jpg| does not take .bmp", {"b.bmp"}, {}},
      {"a last pattern without | takes nothing", {"c.log"}, {}},
      {"names without extension, folders and other URLs are skipped",
       {"ohne", "punkt.", "ordner.txt/", "http://host/fern.txt"},
       {}},
      {"several files land in several edits; a single edit keeps the last",
       {"a.txt", "b.jpg", "x.doc", "d.txt"},
       {{"Text", Path("d.txt")}, {"Bilder", Path("b.jpg")}}},
      {"a multi-selection edit collects the files of one drop",
       {"b.jpg", "ordner.txt/", "c.jpg"},
       {{"Bilder", Path("b.jpg") + "," + Path("c.jpg")}}},
      {"open-picture and save edits take none", {"bild.png"}, {}},
  };
  for (const auto& c : cases) {
    TFormPtr<TDropForm> form(CreateForm<TDropForm>(nullptr));
    std::unique_ptr<QMimeData> data(FileData(c.files));
    EXPECT_TRUE(form->acceptDrops()) << c.what;
    Drop(form.get(), data.get());
    EXPECT_EQ(form->FileNames(), c.expected) << c.what;
    EXPECT_EQ(form->AfterDrops, 1) << c.what << ": once per drop, taken or not";
  }
}

TEST_F(DropFiles, HiddenOrDisabledEditsPassTheFileOn) {
  TFormPtr<TDropForm> form(CreateForm<TDropForm>(nullptr));
  std::unique_ptr<QMimeData> data(FileData({"a.txt"}));
  // Text hidden: past Disabled to Text2; Text2 disabled too: nowhere; Hidden shown again: there.
  form->Text->hide();
  Drop(form.get(), data.get());
  EXPECT_EQ(form->Text2->FileName(), Path("a.txt"));
  form->Text2->SetFileName("");
  form->Text2->setEnabled(false);
  Drop(form.get(), data.get());
  EXPECT_TRUE(form->FileNames().empty());
  form->Hidden->show();
  Drop(form.get(), data.get());
  EXPECT_EQ(form->Hidden->FileName(), Path("a.txt"));
  EXPECT_EQ(form->AfterDrops, 3);
}

TEST_F(DropFiles, MultiSelectionEditHoldsTheFilesAsItsDialogWould) {
  TFormPtr<TDropForm> form(CreateForm<TDropForm>(nullptr));
  std::unique_ptr<QMimeData> first(FileData({"a.jpg", "b.jpg"}));
  Drop(form.get(), first.get());
  EXPECT_THAT(form->Bilder->Dialog()->Files(), ElementsAre(Path("a.jpg"), Path("b.jpg")));
  // A later drop starts afresh.
  std::unique_ptr<QMimeData> second(FileData({"c.jpg"}));
  Drop(form.get(), second.get());
  EXPECT_EQ(form->Bilder->FileName(), Path("c.jpg"));
  EXPECT_THAT(form->Bilder->Dialog()->Files(), ElementsAre(Path("c.jpg")));
}

TEST_F(DropFiles, ADropOnAControlOfTheFormIsTheFormsDrop) {
  TFormPtr<TDropForm> form(CreateForm<TDropForm>(nullptr));
  std::unique_ptr<QMimeData> data(FileData({"a.txt"}));
  data->setText(QStringLiteral("Text, den eine Zeile nehmen würde"));
  // On the plain edit and on a file-name edit whose filter does not take the file.
  EXPECT_TRUE(Drop(form->Notiz, data.get()));
  EXPECT_EQ(form->Text->FileName(), Path("a.txt"));
  EXPECT_EQ(form->Notiz->text(), QString()) << "no text inserted";
  form->Text->SetFileName("");
  EXPECT_TRUE(Drop(form->Log, data.get()));
  EXPECT_EQ(form->Text->FileName(), Path("a.txt"));
  EXPECT_EQ(form->Log->FileName(), "");
  EXPECT_EQ(form->AfterDrops, 2);

  // A drag without local files is left to the control: text, a remote file, a folder.
  std::unique_ptr<QMimeData> text(new QMimeData);
  text->setText(QStringLiteral("nur Text"));
  std::unique_ptr<QMimeData> remote(FileData({"http://host/fern.txt"}));
  std::unique_ptr<QMimeData> folder(FileData({"ordner.txt/"}));
  for (QMimeData* drag : {text.get(), remote.get(), folder.get()}) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, drag, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted()) << drag->formats().join(QLatin1Char(' ')).toStdString();
  }
  EXPECT_EQ(form->AfterDrops, 2);
}

TEST_F(DropFiles, OnlyFormsWithAnOpenFileNameEditTakeDrops) {
  TFormPtr<TNoDropForm> none(CreateForm<TNoDropForm>(nullptr));
  EXPECT_FALSE(none->acceptDrops());
  EXPECT_FALSE(none->QuestionEnableDropFiles());
  EXPECT_FALSE(DDSearchForFilterComponents(none.get()));
  std::unique_ptr<QMimeData> data(FileData({"a.txt"}));
  EXPECT_FALSE(Drop(none.get(), data.get()));

  TFormPtr<TLifeForm> plain(CreateForm<TLifeForm>(nullptr));
  EXPECT_FALSE(plain->acceptDrops());
  EXPECT_FALSE(Drop(plain->Edit, data.get()) && plain->Edit->text() != QStringLiteral("lebt"));

  TFormPtr<TDropForm> with(CreateForm<TDropForm>(nullptr));
  EXPECT_TRUE(DDSearchForFilterComponents(with.get()));
  EXPECT_TRUE(with->acceptDrops());
}

TEST_F(DropFiles, DerivedFormsReplaceTheExtensionTest) {
  TFormPtr<TAnyFileForm> form(CreateForm<TAnyFileForm>(nullptr));
  std::unique_ptr<QMimeData> data(FileData({"x.doc"}));
  Drop(form.get(), data.get());
  // Hidden is skipped still; the first visible, enabled open edit takes it.
  EXPECT_EQ(form->FileNames(), (std::map<std::string, std::string>{{"Text", Path("x.doc")}}));
  // The plain routine with the base test refuses it.
  EXPECT_FALSE(DDSetFileToComponentBase(form.get(), Path("y.doc"), DDIsValidFilenameForControlBase,
                                        form.get()));
  EXPECT_TRUE(CapturedTexts().empty());
}

TEST_F(DropFiles, ExtensionTest) {
  const struct {
    const char* filter;
    const char* file;
    bool valid;
  } cases[] = {
      {"Text|*.txt", "/d/a.txt", false},  // the last pattern, nothing after it
      {"Text|*.txt|", "/d/a.txt", true},
      {"Text (*.txt)|*.txt|Alle|*.*", "/d/a.txt", true},
      {"Bilder|*.bmp;*.jpg|", "/d/a.jpg", true},
      {"Bilder|*.bmp;*.jpg|", "/d/a.bmp", false},
      {"Text|*.TXT|", "/d/a.txt", true},
      {"Text|*.txt|", "/d/A.TxT", true},
      {"Text|*.txt|", "/d/ohne", false},
      {"Text|*.txt|", "/d/punkt.", false},
      {"Alles|*.*|", "/d/ohne", false},
      {"Ohne Endung|*.|", "/d/ohne", false},  // an empty extension matches no filter
      {"Ohne Endung|*.|", "/d/punkt.", false},
      {"Text|*.txt|", "/d/ordner.txt/datei", false},
      {"Text|*.txt|", "/d/a.txt.gz", false},
      {"Archiv|*.gz|", "/d/a.txt.gz", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DDIsValidFilenameForControlBase(nullptr, c.filter, c.file), c.valid)
        << c.filter << " " << c.file;
}

// The form after a drop, rendered at the run's scale: every edit in its row, its text before its
// button.
TEST_F(DropFiles, RendersAFormWithFileNameEdits) {
  TFormPtr<TDropForm> form(CreateForm<TDropForm>(nullptr));
  int top = 8;
  for (TZolmFilenameEdit* e : {form->Hidden, form->Text, form->Disabled, form->Text2, form->Bilder,
                               form->Log, form->Save, form->Picture}) {
    SetBounds(e, 8, top, 470, 21);
    e->SetFileBez(e->objectName().toStdString());
    top += 27;
  }
  SetBounds(form->Notiz, 8, top, 470, 21);
  std::unique_ptr<QMimeData> data(FileData({"bericht.txt", "foto.jpg", "skizze.jpg"}));
  form->show();
  Drop(form.get(), data.get());
  QApplication::processEvents();
  for (TZolmFilenameEdit* e : {form->Text, form->Bilder}) {
    const QRect button = e->Button()->geometry();
    EXPECT_EQ(button.width(), e->ButtonWidth());
    EXPECT_LE(e->width() - 1 - button.right(), 3);
    EXPECT_EQ(e->textMargins().right(), button.width());
  }
  EXPECT_EQ(form->Text->text().toStdString(), "Text: " + Path("bericht.txt"));
  const QString suffix = form->devicePixelRatioF() > 1 ? QStringLiteral("_125") : QString();
  ASSERT_TRUE(form->grab().save(SandboxFile("drop_form") + suffix + ".png", "PNG"));
}

}  // namespace

#include "DropFilesTest.moc"
