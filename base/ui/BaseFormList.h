#pragma once
// The application's base forms: every base form in creation order, from its construction until
// its destruction begins, stands for the application's form list; the skin unit's form walks use
// that list. The main form is the one set with SetApplicationMainForm, else the first base form
// made while there was none; it owns the windows of forms made without a Qt parent.

#include <vector>

class QWidget;
class TZolm_Allgemein;

// Called by the base form: from its construction on it is in the list (and the main form when
// there is none) ...
void RegisterBaseForm(TZolm_Allgemein* Form);
// ... and from the beginning of its destruction no longer (nor the main form).
void UnregisterBaseForm(TZolm_Allgemein* Form);

// Every base form in creation order.
std::vector<TZolm_Allgemein*> ApplicationBaseForms();
// The main form; nullptr when there is none.
QWidget* ApplicationMainForm();
// Makes Form the main form; nullptr: the next base form made becomes it.
void SetApplicationMainForm(QWidget* Form);
