#pragma once
// The month's heating-aid and supplement rights for the national agency (ANPIS), as the XML
// file "Date_<fiscal code>v2.xml": one record per application of the month with a heating aid
// (TOTAL > 0), with its address, its rights and its members with their incomes.

#include "core/text/currency.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace vatrix {

class Session;
struct OfficeSettings;

namespace dbf {
class Database;
}

/// One member of an application, as the export reads it from Oameni.
struct AnpisMember {
    QString cnp, name, relation;  // CNP, TITULAR, CALITATE
    Currency income;              // VENIT
    QString incomeText;           // VENIT as the field's text, empty when blank
};

/// One application of the export, as read from Cereri. Numbers are kept as the field's text
/// (empty when blank) since the file carries them so; the amounts that decide something are
/// Currency.
struct AnpisApplication {
    qint64 key = 0;  // NRCRT
    QString number, cnp, applicant, locality, address, rooms, members, totalIncome, incomePerMember;
    qint64 childrenUnder14 = 0, children14To18 = 0, memberCount = 0;
    QDate applicationDate, dispositionDate;
    QString dispositionNumber, civilStatus, occupation;
    Currency total, wood, electricity, gas, thermal;  // TOTAL, SUMAL, SUMAE, SUMAG, SUMAT
    QString cnpElectricity, supplierElectricity, placeElectricity, clientElectricity;  // CNPE FURNE PODE CODCLE
    QString cnpGas, supplierGas, placeGas, clientGas;                                  // CNPG FURNG PODG CODCLG
    QString cnpThermal, supplierThermal, clientThermal;                                // CNPT FURNT CODCLT
    QList<AnpisMember> people;  // in NROM order
};

/// "Date_" + fiscal code + "v2.xml", made a plain file name (plainFileName).
QString anpisFileName(const QString &fiscalCode);

/// The applications of the month `monthKey` with TOTAL > 0 in the order of NR_CERE, each with
/// its members in the order of NROM. Throws dbf::DbError.
QList<AnpisApplication> anpisApplications(dbf::Database &db, int monthKey);

/// The document for the work month `workMonth` ("MM.YYYY"). Empty, with *error, when the
/// compensation percentage Cu1 is 0 (the percentage of the aid cannot be computed).
/// `step` is called after each application.
QByteArray anpisXml(const QList<AnpisApplication> &applications, const OfficeSettings &office, const QString &workMonth,
                    QString *error, const std::function<void()> &step = {});

/// What exportAnpis did.
enum class AnpisOutcome { Written, NoApplications, Failed };

/// Reads the month's applications and writes the file into `folder`, replacing one that is
/// there only when the whole new file is on disk. `begin` is called with the number of
/// applications once there are some, `step` after each. Failed with *error (naming the file)
/// when the office's identity is incomplete or its fiscal code is not digits, when the tables
/// cannot be read or the file cannot be written; the old file then stays.
AnpisOutcome exportAnpis(Session &session, const QString &workMonth, const QString &folder, QString *error,
                         const std::function<void(int count)> &begin = {}, const std::function<void()> &step = {});

}  // namespace vatrix
