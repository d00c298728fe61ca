// Walking a form: owned components in pre-order without the parts of composite widgets, classic
// parents and children through internal wrappers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclImageList.h"
#include "base/ui/VclPages.h"
#include "base/ui/VclPanels.h"
#include "base/ui/VclSplitter.h"
#include "base/ui/VclStringGrid.h"
#include "tests/base/ui/UiTestApp.h"

namespace {

// Sets the object name and hands back the same pointer with its own type, so a test can create,
// name and keep a widget in one expression. Names() and every expected list depend on these names.
template <typename T>
T* Named(T* Object, const char* Name) {
  Object->setObjectName(QLatin1String(Name));
  return Object;
}

// Maps the objects to their names in the given order, so one QStringList equality checks both
// which objects a walk returns and their order.
QStringList Names(const std::vector<QObject*>& Objects) {
  QStringList names;
  for (QObject* o : Objects)
    names.append(o->objectName());
  return names;
}

// FForm is a member, and every other object is created with new under it or under one of its
// descendants. Qt's parent ownership deletes them all when the fixture's form is destroyed, so the
// test bodies never delete anything.
class FormWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    Named(&FForm, "Form1");
    FPanel = Named(new TPanel(&FForm), "Panel1");
    FLabel = Named(new QLabel(FPanel), "Label1");
    Named(new TImageList(&FForm), "ImageList1");
    FPages = Named(new TPageControl(&FForm), "PageControl1");
    FSheet1 = Named(new TTabSheet(FPages), "TabSheet1");
    Named(new QLineEdit(FSheet1), "Edit1");
    FSheet2 = Named(new TTabSheet(FPages), "TabSheet2");
    Named(new TStringGrid(FSheet2), "StringGrid1");
    FScroll = Named(new TScrollBox(&FForm), "ScrollBox1");
    // The check box goes on the scroll box's Client(), not on the box itself.
    // ClassicParentsAndChildren still expects FScroll as its parent control, so the client widget
    // in between is skipped.
    FCheck = Named(new QCheckBox(FScroll->Client()), "CheckBox1");
    Named(new TSplitter(&FForm), "Splitter1");
    Named(new QSpinBox(&FForm), "SpinEdit1");
    auto* combo = Named(new QComboBox(&FForm), "ComboBox1");
    // An editable combo box carries its own line edit. The expected walks contain no unnamed
    // entry, so that inner part must not be reported.
    combo->setEditable(true);
    Named(new QTextEdit(&FForm), "Memo1");
    // A dialog is a window. Neither Dialog1 nor its Button1 appears in the expected lists, so the
    // walk leaves out windows together with their children.
    auto* dialog = Named(new QDialog(&FForm), "Dialog1");
    Named(new QPushButton(dialog), "Button1");
    // The timer is a QObject but not a widget. It shows up in OwnedComponents but not in
    // OwnedControls.
    Named(new QTimer(&FForm), "Timer1");
    FBox = Named(new TGroupBox(&FForm), "GroupBox1");
    Named(new QRadioButton(FBox), "RadioButton1");
  }
  TAlignContainer FForm;
  TPanel* FPanel = nullptr;
  QLabel* FLabel = nullptr;
  TPageControl* FPages = nullptr;
  TTabSheet* FSheet1 = nullptr;
  TTabSheet* FSheet2 = nullptr;
  TScrollBox* FScroll = nullptr;
  QCheckBox* FCheck = nullptr;
  TGroupBox* FBox = nullptr;
};

TEST_F(FormWalk, OwnedComponentsInPreOrderWithoutTheirParts) {
  // Pre-order means each parent comes right before its children: Panel1 and then Label1 come ahead
  // of ImageList1. The tab bar, the grid's scrolling parts, the spin box's editor and the memo's
  // viewport are all missing from this list.
  const QStringList expected = {
      "Panel1",    "Label1",      "ImageList1", "PageControl1", "TabSheet1",   "Edit1",
      "TabSheet2", "StringGrid1", "ScrollBox1", "CheckBox1",    "Splitter1",   "SpinEdit1",
      "ComboBox1", "Memo1",       "Timer1",     "GroupBox1",    "RadioButton1"};
  EXPECT_EQ(Names(OwnedComponents(&FForm)), expected);
}

TEST_F(FormWalk, OwnedControlsAreTheWidgetsAmongTheComponents) {
  QStringList names;
  // Only widgets are returned, in the same order as OwnedComponents.
  for (QWidget* w : OwnedControls(&FForm))
    names.append(w->objectName());
  // The same order, without the image list and the timer.
  const QStringList expected = {"Panel1",    "Label1",    "PageControl1", "TabSheet1",
                                "Edit1",     "TabSheet2", "StringGrid1",  "ScrollBox1",
                                "CheckBox1", "Splitter1", "SpinEdit1",    "ComboBox1",
                                "Memo1",     "GroupBox1", "RadioButton1"};
  EXPECT_EQ(names, expected);
}

TEST_F(FormWalk, MarkedPartsAreLeftOutWithOrWithoutTheirChildren) {
  // Four cases side by side under FPanel: a part dropped together with its child, a wrapper
  // dropped but with its child kept, a composite kept but with its pieces dropped, and an unmarked
  // widget.
  auto* part = Named(new QWidget(FPanel), "Part");
  Named(new QWidget(part), "PartChild");
  MarkInternal(part);
  auto* wrapper = Named(new QWidget(FPanel), "Wrapper");
  Named(new QWidget(wrapper), "Wrapped");
  // With false, only the wrapper itself is skipped. Its child "Wrapped" moves up into the walk at
  // the wrapper's place.
  MarkInternal(wrapper, false);
  auto* composite = Named(new TPanel(FPanel), "Composite");
  Named(new QLabel(composite), "Piece1");
  Named(new QLabel(composite), "Piece2");
  // The composite stays in the walk and IsInternal(composite) stays false, but Piece1 and Piece2
  // are skipped.
  MarkInternalChildren(composite);
  auto* plain = Named(new QWidget(FPanel), "Plain");
  Named(new QLabel(plain), "InsidePlain");

  const QStringList names = Names(OwnedComponents(FPanel));
  // "InsidePlain" is missing although nothing marked it: the walk does not report the children of
  // a plain QWidget.
  EXPECT_EQ(names, (QStringList{"Label1", "Wrapped", "Composite", "Plain"}));
  EXPECT_TRUE(IsInternal(part));
  EXPECT_TRUE(IsInternal(wrapper));
  EXPECT_FALSE(IsInternal(composite));
  EXPECT_FALSE(IsInternal(plain));
  // The page control's tab bar counts as internal without any call in this test.
  EXPECT_TRUE(IsInternal(FPages->tabBar()));
  // A null pointer is simply not internal.
  EXPECT_FALSE(IsInternal(nullptr));
}

TEST_F(FormWalk, ClassicParentsAndChildren) {
  // The tab bar is not among the page control's child controls; only the two sheets are.
  EXPECT_EQ(ChildControls(FPages), (std::vector<QWidget*>{FSheet1, FSheet2}));
  // The check box's real parent is Client(), yet it is listed as a child of the box itself.
  EXPECT_EQ(ChildControls(FScroll), (std::vector<QWidget*>{FCheck}));
  EXPECT_EQ(ChildControls(FPanel), (std::vector<QWidget*>{FLabel}));
  EXPECT_EQ(ParentControl(FSheet2), FPages);
  EXPECT_EQ(ParentControl(FCheck), FScroll);
  EXPECT_EQ(ParentControl(FLabel), FPanel);
  EXPECT_EQ(ParentControl(&FForm), nullptr);
  // The scroll box gives its client widget; a panel with no separate client gives itself.
  EXPECT_EQ(ClientWidget(FScroll), FScroll->Client());
  EXPECT_EQ(ClientWidget(FPanel), FPanel);
  // Windows are no controls of the form.
  for (QWidget* w : ChildControls(&FForm))
    EXPECT_FALSE(w->isWindow()) << w->objectName().data();
}

TEST(FormWalkEdges, NothingForNoForm) {
  // A null form gives empty results and a null parent rather than failing.
  EXPECT_TRUE(OwnedComponents(nullptr).empty());
  EXPECT_TRUE(OwnedControls(nullptr).empty());
  EXPECT_TRUE(ChildControls(nullptr).empty());
  EXPECT_EQ(ParentControl(nullptr), nullptr);
}

}  // namespace
