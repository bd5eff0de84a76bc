// libFuzzer target for the table reader: the bytes become a .dbf file, which is opened and
// read in full (every field of every row) the way the program reads its tables.
// The robustness test of tests/dbf feeds the same entry with damaged real tables.

#include "core/dbf/dbf_table.h"
#include "core/dbf/sql_database.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir::temp().filePath(QStringLiteral("vatrix_dbf_fuzz_%1.dbf").arg(::getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString error;
    (void)vatrix::dbf::readFields(path, &error);
    (void)vatrix::dbf::recordCount(path, &error);
    try {
        vatrix::dbf::Database db;
        db.attach(QStringLiteral("T"), path);
        vatrix::dbf::Query q(db, QStringLiteral("SELECT rowid, * FROM T"));
        QVariant first;
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                if (i == 1 && first.isNull())
                    first = v;
            }
        }
        // The same rows through the filter the module evaluates on raw bytes.
        if (q.columnCount() > 1) {
            vatrix::dbf::Query f(db, QStringLiteral("SELECT COUNT(*) FROM T WHERE \"%1\" = ?").arg(q.columnName(1).replace(u'"', QStringLiteral("\"\""))),
                                 {first});
            while (f.next()) {
            }
        }
    } catch (const vatrix::dbf::DbError &) {
        // A table the engine refuses is a valid outcome; a crash is not.
    }
    QFile::remove(path);
    return 0;
}
