#pragma once
// The office's settings as the whole program reads them: identity, aid limits table,
// supplement amounts and average consumptions. Loaded from Vatrix.set at start and after the
// administration window closes; the windows and computations read this one object.

#include "core/text/currency.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace vatrix {

class Settings;

struct OfficeSettings {
    // identity (section SETARI)
    QString uatKind = QStringLiteral("U.A.T.");  // UAT
    QString uatName;                              // PRIMARIA
    QString fiscalCode;                           // SIRUES
    QString county;                               // JUDET, empty when none chosen
    QString countyCode;                           // CODJUD
    int localityKind = 0;                         // TIPLOC: COMUNA, ORASUL, MUNICIPIUL
    QString mayor, deputyMayor, accountant, preparedBy, director;  // PRIMAR, VICEPRIMAR, CONTABIL, INTOCMIT, DIRECTOR

    // aid limits table: limits per family member (lei) and compensation percentages
    std::array<Currency, 11> limits{};       // Lim1..Lim11
    std::array<Currency, 11> percentages{};  // Cu1..Cu11
    // monthly supplements (lei)
    Currency solidFuel, gas, thermal, electricity, electricityOnly;  // IndL, IndG, IndT, IndE, IndE2
    // average monthly consumption (Gcal) for 1, 2, 3, 4 or more rooms
    std::array<Currency, 4> consumption{};  // CL1..CL4

    /// The settings of the computation (Lim, Cu, Ind, CL) whose stored text is not a number, with
    /// that text, in table order. Their values above are what the administration window reads
    /// for such text; the computation refuses to run on them (computationProblem).
    QList<std::pair<QString, QString>> notNumbers;

    /// The values an installation starts with.
    static OfficeSettings defaults();
    /// Reads the stored values over the current ones: a missing key keeps the current value.
    void load(const Settings &settings);
    /// Writes every value (throws when the file cannot be written); a setting of notNumbers keeps
    /// its text, so that saving never turns a value nobody could read into a number nobody chose.
    void save(Settings &settings) const;

    /// The names of the computation's settings, in the order the administration window shows
    /// them: Lim1..Lim11, Cu1..Cu11, IndL, IndG, IndT, IndE, IndE2, CL1..CL4.
    static const QStringList &computationKeys();
    /// The message that stops a computation when a setting it needs is not a number, naming it;
    /// empty when every one is.
    QString computationProblem() const;

    /// Average consumption for a number of rooms: 1, 2, 3 -> CL1..CL3; any other -> CL4.
    Currency MaxConsumption(int rooms) const;

    static const QStringList &uatKinds();
    static const QStringList &localityKinds();
    static const QStringList &counties();              // 48, "ALBA" .. "SECTOR 6"
    static const QStringList &countyAbbreviations();   // same order
    /// The official code of the county on two digits ("01" ALBA, "26" MURES, "46" SECTOR 6,
    /// "51" CALARASI, "52" GIURGIU); empty when unknown.
    static QString defaultCountyCode(const QString &county);
    /// What of the office's identity a report needs and is missing or wrong (the UAT name, the
    /// county, the fiscal code, which holds digits only), as the message dialog says it; empty
    /// when all is there.
    QString identityProblem() const;
    /// The part of identityProblem about a fiscal code: missing, or not digits alone.
    static QString fiscalCodeProblem(const QString &fiscalCode);
    /// 0-based index of the county, -1 when none.
    int countyIndex() const { return counties().indexOf(county); }
};

}  // namespace vatrix
