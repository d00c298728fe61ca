/*
 * Draws a row of panels, or one simple text, across a bottom-aligned bar, and keeps the panel list
 * it draws from. A change confined to one panel's text, style or alignment invalidates only that
 * panel's frame. Width, add and delete changes invalidate the whole bar, because later panels
 * shift. paintEvent derives every frame from the widths through PanelFrameRect, draws the sunken
 * frame, then either the aligned text or the OnDrawPanel handler clipped to the frame.
 */
#include "base/ui/VclStatusBar.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/ui/DpiSkalierung.h"

namespace {

constexpr int kBarHeight = 19;  // at 96 dpi
constexpr int kFrameTop = 2;    // room above the panel frames
constexpr int kPanelGap = 2;    // between two panel frames
constexpr int kTextIndent = 3;  // text inside the frame

}  // namespace

TStatusBar::TStatusBar(QWidget* Parent) : QWidget(Parent) {
  // paintEvent fills its whole dirty rect with the bar's colour, so Qt need not clear the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetBounds(this, 0, 0, DpiScale(200), DpiScale(kBarHeight));
  SetAlign(this, alBottom);
}

TStatusBar::~TStatusBar() = default;

int TStatusBar::PanelCount() const {
  return int(FPanels.size());
}

int TStatusBar::AddPanel(const QString& Text, int Width) {
  TStatusPanel panel;
  panel.Text = Text;
  panel.Width = std::max(0, Width);
  FPanels.push_back(panel);
  update();
  return PanelCount() - 1;
}

void TStatusBar::DeletePanel(int Index) {
  if (!ValidIndex(Index)) return;
  FPanels.erase(FPanels.begin() + Index);
  update();
}

void TStatusBar::ClearPanels() {
  FPanels.clear();
  update();
}

const TStatusPanel& TStatusBar::Panel(int Index) const {
  if (!ValidIndex(Index))
    throw std::out_of_range("Panel index out of bounds (" + std::to_string(Index) + ")");
  return FPanels[size_t(Index)];
}

QString TStatusBar::PanelText(int Index) const {
  return ValidIndex(Index) ? FPanels[size_t(Index)].Text : QString();
}

void TStatusBar::SetPanelText(int Index, const QString& Text) {
  if (!ValidIndex(Index) || FPanels[size_t(Index)].Text == Text) return;
  FPanels[size_t(Index)].Text = Text;
  update(PanelFrameRect(Index));
}

void TStatusBar::SetPanelWidth(int Index, int Value) {
  if (!ValidIndex(Index)) return;
  FPanels[size_t(Index)].Width = std::max(0, Value);
  // The whole bar, since every later panel's frame moves with this width.
  update();
}

void TStatusBar::SetPanelStyle(int Index, TStatusPanelStyle Value) {
  if (!ValidIndex(Index)) return;
  FPanels[size_t(Index)].Style = Value;
  update(PanelFrameRect(Index));
}

void TStatusBar::SetPanelAlignment(int Index, TAlignment Value) {
  if (!ValidIndex(Index)) return;
  FPanels[size_t(Index)].Alignment = Value;
  update(PanelFrameRect(Index));
}

QRect TStatusBar::PanelFrameRect(int Index) const {
  if (!ValidIndex(Index)) return {};
  int left = 0;
  for (int i = 0; i < Index; ++i)
    left += DpiScale(FPanels[size_t(i)].Width);
  const int top = DpiScale(kFrameTop);
  // The last panel takes the rest of the bar.
  const int right = Index == PanelCount() - 1
                        ? width()
                        : left + DpiScale(FPanels[size_t(Index)].Width) - DpiScale(kPanelGap);
  // E.g. widths 50, 80 and 40 at a scale of 1: panel 1's frame runs from x 50 to 128, 78 wide,
  // starting 2 below the top; the last panel ends at the bar's right edge with no gap.
  return QRect(left, top, std::max(0, right - left), std::max(0, height() - top));
}

QRect TStatusBar::PanelRect(int Index) const {
  const QRect frame = PanelFrameRect(Index);
  // One pixel inside each side of the frame, past its lines; an empty frame is returned as it is.
  return frame.isEmpty() ? frame : frame.adjusted(1, 1, -1, -1);
}

void TStatusBar::RepaintPanel(int Index) {
  // repaint draws before returning, unlike the update calls in the setters.
  if (ValidIndex(Index)) repaint(PanelFrameRect(Index));
}

void TStatusBar::SetSimplePanel(bool Value) {
  if (FSimplePanel == Value) return;
  FSimplePanel = Value;
  update();
}

void TStatusBar::SetSimpleText(const QString& Text) {
  if (FSimpleText == Text) return;
  FSimpleText = Text;
  // Stored even while panels show, and drawn once simple mode is switched on.
  if (FSimplePanel) update();
}

QSize TStatusBar::sizeHint() const {
  return QSize(DpiScale(200), DpiScale(kBarHeight));
}

void TStatusBar::DrawFrame(QPainter& Painter, const QRect& Frame) const {
  if (Frame.width() < 2 || Frame.height() < 2) return;
  // A lowered frame: shadow above and left, highlight below and right.
  const QColor shadow = ColorToQColor(clBtnShadow);
  const QColor light = ColorToQColor(clBtnHighlight);
  const int l = Frame.left(), t = Frame.top(), r = Frame.right(), b = Frame.bottom();
  Painter.fillRect(QRect(l, t, Frame.width(), 1), shadow);
  Painter.fillRect(QRect(l, t, 1, Frame.height()), shadow);
  Painter.fillRect(QRect(l, b, Frame.width(), 1), light);
  // The right edge starts one pixel down so the top-right corner keeps the shadow colour.
  Painter.fillRect(QRect(r, t + 1, 1, Frame.height() - 1), light);
}

void TStatusBar::DrawText(QPainter& Painter, const QRect& Rect, const QString& Text,
                          TAlignment Alignment) const {
  if (Text.isEmpty() || Rect.isEmpty()) return;
  // The text is indented on both sides but clipped to the unindented Rect, so a long text may run
  // into the indent yet never past the frame.
  const QRect area = Rect.adjusted(DpiScale(kTextIndent), 0, -DpiScale(kTextIndent), 0);
  Qt::Alignment align = Qt::AlignVCenter;
  switch (Alignment) {
    case taRightJustify:
      align |= Qt::AlignRight;
      break;
    case taCenter:
      align |= Qt::AlignHCenter;
      break;
    default:
      align |= Qt::AlignLeft;
  }
  Painter.save();
  Painter.setClipRect(Rect);
  Painter.setPen(ColorToQColor(FontColor(this)));
  Painter.drawText(area, int(align) | Qt::TextSingleLine, Text);
  Painter.restore();
}

void TStatusBar::paintEvent(QPaintEvent* Event) {
  QPainter painter(this);
  // Only the dirty rect is filled; simple mode then draws one frame over the full width below
  // kFrameTop.
  painter.fillRect(Event->rect(), ColorToQColor(Color(this)));
  if (FSimplePanel) {
    const int top = DpiScale(kFrameTop);
    const QRect frame(0, top, width(), std::max(0, height() - top));
    DrawFrame(painter, frame);
    DrawText(painter, frame.adjusted(1, 1, -1, -1), FSimpleText, taLeftJustify);
    return;
  }
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect frame = PanelFrameRect(i);
    // Panels outside the dirty rect are skipped, so a single-panel update draws only that panel.
    if (!frame.intersects(Event->rect())) continue;
    DrawFrame(painter, frame);
    const TStatusPanel& panel = FPanels[size_t(i)];
    const QRect inner = PanelRect(i);
    if (panel.Style == psOwnerDraw) {
      // With no handler an owner-drawn panel shows only its frame.
      if (!OnDrawPanel) continue;
      // A copy: the handler may replace the event.
      const TDrawPanelEvent handler = OnDrawPanel;
      painter.save();
      // The handler is clipped to the frame but gets the inner rect; the painter's state is
      // restored afterwards.
      painter.setClipRect(frame);
      handler(this, i, inner, painter);
      painter.restore();
    } else {
      DrawText(painter, inner, panel.Text, panel.Alignment);
    }
  }
}
