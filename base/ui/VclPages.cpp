/*
 * Implements tab sheets and a page control on top of QTabWidget, plus a tab control made of a bare
 * QTabBar over an aligned area. A sheet finds its page control through its parent chain (sheet
 * inside the tab widget's page stack, stack inside the control). Caption, tab visibility and order
 * changes on a sheet are forwarded to the tab at the sheet's index. InsertPage and RemovePage keep
 * a sheet in at most one control. SyncPages sizes every sheet to the style's content rectangle and
 * runs after insertion, style changes, resizing, showing and property notifications. TTabControl
 * reserves the tab bar's height as a top margin of its align layout and paints the frame below the
 * bar itself.
 */
#include "base/ui/VclPages.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include "base/ui/VclAlignLayout.h"
#include "base/ui/VclComponents.h"
#include "base/ui/VclPropsInternal.h"

using namespace vcl_detail;

// --- TTabSheet ---

TTabSheet::TTabSheet(TPageControl* PageControl) : QWidget(nullptr) {
  // The layout is attached before insertion, so the sheet is already an align container when
  // SyncPages first sizes it.
  new TAlignLayout(this);
  if (PageControl) PageControl->InsertPage(this);
}

TTabSheet::~TTabSheet() = default;

TPageControl* TTabSheet::PageControl() const {
  // The sheet lies in the page control's page stack.
  QWidget* stack = parentWidget();
  auto* pc = stack ? qobject_cast<TPageControl*>(stack->parentWidget()) : nullptr;
  // The indexOf check yields nullptr for a widget that sits under a tab widget's stack without
  // being one of its pages.
  return pc && pc->indexOf(const_cast<TTabSheet*>(this)) >= 0 ? pc : nullptr;
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  TPageControl* old = PageControl();
  // Moving to the same control does nothing, so the sheet keeps its index.
  if (old == Value) return;
  // Removal happens here as well as in InsertPage so that a nullptr Value still detaches the
  // sheet.
  if (old) old->RemovePage(this);
  if (Value) Value->InsertPage(this);
}

void TTabSheet::SetCaption(const QString& Value) {
  FCaption = Value;
  // The caption is stored even without a control; InsertPage later uses it as the tab text.
  if (TPageControl* pc = PageControl()) pc->setTabText(pc->indexOf(this), Value);
}

void TTabSheet::SetTabVisible(bool Value) {
  FTabVisible = Value;
  if (TPageControl* pc = PageControl()) pc->setTabVisible(pc->indexOf(this), Value);
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  return pc ? pc->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

void TTabSheet::SetPageIndex(int Value) {
  TPageControl* pc = PageControl();
  // Out-of-range targets are ignored: with three pages, SetPageIndex(3) changes nothing.
  if (!pc || Value < 0 || Value >= pc->count()) return;
  const int from = pc->indexOf(this);
  if (from != Value) pc->tabBar()->moveTab(from, Value);  // moves the page with its tab
}

// --- TPageControl ---

TPageControl::TPageControl(QWidget* Parent) : QTabWidget(Parent) {
  // The page stack only wraps the sheets; the tab bar is a part of the page control.
  if (auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
    MarkInternal(stack, false);
  MarkInternal(tabBar());
  // Change fires on every current-index change, including the one caused by inserting the first
  // page or removing the current one.
  connect(this, &QTabWidget::currentChanged, this, [this] { Q_EMIT Change(); });
  SetBounds(this, 0, 0, 289, 193);
}

TPageControl::~TPageControl() = default;

int TPageControl::PageCount() const {
  return count();
}

TTabSheet* TPageControl::Pages(int Index) const {
  return qobject_cast<TTabSheet*>(widget(Index));
}

int TPageControl::ActivePageIndex() const {
  return currentIndex();
}

void TPageControl::SetActivePageIndex(int Value) {
  if (Value >= 0 && Value < count()) setCurrentIndex(Value);
}

TTabSheet* TPageControl::ActivePage() const {
  return Pages(currentIndex());
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  const int index = Page ? indexOf(Page) : -1;
  if (index >= 0) setCurrentIndex(index);
}

void TPageControl::InsertPage(TTabSheet* Page, int Index) {
  // A null page or a page already in this control is ignored, so inserting twice never duplicates
  // a tab.
  if (!Page || indexOf(Page) >= 0) return;
  if (TPageControl* old = Page->PageControl()) old->RemovePage(Page);
  // With two pages, both Index 5 and Index -1 append at position 2.
  if (Index < 0 || Index > count()) Index = count();
  const int at = insertTab(Index, Page, Page->Caption());
  // The tab takes the sheet's stored visibility, so a sheet hidden before insertion stays without
  // a tab.
  setTabVisible(at, Page->TabVisible());
  // Without this call a new background sheet would keep its old geometry until the next resize.
  SyncPages();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  const int index = Page ? indexOf(Page) : -1;
  if (index < 0) return;
  removeTab(index);
  // Clearing the parent takes the sheet off the stack, so its PageControl() returns nullptr and
  // the tab widget no longer owns it.
  Page->setParent(nullptr);
}

void TPageControl::SetStyle(TTabStyle Value) {
  FStyle = Value;
  setDocumentMode(Value != tsTabs);
  // Document mode changes the frame and so the content rectangle, which means every sheet has to
  // be resized.
  SyncPages();
}

void TPageControl::SyncPages() {
  // The page area as QTabWidget computes it when it lays itself out; it does so only while
  // visible, and sizes only the current page.
  QStyleOptionTabWidgetFrame opt;
  // The option is filled by QTabWidget itself, so the rectangle matches what its style would lay
  // out.
  initStyleOption(&opt);
  const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &opt, this);
  if (auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
    stack->setGeometry(contents);
  // Pages are positioned inside the stack, so their rectangle starts at 0,0 with the content size.
  const QRect pageRect(QPoint(0, 0), contents.size());
  for (int i = 0; i < count(); ++i) {
    QWidget* page = widget(i);
    // Geometry is set only when it differs, while SyncGeometry runs for every page so each one can
    // realign its children.
    if (page->geometry() != pageRect) page->setGeometry(pageRect);
    SyncGeometry(page);
  }
}

void TPageControl::VclPropertyChanged(TVclProperty Property) {
  // These properties can change the control's size and therefore the page area.
  if (Property == vpBounds || Property == vpGeometry || Property == vpConstraints) SyncPages();
}

void TPageControl::resizeEvent(QResizeEvent* Event) {
  QTabWidget::resizeEvent(Event);
  // A resize changes the content rectangle for every sheet, not only the current one.
  SyncPages();
}

void TPageControl::showEvent(QShowEvent* Event) {
  QTabWidget::showEvent(Event);
  SyncPages();
}

// --- TTabControl ---

TTabControl::TTabControl(QWidget* Parent) : QWidget(Parent) {
  FTabBar = new QTabBar(this);
  // No base line is drawn under the tabs, because paintEvent draws a tab-widget frame below the
  // bar.
  FTabBar->setDrawBase(false);
  MarkInternal(FTabBar);
  new TAlignLayout(this);
  // Only index changes that come through the bar reach Change, since SetTabs blocks the bar's
  // signals.
  connect(FTabBar, &QTabBar::currentChanged, this, [this] { Q_EMIT Change(); });
  SetBounds(this, 0, 0, 289, 193);
  PlaceTabBar();
}

TTabControl::~TTabControl() = default;

QStringList TTabControl::Tabs() const {
  QStringList result;
  for (int i = 0; i < FTabBar->count(); ++i)
    result.append(FTabBar->tabText(i));
  return result;
}

void TTabControl::SetTabs(const QStringList& Value) {
  // Filling the tabs is no change of the tab.
  const bool blocked = FTabBar->blockSignals(true);
  // Removing from the end means no remaining tab shifts index during the loop.
  while (FTabBar->count() > 0)
    FTabBar->removeTab(FTabBar->count() - 1);
  for (const QString& s : Value)
    FTabBar->addTab(s);
  // Restoring the previous state instead of unblocking keeps an outer blockSignals in force.
  FTabBar->blockSignals(blocked);
  PlaceTabBar();
}

int TTabControl::TabIndex() const {
  return FTabBar->currentIndex();
}

void TTabControl::SetTabIndex(int Value) {
  if (Value >= 0 && Value < FTabBar->count()) FTabBar->setCurrentIndex(Value);
}

void TTabControl::VclPropertyChanged(TVclProperty Property) {
  if (Property == vpBounds || Property == vpGeometry) PlaceTabBar();
}

void TTabControl::PlaceTabBar() {
  // Without tabs the bar takes no height. With tabs, a 25-pixel hint and a frame of 2 give margins
  // of 2, 27, 2 and 2.
  const int tabs = FTabBar->count() > 0 ? FTabBar->sizeHint().height() : 0;
  FTabBar->setGeometry(0, 0, width(), tabs);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  if (TAlignLayout* lay = AlignLayoutOf(this)) {
    const QMargins m(frame, tabs + frame, frame, frame);
    // Children are realigned here only when the margins actually change.
    if (lay->contentsMargins() != m) {
      lay->setContentsMargins(m);
      lay->AlignControls();
    }
  }
  update();
}

void TTabControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  PlaceTabBar();
}

void TTabControl::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // Font and style changes alter the bar's hint height and the frame width, so the margins are
  // recomputed.
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) PlaceTabBar();
}

void TTabControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionTabWidgetFrame opt;
  opt.initFrom(this);
  // The frame covers only the area below the bar's current height.
  opt.rect = QRect(0, FTabBar->height(), width(), height() - FTabBar->height());
  opt.shape = QTabBar::RoundedNorth;
  opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}
