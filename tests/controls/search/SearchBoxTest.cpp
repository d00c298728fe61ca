// The bar as a control: its settings under the form's key (and their return when the form is
// made again), the search-word history, the typing timer, ENTER, the option clicks, the count
// label, the results hint, the layout, and the bar rendered to a PNG.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "base/ui/ScreenUtils.h"
#include "base/ui/TBUsrBreak.h"
#include "base/ui/VclStringGrid.h"
#include "controls/search/SearchUsrBreak.h"
#include "tests/controls/search/SearchTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const TColor kWordColor = TColor(0xFFDCDC);

class SearchBoxTest : public SearchFormTest {
 protected:
  // A form with the bar over a list box.
  TFormPtr<TSuchForm> ListForm(QListWidget** List = nullptr) {
    auto form = MakeForm();
    auto* list = form->Target(new QListWidget);
    list->addItems({"alpha", "beta", "alphabet", QString::fromUtf8("Müller & Söhne")});
    if (List) *List = list;
    return form;
  }
  static bool Stored(TZolm_Allgemein* Form, const char* Key) {
    return Form->RegValueExists(std::string("SB") + Key, true);
  }
  static std::string StoredText(TZolm_Allgemein* Form, const char* Key) {
    return Form->GetRegKey(std::string("SB") + Key, std::string("<none>"), true);
  }
  static bool StoredBool(TZolm_Allgemein* Form, const char* Key) {
    return Form->GetRegKey(std::string("SB") + Key, false, true);
  }
  // The ticks of whole words, case, backwards, "das genau nicht" and remember word.
  static std::vector<bool> Ticks(TrhSearchBox* Bar) {
    return {Bar->MenuItemGanzeWoerter()->isChecked(), Bar->MenuItemCaseSensitiv()->isChecked(),
            Bar->MenuItemRueckwaerts()->isChecked(), Bar->MenuItemGenauNicht()->isChecked(),
            Bar->MenuItemAltesSuchWort()->isChecked()};
  }
  // Runs the event loop until Condition holds, at most Ms milliseconds.
  template <class F>
  static bool WaitFor(F Condition, int Ms = 2000) {
    return QTest::qWaitFor(Condition, Ms);
  }
};

TEST_F(SearchBoxTest, DefaultsAndWhatTheFirstStepWrites) {
  auto form = ListForm();
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  EXPECT_THAT(Ticks(bar), ElementsAre(false, false, false, false, true));
  EXPECT_EQ(bar->MenuItemEingeschraenkt(), nullptr);  // only for an object tree
  EXPECT_FALSE(Stored(form.get(), KEY_LAST_SEARCH_WORD));

  // The options menu in its order; "... das genau nicht." is in no menu.
  QStringList captions;
  for (QAction* item : bar->OptionsMenu()->actions())
    captions.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
  EXPECT_THAT(
      captions,
      ElementsAre(QString::fromUtf8(kMenuGanzeWoerter), QString::fromUtf8(kMenuCaseSensitiv),
                  QString::fromUtf8(kMenuRueckwaerts), "-", QString::fromUtf8(kMenuAltesSuchwort)));

  Search(bar, QStringLiteral("alpha"));
  EXPECT_EQ(StoredText(form.get(), KEY_LAST_SEARCH_WORD), "alpha");
  for (const char* key : {KEY_ALTES_SUCHWORT_MERKEN, KEY_GANZE_WOERTER_SUCHEN,
                          KEY_WOERTER_CASE_SENSITIV, KEY_RUECKWAERTS_SUCHEN, KEY_DAS_GENAU_NICHT})
    EXPECT_TRUE(Stored(form.get(), key)) << key;
  EXPECT_FALSE(Stored(form.get(), KEY_EINGESCHRAENKTE_SUCHMENGE));
  EXPECT_TRUE(StoredBool(form.get(), KEY_ALTES_SUCHWORT_MERKEN));
  EXPECT_EQ(StoredText(form.get(), KEY_FAVORITEN), "alpha");
}

TEST_F(SearchBoxTest, SettingsSurviveTheFormMadeAgain) {
  {
    QListWidget* list = nullptr;
    auto form = ListForm(&list);
    Show(form.get());
    form->Bar->MenuItemCaseSensitiv()->trigger();
    form->Bar->MenuItemRueckwaerts()->trigger();
    Search(form->Bar, QStringLiteral("alpha"));
    EXPECT_EQ(list->currentRow(), 2);  // backwards: the last hit first
  }
  QListWidget* list = nullptr;
  auto form = ListForm(&list);
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  EXPECT_THAT(Ticks(bar), ElementsAre(false, true, true, false, true));
  EXPECT_EQ(bar->Text(), QStringLiteral("alpha"));
  EXPECT_THAT(bar->HistoryWords(), ElementsAre("alpha"));
  // The stored word is searched 500 ms later.
  EXPECT_TRUE(bar->TypingTimer()->isActive());
  EXPECT_EQ(bar->TypingTimer()->interval(), 500);
  EXPECT_TRUE(WaitFor([&] { return list->currentRow() == 2; }));
}

TEST_F(SearchBoxTest, WithoutRememberTheWordIsStoredEmpty) {
  {
    auto form = ListForm();
    Show(form.get());
    form->Bar->MenuItemAltesSuchWort()->trigger();
    Search(form->Bar, QStringLiteral("beta"));
    EXPECT_EQ(StoredText(form.get(), KEY_LAST_SEARCH_WORD), "");
    EXPECT_FALSE(StoredBool(form.get(), KEY_ALTES_SUCHWORT_MERKEN));
  }
  auto form = ListForm();
  Show(form.get());
  EXPECT_FALSE(form->Bar->MenuItemAltesSuchWort()->isChecked());
  EXPECT_EQ(form->Bar->Text(), QString());
  EXPECT_FALSE(form->Bar->TypingTimer()->isActive());
}

TEST_F(SearchBoxTest, HistoryKeepsThirtyWordsNewestFirst) {
  auto form = ListForm();
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  Search(bar, QStringLiteral("alpha"));
  Search(bar, QStringLiteral("beta"));
  Search(bar, QStringLiteral("alpha"));
  EXPECT_THAT(bar->HistoryWords(), ElementsAre("alpha", "beta"));
  QStringList captions;
  for (QAction* item : bar->HistoryMenu()->actions())
    captions.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
  EXPECT_THAT(captions, ElementsAre("[x]", "-", "alpha", "beta"));

  std::vector<QString> expected;
  for (int k = 1; k <= 31; ++k) {
    const QString word = QStringLiteral("w%1").arg(k);
    Search(bar, word);
    expected.insert(expected.begin(), word);
  }
  expected.resize(30);
  EXPECT_THAT(bar->HistoryWords(), ElementsAreArray(expected));
  QStringList stored;
  for (const QString& w : expected)
    stored.push_back(w);
  EXPECT_EQ(StoredText(form.get(), KEY_FAVORITEN), stored.join("\r\n").toStdString());
}

TEST_F(SearchBoxTest, HistoryWordsStoredOnceIgnoringCaseUnlessCaseCounts) {
  auto form = ListForm();
  Show(form.get());
  Search(form->Bar, QStringLiteral("Beta"));
  Search(form->Bar, QStringLiteral("beta"));
  EXPECT_THAT(form->Bar->HistoryWords(), ElementsAre("beta", "Beta"));
  EXPECT_EQ(StoredText(form.get(), KEY_FAVORITEN), "beta");
  form->Bar->MenuItemCaseSensitiv()->trigger();  // runs a step with "beta" again
  EXPECT_EQ(StoredText(form.get(), KEY_FAVORITEN), "beta\r\nBeta");
}

TEST_F(SearchBoxTest, HistoryWordWithAmpersandSurvives) {
  const QString word = QString::fromUtf8("Müller & Söhne");
  {
    auto form = ListForm();
    Show(form.get());
    Search(form->Bar, word);
    Search(form->Bar, QStringLiteral("beta"));
    Search(form->Bar, word);
    EXPECT_THAT(form->Bar->HistoryWords(), ElementsAre(word, "beta"));
    QAction* item = form->Bar->HistoryMenu()->actions().at(2);
    EXPECT_EQ(item->text(), QString::fromUtf8("Müller && Söhne"));  // shown as it is
    EXPECT_EQ(StoredText(form.get(), KEY_FAVORITEN), word.toStdString() + "\r\nbeta");
  }
  QListWidget* list = nullptr;
  auto form = ListForm(&list);
  form->Bar->MenuItemAltesSuchWort()->setChecked(false);
  Show(form.get());
  ASSERT_THAT(form->Bar->HistoryWords(), ElementsAre(word, "beta"));
  // Choosing it searches the word as it was.
  form->Bar->Set_AltesSuchWortMerken(false);
  form->Bar->HistoryMenu()->actions().at(2)->trigger();
  EXPECT_EQ(form->Bar->Text(), word);
  EXPECT_EQ(list->currentRow(), 3);
  EXPECT_EQ(StoredText(form.get(), KEY_FAVORITEN), word.toStdString() + "\r\nbeta");
  // "[x]" does nothing.
  form->Bar->HistoryMenu()->actions().at(0)->trigger();
  EXPECT_EQ(form->Bar->Text(), word);
}

TEST_F(SearchBoxTest, ClearStopsTheTypingTimer) {
  QListWidget* list = nullptr;
  auto form = ListForm(&list);
  Show(form.get());
  form->Bar->SetText(QStringLiteral("beta"));
  ASSERT_TRUE(form->Bar->TypingTimer()->isActive());
  form->Bar->Clear();
  EXPECT_FALSE(form->Bar->TypingTimer()->isActive());
  EXPECT_EQ(form->Bar->Edit(), nullptr);
  EXPECT_EQ(form->Bar->ToolBar(), nullptr);
  QTest::qWait(700);
  EXPECT_EQ(list->currentRow(), -1);
  form->Bar->Stop();  // nothing left to search with
  EXPECT_EQ(list->currentRow(), -1);
}

TEST_F(SearchBoxTest, EnterRunsOneStepTypingOneAfterAPause) {
  QListWidget* list = nullptr;
  auto form = ListForm(&list);
  form->Bar->MenuItemAltesSuchWort()->setChecked(false);
  Show(form.get());
  QApplication::setActiveWindow(form.get());
  QLineEdit* edit = form->Bar->Edit();
  edit->setFocus();

  QTest::keyClicks(edit, QStringLiteral("alp"));
  EXPECT_TRUE(form->Bar->TypingTimer()->isActive());
  EXPECT_EQ(list->currentRow(), -1);
  EXPECT_TRUE(WaitFor([&] { return list->currentRow() == 0; }));
  EXPECT_FALSE(form->Bar->TypingTimer()->isActive());

  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_TRUE(edit->hasFocus());  // the form's ENTER navigation left it alone
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(list->currentRow(), 0);
}

TEST_F(SearchBoxTest, OptionClicks) {
  QListWidget* list = nullptr;
  auto form = ListForm(&list);
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  Search(bar, QStringLiteral("alpha"));
  bar->Stop();
  ASSERT_EQ(list->currentRow(), 2);

  // Backwards: no step, and the next one is a new search.
  bar->MenuItemRueckwaerts()->trigger();
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(bar->Engine().LastVorlageStartPos(), 1);
  EXPECT_TRUE(StoredBool(form.get(), KEY_RUECKWAERTS_SUCHEN));
  bar->Stop();
  EXPECT_EQ(list->currentRow(), 2);
  bar->Stop();
  EXPECT_EQ(list->currentRow(), 0);

  // Whole words: a step at once, with the new hits.
  bar->MenuItemGanzeWoerter()->trigger();
  EXPECT_EQ(bar->Anz(), 1);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(StoredBool(form.get(), KEY_GANZE_WOERTER_SUCHEN));
  // The remember option: no step.
  bar->MenuItemAltesSuchWort()->trigger();
  EXPECT_FALSE(StoredBool(form.get(), KEY_ALTES_SUCHWORT_MERKEN));
  EXPECT_EQ(bar->Anz(), 1);
}

TEST_F(SearchBoxTest, CountLabelAndEditColours) {
  auto form = ListForm();
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  EXPECT_EQ(ChangeBrightness(clNavy, 220, TColor(0x010101)), kWordColor);
  Search(bar, QStringLiteral("alpha"));
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("(2)"));
  EXPECT_TRUE(bar->CountLabel()->isVisible());
  EXPECT_EQ(Color(bar->Edit()), kWordColor);
  // Inside the edit at its right end.
  const QRect label = bar->CountLabel()->geometry();
  EXPECT_EQ(label.right() + 1, bar->Edit()->width() - DpiScale(7));
  EXPECT_GE(label.top(), 0);
  EXPECT_LE(label.bottom(), bar->Edit()->height());

  Search(bar, QStringLiteral("zeta"));  // a miss, then a step without positions
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("(0)"));
  EXPECT_EQ(Color(bar->Edit()), kWordColor);
  Search(bar, QString());
  EXPECT_EQ(Color(bar->Edit()), clWindow);
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("(0)"));
}

TEST_F(SearchBoxTest, ResultsHintListsTheHits) {
  auto form = ListForm();
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  QToolButton* button = bar->SearchButton();
  auto hover = [&](QPoint At) {
    QMouseEvent move(QEvent::MouseMove, At, button->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(button, &move);
  };
  hover(QPoint(3, 3));
  EXPECT_TRUE(WaitFor([&] { return !bar->HintTimer()->isActive(); }));
  EXPECT_EQ(Hint(button), QString::fromUtf8("... Suche / Weitersuchen (ENTER) / Suchergebnisse."));
  Search(bar, QStringLiteral("alpha"));
  hover(QPoint(4, 4));
  EXPECT_TRUE(bar->HintTimer()->isActive());
  EXPECT_FALSE(ShowHint(button));
  EXPECT_TRUE(WaitFor([&] { return !bar->HintTimer()->isActive(); }));
  EXPECT_EQ(Hint(button), QStringLiteral("Suchergebnisse:  \r\n\r\nalpha\r\nalphabet"));
  EXPECT_TRUE(ShowHint(button));
}

// The results menu offers the first 56 hits, the results hint lists the first 45.
TEST_F(SearchBoxTest, ResultsMenuAndHintAreLimited) {
  auto form = MakeForm();
  auto* list = form->Target(new QListWidget);
  for (int k = 1; k <= 60; ++k)
    list->addItem(QStringLiteral("Zeile %1").arg(k));
  Show(form.get());
  Search(form->Bar, QStringLiteral("Zeile"));
  ASSERT_EQ(form->Bar->Anz(), 60);
  QMenu* menu = form->Bar->ResultsMenu();
  Q_EMIT menu->aboutToShow();
  ASSERT_EQ(menu->actions().size(), 56);
  EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("Zeile 56"));
  EXPECT_EQ(menu->actions().back()->data().toInt(), 55);  // position - 1

  QToolButton* button = form->Bar->SearchButton();
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &move);
  EXPECT_TRUE(WaitFor([&] { return !form->Bar->HintTimer()->isActive(); }));
  const QStringList lines = Hint(button).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 2 + 45);
  EXPECT_EQ(lines.back(), QStringLiteral("Zeile 45"));
}

// Enabling the bar reaches each of its parts.
TEST_F(SearchBoxTest, EnabledReachesEveryPart) {
  auto form = ListForm();
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  bar->setEnabledAll(false);
  EXPECT_FALSE(bar->enabled());
  for (QWidget* part :
       {static_cast<QWidget*>(bar->CountLabel()), bar->ToolBar(),
        static_cast<QWidget*>(bar->SearchButton()), static_cast<QWidget*>(bar->ClearButton()),
        static_cast<QWidget*>(bar->Edit())})
    EXPECT_TRUE(part->testAttribute(Qt::WA_ForceDisabled)) << part->objectName().toStdString();
  bar->setEnabledAll(true);
  EXPECT_TRUE(bar->Edit()->isEnabled());
}

TEST_F(SearchBoxTest, NoTargetChangesNothing) {
  auto form = MakeForm();
  Show(form.get());
  int changes = 0, reinits = 0;
  form->Bar->_OnChange = [&](QObject* Sender) {
    EXPECT_EQ(Sender, nullptr);
    ++changes;
  };
  form->Bar->_CanReInitDlg = [&](QObject* Sender) {
    EXPECT_EQ(Sender, form->Bar);
    ++reinits;
  };
  Search(form->Bar, QStringLiteral("alpha"));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(reinits, 0);
  EXPECT_EQ(Color(form->Bar->Edit()), clWindow);
  EXPECT_TRUE(form->Bar->HistoryWords().isEmpty());
  EXPECT_FALSE(form->Bar->CountLabel()->isVisible() &&
               form->Bar->CountLabel()->text() != QStringLiteral("(0)"));
  EXPECT_EQ(StoredText(form.get(), KEY_LAST_SEARCH_WORD), "alpha");  // step 1 still writes
  EXPECT_FALSE(Stored(form.get(), KEY_FAVORITEN));

  auto* list = form->Target(new QListWidget);
  list->addItems({"alpha"});
  Search(form->Bar, QStringLiteral("alpha"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(reinits, 1);
}

// Over an object tree the options offer the restricted result set, stored as a sixth value.
TEST_F(SearchBoxTest, RestrictedSetOptionForAnObjectTree) {
  auto form = MakeForm();
  auto* tree = form->Target(new TFakeLines({"alpha"}));
  tree->ObjectTree = true;
  form->Bar->Set_EingeschrSuchmenge(true);
  Show(form.get());
  QAction* item = form->Bar->MenuItemEingeschraenkt();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString::fromUtf8(kMenuEingeschraenkt));
  EXPECT_TRUE(item->isChecked());  // the default is the property's value
  EXPECT_EQ(form->Bar->OptionsMenu()->actions().back(), item);
  item->trigger();  // a step at once
  EXPECT_FALSE(form->Bar->_EingeschrSuchmenge());
  EXPECT_TRUE(Stored(form.get(), KEY_EINGESCHRAENKTE_SUCHMENGE));
  EXPECT_FALSE(StoredBool(form.get(), KEY_EINGESCHRAENKTE_SUCHMENGE));
  // Made again, the bar adds the item once.
  form->Bar->DestroyWnd();
  form->Bar->CreateWnd();
  EXPECT_EQ(form->Bar->OptionsMenu()->actions().count(item), 1);
}

// A step started on a base form can be broken off; the hits found until then are used.
TEST_F(SearchBoxTest, BreakStopsTheWalk) {
  static bool* flag = nullptr;
  static int frames = 0;
  TSearchUsrBreakHooks hooks;
  hooks.Start = [](QWidget*, bool* pUsrBreak, QWidget*, const char* Caption) {
    EXPECT_EQ(Caption, nullptr);
    flag = pUsrBreak;
    ++frames;
  };
  hooks.End = [] { --frames; };
  const TSearchUsrBreakHooks previous = SetSearchUsrBreakHooks(hooks);
  auto form = MakeForm();
  auto* grid = form->Target(new TStringGrid);
  grid->SetColCount(1);
  grid->SetRowCount(7);
  for (int r = 1; r < 7; ++r)
    grid->SetCells(0, r, QStringLiteral("a%1").arg(r));
  // ESC while row 3 is read.
  form->Bar->Set_ProcGetListName([](const QString& Name, QString& Text) {
    if (Name == QStringLiteral("a3") && flag) *flag = true;
    Text = Name;
    return true;
  });
  Show(form.get());
  Search(form->Bar, QStringLiteral("a"));
  EXPECT_THAT(form->Bar->Engine().Results().Positions(), ElementsAre(1, 2, 3));
  EXPECT_EQ(frames, 0);
  EXPECT_FALSE(form->Bar->bIsUsrBreak());

  // Without a base form there is nothing to break off with.
  SetApplicationMainForm(nullptr);
  QWidget host;
  auto* bar = new TrhSearchBox(&host);
  bar->Set_SearchInObj(grid);
  flag = nullptr;
  Search(bar, QStringLiteral("a"));
  EXPECT_EQ(flag, nullptr);
  EXPECT_EQ(bar->Anz(), 6);
  SetSearchUsrBreakHooks(previous);
}

// ESC in the form during a step stops the walk through the framework's user break.
TEST_F(SearchBoxTest, EscDuringTheWalkStopsIt) {
  QListWidget* list = nullptr;
  auto form = ListForm(&list);
  form->Bar->MenuItemAltesSuchWort()->setChecked(false);
  Show(form.get());
  QApplication::setActiveWindow(form.get());
  form->Bar->Edit()->setFocus();
  Search(form->Bar, QStringLiteral("a"));
  EXPECT_EQ(form->Bar->Anz(), 3);
  // Pending when the walk begins: the user break lets it through.
  QCoreApplication::postEvent(form->Bar->Edit(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  Search(form->Bar, QStringLiteral("l"));
  EXPECT_EQ(form->Bar->Anz(), 0);
  EXPECT_TRUE(form->Bar->SearchButton()->isEnabled());
  EXPECT_EQ(UsrBreakDepth(), 0);
  Search(form->Bar, QStringLiteral("et"));  // the next step runs to the end again
  EXPECT_EQ(form->Bar->Anz(), 2);
}

// A form without a name keeps nothing of its own: the program's main form takes the values.
TEST_F(SearchBoxTest, UnnamedFormLeavesTheSettingsToTheMainForm) {
  TFormPtr<TZolm_Allgemein> main(CreateForm<TZolm_Allgemein>(nullptr));
  SetApplicationMainForm(main.get());
  auto form = ListForm();
  form->setObjectName(QString());
  Show(form.get());
  EXPECT_EQ(form->Bar->GetParentWindowAsZolmDlg(), main.get());
  Search(form->Bar, QStringLiteral("beta"));
  EXPECT_EQ(StoredText(main.get(), KEY_LAST_SEARCH_WORD), "beta");
  EXPECT_FALSE(Stored(form.get(), KEY_LAST_SEARCH_WORD));
}

TEST_F(SearchBoxTest, WithoutANamedBaseFormNothingIsStored) {
  QWidget host;
  host.resize(300, 100);
  auto* bar = new TrhSearchBox(&host);
  bar->setObjectName(QStringLiteral("SB"));
  auto* list = new QListWidget(&host);
  list->addItems({"alpha"});
  bar->Set_SearchInObj(list);
  host.show();
  QApplication::processEvents();
  EXPECT_EQ(bar->GetParentWindowAsZolmDlg(), nullptr);
  EXPECT_TRUE(bar->MenuItemAltesSuchWort()->isChecked());
  Search(bar, QStringLiteral("alpha"));
  EXPECT_EQ(list->currentRow(), 0);
  // Any base form made now finds no values of this bar.
  auto form = MakeForm();
  EXPECT_FALSE(form->RegValueExists("SBKEY_LAST_SEARCH_WORD", true));
  TSelfReg* reg = SelfRegGlobal;
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->GetKey("SBKEY_LAST_SEARCH_WORD", std::string("<none>")), "<none>");
}

TEST_F(SearchBoxTest, Layout) {
  auto form = ListForm();
  SetHeight(form->Bar, 40);
  Show(form.get());
  TrhSearchBox* bar = form->Bar;
  const int B = bar->ClearButton()->width() + bar->SearchButton()->width();
  EXPECT_TRUE(bar->ToolBar()->isVisible());
  EXPECT_EQ(bar->height(), DpiScale(3) + bar->SearchButton()->height());
  EXPECT_EQ(bar->EditPanel()->width(), bar->width() - B - DpiScale(1) - 2 * DpiScale(1));
  EXPECT_EQ(bar->EditPanel()->geometry().right(), bar->width() - 1);
  // Wider: the edit takes the rest.
  form->resize(600, 300);
  QApplication::processEvents();
  EXPECT_EQ(bar->EditPanel()->width(), bar->width() - B - DpiScale(1) - 2 * DpiScale(1));
  // The buttons do not overlap and sit left of the edit.
  EXPECT_LE(bar->ClearButton()->geometry().right(), bar->SearchButton()->geometry().left());
  EXPECT_LT(bar->SearchButton()->geometry().right(), bar->EditPanel()->geometry().left());
}

TEST_F(SearchBoxTest, NarrowBarShowsNothingUntilMadeAgain) {
  auto form = ListForm();
  SetAlign(form->Bar, alLeft);
  SetWidth(form->Bar, 6);
  Show(form.get());
  EXPECT_FALSE(form->Bar->ToolBar()->isVisible());
  SetWidth(form->Bar, 300);
  QApplication::processEvents();
  EXPECT_FALSE(form->Bar->ToolBar()->isVisible());
  form->Bar->DestroyWnd();
  form->Bar->CreateWnd();
  EXPECT_TRUE(form->Bar->ToolBar()->isVisible());
}

// The bar over a list, rendered offscreen; the picture is kept in the sandbox to be looked at.
TEST_F(SearchBoxTest, RenderToPng) {
  QListWidget* list = nullptr;
  auto form = ListForm(&list);
  SetBounds(form.get(), 100, 100, 360, 140);  // away from the pointer at 0, 0
  form->Bar->MenuItemAltesSuchWort()->setChecked(false);
  Show(form.get());
  Search(form->Bar, QStringLiteral("alpha"));
  QApplication::processEvents();
  const qreal dpr = form->devicePixelRatioF();
  const QString file = SandboxFile(dpr > 1 ? "search_bar_125.png" : "search_bar_100.png");
  const QImage img = form->grab().toImage();
  ASSERT_TRUE(img.save(file, "PNG"));
  EXPECT_EQ(img.width(), qRound(form->width() * dpr));
  // The edit's colour for a present word shows left of the count.
  const QPoint inEdit = form->Bar->Edit()->mapTo(form.get(), QPoint(4, 4));
  EXPECT_EQ(QColor(img.pixel(int((inEdit.x() + 0.5) * dpr), int((inEdit.y() + 0.5) * dpr))),
            ColorToQColor(kWordColor));
}

}  // namespace
