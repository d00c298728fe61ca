#pragma once
// The message boxes of a program, behind one injectable hook each. The defaults write to stderr
// (a daemon, a library in a host without a GUI) and answer with the box's default button; the
// widget layer installs real boxes, tests capturing or scripted ones.

#include <cstdint>

class QString;

using TMessageBoxHook = void (*)(const QString& Text);

// Shows Text in a box with one OK button, the application's title as caption.
void ShowMessageBox(const QString& Text) noexcept;

// Installs Hook (nullptr restores the default) and returns the previous one.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook Hook) noexcept;

// --- boxes with a kind and a choice of buttons (the VCL's MessageDlg) ---

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons, combined with |.
enum TMsgDlgBtn : uint16_t {
  mbYes = 0x001,
  mbNo = 0x002,
  mbOK = 0x004,
  mbCancel = 0x008,
  mbAbort = 0x010,
  mbRetry = 0x020,
  mbIgnore = 0x040
};

// Results, with the VCL's numbers.
enum TModalResult : int32_t {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

struct TMessageDlgRequest {
  const QString* Caption;  // empty: the application's title
  const QString* Text;
  TMsgDlgType Type;
  uint16_t Buttons;      // TMsgDlgBtn flags
  TModalResult Default;  // the answer of a box that cannot ask
};

using TMessageDlgHook = TModalResult (*)(const TMessageDlgRequest& Request);

// Shows a box of the given kind and buttons; returns the button chosen.
TModalResult MessageDlg(const QString& Text, TMsgDlgType Type, uint16_t Buttons,
                        TModalResult Default = mrNone, const QString* Caption = nullptr) noexcept;

// Installs Hook (nullptr restores the default) and returns the previous one.
TMessageDlgHook SetMessageDlgHook(TMessageDlgHook Hook) noexcept;
