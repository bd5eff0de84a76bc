#pragma once
// Archives of the other registers (VMG ".416", ASF ".as2") as their programs leave them: dBase
// III tables (version 0x03, no code page in the header, text in code page 1250) with the columns
// the import reads, packed by the program's own archive writer.

#include "backup/archive.h"
#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QVariant>

#include <utility>

namespace vatrix::testing {

using RegisterRow = QVariantList;

struct RegisterTables {
    QList<RegisterRow> applications, inquiries, persons;
};

inline QList<dbf::FieldSpec> vmgApplicationFields()
{
    using namespace dbf;
    return {Decimal("IDCERERE", 10, 0), Decimal("CERENR", 10, 0), Date("CEREDATA"), Char("NUME", 40), Char("CNP", 13),
            Char("STR", 40),          Char("STRNR", 10),        Char("BLOC", 10),  Char("SCARA", 5), Char("ETAJ", 5),
            Char("APART", 5),         Char("LOCALIT", 40),      Decimal("nrmembri", 3, 0), Decimal("venitp", 10, 2),
            Decimal("venitv", 10, 2), Decimal("venita", 10, 2), Char("STCIV", 2),  Char("SITSCOL", 2), Char("ASF", 1),
            Char("STARE", 12)};
}
inline QList<dbf::FieldSpec> vmgInquiryFields()
{
    using namespace dbf;
    return {Decimal("IDCERERE", 10, 0), Decimal("NRCAMERE", 3, 0), Decimal("POL", 1, 0)};
}
inline QList<dbf::FieldSpec> vmgPersonFields()
{
    using namespace dbf;
    return {Decimal("IDCERERE", 10, 0), Decimal("IDOM", 10, 0),     Char("NUME", 40),
            Char("CNPDATA", 13),        Decimal("CUANTUMV", 10, 2), Decimal("CUANTUMP", 10, 2),
            Decimal("CUANTUMA", 10, 2), Decimal("RUDACOD", 2, 0),   Char("PRESTEAZA", 2)};
}
inline QList<dbf::FieldSpec> asfApplicationFields()
{
    using namespace dbf;
    return {Decimal("IDCERERE", 10, 0), Decimal("CERENR", 10, 0), Date("CEREDATA"), Char("NUME", 40), Char("CNP", 13),
            Char("STRADA", 40),       Char("STRNR", 10),        Char("BLOC", 10),  Char("SCARA", 5), Char("ETAJ", 5),
            Char("APT", 5),           Char("LOCALIT", 40),      Char("STCIV", 2),  Char("SITSCOL", 2), Char("L416", 1),
            Decimal("NRCAMERE", 3, 0), Char("ASIG", 1),         Char("STARE", 12)};
}
inline QList<dbf::FieldSpec> asfInquiryFields()
{
    using namespace dbf;
    return {Decimal("IDANCHET", 10, 0), Decimal("IDCERERE", 10, 0), Date("LADATA"), Decimal("TMEMBRI", 3, 0)};
}
inline QList<dbf::FieldSpec> asfPersonFields()
{
    using namespace dbf;
    return {Decimal("IDCERERE", 10, 0), Decimal("IDANCHET", 10, 0), Char("NUME", 40), Char("CNPDATA", 13),
            Decimal("CUANTUMV", 10, 2), Decimal("CUANTUMA", 10, 2),  Decimal("RUDACOD", 2, 0)};
}

/// Writes one table of the other register into `path`: created, filled, then its header's code
/// page byte cleared as that program's tables have it.
inline void writeRegisterTable(const QString &path, const QList<dbf::FieldSpec> &fields, const QList<RegisterRow> &rows)
{
    QString error;
    QFile::remove(path);
    if (!dbf::createTable(path, fields, &error))
        qFatal("cannot create %s: %s", qPrintable(path), qPrintable(error));
    {
        dbf::Database db;
        db.attach(QStringLiteral("T"), path);
        QStringList marks;
        for (qsizetype i = 0; i < fields.size(); ++i)
            marks << QStringLiteral("?");
        const QString insert = QStringLiteral("INSERT INTO T VALUES (%1)").arg(marks.join(u','));
        db.transaction([&] {
            for (const RegisterRow &row : rows)
                db.exec(insert, row);
        });
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(29) || f.write(QByteArray(1, '\0')) != 1)
        qFatal("cannot clear the code page of %s", qPrintable(path));
}

/// The three tables of a register in `folder`, with the columns of `kind` ("VMG" or "ASF").
inline void writeRegisterFolder(const QString &folder, bool vmg, const RegisterTables &t)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    writeRegisterTable(dir.filePath("Cereri.dbf"), vmg ? vmgApplicationFields() : asfApplicationFields(), t.applications);
    writeRegisterTable(dir.filePath("Anchete.dbf"), vmg ? vmgInquiryFields() : asfInquiryFields(), t.inquiries);
    writeRegisterTable(dir.filePath("Oameni.dbf"), vmg ? vmgPersonFields() : asfPersonFields(), t.persons);
}

/// The folder packed into `archive` by the program's archive writer.
inline void packRegisterFolder(const QString &folder, const QString &archive)
{
    QString error;
    if (!backup::writeArchive(folder, archive, &error))
        qFatal("cannot pack %s: %s", qPrintable(folder), qPrintable(error));
}

}  // namespace vatrix::testing
