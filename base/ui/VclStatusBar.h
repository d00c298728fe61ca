#pragma once
// The classic status bar: a row of panels along the bottom of a window, or one simple text across
// the whole bar.
//
// Panels are drawn side by side from the left, each as wide as its Width; the last one reaches to
// the right edge. A text panel shows its text with its alignment; an owner-drawn panel is painted
// by the bar's `OnDrawPanel` event (nothing when it is not set). Texts, widths and styles change
// through the setters, which schedule a repaint of the bar; `RepaintPanel` and QWidget::repaint
// draw at once. The bar starts aligned to the bottom, 19 pixels high.
//
// The report stream writes to a status bar by name through the meta-object (it needs QtCore only),
// so the methods it calls are Q_INVOKABLE.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/ui/VclControl.h"

class QPainter;
class QRect;

enum TStatusPanelStyle : uint8_t { psText, psOwnerDraw };

struct TStatusPanel {
  QString Text;
  int Width = 50;
  TStatusPanelStyle Style = psText;
  TAlignment Alignment = taLeftJustify;
};

class TStatusBar;

// Rect: the panel's area inside its frame, in the bar's coordinates. Canvas paints on the bar.
using TDrawPanelEvent =
    std::function<void(TStatusBar* StatusBar, int PanelIndex, const QRect& Rect, QPainter& Canvas)>;

class TStatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit TStatusBar(QWidget* Parent = nullptr);
  ~TStatusBar() override;

  // --- panels ---

  Q_INVOKABLE int PanelCount() const;
  // Appends a panel; returns its index.
  int AddPanel(const QString& Text = {}, int Width = 50);
  void DeletePanel(int Index);  // nothing for a bad index
  void ClearPanels();
  // The panel at Index; std::out_of_range for a bad index.
  const TStatusPanel& Panel(int Index) const;

  // "" for a bad index.
  Q_INVOKABLE QString PanelText(int Index) const;
  // The setters do nothing for a bad index.
  Q_INVOKABLE void SetPanelText(int Index, const QString& Text);
  void SetPanelWidth(int Index, int Value);
  void SetPanelStyle(int Index, TStatusPanelStyle Value);
  void SetPanelAlignment(int Index, TAlignment Value);

  // The panel's frame and the area inside it, in the bar's coordinates (empty for a bad index).
  QRect PanelFrameRect(int Index) const;
  QRect PanelRect(int Index) const;
  // Draws the panel now (when the bar is visible).
  void RepaintPanel(int Index);

  // --- simple mode: one text across the bar, the panels hidden ---

  Q_INVOKABLE bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool Value);
  QString SimpleText() const { return FSimpleText; }
  Q_INVOKABLE void SetSimpleText(const QString& Text);

  TDrawPanelEvent OnDrawPanel;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  bool ValidIndex(int Index) const { return Index >= 0 && Index < PanelCount(); }
  void DrawFrame(QPainter& Painter, const QRect& Frame) const;
  void DrawText(QPainter& Painter, const QRect& Rect, const QString& Text,
                TAlignment Alignment) const;

  std::vector<TStatusPanel> FPanels;
  bool FSimplePanel = false;
  QString FSimpleText;
};
