#pragma once
// Page control with tab sheets, and a tab control (tabs without pages).
//
// Every tab sheet is an align container, sized to the page control's page area also while the
// page control is hidden or the sheet is not the active one, so controls placed on any sheet are
// aligned and anchored from the start. PageCount counts every sheet, also those whose tab is
// hidden; indices are page indices.

#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include "base/ui/VclControl.h"

class QTabBar;
class TPageControl;

// A page of a page control. Made with its page control it appends itself to it.
class TTabSheet : public QWidget {
  Q_OBJECT

 public:
  explicit TTabSheet(TPageControl* PageControl = nullptr);
  ~TTabSheet() override;

  TPageControl* PageControl() const;
  // Moves the sheet to PageControl (nullptr: takes it out of its page control).
  void SetPageControl(TPageControl* PageControl);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  // The sheet's index in its page control; -1 without one.
  int PageIndex() const;
  void SetPageIndex(int Value);

 private:
  QString FCaption;
  bool FTabVisible = true;
};

enum TTabStyle : uint8_t { tsTabs, tsButtons, tsFlatButtons };

// A page control. Starts 289 x 193.
class TPageControl : public QTabWidget, public TVclNotify {
  Q_OBJECT

 public:
  explicit TPageControl(QWidget* Parent = nullptr);
  ~TPageControl() override;

  int PageCount() const;
  TTabSheet* Pages(int Index) const;  // nullptr for a bad index
  // -1 when there is no page. Setting an index out of range changes nothing.
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Page);  // ignored for a sheet of another page control

  // Inserts Page at Index (appends for -1 or an index beyond the end).
  void InsertPage(TTabSheet* Page, int Index = -1);
  // Takes Page out; it keeps living without a parent (the caller owns it then).
  void RemovePage(TTabSheet* Page);

  TTabStyle Style() const { return FStyle; }
  void SetStyle(TTabStyle Value);  // button styles are drawn as flat tabs (document mode)

  // Sizes every sheet to the page area (runs by itself on resizing).
  void SyncPages();
  void VclPropertyChanged(TVclProperty Property) override;

 Q_SIGNALS:
  // The active page changed.
  void Change();

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  TTabStyle FStyle = tsTabs;
};

// A tab control: a row of tabs above one area whose controls are aligned; the program changes
// what the area shows when the tab changes. Starts 289 x 193.
class TTabControl : public QWidget, public TVclNotify {
  Q_OBJECT

 public:
  explicit TTabControl(QWidget* Parent = nullptr);
  ~TTabControl() override;

  QStringList Tabs() const;
  void SetTabs(const QStringList& Value);
  // -1 without tabs; setting an index out of range changes nothing.
  int TabIndex() const;
  void SetTabIndex(int Value);
  QTabBar* TabBar() const { return FTabBar; }

  void VclPropertyChanged(TVclProperty Property) override;

 Q_SIGNALS:
  void Change();

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void PlaceTabBar();

  QTabBar* FTabBar = nullptr;
};
