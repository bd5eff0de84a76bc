#pragma once
// What the tests of the documents made from the office's templates share: a data folder whose
// work month is 11.2026, holding some of the program's own templates (from VATRIX_TEMPLATES_DIR),
// an office in a town, rows inserted column by column, and the independent reader (unrtf) the
// RTF documents are checked with.

#include "windows/session_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace vatrix::testing {

inline const int kDocumentMonth = MonthKey(u"11.2026");

struct DocumentFolderFixture : SessionFixture {
    /// `templates`: the names of the program's own templates the data folder gets.
    explicit DocumentFolderFixture(std::initializer_list<const char *> templates)
    {
        session->setWorkMonth(MonthText(kDocumentMonth));
        for (const char *name : templates)
            QFile::copy(QDir(QStringLiteral(VATRIX_TEMPLATES_DIR)).filePath(QString::fromLatin1(name)),
                        QDir(data).filePath(QString::fromLatin1(name)));
        office.uatName = QStringLiteral("VALEA MARE");
        office.county = QStringLiteral("ARGES");
        office.preparedBy = QStringLiteral("IONESCU MARIA");
        office.deputyMayor = QStringLiteral("SECRETARU DAN");
    }

    /// Inserts one row into `table`: each column with its value, the rest left blank.
    void insert(const QString &table, std::initializer_list<std::pair<const char *, QVariant>> columns)
    {
        QStringList names;
        QVariantList values;
        for (const auto &[name, value] : columns) {
            names << QString::fromLatin1(name);
            values << value;
        }
        const QString marks = QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(u',');
        store->db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks), values);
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

/// The placeholders left in a text ("[NUME]", "[Litera]"); a filled document has none.
inline QStringList placeholdersIn(const QString &text)
{
    QStringList found;
    static const QRegularExpression pattern(QStringLiteral("\\[[A-Za-z][A-Za-z0-9_]*\\]"));
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

}  // namespace vatrix::testing
