// Attribute descriptors and their routines, read against the host model: names with units and
// reference parts, the kinds, the no-value texts, reading values through the host's callback
// (also from a host with faults), the class list, the choice of editor and default values.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/FormatSettings.h"
#include "base/core/JuxDateTime.h"
#include "base/core/TBConvert.h"
#include "controls/attrprops/AttrCrit_GLOB.h"
#include "controls/attrprops/AttrTypeControl_GLOB.h"
#include "controls/attrprops/TBProps.h"
#include "platform/sink/ErrorSink.h"
#include "tests/controls/support/HostModel.h"
#include "tests/support/CaptureSink.h"

namespace {

// Sets only name, type and unit; every other field keeps the TProps defaults that the first test
// checks.
TProps Props(const std::string& Name, TCADUsrAttrType Type, const std::string& Unit = {}) {
  TProps p;
  p.sAttrName = Name;
  p.AttrType = Type;
  p.sUnit = Unit;
  return p;
}

// Each test installs German number formats, so values read as "12,5". TearDown removes the
// provider so that no later test inherits a changed one. Captured reports are cleared so that each
// test sees only its own.
class AttrProps : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFormatSettingsProvider(&GermanFormatSettings);
    ClearCapturedReports();
  }
  void TearDown() override { SetFormatSettingsProvider(nullptr); }
  // Each test gets a fresh host model with its attributes, classes, values, call log and injected
  // faults.
  THostModel Host;
};

TEST_F(AttrProps, NewDescriptorIsEmptyAndTextsHoldAtMost255Bytes) {
  const TProps p;
  EXPECT_TRUE(p.sAttrName.empty() && p.sPart.empty() && p.sRefAttrName.empty() &&
              p.sCompName.empty() && p.sObjClassName.empty() && p.sWLL.empty() && p.sUnit.empty());
  EXPECT_EQ(p.pRefClass, nullptr);
  EXPECT_EQ(p.pComponent, nullptr);
  EXPECT_FALSE(p.bIsComponent || p.bIsDefault || p.bIndexed);
  EXPECT_EQ(p.AttrType, udString);
  EXPECT_EQ(p.ChildType, caUndef);

  // Worked byte counts: 254 'a' plus the two-byte "ü" makes 256 bytes, so the ü is dropped. 253
  // plus "ü" makes exactly 255 and is kept. 253 plus the three-byte "€" makes 256 and is dropped.
  const struct {
    std::string in;
    std::string kept;
  } cases[] = {
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(300, 'a'), std::string(255, 'a')},
      // "ü" takes two bytes: at bytes 254 and 255 it does not fit whole and goes.
      {std::string(254, 'a') + "ü", std::string(254, 'a')},
      {std::string(253, 'a') + "ü", std::string(253, 'a') + "ü"},
      // "€" takes three.
      {std::string(253, 'a') + "€", std::string(253, 'a')},
  };
  for (const auto& c : cases) {
    TShortText t;
    t = c.in;
    // Streaming the input size labels which case failed.
    EXPECT_EQ(t.str(), c.kept) << c.in.size();
  }
}

// The reference part and the separator are added only when sRefAttrName is set. Get_PropText
// leaves out the reference and appends the unit in brackets only when one exists.
TEST_F(AttrProps, FullNamesAndUnits) {
  TProps own = Props("Länge", udDouble, "m");
  TProps ref = own;
  ref.sRefAttrName = "Haltung";
  EXPECT_EQ(Get_FullAttrName(own, " : "), "Länge");
  EXPECT_EQ(Get_FullAttrName(ref, " : "), "Haltung : Länge");
  EXPECT_EQ(Get_FullAttrName(ref, "/"), "Haltung/Länge");
  EXPECT_EQ(Get_PropText(ref), "Länge [m]") << "no reference part";
  EXPECT_EQ(Get_PropText(Props("Anzahl", udSmall)), "Anzahl");
  EXPECT_TRUE(HasUnit(own));
  EXPECT_FALSE(HasUnit(Props("Anzahl", udSmall)));

  const struct {
    const char* text;
    const char* ref;
    const char* attr;
  } splits[] = {{"Haltung : Länge", "Haltung", "Länge"},
                {"Länge", "", "Länge"},
                {"A : B : C", "A", "B : C"},
                {"A:B", "", "A:B"},
                {"", "", ""}};
  // r and a start as "alt" to show that both outputs are always overwritten, even with empty
  // strings. The split happens at the first exact " : ", so "A : B : C" gives "A" and "B : C",
  // while "A:B" has no match and stays whole as the attribute.
  for (const auto& c : splits) {
    std::string r = "alt", a = "alt";
    Split_FullAttrName(c.text, " : ", r, a);
    EXPECT_EQ(r, c.ref) << c.text;
    EXPECT_EQ(a, c.attr) << c.text;
  }

  // The third argument is a format with two %s. With an empty unit the bare name comes back, and
  // "%%" turns into a single "%".
  EXPECT_EQ(Format_WithUnit("Länge", "mm", "%s [%s]"), "Länge [mm]");
  EXPECT_EQ(Format_WithUnit("Länge", "", "%s [%s]"), "Länge");
  EXPECT_EQ(Format_WithUnit("Anteil", "%", "%s in %s (100%%)"), "Anteil in % (100%)");
}

TEST_F(AttrProps, StripUnitAndUnitOfText) {
  const struct {
    const char* text;
    const char* stripped;
    const char* unit;
    const char* bare;
  } cases[] = {
      {"Länge [mm]", "Länge", "[mm]", "mm"},
      {"a[b]c", "a[b]c", "", ""},
      {"Länge", "Länge", "", ""},
      {"", "", "", ""},
      {"Länge [mm] ", "Länge [mm] ", "", ""},  // does not end in "]"
      {"Breite]", "Breite]", "", ""},          // no "["
      {"Maß [m] [mm]", "Maß [m]", "[mm]", "mm"},
      {" \tLänge [mm]", "Länge", "[mm]", "mm"},  // the unit is taken from the last "["
      {"Länge\t[ mm ]", "Länge", "[ mm ]", " mm "},
      {"[m³]", "", "[m³]", "m³"},
  };
  // Get_UnitOfText's flag chooses between the unit with brackets and the bare unit. Strip_Unit
  // also drops leading blanks, as the tab case shows.
  for (const auto& c : cases) {
    EXPECT_EQ(Strip_Unit(c.text), c.stripped) << c.text;
    EXPECT_EQ(Get_UnitOfText(c.text, false), c.unit) << c.text;
    EXPECT_EQ(Get_UnitOfText(c.text, true), c.bare) << c.text;
  }
}

TEST_F(AttrProps, FindPropIndexAndDisplayText) {
  const DynTPropsArray& list = Host.Attributes();
  // Turns the reference that Host.Attr returns into an index by pointer difference. This holds
  // only because that reference points into the same array that Attributes() returns.
  auto indexOf = [&](const std::string& FullName) {
    const TProps& p = Host.Attr(FullName);
    return int32_t(&p - list.data());
  };
  const struct {
    std::string text;
    int32_t index;
    std::string display;
  } cases[] = {
      {"Haltung : Länge [m]", indexOf("Haltung : Länge"), "Länge [m]"},
      {"Haltung : Länge", indexOf("Haltung : Länge"), "Länge [m]"},
      {"Länge", indexOf("Länge"), "Länge [m]"},
      {"Länge [km]", indexOf("Länge"), "Länge [m]"},  // the unit is not compared
      {"Schacht : Material", indexOf("Schacht : Material"), "Material"},
      {"Durchmesser", indexOf("Durchmesser"), "Durchmesser [mm]"},
      {"Tiefe", -1, "Tiefe"},  // only reached through "Schacht"
      {"länge", -1, "länge"},  // exact case
      {"Schacht: Tiefe", -1, "Schacht: Tiefe"},
      {"", -1, ""},
  };
  // -1 means not found. In that case the display text is the input unchanged; otherwise it is the
  // found attribute's name with its unit.
  for (const auto& c : cases) {
    EXPECT_EQ(Find_PropIndex(c.text, list, " : "), c.index) << c.text;
    EXPECT_EQ(Get_PropDisplayText(c.text, list), c.display) << c.text;
  }
  // With an empty list nothing can be found, so the display text is the input.
  EXPECT_EQ(Get_PropDisplayText("Durchmesser", {}), "Durchmesser");
  // Lookup uses the separator given by the caller, so "/" finds the same entry as " : ".
  EXPECT_EQ(Find_PropIndex("Haltung/Länge", list, "/"), indexOf("Haltung : Länge"));
}

TEST_F(AttrProps, KindsOfAttributes) {
  const struct {
    const char* name;
    TCADUsrAttrType type;
    bool integer, floating, boolean, text;
  } cases[] = {
      {"Anzahl", udSmall, true, false, false, false},
      {"Stufe", udByte, true, false, false, false},
      {"Versatz", udShort, true, false, false, false},
      {"Nennweite", udWord, true, false, false, false},
      {"Durchmesser", udInteger, true, false, false, false},
      {"Kennzahl", udCardinal, true, false, false, false},
      {"Gewicht", udSingle, false, true, false, false},
      {"Länge", udDouble, false, true, false, false},
      {"Volumen", udExtended, false, true, false, false},
      {"Saniert", udBoolean, false, false, true, true},
      {"Kennung", udChar, false, false, false, true},
      {"Bezeichnung", udString, false, false, false, true},
      {"Eigentümer", udObject, false, false, false, true},
      {"Dokument", udBlob, false, false, false, false},
      {"Teile", udObjList, false, false, false, false},
      // The long-text side of a value list is text whatever its type.
      {"Zustandsklasse (Langtext)", udInteger, false, false, false, true},
      {"Maß (Langtext)", udDouble, false, false, false, true},
      {"Geprüft (Langtext)", udBoolean, false, false, false, true},
      {"Teile (Langtext)", udObjList, false, false, false, true},
  };
  // A truth value counts as text too, and the "(Langtext)" suffix makes any type text and nothing
  // else.
  for (const auto& c : cases) {
    const TProps p = Props(c.name, c.type);
    EXPECT_EQ(IS_IntegerProp(p), c.integer) << c.name;
    EXPECT_EQ(IS_FloatProp(p), c.floating) << c.name;
    EXPECT_EQ(IS_BoolProp(p), c.boolean) << c.name;
    EXPECT_EQ(IS_TextProp(p), c.text) << c.name;
  }
  // The suffix is recognised only with a blank before "(".
  EXPECT_TRUE(IS_Langtext("Bauart (Langtext)"));
  EXPECT_FALSE(IS_Langtext("Bauart(Langtext)"));

  const struct {
    const char* name;
    bool found;
    int32_t kind;
  } periods[] = {{"Prüfdatum", false, 0},
                 {"Unbekannt", false, 0},
                 {"Inspektion (Woche.Jahr)", true, 1},
                 {"Abnahme (Monat.Jahr)", true, 2},
                 {"Bericht (Quartal.Jahr)", true, 3},
                 {"Baujahr (Jahr)", true, 4},
                 {"Baujahr(Jahr)", false, 0},
                 // The first of the list that occurs wins.
                 {"X (Jahr) (Woche.Jahr)", true, 1}};
  // kind starts at -1 to show that a miss still writes 0 into it.
  for (const auto& c : periods) {
    int32_t kind = -1;
    EXPECT_EQ(Get_DatePeriodKind(c.name, kind), c.found) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

TEST_F(AttrProps, NoValueTexts) {
  const struct {
    TProps props;
    const char* text;
  } cases[] = {
      {Props("Anzahl", udSmall), "       0"},
      {Props("Länge", udDouble), "         0,000000"},
      {Props("Saniert", udBoolean), "nein"},
      {Props("Bezeichnung", udString), "<kein Wert>"},
      {Props("Dokument", udBlob), "<kein Wert>"},
      {Props("Zustandsklasse (Langtext)", udInteger), "<kein Wert>"},
      {Props("", udSmall), "<kein Wert>"},
  };
  // Integer and floating types give a formatted zero, a truth value gives "nein", and the rest
  // give "<kein Wert>". A descriptor without a name gets "<kein Wert>" even with an integer type.
  for (const auto& c : cases)
    EXPECT_EQ(Get_NoValue(c.props), c.text) << c.props.sAttrName.str();

  TFormatSettings dot = GermanFormatSettings();
  dot.DecimalSeparator = '.';
  // The provider is a captureless lambda, so it can read only a static and not the local dot.
  // TearDown later resets the provider.
  static TFormatSettings sDot;
  sDot = dot;
  SetFormatSettingsProvider([] { return sDot; });
  EXPECT_EQ(Get_NoValue(Props("Länge", udDouble)), "         0.000000");
}

TEST_F(AttrProps, ReadsValuesThroughTheHostCallback) {
  // ObjProc bundles a class's descriptor for the attribute with the host callbacks that read it.
  const TObjProcedure pipeLength = Host.ObjProc(THostModel::kPipe, "Länge");
  const TObjProcedure pipeName = Host.ObjProc(THostModel::kPipe, "Bezeichnung");
  const TObjProcedure manholeLength = Host.ObjProc(THostModel::kManhole, "Länge");

  // A text: its length first (no buffer), then the text; the caller's values go through both.
  EXPECT_EQ(TBGetProp(1, pipeName.props, -1, pipeName.Obj_GetProp, 0, 1.0), "H 100");
  // Two calls: a length probe without a buffer, then the read into a buffer.
  ASSERT_EQ(Host.Calls.size(), 2u);
  EXPECT_FALSE(Host.Calls[0].WithBuffer);
  EXPECT_TRUE(Host.Calls[1].WithBuffer);
  for (const THostCall& call : Host.Calls) {
    EXPECT_EQ(call.Obj, 1u);
    EXPECT_EQ(call.Attr, "Bezeichnung");
    EXPECT_EQ(call.Lae, -1);
    EXPECT_EQ(call.Dez, 0);
    EXPECT_EQ(call.faktor, 1.0);
  }

  // An empty text: one call only.
  Host.Calls.clear();
  // A probe that reports an empty text ends the read with no second call.
  EXPECT_EQ(TBGetProp(3, pipeName.props, -1, pipeName.Obj_GetProp, 0, 1.0), "");
  EXPECT_EQ(Host.Calls.size(), 1u);

  // Any other value: once, with a buffer.
  Host.Calls.clear();
  // The manhole class's length carries the factor 0.001 (asserted further down). Length 7 and 3
  // decimals reach the host unchanged.
  EXPECT_EQ(
      TBGetProp(11, manholeLength.props, 7, manholeLength.Obj_GetProp, 3, manholeLength.dFaktor),
      "1,75");
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_TRUE(Host.Calls[0].WithBuffer);
  EXPECT_EQ(Host.Calls[0].Lae, 7);
  EXPECT_EQ(Host.Calls[0].Dez, 3);
  EXPECT_EQ(Host.Calls[0].faktor, 0.001);

  EXPECT_EQ(TBGetProp(1, pipeLength.props, -1, pipeLength.Obj_GetProp, 0, 1.0), "12,5");
  // A truth value is read as text.
  const TObjProcedure saniert = Host.ObjProc(THostModel::kPipe, "Saniert");
  Host.Calls.clear();
  // The truth value takes two calls like a text, and the host's "ja" comes back as is.
  EXPECT_EQ(TBGetProp(1, saniert.props, -1, saniert.Obj_GetProp, 0, 1.0), "ja");
  EXPECT_EQ(Host.Calls.size(), 2u);
  // Reading without faults must leave no error report behind.
  EXPECT_TRUE(CapturedTexts().empty());
}

// Whatever a host does wrong, the value is the neutral one and nothing is overrun (the suite runs
// under the address sanitizer too).
TEST_F(AttrProps, HostFaultsGiveNeutralValues) {
  // These stored values give each fault case something it could wrongly return.
  Host.SetValue(1, "Bemerkung", "Riss");
  Host.SetValue(1, "Durchmesser", "300");
  const struct {
    const char* attr;
    THostFault fault;
    std::string value;
    size_t calls;
    const char* report;
  } cases[] = {
      {"Bemerkung", hfMissing, "", 0, nullptr},
      {"Durchmesser", hfMissing, "", 0, nullptr},
      {"Bemerkung", hfOverLong, "", 1, nullptr},  // more than any form holds: not read
      {"Durchmesser", hfOverLong, std::string(255, '7'), 1, nullptr},
      {"Bemerkung", hfLengthMismatch, "Riss", 2, nullptr},
      {"Durchmesser", hfLengthMismatch, "300", 1, nullptr},
      {"Bemerkung", hfNulBytes, "ab", 2, nullptr},
      {"Durchmesser", hfNulBytes, "ab", 1, nullptr},
      {"Bemerkung", hfNegative, "", 1, nullptr},
      {"Durchmesser", hfNegative, "", 1, nullptr},
      {"Bemerkung", hfThrows, "", 1, "TBGetProp: Host kaputt"},
      {"Durchmesser", hfThrows, "", 1, "TBGetProp: Host kaputt"},
  };
  // Each case sets its fault and clears the call log and reports. It then reads object 1 and
  // restores hfNone, so the next case starts clean.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attr << " fault " << int(c.fault));
    Host.SetFault(c.attr, c.fault);
    Host.Calls.clear();
    ClearCapturedReports();
    const TObjProcedure cls = Host.ObjProc(THostModel::kPipe, c.attr);
    EXPECT_EQ(TBGetProp(1, cls.props, -1, cls.Obj_GetProp, 0, cls.dFaktor), c.value);
    // Under hfMissing the class gets no callbacks (see the class-list test), so no call happens at
    // all. A text normally takes two calls and other values one.
    EXPECT_EQ(Host.Calls.size(), c.calls);
    if (c.report)
      EXPECT_EQ(CapturedTexts(), std::vector<std::string>{c.report});
    else
      EXPECT_TRUE(CapturedTexts().empty());
    Host.SetFault(c.attr, hfNone);
  }
}

// Inside a control's own reporting the host's failure is still caught where it happens: the
// caller gets the empty value and goes on with the next object.
TEST_F(AttrProps, HostFailureIsCaughtAlsoBelowAGuard) {
  Host.SetValue(1, "Durchmesser", "300");
  Host.SetValue(2, "Durchmesser", "400");
  TObjProcedure cls = Host.ObjProc(THostModel::kPipe, "Durchmesser");
  const TGetPropProc hostGetProp = cls.Obj_GetProp;
  // Wraps the host's callback so that only object 1 throws and object 2 reads normally.
  cls.Obj_GetProp = [&](TObjectHandle Obj, TProps* o, char* fldValue, int32_t Lae, int32_t Dez,
                        double faktor) -> int32_t {
    if (Obj == 1) throw std::runtime_error("Host kaputt");
    return hostGetProp(Obj, o, fldValue, Lae, Dez, faktor);
  };
  ClearCapturedReports();
  std::vector<std::string> values;
  // The captured reports hold only TBGetProp's own line, so the exception is handled inside
  // TBGetProp and never reaches the guard.
  RunReported("TWertVorschlag.FormShow", [&] {
    for (TObjectHandle obj : {1u, 2u})
      values.push_back(TBGetProp(obj, cls.props, -1, cls.Obj_GetProp, 0, cls.dFaktor));
  });
  // The empty first value and the "400" show that the loop went on past the failing object.
  EXPECT_EQ(values, (std::vector<std::string>{"", "400"}));
  EXPECT_EQ(CapturedTexts(), std::vector<std::string>{"TBGetProp: Host kaputt"});
}

TEST_F(AttrProps, ValueCutAt255BytesKeepsWholeCharacters) {
  const TObjProcedure cls = Host.ObjProc(THostModel::kPipe, "Durchmesser");
  const struct {
    std::string stored;
    std::string read;
  } cases[] = {
      {std::string(254, '1') + "üü", std::string(254, '1')},
      {std::string(253, '1') + "üü", std::string(253, '1') + "ü"},
      {std::string(252, '1') + "€€", std::string(252, '1') + "€"},
      {std::string(253, '1') + "€€", std::string(253, '1')},
      {std::string(255, '1'), std::string(255, '1')},
  };
  // Worked cut: 253 '1' plus "üü" is 257 bytes. The first ü fills bytes 254 and 255, and the
  // second is dropped. 253 plus "€€" would need bytes 254 to 256 for the first €, so both go.
  for (const auto& c : cases) {
    Host.SetValue(2, "Durchmesser", c.stored);
    EXPECT_EQ(TBGetProp(2, cls.props, -1, cls.Obj_GetProp, 0, 1.0), c.read) << c.stored.size();
  }
}

TEST_F(AttrProps, ClassListKeepsCallbacksAndAFactorThatIsNotZero) {
  const struct {
    double factor;
    double stored;
  } cases[] = {{0.0, 1.0}, {1e-11, 1.0}, {-1e-11, 1.0}, {0.5, 0.5}, {1e-9, 1e-9}};
  for (const auto& c : cases) {
    TArrObjProc list;
    Set_arrObjProc(list, Host.Attr("Länge"), "Haltung", nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, c.factor);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].dFaktor, c.stored) << c.factor;
  }

  // The class list holds the pipe class first, then the manhole class with its factor for length.
  TArrObjProc list = Host.ClassList("Länge");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Obj_Class, THostModel::kPipe);
  EXPECT_EQ(list[1].Obj_Class, THostModel::kManhole);
  EXPECT_EQ(list[1].dFaktor, 0.001);
  EXPECT_EQ(list[0].props.sAttrName, "Länge");
  EXPECT_EQ(list[1].props.sObjClassName, THostModel::kManhole);
  ASSERT_TRUE(list[0].Obj_Anz && list[0].Obj_Iterate && list[0].Obj_GetMatProp);
  // The model has three pipes, one of them marked.
  EXPECT_EQ(list[0].Obj_Anz(tsAll), 3);
  EXPECT_EQ(list[0].Obj_Anz(tsMarked), 1);
  EXPECT_FALSE(list[1].Obj_GetMatProp) << "no material chooser for manholes";

  // Collecting values the way the value suggestions do: one call per object, stop on false.
  struct TCollect {
    const TObjProcedure* cls;
    std::vector<std::string> values;
    size_t stopAfter;
  } collect{&list[0], {}, 2};
  // Returns false once stopAfter values are collected. With stopAfter 2 the iteration ends after
  // two of the three pipes.
  auto collector = [](uint32_t, void*, uint32_t Obj, void* usrData) {
    auto* c = static_cast<TCollect*>(usrData);
    c->values.push_back(TBGetProp(Obj, c->cls->props, -1, c->cls->Obj_GetProp, 0, 1.0));
    return c->values.size() < c->stopAfter;
  };
  list[0].Obj_Iterate(tsAll, collector, &collect);
  EXPECT_EQ(collect.values, (std::vector<std::string>{"12,5", "40"}));

  // With the attribute missing, the host gives the class no callbacks at all.
  Host.SetFault("Länge", hfMissing);
  const TObjProcedure missing = Host.ObjProc(THostModel::kPipe, "Länge");
  EXPECT_FALSE(missing.Obj_Anz || missing.Obj_Iterate || missing.Obj_GetProp ||
               missing.Obj_GetMatProp);
}

TEST_F(AttrProps, EditorKindOfAnAttribute) {
  // Takes the descriptor by value and returns the changed copy, so text stays the same for the
  // other cases.
  auto with = [](TProps p, auto&& change) {
    change(p);
    return p;
  };
  const TProps text = Props("Bezeichnung", udString);
  const struct {
    TProps props;
    TReadWriteCompo rw;
    TActiveComp kind;
  } cases[] = {
      {with(text, [](TProps& p) { p.sWLL = "Bauarten"; }), rwcRead, acWLL},
      {with(Props("Stufe", udByte), [](TProps& p) { p.sWLL = "Stufen"; }), rwcRead, acWLL},
      {with(text,
            [](TProps& p) {
              p.sWLL = "Schäden";
              p.ChildType = caMultiWL;
            }),
       rwcRead, acMultiWL},
      {Props("Saniert", udBoolean), rwcRead, acBool},
      {Props("Anzahl", udSmall), rwcRead, acInteger},
      {Props("Stufe", udByte), rwcRead, acInteger},
      {Props("Versatz", udShort), rwcRead, acInteger},
      {Props("Nennweite", udWord), rwcRead, acInteger},
      {Props("Kennzahl", udCardinal), rwcRead, acInteger},
      {Props("Durchmesser", udInteger), rwcRead, acInteger},
      {Props("Farbe", udInteger), rwcRead, acColor},
      {Props("farbe", udInteger), rwcRead, acInteger},
      {Props("Farbe", udSmall), rwcRead, acInteger},
      {Props("Gewicht", udSingle), rwcRead, acDouble},
      {Props("Länge", udDouble), rwcRead, acDouble},
      {Props("Volumen", udExtended), rwcRead, acDouble},
      {Props("Eigentümer", udObject), rwcRead, acObject},
      {Props("Dokument", udBlob), rwcRead, acFile},
      {Props("Kennung", udChar), rwcRead, acString},
      {Props("Teile", udObjList), rwcRead, acString},
      {text, rwcReadWrite, acString},
      {Props("aus Material-Datenbank", udString), rwcRead, acMaterial},
      {with(Props("aus Material-Datenbank", udString),
            [](TProps& p) { p.sCompName = "CAD-Symbole"; }),
       rwcReadWrite, acMaterial},
      {with(text, [](TProps& p) { p.sCompName = "CAD-Symbole"; }), rwcReadWrite, acSymbol},
      // Read-only, a symbol falls back to the date, file or text choice.
      {with(text, [](TProps& p) { p.sCompName = "CAD-Symbole"; }), rwcRead, acString},
      {with(text,
            [](TProps& p) {
              p.sCompName = "CAD-Symbole";
              p.ChildType = caDate;
            }),
       rwcRead, acDate},
      {with(text, [](TProps& p) { p.ChildType = caDate; }), rwcRead, acDate},
      {with(text, [](TProps& p) { p.ChildType = caDeadLine; }), rwcRead, acDate},
      {with(text, [](TProps& p) { p.ChildType = caFilename; }), rwcRead, acFile},
      {with(text, [](TProps& p) { p.ChildType = caMemo; }), rwcRead, acString},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Get_ActiveCompFromAttrType(c.props, c.rw), c.kind)
        << c.props.sAttrName.str() << " type " << int(c.props.AttrType);
  // A value type beyond the known ones has no editor.
  TProps odd = text;
  // A type value outside the enumeration must give acNone and not an arbitrary editor.
  odd.AttrType = static_cast<TCADUsrAttrType>(200);
  EXPECT_EQ(Get_ActiveCompFromAttrType(odd, rwcReadWrite), acNone);
}

TEST_F(AttrProps, DefaultValueOfANewEntry) {
  const TProps text = Props("Bezeichnung", udString);
  const struct {
    TActiveComp kind;
    bool noValue;
    const char* value;
  } cases[] = {
      {acNone, true, ""},
      {acWLL, true, ""},
      {acMultiWL, true, ""},
      {acInteger, false, "0"},
      {acDouble, false, "0"},
      {acBool, false, "nein"},
      {acColor, false, "R=255;G=255;B=255"},
      {acString, true, "<kein Wert>"},
      {acString, false, ""},
      {acObject, true, "<kein Wert>"},
      {acFile, true, "<kein Wert>"},
      {acSymbol, true, "<kein Wert>"},
      {acMaterial, true, "<kein Wert>"},
      {acMaterial, false, ""},
  };
  // For text-like editors, noValue chooses between "<kein Wert>" and the empty string. Integer and
  // double always start at "0".
  for (const auto& c : cases)
    EXPECT_EQ(Get_StdValueProps(THostModel::kModel, text, c.kind, c.noValue), c.value)
        << int(c.kind) << " " << c.noValue;
  // The no-value text of the attribute itself, trimmed.
  EXPECT_EQ(Get_StdValueProps(0, Props("Anzahl", udSmall), acString, true), "0");
  EXPECT_EQ(Get_StdValueProps(0, Props("Länge", udDouble), acObject, true), "0,000000");

  // A date: today, or today's week, month, quarter or year.
  const std::string names[] = {"Prüfdatum", "Inspektion (Woche.Jahr)", "Abnahme (Monat.Jahr)",
                               "Bericht (Quartal.Jahr)", "Baujahr (Jahr)"};
  // The expected date is read from the clock before the values are computed, so a change of day
  // between them could mismatch. A second attempt reads again and then checks whatever comes out.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string today =
        FormatDateTimeQt(UserFormatSettings().ShortDateFormat, std::floor(SystemClock().Now()));
    const std::string expected[] = {today, TBGetWocheJahrStr(today), TBGetMonatJahrStr(today),
                                    TBGetQuartalJahrStr(today), TBGetJahrStr(today)};
    bool same = true;
    for (size_t i = 0; i < std::size(names); ++i)
      same = same && Get_StdValueProps(0, Props(names[i], udString), acDate, false) == expected[i];
    if (same || attempt == 1) {
      for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(Get_StdValueProps(0, Props(names[i], udString), acDate, false), expected[i])
            << names[i];
      break;
    }
    // Midnight passed between the two readings: once more.
  }
}

TEST_F(AttrProps, ParameterBundlesCopyAndChooseTheEditor) {
  auto sym = [](TModelHandle, QWidget*, std::string&) { return false; };
  TProps props = Host.Attr("Symbol");
  int anzCalls = 0;
  // The attribute name comes from props and the class name from the first argument. "Symbol" has
  // sCompName "CAD-Symbole", so read-write gives acSymbol and read-only gives acString. pAnz
  // returns ++anzCalls, so its first call gives 1.
  const TAttrControl_InitVal1 one(
      "Haltung", props, [&](TsSelect) { return ++anzCalls; }, nullptr, nullptr, nullptr, nullptr,
      rwcReadWrite, 0.0, nullptr, sym, nullptr);
  EXPECT_EQ(one.sAttrName, "Symbol");
  EXPECT_EQ(one.sClassName, "Haltung");
  EXPECT_EQ(one.props.sCompName, "CAD-Symbole");
  EXPECT_EQ(one.ACkind, acSymbol);
  EXPECT_EQ(one.dFaktor, 0.0) << "stored unchanged";
  // Unary plus turns the captureless lambda into the function pointer that the bundle stores.
  EXPECT_EQ(one.pGetSybName, +sym);
  ASSERT_TRUE(one.pAnz);
  EXPECT_EQ(one.pAnz(tsAll), 1);

  const TAttrControl_InitVal1 readOnly("Haltung", props, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, rwcRead, 2.0, nullptr, nullptr, nullptr);
  EXPECT_EQ(readOnly.ACkind, acString);
  EXPECT_EQ(readOnly.dFaktor, 2.0);

  const TArrObjProc classes = Host.ClassList("Bauart");
  // This bundle takes its editor kind from the descriptor alone and keeps the class list in its
  // order.
  const TAttrControl_InitVal2 two(Host.Attr("Bauart"), classes, rwcReadWrite, nullptr, nullptr);
  EXPECT_EQ(two.sAttrName, "Bauart");
  EXPECT_EQ(two.ACkind, acWLL);
  ASSERT_EQ(two.arrObjProc.size(), 2u);
  EXPECT_EQ(two.arrObjProc[1].Obj_Class, THostModel::kManhole);
}

TEST_F(AttrProps, CriteriaTables) {
  // Sizes and chosen indices pin the order of the fixed tables that other code indexes into.
  EXPECT_EQ(ArrEinheiten.size(), 34u);
  EXPECT_STREQ(ArrEinheiten[4], "[m²]");
  EXPECT_STREQ(ArrEinheiten[27], "[€]");
  for (size_t i = 0; i < ArrRatioWorte.size(); ++i)
    EXPECT_STRNE(ArrRatioWorte[i], "") << i;
  EXPECT_STREQ(ArrRatioZeichen[2], "‰");
  ASSERT_EQ(ArrCrit.size(), 13u);
  EXPECT_STREQ(ArrCrit[3].sInternal, "GREATER_EQUAL_THEN");
  EXPECT_STREQ(ArrCrit[12].sExternal, "außerhalb");
  EXPECT_STREQ(DatePeriodSuffix[0], "Unbekannt");
}

}  // namespace
