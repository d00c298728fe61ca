#pragma once
// Containers: panel, group box, scroll box. Each arranges its child controls with the align
// layout (VclAlignLayout.h); child controls are placed with SetBounds and friends (VclControl.h).

#include <QFrame>
#include <QGroupBox>
#include <QScrollArea>
#include <QString>

#include "base/ui/VclControl.h"

class TAlignContainer;

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// A panel: a coloured area with optional bevels and border and a centred caption. Starts 185 x 41,
// raised outer bevel, no inner bevel, no border, colour clBtnFace (its own, not the parent's).
// The bevels, the border and BorderWidth narrow the area the children are aligned in; children
// are positioned from the panel's top-left corner.
class TPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* Parent = nullptr);
  ~TPanel() override;

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);  // at least 1
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);  // at least 0
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void UpdateMargins();

  QString FCaption;
  TAlignment FAlignment = taCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
};

// A group box: a frame with a title; children are aligned inside the frame below the title.
// Starts 185 x 105 and takes its parent's colour.
class TGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit TGroupBox(QWidget* Parent = nullptr);
  ~TGroupBox() override;

  QString Caption() const { return title(); }
  void SetCaption(const QString& Value) { setTitle(Value); }

 protected:
  // The title's height moves the area: the children follow at once.
  bool event(QEvent* Event) override;
};

// A scroll box: child controls go on its client (`Client()`, or ClientWidget() of
// VclComponents.h), an align container as large as the visible area, or larger when controls
// without alignment reach beyond it; then it scrolls. Starts 185 x 41 with a single border and
// colour clBtnFace.
class TScrollBox : public QScrollArea, public TVclNotify {
  Q_OBJECT

 public:
  explicit TScrollBox(QWidget* Parent = nullptr);
  ~TScrollBox() override;

  QWidget* Client() const;
  TBorderStyle BorderStyle() const;
  void SetBorderStyle(TBorderStyle Value);

  // Sizes the client to the visible area or the extent of its controls (runs by itself on
  // resizing and when controls are added, moved or removed).
  void SyncClient();

  void VclPropertyChanged(TVclProperty Property) override;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TAlignContainer* FClient = nullptr;
};
