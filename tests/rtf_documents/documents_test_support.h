/*
 * Fills the Cereri and Oameni tables for tests that write documents. A test describes an
 * application by the few values it cares about, and add() completes the row with fixed ones, which
 * tests then look for in the text. addMember() ties a person to an application by its key, so the
 * two calls must use the same key.
 */
#pragma once
// The per-application documents' data folder: the office's form, inquiry and referat templates
// and fully described applications with their members.

#include "document_test_support.h"

#include <QDate>

namespace vatrix::testing {

struct DocApplication {
    // Stored as NRCRT, the link to the members; number is stored as NR_CERE.
    qint64 key;
    qint64 number;
    QString name;
    QString cnp;
    // add() writes it as both LUNACRT and LUNADEC. DATACERE stays 03.11.2026 whatever the month.
    int month = kDocumentMonth;
    QString status = QStringLiteral("APROBAT");
    QString gas = QStringLiteral("0");  // SUMAG
    QString total = QStringLiteral("250.50");
};

struct DocumentsFixture : DocumentFolderFixture {
    // The names of the four templates go to the base fixture.
    DocumentsFixture() : DocumentFolderFixture({"ModCerere.rtf", "ModCerereS.rtf", "ModelAncheta2.rtf", "Referat.rtf"})
    {
        office.director = QStringLiteral("DIRECTORU ANA");
    }

    void add(const DocApplication &a)
    {
        insert(QStringLiteral("Cereri"),
               {{"NRCRT", a.key}, {"LUNACRT", a.month}, {"LUNADEC", a.month}, {"NR_CERE", a.number}, {"SUBSEMN", a.name},
                {"CNP", a.cnp}, {"ADRESA", QStringLiteral("STR. LUNGA NR. 7")}, {"LOCALIT", QStringLiteral("SATU NOU")},
                {"DATACERE", QDate(2026, 11, 3)}, {"STATUT", a.status}, {"TVENIT", QStringLiteral("1234.50")},
                {"VENITM", QStringLiteral("617.25")}, {"CUANTUM", QStringLiteral("60")}, {"TOTAL", a.total},
                {"TARIF", QStringLiteral("254.3250")}, {"VALMAX", QStringLiteral("312.8000")}, {"CUAJUT", QStringLiteral("X")},
                {"SUMAL", QStringLiteral("20.99")}, {"SUMAG", a.gas}, {"SUMAE", QStringLiteral("0")},
                {"SUMAT", QStringLiteral("0")}, {"FURNG", QStringLiteral("GAZFURN SA")}, {"CODCLG", QStringLiteral("CG-777")},
                {"PODG", QStringLiteral("POD-G-9")}, {"FURNE", QStringLiteral("ELFURN SA")},
                {"CODCLE", QStringLiteral("CE-555")}, {"PODE", QStringLiteral("POD-E-1")},
                {"FURNT", QStringLiteral("TERMO SA")}, {"CODCLT", QStringLiteral("CT-333")}});
    }

    // application takes the NRCRT key, not the application's number.
    void addMember(qint64 memberKey, qint64 application, const QString &name, const QString &cnp, const QString &role)
    {
        insert(QStringLiteral("Oameni"),
               {{"NROM", memberKey}, {"NRCRT", application}, {"TITULAR", name}, {"CNP", cnp}, {"CALITATE", role}});
    }
};

}  // namespace vatrix::testing
