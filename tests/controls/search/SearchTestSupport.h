#pragma once
// What the search tests share: a fake target (numbered lines of text) with its adapter, a view
// that records what the engine shows, and a fixture with a base form holding a search bar named
// "SB" over a target of the test's choice.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/core/SelfRegistry.h"
#include "base/ui/BaseFormList.h"
#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/DpiSkalierung.h"
#include "base/ui/SelfRegistryForms.h"
#include "base/ui/VclControl.h"
#include "base/ui/VclPanels.h"
#include "controls/search/SearchTarget.h"
#include "controls/search/rhSearchBox.h"
#include "controls/search/rhSearchEngine.h"
#include "tests/base/ui/UiTestApp.h"
#include "tests/support/BoxCapture.h"
#include "tests/support/RegistryFixture.h"

// --- the fake target ---

// A widget that stands for a control with numbered lines; the fake kind below searches it.
class TFakeLines : public QWidget {
 public:
  explicit TFakeLines(std::vector<QString> Texts) : Lines(std::move(Texts)) {}
  std::vector<QString> Lines;
  std::vector<int32_t> Selected;  // every select(p), in order
  int32_t Current = 0;            // the position selected last (0: none)
  int ReInits = 0;
  int Walks = 0;  // searches of lines
  bool ObjectTree = false;
};

class TFakeTarget final : public TSearchTarget {
 public:
  TFakeTarget(TSearchEngine& Engine, TFakeLines* Lines)
      : TSearchTarget(Engine, Lines, "TFake"), FLines(Lines) {}
  void Select(int32_t P) override {
    FLines->Selected.push_back(P);
    FLines->Current = P;
  }
  void ReInit() override { ++FLines->ReInits; }
  bool IsObjectTree() const override { return FLines->ObjectTree; }

 protected:
  void WalkLines(int32_t S, bool Wildcard, const TLineVisitor& Visit) override {
    ++FLines->Walks;
    TSearchTarget::WalkLines(S, Wildcard, Visit);
  }
  int32_t LineCount() const override { return int32_t(FLines->Lines.size()); }
  bool LineText(int32_t Line, bool, QString& Text) const override {
    Text = FLines->Lines[size_t(Line)];
    return true;
  }
  bool PositionText(int32_t P, QString& Text) override {
    if (P < 1 || P > LineCount()) return false;
    Text = FLines->Lines[size_t(P - 1)];
    return true;
  }
  bool IsCurrentPosition(int32_t P) const override { return P == FLines->Current; }
  void DoGotoLine(int32_t I) override { FLines->Current = I + 1; }

 private:
  TFakeLines* FLines;
};

// Registers the fake kind once (a kind of a later unit, as the object tree will be).
inline void RegisterFakeKind() {
  static const bool done = [] {
    TSearchEngine::AddSearchTargetKind(
        [](QWidget* Control, TSearchEngine& Engine) -> std::unique_ptr<TSearchTarget> {
          if (auto* lines = dynamic_cast<TFakeLines*>(Control))
            return std::make_unique<TFakeTarget>(Engine, lines);
          return nullptr;
        });
    return true;
  }();
  (void)done;
}

// --- the recording view ---

class TRecordingView final : public ISearchView {
 public:
  QString Text;
  std::vector<TColor> Colors;
  std::vector<int32_t> Counts;
  std::vector<QString> History;
  int BreakAfter = -1;  // IsUsrBreak turns true at this call (0-based); -1 never
  int BreakCalls = 0;

  QString EditText() const override { return Text; }
  void SetEditColor(TColor Color) override { Colors.push_back(Color); }
  void ShowCount(int32_t Count) override { Counts.push_back(Count); }
  void AddPositiveSearchWord(const QString& Word) override { History.push_back(Word); }
  bool IsUsrBreak() override { return BreakAfter >= 0 && BreakCalls++ >= BreakAfter; }
  QObject* Sender() override { return nullptr; }
};

// --- forms with a search bar ---

// A form with the bar "SB" on top; the target is added by the test.
class TSuchForm : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TSuchForm(QWidget* Main) : TZolm_Allgemein(Main) {
    SetBounds(this, 0, 0, 420, 300);
    Bar = new TrhSearchBox(Panel);
    Bar->setObjectName(QStringLiteral("SB"));
    SetAlign(Bar, alTop);
    SetHeight(Bar, 24);
  }
  // Puts Target below the bar and makes it the bar's target.
  template <class T>
  T* Target(T* Control) {
    Control->setParent(Panel);
    SetAlign(Control, alClient);
    Bar->Set_SearchInObj(Control);
    return Control;
  }

  TrhSearchBox* Bar = nullptr;
};

class SearchFormTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    FBoxes.emplace();
    SetApplicationMainForm(nullptr);
    SelfRegInit("juxAdminGUI");
    RegisterFakeKind();
  }
  void TearDown() override {
    EXPECT_TRUE(ApplicationBaseForms().empty()) << "the test left a form alive";
    SelfRegDone();
    SetApplicationMainForm(nullptr);
    FBoxes.reset();
    RegistryTest::TearDown();
  }

  static TFormPtr<TSuchForm> MakeForm() {
    TFormPtr<TSuchForm> form(CreateForm<TSuchForm>(nullptr));
    return form;
  }
  static void Show(QWidget* Form) {
    Form->show();
    QApplication::processEvents();
  }
  // Types Text into the bar and runs one step, as ENTER does.
  static void Search(TrhSearchBox* Bar, const QString& Text) {
    if (Bar->Text() != Text) Bar->SetText(Text);
    Bar->Stop();
  }

 private:
  std::optional<TBoxCapture> FBoxes;
};
