// The base form's life cycle: two-phase creation, destruction with the placement stored once,
// the owner window, modality, message boxes, help, hints, the data state, dropped files and the
// walk to the form of a component.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/ui/ReduceControl.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclImageList.h"
#include "base/ui/rhZolmGraphicHintWindow.h"
#include "tests/base/ui/form/FormTestSupport.h"
#include "tests/support/CaptureSink.h"

using ::testing::ElementsAre;

// A form that takes dropped files: it records what it is offered.
class TDropForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  // Creation goes through the base form unchanged; the drop test below expects a form built this
  // way to accept drops, while a plain TLifeForm does not.
  explicit TDropForm(QWidget* Main) : TZolm_Allgemein(Main) {}
  // Answering true is the only difference from the plain form, and it is what makes this form a
  // drop target.
  bool QuestionEnableDropFiles() override { return true; }
  // Records each offered path in order and takes every one; the drop test expects only the local
  // files to arrive here, so the web URL in the same drop is never offered.
  bool SetFileToComponent(const std::string& FileName) override {
    Offered.push_back(FileName);
    return true;
  }
  // Counted so the drop test can check it runs exactly once per drop, after all files were
  // offered.
  void AfterDropFiles() override { ++AfterDrops; }

  // Paths in the order they were offered, compared as whole strings by the drop test.
  std::vector<std::string> Offered;
  int AfterDrops = 0;
};

namespace {

using FormLife = FormTest;

// CreateForm must leave exactly one log line for the whole creation, a form that reports itself as
// created and scaled, and the form name as its object name.
TEST_F(FormLife, FactoryBuildsTheDesignThenRunsFormCreateThenAfterConstruction) {
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  EXPECT_THAT(LifeLog(), ElementsAre("create LifeForm rco scaling"));
  EXPECT_TRUE(form->Created());
  EXPECT_EQ(form->ScaleState(), ssScaled);
  EXPECT_EQ(form->FormName(), "LifeForm");
  EXPECT_EQ(form->objectName(), QStringLiteral("LifeForm"));

  // The inherited design.
  EXPECT_EQ(form->width(), 498);
  EXPECT_EQ(form->height(), 323);
  EXPECT_EQ(Color(form.get()), clBtnFace);
  EXPECT_EQ(form->font().family(), QStringLiteral("Microsoft Sans Serif"));
  EXPECT_EQ(form->font().pointSize(), 8);
  EXPECT_TRUE(form->KeyPreview());
  // Asserted rather than expected, because the checks after it dereference Panel.
  ASSERT_NE(form->Panel, nullptr);
  EXPECT_EQ(form->Panel->objectName(), QStringLiteral("Panel"));
  EXPECT_EQ(Align(form->Panel), alClient);
  EXPECT_EQ(form->Panel->BevelOuter(), bvNone);
  EXPECT_EQ(form->Panel->BevelInner(), bvNone);
  // With alClient the panel covers the whole client rect of the form.
  EXPECT_EQ(form->Panel->geometry(), form->rect());
  EXPECT_EQ(form->ImageListReduceHor->Count(), 2);
  EXPECT_EQ(form->ImageListReduceVert->Count(), 2);
  EXPECT_EQ(form->TimerForeground->interval(), 500);
  // The timer comes with its interval set but is not started by creation.
  EXPECT_FALSE(form->TimerForeground->isActive());
  EXPECT_EQ(form->ReduceControl()->Control(), form.get());
  EXPECT_EQ(form->AlphaBlendValue(), 255);
  EXPECT_EQ(form->ToolbarWidth(), 498);
  EXPECT_FALSE(form->IsAutoMode());
  EXPECT_FALSE(form->IsClosing());
  EXPECT_EQ(form->hModel(), 0);
  // The placement was looked up: the form key exists with its first-use stamp.
  EXPECT_TRUE(StoredRaw(FormKey(form.get()), "FrmInit").has_value());
}

// A scaling rule that fails on every component named "Edit", while it is added.
class TFailingScaleRule {
 public:
  // Adding in the constructor and removing in the destructor limits the rule to the lifetime of
  // one object, so no other form or test sees it.
  TFailingScaleRule() { AddScaleRule(&Fail); }
  ~TFailingScaleRule() { RemoveScaleRule(&Fail); }
  TFailingScaleRule(const TFailingScaleRule&) = delete;
  TFailingScaleRule& operator=(const TFailingScaleRule&) = delete;

 private:
  // Only the component named "Edit" fails; setting LastScaleStep first is what puts "<Probe>" as
  // the step into the first report expected by the test.
  static void Fail(QWidget* /*Control*/, QObject* Component) {
    if (Component->objectName() != QStringLiteral("Edit")) return;
    LastScaleStep = "<Probe>";
    throw std::runtime_error("kein Bild");
  }
};

TEST_F(FormLife, AFailedScalingIsReportedOnceByAfterConstructionAndTheFormStaysUsable) {
  SetScreenPpi(120);  // at 96 nothing is scaled
  TFormPtr<TLifeForm> form;
  {
    // The rule exists only inside this block, so it is gone again before the checks and before the
    // form is destroyed.
    const TFailingScaleRule rule;
    form.reset(CreateForm<TLifeForm>(nullptr));
  }
  // The walk shows each level once; the form's report carries the message the walk passed on.
  EXPECT_THAT(CapturedTexts(),
              ElementsAre("ScaleComponents: [Panel/Edit] <Probe> kein Bild",
                          "ScaleComponents: [LifeForm/Panel] <ScaleComponents> kein Bild (Stack)",
                          "TZolm_Allgemein.AfterConstruction: kein Bild (Stack)"));
  ClearCapturedReports();  // from here on nothing more may be reported
  EXPECT_EQ(form->ScaleState(), ssScaled);
  EXPECT_TRUE(form->Created());
  // The control the rule failed on still holds its text, so the failed scaling did not stop the
  // rest of the construction.
  EXPECT_EQ(form->Edit->text(), QStringLiteral("lebt"));
  ShowActive(form.get());
  EXPECT_TRUE(form->VisibleState());
  form->hide();
  form.reset();
  // Destruction adds exactly one log line, and the edit's text "lebt" is still readable there, so
  // the children are alive when the chain runs.
  EXPECT_THAT(LifeLog(), ElementsAre("create LifeForm rco scaling", "destroy LifeForm lebt rco"));
}

// Building the form directly, without CreateForm, runs none of the creation steps: no log line,
// not created, not scaled.
TEST_F(FormLife, ConstructionAloneIsUnscaledAndNotCreated) {
  TLifeForm form(nullptr);
  EXPECT_EQ(form.ScaleState(), ssUnScaled);
  EXPECT_FALSE(form.Created());
  EXPECT_TRUE(LifeLog().empty());
}

TEST_F(FormLife, DoDestroyRunsTheChainOnceWithChildrenAliveAndStoresThePlacementOnce) {
  TLifeForm* form = CreateForm<TLifeForm>(nullptr);
  SetBounds(form, 40, 50, 400, 300);
  const std::string key = FormKey(form);
  // The first DoDestroy runs the destroy chain and writes the placement, here Left 40 and Width
  // 400 from the bounds set above.
  form->DoDestroy();
  EXPECT_THAT(LifeLog(), ElementsAre("create LifeForm rco scaling", "destroy LifeForm lebt rco"));
  EXPECT_EQ(StoredInt(key, "Left"), 40);
  EXPECT_EQ(StoredInt(key, "Width"), 400);
  // After DoDestroy the reduce control is released and the form no longer counts among the
  // application's base forms.
  EXPECT_EQ(form->ReduceControl(), nullptr);
  EXPECT_TRUE(ApplicationBaseForms().empty());

  // Stored once: a value changed behind the form's back stays through a second DoDestroy and the
  // delete.
  StoreInt(key, "Left", 999);
  // Moving the form to Left 70 proves the second DoDestroy and the delete do not store again: the
  // stored value stays 999, not 70.
  SetBounds(form, 70, 50, 400, 300);
  form->DoDestroy();
  delete form;
  EXPECT_EQ(StoredInt(key, "Left"), 999);
  // Still two log lines: neither the second DoDestroy nor the delete ran the destroy chain again.
  EXPECT_EQ(LifeLog().size(), 2u);
}

// Deleting without DoDestroy still stores the placement (Left 33, Height 310) and still removes
// the form from the base forms.
TEST_F(FormLife, PlainDeleteIsSafeAndKeepsThePlacementUnderTheClassMade) {
  TLifeForm* form = CreateForm<TLifeForm>(nullptr);
  SetBounds(form, 33, 44, 410, 310);
  const std::string key = FormKey(form);
  delete form;
  EXPECT_EQ(StoredInt(key, "Left"), 33);
  EXPECT_EQ(StoredInt(key, "Height"), 310);
  // The key is built from the class that was made, not from the base class name, so no key under
  // the base name may appear.
  EXPECT_FALSE(KeyExists(std::string(kAppKey) + "Zolm_Allgemein"));
  EXPECT_TRUE(ApplicationBaseForms().empty());
}

// With WA_DeleteOnClose the close only schedules deletion; the whole create and destroy chain must
// still appear once each.
TEST_F(FormLife, CloseOfADeleteOnCloseFormRunsTheWholeChain) {
  QPointer<TLifeForm> form = CreateForm<TLifeForm>(nullptr);
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->show();
  EXPECT_TRUE(form->VisibleState());
  form->close();
  EXPECT_FALSE(form->VisibleState());
  // Qt queues the deletion as a deferred delete, so without flushing it here the QPointer would
  // still point at the form.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_THAT(LifeLog(), ElementsAre("create LifeForm rco scaling", "destroy LifeForm lebt rco"));
}

// The log order shows the owner's chain runs before the owned form's.
TEST_F(FormLife, OwnedFormsEndAfterTheirOwner) {
  TLifeForm* owner = CreateForm<TLifeForm>(nullptr);
  owner->setObjectName(QStringLiteral("Owner"));
  QPointer<TLifeForm> owned = CreateForm<TLifeForm>(owner);
  owned->setObjectName(QStringLiteral("Owned"));
  LifeLog().clear();
  // FreeForm takes the pointer by reference and clears it, as the next check shows; the owned form
  // goes with its owner.
  FreeForm(owner);
  EXPECT_EQ(owner, nullptr);
  EXPECT_TRUE(owned.isNull());
  EXPECT_THAT(LifeLog(), ElementsAre("destroy Owner lebt rco", "destroy Owned lebt rco"));
}

// A form created without parent gets the main form as transient parent of its window, the same as
// a form created with the main form as parent.
TEST_F(FormLife, TheMainFormOwnsTheWindowsOfFormsWithoutParent) {
  TFormPtr<TMainForm> main(CreateForm<TMainForm>(nullptr));
  main->show();
  TFormPtr<TLifeForm> free(CreateForm<TLifeForm>(nullptr));
  TFormPtr<TLifeForm> owned(CreateForm<TLifeForm>(main.get()));
  free->show();
  owned->show();
  ASSERT_NE(free->windowHandle(), nullptr);
  EXPECT_EQ(free->windowHandle()->transientParent(), main->windowHandle());
  EXPECT_EQ(owned->parentWidget(), main.get());
  EXPECT_EQ(owned->windowHandle()->transientParent(), main->windowHandle());
  EXPECT_EQ(main->windowHandle()->transientParent(), nullptr);
  // CreateParams reports the main form as window parent of the form that was created without one.
  TZolm_Allgemein::TCreateParams params;
  free->CreateParams(params);
  EXPECT_EQ(params.WndParent, main.get());
  free->hide();
  owned->hide();
  main->hide();
}

// HasModal is true for the modal form and for the forms it owns, and false for an unrelated form.
TEST_F(FormLife, HasModalFollowsTheOwners) {
  TFormPtr<TMainForm> owner(CreateForm<TMainForm>(nullptr));
  TFormPtr<TLifeForm> owned(CreateForm<TLifeForm>(owner.get()));
  TFormPtr<TLifeForm> other(CreateForm<TLifeForm>(nullptr));
  struct {
    const char* state;
    bool owner;
    bool owned;
    bool other;
  } const expected[] = {{"nothing shown", false, false, false},
                        {"owner shown modally", true, true, false},
                        {"owner hidden again", false, false, false}};
  // Step 0 checks the untouched state, step 1 opens the owner modally, step 2 hides it again; each
  // step is compared with the row of the same index.
  for (int step = 0; step < 3; ++step) {
    if (step == 1) owner->open();  // window-modal, without a nested loop
    if (step == 2) owner->hide();
    const auto& e = expected[step];
    EXPECT_EQ(owner->HasModal(), e.owner) << e.state;
    EXPECT_EQ(owned->HasModal(), e.owned) << e.state;
    EXPECT_EQ(other->HasModal(), e.other) << e.state;
    // CanTip does not depend on any of the three modal states.
    EXPECT_TRUE(owned->CanTip()) << e.state;
  }
  other->show();  // shown, not modal
  EXPECT_FALSE(other->HasModal());
  other->hide();
}

// The hook lambda captures nothing, so it reaches the form and the recorded states through these
// globals.
TZolm_Allgemein* gBoxForm = nullptr;
std::vector<bool> gOutsideDuringBox;

TEST_F(FormLife, ShowMessageMarksTheFormOutsideWhileTheBoxIsOpen) {
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  gBoxForm = form.get();
  // The previous hook is kept and put back at the end, so later tests get the normal message box.
  const TMessageBoxHook old = SetMessageBoxHook([](const QString& Text) {
    TBoxCapture::Shown().push_back(Text);
    gOutsideDuringBox.push_back(gBoxForm->IsInDataState(dsOutside));
  });
  // Run once with dsOutside clear and once with it already set before the box is shown.
  for (const bool before : {false, true}) {
    gOutsideDuringBox.clear();
    TBoxCapture::Shown().clear();
    if (before) form->IncludeDataState(dsOutside);
    // Only the first text reaches the box, as the expected list shows; the second argument does
    // not appear.
    form->showmessage("Größe prüfen", "ignoriert");
    EXPECT_THAT(TBoxCapture::Shown(), ElementsAre(QString::fromUtf8("Größe prüfen"))) << before;
    // Inside the box the form is always marked outside.
    EXPECT_THAT(gOutsideDuringBox, ElementsAre(true)) << before;
    // After the box the flag is back to what it was before, so a form already outside stays
    // outside rather than being cleared.
    EXPECT_EQ(form->IsInDataState(dsOutside), before);
  }
  SetMessageBoxHook(old);
  gBoxForm = nullptr;
}

TEST_F(FormLife, DataStateIsASetOfThree) {
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  // The whole set of states fits into a single byte.
  static_assert(sizeof(TDataState) == 1);
  EXPECT_TRUE(form->DataState().Empty());
  form->IncludeDataState(dsReading);
  form->IncludeDataState(dsSaving);
  // Including a state twice changes nothing; the set still holds each state once.
  form->IncludeDataState(dsSaving);
  EXPECT_EQ(form->DataState(), (TDataState{dsReading, dsSaving}));
  form->ExcludeDataState(dsReading);
  EXPECT_FALSE(form->IsInDataState(dsReading));
  EXPECT_TRUE(form->IsInDataState(dsSaving));
  EXPECT_FALSE(form->IsInDataState(dsOutside));
  // Beyond the range: ignored, never contained.
  const auto beyond = static_cast<TDataStates>(7);
  // A value outside the enumerated states is neither added nor reported as contained, and the set
  // keeps dsSaving only.
  form->IncludeDataState(beyond);
  EXPECT_FALSE(form->IsInDataState(beyond));
  EXPECT_EQ(form->DataState(), (TDataState{dsSaving}));
}

// One call of the recording opener, with the application's help file and the form's handler state
// as seen during the call.
struct THelpCall {
  QWidget* Form;
  std::string File;
  uint32_t Command;
  int32_t Context;
  std::string AppFileDuring;
  bool HandlerDuring;
};
std::vector<THelpCall> gHelpCalls;
bool gHelpThrows = false;

// Returns 42 when it does not throw, so a result of 42 from RunHelp shows that the opener's return
// value is passed through.
int32_t RecordingHelp(QWidget* Form, const std::string& HelpFile, uint32_t Command,
                      int32_t Context) {
  auto* base = qobject_cast<TZolm_Allgemein*>(Form);
  gHelpCalls.push_back(
      {Form, HelpFile, Command, Context, ApplicationHelpFile(), base && base->HelpHandlerActive()});
  if (gHelpThrows) throw std::runtime_error("viewer broken");
  return 42;
}

TEST_F(FormLife, HelpGoesToTheOpenerWithTheRightCommand) {
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  const TRunHelpHook old = SetRunHelpHook(&RecordingHelp);
  SetApplicationHelpFile("programm.chm");
  EXPECT_TRUE(form->HelpHandlerActive());
  struct {
    std::string file;
    int32_t context;
    bool throws;
    int32_t result;
    uint32_t command;  // 0: the opener is not called
    const char* report;
  } const cases[] = {
      {"hilfe.chm", 1000, false, 42, HELP_CONTEXT, nullptr},
      {"hilfe.chm", 4711, false, 42, HELP_CONTEXT, nullptr},
      {"hilfe.chm", 999, false, 42, HELP_CONTEXTPOPUP, nullptr},
      {"hilfe.chm", -3, false, 42, HELP_CONTEXTPOPUP, nullptr},
      {"", 1000, false, 0, 0, "Run_Help_Context: no helpfile defined"},
      {"hilfe.chm", 0, false, 0, 0, "Run_Help_Context: no helpcontext defined"},
      {"hilfe.chm", 1000, true, 0, HELP_CONTEXT, "Run_Help_Context: viewer broken"},
  };
  // Traced cases: context 1000 or 4711 gives HELP_CONTEXT, 999 and -3 give HELP_CONTEXTPOPUP; an
  // empty file or context 0 gives 0 with a report and no call; a throwing opener gives 0 and a
  // report carrying its message.
  for (const auto& c : cases) {
    gHelpCalls.clear();
    gHelpThrows = c.throws;
    EXPECT_EQ(form->RunHelp(c.file, c.context), c.result) << c.file << " " << c.context;
    if (c.command) {
      ASSERT_EQ(gHelpCalls.size(), 1u);
      EXPECT_EQ(gHelpCalls[0].Form, form.get());
      EXPECT_EQ(gHelpCalls[0].File, c.file);
      EXPECT_EQ(gHelpCalls[0].Command, c.command);
      EXPECT_EQ(gHelpCalls[0].Context, c.context);
      // While the help runs: the application's help file is the form's, its handler is off.
      EXPECT_EQ(gHelpCalls[0].AppFileDuring, c.file);
      EXPECT_FALSE(gHelpCalls[0].HandlerDuring);
    } else {
      EXPECT_TRUE(gHelpCalls.empty());
    }
    // Reports are taken and cleared on each pass, so each case is judged on its own reports only.
    const auto reports = CapturedReports();
    ClearCapturedReports();
    if (c.report) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].Text, c.report);
      EXPECT_TRUE(reports[0].ViaReportException);  // the crash reporter sees it
    } else {
      EXPECT_TRUE(reports.empty());
    }
    // Back afterwards, also after a failure.
    EXPECT_EQ(ApplicationHelpFile(), "programm.chm");
    EXPECT_TRUE(form->HelpHandlerActive());
  }
  gHelpThrows = false;

  // The help button: the form's help key, topic 1000.
  gHelpCalls.clear();
  // Before a help key is set, the help button has no file and reports that through the same
  // message as an empty file.
  form->HelpClick();
  EXPECT_THAT(TakeReports(), ElementsAre("Run_Help_Context: no helpfile defined"));
  form->SetGVHelpKey("formular.chm");
  form->HelpClick();
  ASSERT_EQ(gHelpCalls.size(), 1u);
  EXPECT_EQ(gHelpCalls[0].File, "formular.chm");
  EXPECT_EQ(gHelpCalls[0].Context, 1000);

  // The default opener does nothing for a file that is not there.
  SetRunHelpHook(nullptr);
  // With no hook the default opener is used; for a file that does not exist it returns 0.
  EXPECT_EQ(Run_Help_Context(form.get(), (Dir() / "fehlt.chm").string(), 1000), 0);
  SetRunHelpHook(old);
  SetApplicationHelpFile("");

  bool callHelp = true;
  // FormHelp answers false and also clears callHelp, so the caller's help call is suppressed.
  EXPECT_FALSE(form->FormHelp(1, 0, callHelp));
  EXPECT_FALSE(callHelp);
}

TEST_F(FormLife, HintsArePaintedTheStandardWay) {
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  int32_t height = -1;
  int32_t width = -1;
  // With null arguments the extra size is reset to 0 from the -1 it came in with.
  form->DrawHintExtra(nullptr, nullptr, height, width);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(width, 0);
  std::string text = "Zeile eins\nZeile zwei";
  // Called without a window, PaintHint still answers true.
  EXPECT_TRUE(form->PaintHint(nullptr, text));  // activation: the form takes the hint

  // Freshly activated at 1 x 1, the standard painting grows the window around the text.
  TZolmGraphicHintWindow window(form.get());
  // Starting at 1 x 1 makes any growth from painting the two lines measurable.
  window.SetHintBounds(QRect(20, 20, 1, 1));
  EXPECT_TRUE(form->PaintHint(&window, text));
  EXPECT_GT(window.width(), 12);
  EXPECT_GT(window.height(), 12);
  // A single blank is no hint: nothing grows.
  TZolmGraphicHintWindow blank(form.get());
  blank.SetHintBounds(QRect(20, 20, 1, 1));
  std::string space = " ";
  // A text of one blank is accepted but paints nothing, so the window keeps its width of 1.
  EXPECT_TRUE(form->PaintHint(&blank, space));
  EXPECT_EQ(blank.width(), 1);
}

TEST_F(FormLife, GetSomeMamaFormWalksUpToTheFirstBaseForm) {
  TFormPtr<TLifeForm> form(CreateForm<TLifeForm>(nullptr));
  // The timer's parent is a control, not the form, so the walk must pass through the control's
  // parents to reach the form.
  auto* timer = new QTimer(form->Edit);  // a component owned by a control
  // The dialog has the form as parent but is a window of its own; the walk stops there, so its
  // edit finds no base form.
  QDialog plain(form.get());             // a window of its own, owned by the form
  auto* plainEdit = new QLineEdit(&plain);
  struct {
    const char* what;
    QObject* start;
    TZolm_Allgemein* expected;
  } const cases[] = {{"the form itself", form.get(), form.get()},
                     {"a control on its panel", form->Edit, form.get()},
                     {"the panel", form->Panel, form.get()},
                     {"a component owned by a control", timer, form.get()},
                     {"the form's timer", form->TimerForeground, form.get()},
                     {"a control of another window", plainEdit, nullptr},
                     {"nothing", nullptr, nullptr}};
  for (const auto& c : cases)
    EXPECT_EQ(GetSomeMamaForm(c.start), c.expected) << c.what;
}

TEST_F(FormLife, DroppedFilesAreOfferedOneByOneThenAfterDropFilesOnce) {
  TFormPtr<TLifeForm> plain(CreateForm<TLifeForm>(nullptr));
  // A form that does not override the drop questions refuses drops and refuses every file.
  EXPECT_FALSE(plain->QuestionEnableDropFiles());
  EXPECT_FALSE(plain->acceptDrops());
  EXPECT_FALSE(plain->SetFileToComponent("/tmp/a.txt"));

  TFormPtr<TDropForm> form(CreateForm<TDropForm>(nullptr));
  EXPECT_TRUE(form->acceptDrops());
  QMimeData mime;
  // Three URLs, of which the middle one is not a local file.
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/daten/eins.txt")),
                QUrl(QStringLiteral("https://example.org/zwei.txt")),
                QUrl::fromLocalFile(QStringLiteral("/daten/drei.bmp"))});
  // As the window system delivers a drop: to the window, entered first.
  form->show();
  // Sent to the window, not the widget, as the window system delivers it; the enter must be
  // accepted before the drop is sent.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->windowHandle(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->windowHandle(), &drop);
  form->hide();
  // Only the two local paths are offered, in their order in the drop, and AfterDropFiles follows
  // once.
  EXPECT_THAT(form->Offered, ElementsAre("/daten/eins.txt", "/daten/drei.bmp"));
  EXPECT_EQ(form->AfterDrops, 1);

  // Each filter is a list of description and pattern pairs separated by "|"; the cases show that
  // the extension is compared without regard to case, that a pattern without a following "|"
  // matches nothing, and that a file whose last path part has no extension never matches.
  struct {
    const char* filter;
    const char* file;
    bool valid;
  } const cases[] = {{"Text (*.txt)|*.txt|Alle (*.*)|*.*", "brief.txt", true},
                     {"Text (*.txt)|*.txt", "brief.txt", false},  // no "|" after the last
                     {"Bilder|*.bmp;*.jpg|", "foto.jpg", true},
                     {"Bilder|*.bmp;*.jpg|", "foto.bmp", false},
                     {"Text (*.TXT)|*.TXT|", "brief.txt", true},
                     {"Text (*.txt)|*.txt|", "BRIEF.TXT", true},
                     {"Text (*.txt)|*.txt|", "/ordner.txt/ohne", false},
                     {"Text (*.txt)|*.txt|", "ohne", false}};
  for (const auto& c : cases)
    EXPECT_EQ(plain->IsValidFilenameForControl(nullptr, c.filter, c.file), c.valid)
        << c.filter << " " << c.file;
}

}  // namespace

#include "FormLifeTest.moc"
