/*
 * Keeps the base-form registry in function-local statics: a vector of raw form pointers in
 * registration order and a guarded pointer to the main form. Registering appends the form, makes
 * it the main form when none is set and hands the skin unit a provider that copies the list as
 * QWidget pointers.
 */
#include "base/ui/BaseFormList.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "base/ui/Dlg_Zolm_Allgemein.h"
#include "base/ui/SkinSettings.h"

namespace {

std::vector<TZolm_Allgemein*>& FormList() {
  static std::vector<TZolm_Allgemein*> list;
  return list;
}

QPointer<QWidget>& MainFormRef() {
  static QPointer<QWidget> main;
  return main;
}

std::vector<QWidget*> FormsForSkins() {
  const std::vector<TZolm_Allgemein*>& list = FormList();
  return std::vector<QWidget*>(list.begin(), list.end());
}

}  // namespace

void RegisterBaseForm(TZolm_Allgemein* Form) {
  FormList().push_back(Form);
  if (!MainFormRef()) MainFormRef() = Form;
  SetApplicationFormsProvider(&FormsForSkins);
}

void UnregisterBaseForm(TZolm_Allgemein* Form) {
  std::vector<TZolm_Allgemein*>& list = FormList();
  // Takes out every entry of Form, so a form registered twice leaves no trace.
  list.erase(std::remove(list.begin(), list.end(), Form), list.end());
  if (MainFormRef() == Form) MainFormRef() = nullptr;
}

std::vector<TZolm_Allgemein*> ApplicationBaseForms() {
  return FormList();
}

QWidget* ApplicationMainForm() {
  return MainFormRef();
}

void SetApplicationMainForm(QWidget* Form) {
  MainFormRef() = Form;
}
