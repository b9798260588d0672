#pragma once

// The main window's letter commands: client letters from the templates,
// consultant letters, template editing, the blank word processor, the group
// letter, the letters combo box and the client's letter list.

#include <QList>
#include <QString>

#include <functional>

class Tmainform;
class TWPForm;

namespace letters {

// A letter type's templates: the one merged and the one its editing opens.
struct LetterTemplates {
    QString merged;
    QString edited;
};
// In the order of the side bar's items 1 to 16.
const QList<LetterTemplates>& letterTemplates();

// A letter for the current client from `templateFile` (Standard when
// empty), in the single modeless letters window.
void ClientLetter(Tmainform& main, const QString& templateFile = {});
// The consultant letter's choice: the client's own consultant, or one picked.
void ConsultantLetter(Tmainform& main);
void PatientsOwnConsultant1Click(Tmainform& main);
void SelectadifferentConsultant1Click(Tmainform& main);
// Picks a consultant and answers the number (0 when none was picked); set
// by the consultant register. While unset, "Select a different
// Consultant?" stays disabled.
inline std::function<int()> SelectConsultant;

// A template opened for editing: saving writes the template itself.
void EditTemplate(const QString& editName);
// The toolbar's "Word Processor": the modeless letters window, blank.
void WordProcessor(Tmainform& main);
// The Groups page's group letter for the group current in GetGroups.
void GroupLetter();
// The letters combo box: item 0 the letter list, 1 to 16 the letter types.
void ComboBox2Click(Tmainform& main, int index);
// The client's letter list.
void ViewPatientLetters(Tmainform& main);

// Fills a letters window's client, GP, group and health-company values
// from the current client and the shared lists.
void SetClientValues(TWPForm& window);

}  // namespace letters
