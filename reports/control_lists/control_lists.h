#pragma once
// The control lists of the work month, each a workbook filled from an embedded template and left
// as the filler's work file in the program's temporary folder:
//  - "Lista persoanelor si varsta": the members of the families with heating aid for thermal
//    energy, their income, relation, age and birth date (template "ListaPers");
//  - "Situatia membrilor": applicants and members side by side, names split into family name and
//    given names (template "SitMem");
//  - "Control bazat pe profilul de risc": the approved applications in the layout of the
//    risk-based control, for a month of payment chosen by the user (template "CONTROL").
// No widgets: the main window and vatrix-cli call these.

#include <QString>

namespace vatrix {

class Session;
struct OfficeSettings;

/// A name split as the members' situation shows it: the family name is the text before the first
/// blank, the given names the text after it (at most 100 characters); a name without a blank has
/// no family name and is all given names.
struct SplitName {
    QString family;
    QString given;
};
SplitName splitPersonName(const QString &name);

/// The abbreviation of the office's county ("AB" for ALBA, "B" for BUCURESTI and its sectors);
/// empty when no county is chosen.
QString countyAbbreviation(const OfficeSettings &office);

/// Why the control list cannot be made ("\rNu ati ales la Administrare Judetul!"), empty when it can.
QString riskControlProblem(const OfficeSettings &office);

/// The month of payment the control list names, as the month chooser gives it.
struct PaymentMonth {
    QString month;  ///< two digits: "11", "12", "01", "02", "03"
    int year = 0;
};

/// Each fills its template with the rows of `monthKey` and saves it to a fresh file in the
/// session's temporary folder, whose path goes to `workFile`; with `show` the file is opened in
/// the desktop's spreadsheet program. False with `error` when the template cannot be written or
/// read, a query fails or the workbook cannot be saved (a saved file's path is still given).
bool buildPersonsAgeList(Session &session, int monthKey, bool show, QString *workFile, QString *error);
bool buildMembersSituation(Session &session, int monthKey, bool show, QString *workFile, QString *error);
/// Refuses (riskControlProblem) when no county is chosen.
bool buildRiskControlList(Session &session, int monthKey, const PaymentMonth &payment, bool show, QString *workFile,
                          QString *error);

}  // namespace vatrix
