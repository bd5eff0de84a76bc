#pragma once
// A data folder with the office's templates and fully described applications, and the
// independent readers the document tests check the files with.

#include "windows/session_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vatrix::testing {

inline const int kDocMonth = MonthKey(u"11.2026");

struct DocApplication {
    qint64 key;
    qint64 number;
    QString name;
    QString cnp;
    int month = kDocMonth;
    QString status = QStringLiteral("APROBAT");
    QString gas = QStringLiteral("0");  // SUMAG
    QString total = QStringLiteral("250.50");
};

struct DocumentsFixture : SessionFixture {
    DocumentsFixture()
    {
        session->setWorkMonth(QStringLiteral("11.2026"));
        for (const char *name : {"ModCerere.rtf", "ModCerereS.rtf", "ModelAncheta2.rtf", "Referat.rtf"})
            QFile::copy(QDir(QStringLiteral(VATRIX_TEMPLATES_DIR)).filePath(QString::fromLatin1(name)),
                        QDir(data).filePath(QString::fromLatin1(name)));
        office.uatName = QStringLiteral("VALEA MARE");
        office.county = QStringLiteral("ARGES");
        office.preparedBy = QStringLiteral("IONESCU MARIA");
        office.deputyMayor = QStringLiteral("SECRETARU DAN");
        office.director = QStringLiteral("DIRECTORU ANA");
    }

    void add(const DocApplication &a)
    {
        store->db().exec(
            QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, SUBSEMN, CNP, ADRESA, LOCALIT, DATACERE, "
                           "STATUT, TVENIT, VENITM, CUANTUM, TOTAL, TARIF, VALMAX, CUAJUT, SUMAL, SUMAG, SUMAE, SUMAT, "
                           "FURNG, CODCLG, PODG, FURNE, CODCLE, PODE, FURNT, CODCLT) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {a.key, a.month, a.month, a.number, a.name, a.cnp, QStringLiteral("STR. LUNGA NR. 7"),
             QStringLiteral("SATU NOU"), QDate(2026, 11, 3), a.status, QStringLiteral("1234.50"),
             QStringLiteral("617.25"), QStringLiteral("60"), a.total, QStringLiteral("254.3250"),
             QStringLiteral("312.8000"), QStringLiteral("X"), QStringLiteral("20.99"), a.gas, QStringLiteral("0"),
             QStringLiteral("0"), QStringLiteral("GAZFURN SA"), QStringLiteral("CG-777"), QStringLiteral("POD-G-9"),
             QStringLiteral("ELFURN SA"), QStringLiteral("CE-555"), QStringLiteral("POD-E-1"),
             QStringLiteral("TERMO SA"), QStringLiteral("CT-333")});
    }

    void addMember(qint64 memberKey, qint64 application, const QString &name, const QString &cnp, const QString &role)
    {
        store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, CALITATE) VALUES (?,?,?,?,?)"),
                         {memberKey, application, name, cnp, role});
    }
};

/// The document's text as unrtf reads it; empty when unrtf fails.
inline QString rtfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool haveUnrtf() { return !QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty(); }

}  // namespace vatrix::testing
