#pragma once
// A host form with a typed grid of every column kind, as a data-entry form of a host program
// would declare it: one row per attribute of the host model, the owner's answers (ticked,
// disabled, colour, warning mark, list entries) kept per row, and every call of a callback
// written to a log.

#include <QApplication>
#include <QImage>
#include <QPoint>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/VclPanels.h"
#include "controls/attrprops/AttrTypeControl_GLOB.h"
#include "controls/typegrid/rhTypeGrid.h"
#include "tests/controls/support/HostModel.h"

// The columns of the full declaration, in grid order (with the warning column first).
enum THostCol : int {
  hcWarn,
  hcName,      // text with work and show callbacks
  hcAnzahl,    // integer with check box
  hcLaenge,    // number, disabled text while the grid is disabled
  hcArt,       // list with fill, show and tip
  hcMerkmal,   // check list with fill
  hcAttribut,  // work column with check box and work button
  hcFarbe,     // colour
  hcDatum,     // date
  hcWert,      // attribute type control with kind glyphs
  hcCount
};

struct THostRow {
  std::string Attr;  // full name of a host model attribute
  TActiveComp Kind = acNone;
  bool Checked = false;
  bool Disabled = false;
  TColor Color = clWhite;
  TwmWarnMark Mark = wmOK;
};

class TTypeGridHost : public TZolm_Allgemein {
  Q_OBJECT

 public:
  explicit TTypeGridHost(QWidget* Main) : TZolm_Allgemein(Main) {
    // Fits the offscreen screen also at a scale of 1.25.
    SetBounds(this, 10, 10, 620, 250);
    Grid = new TrhTypeGrid(Panel);
    Grid->setObjectName(QStringLiteral("Grid1"));
    SetAlign(Grid, alClient);
  }

  // Rows from the host model's attributes (at most Max).
  void LoadRows(size_t Max) {
    Rows.clear();
    for (const TProps& p : Model.Attributes()) {
      if (Rows.size() >= Max) break;
      THostRow r;
      r.Attr = Get_FullAttrName(p, " : ");
      r.Kind = Get_ActiveCompFromAttrType(p, rwcReadWrite);
      Rows.push_back(r);
    }
  }

  // Init and every column kind; the warning column with Warn.
  void DeclareAll(bool Warn, const std::string& NameZusatz = "") {
    if (Warn) {
      Grid->Set_CheckWarningMark([this](int c, int r) { return Log("warn", c, r), Row(r).Mark; });
    }
    Grid->Init(
        [this](QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
          if (Sender == Grid) Ups.push_back(QPoint(x, y));
        },
        "Werte der Attribute", 1, Warn ? 1 : 0, THostModel::kModel,
        [this](bool b) { ModeCalls.push_back(b); }, NameZusatz,
        [this](int c, int r) { return Log("height", c, r), LineHeight; });
    const auto disabled = [this](int c, int r) { return Log("disabled", c, r), Row(r).Disabled; };
    const auto checked = [this](int c, int r) { return Log("checked", c, r), Row(r).Checked; };
    const auto click = [this](int c, int r) { Log("click", c, r); };
    Grid->AddColEdit("Name", -1, TextChanged(), false, click, disabled, nullptr, 40, "Bearbeiten",
                     "", click, sbbShow, "");
    Grid->AddColInteger("Anzahl", -1, nullptr, checked, click, disabled, false, nullptr, 0, 10, "",
                        nullptr, "Zählen", "Ändern");
    Grid->AddColDouble("Länge", 70, nullptr, nullptr, nullptr, nullptr, false, nullptr, 0, 100, 2,
                       "gesperrt", nullptr, "", "Rechner");
    Grid->AddColList("Art", -1, TextChanged(), Fill(), click, click, nullptr, nullptr, nullptr,
                     disabled, true, sbbShow, true, "", "Liste", "");
    Grid->AddColCheckedList("Merkmale", -60, TextChanged(), Fill(), nullptr, nullptr, checked,
                            click, nullptr, nullptr, true, sbbShow, false, "Merken", "Liste", "");
    Grid->AddColWork("Attribut", -90, click, checked, click, disabled, nullptr, TextChanged(),
                     nullptr, nullptr, bkWORK, "Auswählen", "Bearbeiten");
    Grid->AddColColor(
        "Farbe", 48, [this](int c, int r, TColor v) { Log("colour " + std::to_string(v), c, r); },
        [this](int c, int r) { return Log("color", c, r), Row(r).Color; }, nullptr, "",
        "Farbe wählen");
    Grid->AddColDate("Datum", 84, TextChanged(), nullptr, "", "Datum wählen");
    Grid->AddColAttrControl(
        "Wert", -56, rwcReadWrite, TextChanged(), nullptr, AttrInit(),
        [this](int c, int r) { return Log("kind", c, r), Row(r).Kind; }, disabled, "", "");
  }

  // The rows as cell texts, then data on.
  void FillGrid() {
    Grid->BeginUpdate();
    Grid->SetRowcount(int(Rows.size()) + 1);
    for (size_t i = 0; i < Rows.size(); ++i) {
      const int r = int(i) + 1;
      Grid->SetCells(hcName, r, QString::fromStdString(Rows[i].Attr));
      Grid->SetCells(hcAnzahl, r, QString::number(i * 3));
      Grid->SetCells(hcLaenge, r, QStringLiteral("%1,50").arg(i));
      Grid->SetCells(hcArt, r, QStringLiteral("Beton"));
      Grid->SetCells(hcMerkmal, r, QStringLiteral("alt;neu"));
      Grid->SetCells(hcAttribut, r, QString::fromStdString(Rows[i].Attr));
      Grid->SetCells(hcDatum, r, QStringLiteral("05.03.2024"));
      Grid->SetCells(hcWert, r, QStringLiteral("12"));
    }
    Grid->SetNoDataYet(false);
    Grid->EndUpdate();
  }

  THostRow& Row(int r) {
    static THostRow none;
    const size_t i = size_t(r - 1);
    return r >= 1 && i < Rows.size() ? Rows[i] : none;
  }

  tgCallBackStringChanged TextChanged() {
    return [this](int c, int r, const std::string& o, const std::string& n) {
      Log("text " + o + ">" + n, c, r);
    };
  }
  // The set-up record of the row's attribute over every class of the model; none for a row
  // without an attribute.
  TGetInitValue2 AttrInit() {
    return [this](int c, int r, TModelHandle&, QWidget*&, TStatusBar*&, TsSelect&,
                  TAttrControl_InitVal2*& Init) {
      Log("init", c, r);
      Init = nullptr;
      const std::string attr = Row(r).Attr;
      if (attr.empty()) return;
      auto& slot = Inits[attr];
      if (!slot)
        slot = std::make_unique<TAttrControl_InitVal2>(Model.Attr(attr), Model.ClassList(attr),
                                                       rwcReadWrite, nullptr, nullptr);
      Init = slot.get();
    };
  }
  tgCallBackFillList Fill() {
    return [this](int c, int r, std::vector<std::string>& sl) {
      Log("fill", c, r);
      sl = {"Beton", "Steinzeug", "PVC"};
    };
  }
  void Log(const std::string& What, int c, int r) {
    Calls.push_back(What + " " + std::to_string(c) + "," + std::to_string(r));
  }

  THostModel Model;
  TrhTypeGrid* Grid = nullptr;
  std::vector<THostRow> Rows;
  std::map<std::string, std::unique_ptr<TAttrControl_InitVal2>> Inits;
  std::vector<std::string> Calls;
  std::vector<bool> ModeCalls;
  std::vector<QPoint> Ups;  // the owner's mouse-ups, in viewport coordinates
  int LineHeight = 13;
};
