#pragma once
// What the hint window needs of a form that paints the hints of its own controls (the base form
// implements it; tests may implement it directly).

#include <cstdint>
#include <string>

class QPainter;
class TZolmGraphicHintWindow;

class IZolmHintForm {
 public:
  // Called by the hint window with nullptr when a hint is activated, then with itself when it
  // paints. True: the form handles the hint (the window never falls back to its own way).
  virtual bool PaintHint(TZolmGraphicHintWindow* HintWindow, std::string& sHint) = 0;

  // Extra content below the hint text: with a null Painter the form gives its Height and Width;
  // with the hint window's painter it paints it. The base form gives 0 and 0 and paints nothing.
  virtual void DrawHintExtra(TZolmGraphicHintWindow* HintWindow, QPainter* Painter, int32_t& Height,
                             int32_t& Width) = 0;

 protected:
  ~IZolmHintForm() = default;
};
