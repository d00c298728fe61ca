// Qt's own dialogs speak the user's language: the translation loader, the locale it picks (German
// under C/POSIX) and a real file dialog's texts after it ran.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>

#include <string>

#include "base/ui/QtTranslations.h"
#include "tests/support/TestFiles.h"

namespace {

// The folder where Qt reports its installed translation catalogues; SetUp looks there for the
// German one.
QString Translations() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

// Looks Text up in Context through every translator installed on the application; with no matching
// entry Qt hands back Text itself, which is how the tests recognise Qt's own English.
std::string Tr(const char* Context, const char* Text) {
  return QCoreApplication::translate(Context, Text).toStdString();
}

class QtTranslations : public ::testing::Test {
 protected:
  // Each fixture test is skipped unless qtbase_de.qm is present, so the German and French
  // expectations below only run against real catalogues.
  void SetUp() override {
    if (!QFile::exists(Translations() + QStringLiteral("/qtbase_de.qm")))
      GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n, "
                      "scripts/setup.sh): "
                   << Translations().toStdString();
  }
  // back to Qt's own English for the other tests
  void TearDown() override { InstallQtTranslations(QLocale::c(), QStringLiteral("/nonexistent")); }
};

// C and POSIX stand for no real language and are mapped to de_DE; every other locale in the table
// comes back unchanged.
TEST(QtDialogLocale, TheUsersLocaleAndGermanUnderC) {
  struct TCase {
    QLocale System;
    const char* Name;
  };
  const TCase cases[] = {
      {QLocale::c(), "de_DE"},
      {QLocale(QStringLiteral("POSIX")), "de_DE"},
      {QLocale(QStringLiteral("de_AT")), "de_AT"},
      {QLocale(QStringLiteral("fr_FR")), "fr_FR"},
      {QLocale(QStringLiteral("en_US")), "en_US"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(QtDialogLocale(c.System).name().toStdString(), c.Name)
        << c.System.name().toStdString();
}

TEST_F(QtTranslations, GermanUnderTheCLocale) {
  // Needs a clean start: each earlier fixture test's TearDown installs from a folder that does not
  // exist, which has to leave no translator behind.
  ASSERT_EQ(Tr("QPlatformTheme", "Cancel"), "Cancel") << "Qt's own English before";
  ASSERT_TRUE(InstallQtTranslations(QtDialogLocale(QLocale::c())));
  EXPECT_EQ(Tr("QPlatformTheme", "Cancel"), "Abbrechen");
  EXPECT_EQ(Tr("QFileDialog", "Look in:"), "Suchen in:");
  EXPECT_EQ(Tr("QColorDialog", "&Red:"), "&Rot:");
  EXPECT_EQ(Tr("QPrintDialog", "Print"), "Drucken");
  // the buttons of a real box
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // The box takes its standard button texts when it is built, so it has to be created after the
  // catalogue is installed.
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "Abbrechen");
}

TEST_F(QtTranslations, FileDialogSpeaksGerman) {
  ASSERT_TRUE(InstallQtTranslations(QLocale(QStringLiteral("de_DE"))));
  QFileDialog dialog;
  // Only Qt's own widget dialog has QLabel children to inspect; a native dialog would leave
  // findChildren with nothing to find.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList labels;
  for (const QLabel* l : dialog.findChildren<QLabel*>())
    labels << l->text();
  // On failure, every label text found is printed, joined by '|'.
  EXPECT_TRUE(labels.contains(QStringLiteral("Suchen in:"))) << labels.join('|').toStdString();
}

TEST_F(QtTranslations, AnotherLocaleReplacesTheFirst) {
  ASSERT_TRUE(InstallQtTranslations(QLocale(QStringLiteral("de_DE"))));
  ASSERT_TRUE(InstallQtTranslations(QLocale(QStringLiteral("fr_FR"))));
  EXPECT_EQ(Tr("QPlatformTheme", "Cancel"), "Annuler");
  // The result is not checked; only the untranslated text afterwards matters.
  InstallQtTranslations(QLocale(QStringLiteral("en_US")));
  EXPECT_EQ(Tr("QPlatformTheme", "Cancel"), "Cancel") << "no German or French left behind";
  // A folder with no catalogues makes the install report false, and the English result below shows
  // it also drops the French translator installed before.
  EXPECT_FALSE(InstallQtTranslations(QLocale(QStringLiteral("de_DE")),
                                     QString::fromStdString(testkit::TestDir().string())))
      << "an empty folder holds none";
  EXPECT_EQ(Tr("QPlatformTheme", "Cancel"), "Cancel");
}

}  // namespace
