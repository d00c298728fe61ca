#pragma once
// The base form of every window and dialog: `TZolm_Allgemein`.
//
// Life cycle. A form is made by the factory and never by `new` alone:
//
//   auto* form = CreateForm<TMyForm>(MainForm);   // constructor, FormCreate chain,
//   AfterConstruction
//   ...
//   FreeForm(form);                                // DoDestroy (FormDestroy chain), then delete
//
// The constructor builds the design every form inherits (client 498 x 323, clBtnFace, "Microsoft
// Sans Serif" 8 pt, the borderless `Panel` filling the client area, the two image lists of the
// collapsible controls, `TimerForeground`). Then the factory names the form (its class name
// without the "T" unless it has a name), runs the virtual `FormCreate` (a derived form overrides
// it and calls the base first), then `AfterConstruction` (ScaleComponents, ScaleState ssScaled).
//
// `DoDestroy` runs the virtual `FormDestroy` chain once (a derived form does its own part and
// calls the base last: the base saves the placement and frees `Frco1`) while every child still
// lives, then the base forms owned by this one. Later calls do nothing. The form is deleted after
// it (FreeForm, TFormPtr, `close()` of a form with WA_DeleteOnClose, deleteLater). A plain
// `delete` is safe too: the destructor runs DoDestroy when it has not run, but by then only the
// base form's part of the chain is left (the placement still goes under the form's own key).
//
// Keys. The application-wide key filter (ZolmKeyFilter.h), installed with the first form, gives
// every key press and release of a widget inside a base form to that form first (key preview):
// `FormKeyDown`, `FormKeyUp` with classic virtual-key codes, and the shortcut check `FormShortCut`
// for Insert and Delete. QDialog's own Esc (reject) and Enter (default button) handling is
// switched off.
//
//   ESC    break handler (SetESCusrBreak) when set; else undo of an edit that can undo; else close.
//   ENTER  on release (after a press seen by this form): the next editable input field with the
//          same parent in tab order receives the focus (not from a memo).
//   Ins/Del  with an editable input field active they are no shortcuts: the field gets the key.
//
// A child widget keeps ESC or ENTER to itself the way Qt widgets keep keys from shortcuts: by
// accepting the key's ShortcutOverride event (item-view editors do so for Esc).
//
// Input controls are sorted by ControlKinds.h; a control "publishes ReadOnly" when it has a Qt
// property "ReadOnly" or Qt's own "readOnly". The dialog colours are DialogColors.h, the settings
// accessors go through TFormRegistryAccess (FormRegistryAccess.h), the application's forms and its
// main form are BaseFormList.h.
//
// Every operation reports its failures through the error sink as "TZolm_Allgemein.<name>: " +
// message and gives its neutral result; the registry accessors swallow failures silently. GUI
// thread only.

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "base/ui/DpiSkalierung.h"
#include "base/ui/HintForm.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QHideEvent;
class QKeyEvent;
class QObject;
class QPainter;
class QResizeEvent;
class QShowEvent;
class QTimer;
class TImageList;
class TPanel;
class TReduceControlObj;
class TStringGrid;
class TZolmGraphicHintWindow;
class TZolmKeyFilter;

// --- data state ---

enum TDataStates : uint8_t { dsReading, dsSaving, dsOutside };

// A set of TDataStates in one byte; values beyond dsOutside are ignored (never contained).
class TDataState {
 public:
  constexpr TDataState() = default;
  constexpr TDataState(std::initializer_list<TDataStates> States) {
    for (TDataStates s : States)
      Include(s);
  }
  constexpr bool Contains(TDataStates s) const { return Valid(s) && (FBits & Bit(s)) != 0; }
  constexpr TDataState& Include(TDataStates s) {
    if (Valid(s)) FBits |= Bit(s);
    return *this;
  }
  constexpr TDataState& Exclude(TDataStates s) {
    if (Valid(s)) FBits &= uint8_t(~Bit(s));
    return *this;
  }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool Empty() const { return FBits == 0; }
  friend constexpr bool operator==(TDataState a, TDataState b) { return a.FBits == b.FBits; }

 private:
  static constexpr bool Valid(TDataStates s) { return uint8_t(s) <= uint8_t(dsOutside); }
  static constexpr uint8_t Bit(TDataStates s) { return uint8_t(1u << uint8_t(s)); }
  uint8_t FBits = 0;
};

// The handler ESC calls while a cancellable operation runs.
using TOnESCusrBreak = std::function<void()>;

// --- the base form ---

class TZolm_Allgemein : public QDialog, public IZolmHintForm, public IScaleStateForm {
  Q_OBJECT

 public:
  // What CreateParams decides before the window is made: its owner window.
  struct TCreateParams {
    QWidget* WndParent = nullptr;
  };

  // AMainForm becomes the Qt parent (owner) of the form. Use CreateForm.
  explicit TZolm_Allgemein(QWidget* AMainForm = nullptr);
  ~TZolm_Allgemein() override;

  // --- life cycle ---

  // Platform step, ScaleComponents, then ScaleState ssScaled. Called by the factory. A failed
  // scaling is reported as "TZolm_Allgemein.AfterConstruction: " + its message; the form is used
  // as it is, and is ssScaled all the same (its one scaling is over).
  virtual void AfterConstruction();
  // Runs the FormDestroy chain once (see the top of this file); nothing when it ran already.
  void DoDestroy();
  bool DestroyDone() const { return FDestroyDone; }
  // The factory ran (FormCreate and AfterConstruction).
  bool Created() const { return FCreated; }

  // --- handlers of the form (VCL event handlers; virtual so derived forms extend them) ---

  virtual void FormCreate();
  virtual void FormDestroy();
  virtual void FormShow();
  virtual void FormClose();
  virtual void FormHide() {}
  virtual void FormResize() {}
  // Key is a virtual-key code; setting it to 0 consumes the key.
  virtual void FormKeyDown(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
  virtual void FormKeyUp(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
  // Handled true: the key is no shortcut and goes to the focused control.
  virtual void FormShortCut(uint16_t Key, Qt::KeyboardModifiers Shift, bool& Handled);
  // Help requests are not handled and the platform calls no help: false, CallHelp false.
  virtual bool FormHelp(uint16_t Command, intptr_t Data, bool& CallHelp);
  void HelpClick();
  void TimerForegroundTimer();
  virtual void PanelClick() {}

  // --- new virtual operations, in their slot order ---

  // Extra content below a hint: the base form has none (0, 0, paints nothing).
  void DrawHintExtra(TZolmGraphicHintWindow* HintWindow, QPainter* Painter, int32_t& Height,
                     int32_t& Width) override;
  virtual void StoreHelpName(const std::string& Value);
  virtual void DisableInputControls();
  // Whether the form takes dropped files: it owns a file-name edit of the open kind.
  virtual bool QuestionEnableDropFiles();
  // Gives a dropped file to the first matching file-name edit; false when none takes it.
  virtual bool SetFileToComponent(const std::string& FileName);
  // The extension of FileName with its dot, followed by "|", occurs in Filter (ignoring case).
  virtual bool IsValidFilenameForControl(QWidget* Control, const std::string& Filter,
                                         const std::string& FileName);
  virtual void SetGVHelpKey(const std::string& Value);
  // Once after all files of one drop were handed out.
  virtual void AfterDropFiles() {}
  // True: SetControlReadOnly treats every control as read-only.
  virtual bool IsApplViewer() { return false; }
  // The hint window's painting of this form's hints (the standard painting); always true.
  bool PaintHint(TZolmGraphicHintWindow* HintWindow, std::string& sHint) override;
  virtual void SetAutoMode(bool bAutoMode);

  // --- the owner window ---

  virtual void CreateParams(TCreateParams& Params);
  // Makes the window: CreateParams, then the owner window becomes the transient parent of a form
  // without a Qt parent. Runs once, before the form is first shown.
  virtual void CreateWnd();
  // True when Child handles the key itself (accepts its ShortcutOverride); the preview then leaves
  // ESC and ENTER to it.
  virtual bool WantChildKey(QWidget* Child, QKeyEvent* Event);

  // --- state ---

  TScaleState ScaleState() const override { return FScaleState; }
  QWidget* MainForm() const { return FMainForm; }
  const std::string& FormName() const { return FsFormName; }
  bool IsClosing() const { return FIsClosing; }
  bool VisibleState() const { return FVisibleState; }
  bool IsAutoMode() const { return FbAutoMode; }
  uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
  int32_t ToolbarWidth() const { return FToolbarWidth; }
  const std::string& GVHelpKey() const { return FGVHelpKey; }
  TReduceControlObj* ReduceControl() const { return Frco1; }
  // A program-wide model handle that nothing sets: 0.
  int32_t hModel() const { return 0; }
  // The form's help file; writing goes through StoreHelpName.
  std::string HelpName() const { return FHelpFile; }
  void SetHelpName(const std::string& Value) { StoreHelpName(Value); }
  // The form's help handler (FormHelp) is in place (removed while Run_Help_Context runs).
  bool HelpHandlerActive() const { return FHelpHandlerActive; }

  // Key preview (on by default): the form sees keys before its controls.
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  // The control that has (or last had) the focus: the component of the form the focus widget
  // belongs to (a spin box for its inner line edit); nullptr when none.
  QWidget* ActiveControl() const;
  // The next control after CurControl in tab order that can take the focus (wrapping around;
  // CheckTabStop: only tab stops; CheckParent: only direct children of the form); nullptr when
  // none but CurControl.
  QWidget* FindNextControl(QWidget* CurControl, bool GoForward, bool CheckTabStop,
                           bool CheckParent) const;

  bool HasModal() const;
  bool CanTip() const;

  void SetESCusrBreak(TOnESCusrBreak Handler);
  bool HasESCusrBreak() const { return static_cast<bool>(FOnESCusrBreak); }

  // sMessage in the message box (sCaption is not used); dsOutside while it is open.
  void showmessage(const std::string& sMessage, const std::string& sCaption = {});

  // Help for this form: Run_Help_Context(this, ...).
  int32_t RunHelp(const std::string& HelpFile, int32_t Context);

  // Tool bars: every control anchored left and right changes its width with the client width.
  void KeepRightAnchoredWidths();

  // --- data state ---

  void IncludeDataState(TDataStates ds);
  void ExcludeDataState(TDataStates ds);
  bool IsInDataState(TDataStates ds) const;
  TDataState DataState() const { return FDataState; }

  // --- input controls ---

  // nullptr: every input control of the form; else the subtree under CompDef. Memos become
  // read-only (not bState), the others enabled = bState.
  void SetInputControlState(QWidget* CompDef, bool bState);
  void SetControlReadOnly(QWidget* c, bool bReadOnly);
  void SetControlColorFiltered(TStringGrid* c, bool bFiltered);
  void EmptyInputControls();
  // Disable ParentControl and every control it owns (owned ones first) / enable them (it first).
  void DisabledControls(QWidget* ParentControl);
  void EnabledControls(QWidget* ParentControl);
  bool IsEditableInput(QWidget* Control) const;

  // --- dialog colours ---

  bool SyncDialogColors();
  void SetControlStyle(QWidget* Form);

  // --- settings under the current key (bIsFormKey: under current key + form key + "\") ---

  std::string GetRegKey(const std::string& sKey, const std::string& ValueDef, bool bIsFormKey);
  std::string GetRegKey(const std::string& sKey, const char* ValueDef, bool bIsFormKey);
  int32_t GetRegKey(const std::string& sKey, int32_t ValueDef, bool bIsFormKey);
  double GetRegKey(const std::string& sKey, double ValueDef, bool bIsFormKey);
  bool GetRegKey(const std::string& sKey, bool ValueDef, bool bIsFormKey);
  bool SetRegKey(const std::string& sKey, const std::string& Value, bool bIsFormKey);
  bool SetRegKey(const std::string& sKey, const char* Value, bool bIsFormKey);
  bool SetRegKey(const std::string& sKey, int32_t Value, bool bIsFormKey);
  bool SetRegKey(const std::string& sKey, double Value, bool bIsFormKey);
  bool SetRegKey(const std::string& sKey, bool Value, bool bIsFormKey);
  uint32_t GetRegKeyL(const std::string& sKey, uint32_t ValueDef, bool bIsFormKey);
  bool SetRegKeyL(const std::string& sKey, uint32_t Value, bool bIsFormKey);
  // Registry data type (REG_NONE when missing).
  uint32_t GetRegKeyTyp(const std::string& sKey, bool bIsFormKey);
  bool RegValueExists(const std::string& sKey, bool bIsFormKey);
  // A text as raw bytes; with bEncode scrambled by RegTextScramble. ValueDef only without a
  // settings object; a missing or empty value gives "".
  std::string GetRegKeyB(const std::string& sKey, const std::string& ValueDef, bool bIsFormKey,
                         bool bEncode);
  // Nothing is written for an empty text (false).
  bool SetRegKeyB(const std::string& sKey, const std::string& Value, bool bIsFormKey, bool bEncode);

  // The published design components.
  TPanel* Panel = nullptr;
  TImageList* ImageListReduceHor = nullptr;
  TImageList* ImageListReduceVert = nullptr;
  QTimer* TimerForeground = nullptr;

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 public:
  void setVisible(bool Visible) override;

 private:
  template <class T, class... TArgs>
  friend T* CreateForm(QWidget* MainForm, TArgs&&... Args);
  friend class TZolmKeyFilter;

  // The factory's second phase.
  static void FinishCreation(TZolm_Allgemein* Form);
  // The key filter's entry: true when the form consumed the event.
  bool PreviewKey(QWidget* Receiver, QKeyEvent* Event);
  void SavePlacement();
  // The drop route: DDWMDROPFILES with SetFileToComponent, then AfterDropFiles once.
  void DropFiles(QDropEvent* Event);
  // A file drag over one of the form's controls, taken as the form's own; true when taken.
  bool FilterFileDrag(QEvent* Event);
  void PrepareToolBars();
  void SwitchOffNavigatorRepeat();

  bool FIsClosing = false;
  TScaleState FScaleState = ssUnScaled;
  std::string FsFormName;
  TDataState FDataState;
  bool FVisibleState = false;
  bool FbAutoMode = false;
  uint8_t FAlphaBlendValue = 255;
  QPointer<QWidget> FMainForm;
  std::string FGVHelpKey;
  TOnESCusrBreak FOnESCusrBreak;
  int32_t FToolbarWidth = 0;
  TReduceControlObj* Frco1 = nullptr;

  std::string FHelpFile;
  bool FHelpHandlerActive = false;
  bool FKeyPreview = true;
  bool FCreated = false;
  bool FDestroyDone = false;
  bool FWndCreated = false;
  // The class the factory made (its name keys the placement even after a plain delete).
  const QMetaObject* FCreatedMeta = nullptr;
  // Keys whose press this form saw; a release counts only after its press.
  std::set<uint16_t> FKeysDown;

  friend int32_t Run_Help_Context(QWidget* Form, const std::string& HelpFile, int32_t Context);
};

// --- the factory and the end of a form ---

// Makes a form of class T with MainForm as its owner: the constructor, then FormCreate, then
// AfterConstruction. Further arguments go to T's constructor after MainForm.
template <class T, class... TArgs>
T* CreateForm(QWidget* MainForm, TArgs&&... Args) {
  static_assert(std::is_base_of_v<TZolm_Allgemein, T>, "CreateForm makes base forms");
  T* form = new T(MainForm, std::forward<TArgs>(Args)...);
  TZolm_Allgemein::FinishCreation(form);
  return form;
}

// DoDestroy, then delete; Form becomes nullptr.
template <class T>
void FreeForm(T*& Form) {
  static_assert(std::is_base_of_v<TZolm_Allgemein, T>, "FreeForm ends base forms");
  T* held = Form;
  Form = nullptr;
  if (!held) return;
  held->DoDestroy();
  delete held;
}

struct TFormDeleter {
  void operator()(TZolm_Allgemein* Form) const { FreeForm(Form); }
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFormDeleter>;

// --- plain routines ---

// The first base form met walking up from Component (itself included): through the parent of a
// control up to its window, through the owner of any other component. nullptr when none.
// Errors: "GetSomeMamaForm: " + message, result nullptr.
TZolm_Allgemein* GetSomeMamaForm(QObject* Component);

// Help commands handed to the help opener.
inline constexpr uint32_t HELP_CONTEXT = 0x0001;
inline constexpr uint32_t HELP_CONTEXTPOPUP = 0x0008;

// Shows help topic Context of HelpFile for Form: HELP_CONTEXT from 1000 on, else
// HELP_CONTEXTPOPUP. While it runs the application's help file is HelpFile and the form's help
// handler is removed; both come back afterwards, also after a failure. The result is the help
// opener's. An empty HelpFile ("no helpfile defined") or Context 0 ("no helpcontext defined") is
// reported through ReportException with "Run_Help_Context: "; result 0.
int32_t Run_Help_Context(QWidget* Form, const std::string& HelpFile, int32_t Context);

// The help opener: replaceable. The default opens an existing HelpFile with the desktop's viewer
// (QDesktopServices; 1 when that worked) and does nothing for a missing one (0).
using TRunHelpHook = int32_t (*)(QWidget* Form, const std::string& HelpFile, uint32_t Command,
                                 int32_t Context);
// Installs Hook (nullptr restores the default) and returns the previous one.
TRunHelpHook SetRunHelpHook(TRunHelpHook Hook);

// The application's help file.
std::string ApplicationHelpFile();
void SetApplicationHelpFile(const std::string& HelpFile);
