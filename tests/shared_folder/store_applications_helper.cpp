// Stores applications with two members each into a shared data folder, through the program's own
// code, as the editor's "Memoreaza" does; prints each stored key. For the shared-folder tests.
//   store_applications_helper <data folder> <private temporary folder> <count> <tag>
#include "applications/application_record.h"
#include "core/office_settings.h"
#include "core/settings.h"
#include "core/store.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>

using namespace vatrix;

// Stores the requested number of applications, each with two members, and prints each key on a
// line of its own; standard output carries nothing else, so a caller can read it as a list. Each
// round builds a temporary member table, fills it, stores the application from it and removes it
// again. The exit code is 2 for a wrong argument count and 1 for an exception, which ends the run.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: store_applications_helper <data> <temp> <count> <tag>\n");
        return 2;
    }
    const QString data = args[1], temp = args[2], tag = args[4];
    const int count = args[3].toInt();
    try {
        Settings settings(data, temp, temp + QStringLiteral("/machine.ini"));
        Store store(data, settings);
        store.attachTables();
        const OfficeSettings office = OfficeSettings::defaults();
        for (int i = 0; i < count; ++i) {
            const QString members = CreateTemporaryMemberTable(store, temp, QStringLiteral("MembriNoi"));
            // "1", the tag and the counter, both padded to six digits: tag 2 and i = 7 give
            // 1000002000007, so programs with different tags do not share a CNP.
            const QString cnp = QStringLiteral("1%1%2").arg(tag.rightJustified(6, u'0')).arg(i, 6, 10, QChar(u'0'));
            AddMember(store, QStringLiteral("MembriNoi"), -2, {0, QStringLiteral("POPA ION"), cnp, Currency::fromLei(1000), QStringLiteral("beneficiar")});
            AddMember(store, QStringLiteral("MembriNoi"), -2, {0, QStringLiteral("POPA ANA"), QString(), Currency::fromLei(500), QStringLiteral("partener")});
            ApplicationRecord r;
            r.monthKey = 11 + 12 * 2026;
            r.applicant = QStringLiteral("POPA ION ") + tag;
            r.cnp = cnp;
            // Count and total agree with the two members added above: 1000 + 500 = 1500.
            r.members = 2;
            r.totalIncome = Currency::fromLei(1500);
            r.number = i + 1;
            r.date = QDate(2026, 11, 20);
            r.tariff = Currency::fromLei(400);
            r.rooms = 2;
            r.months = 5;
            const qint64 key = InsertApplication(store, office, r, QStringLiteral("MembriNoi"));
            // The name MembriNoi is used again in the next round, so the table is detached first
            // and its file removed after that.
            store.db().detach(QStringLiteral("MembriNoi"));
            QFile::remove(members);
            std::printf("%lld\n", static_cast<long long>(key));
            // Output to a pipe is buffered; the flush passes each key on as soon as its
            // application is stored.
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
