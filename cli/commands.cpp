#include "cli/commands.h"

#include "cli/invocation.h"
#include "core/store.h"
#include "reports/report_list.h"

#include <QTextStream>

#include <cstdio>
#include <deque>
#include <new>

namespace vatrix::cli {

const std::vector<Command> &commandTable()
{
    static const std::vector<Command> table = [] {
        std::vector<Command> commands{
            {"salvare", "salveaza datele intr-o arhiva .VRX (sau, cu --auto, in ddMMyyyy_N.VRX dintr-un folder)", runBackup},
            {"restaurare", "inlocuieste datele cu cele dintr-o arhiva .VRX (cere --yes)", runRestore},
            {"verificare-arhiva", "verifica o arhiva .VRX fara a atinge datele", runVerify},
            {"lista-luni", "listeaza lunile de lucru", runMonths},
            {"adaugare-luna", "adauga o luna de lucru", runAddMonth},
            {"stergere-luna", "sterge o luna de lucru cu cererile ei (cere --yes)", runDeleteMonth},
            {"lista-cereri", "listeaza cererile unei luni, CSV sau JSON", runList},
            {"recalculare", "recalculeaza cererile unei luni cu limitele curente", runRecalculate},
            {"preluare-cereri", "adauga in luna cererile altei luni, cu numarul de luni scazut", runCarryOver},
            {"stergere-existente", "sterge din luna cererile CNP-urilor care au cerere si in alta luna", runDeleteExisting},
            {"setare-luni", "pune numarul de luni la toate cererile unei luni", runSetMonths},
            {"setare-data", "pune data cererii la cererile unei luni dintr-un interval de numere", runSetDate},
            {"import", "importa cererile din arhiva registrului VMG (.416) sau ASF (.as2) (cere --yes)", runImport},
            {"verificare-date", "verifica tabelele, cheile si contoarele din folderul de date", runCheck},
            {"copie-distanta", "salvarile de pe serverul de copii la distanta: trimitere, lista, aducere, stergere", runRemote},
            {"numerotare", "numeroteaza dispozitiile cererilor unei luni", runNumberDispositions},
            {"referate", "referatele cererilor aprobate ale unei luni, intr-un fisier .rtf", runReferats},
            {"cerere", "cererea completata a unei cereri a lunii, intr-un fisier .rtf", runApplicationForm},
            {"ancheta", "ancheta sociala a unei cereri a lunii, A<CNP>.rtf in folderul de date", runInquiry},
            {"persoane-dbf", "tabelul DBF al persoanelor unei luni", runPersonsTable},
            {"situatie-plati", "situatia platilor unei luni intr-un fisier .xls", runPaymentStatement},
            {"situatie", "situatia lunii: ce s-a facut si ce mai e de facut, text sau JSON", runMonthStatus},
        };
        // the reports, where the list of commands has always had them
        static std::deque<QByteArray> texts;  // the names and summaries the rows point into
        for (const Report *report : reportList()) {
            const char *name = texts.emplace_back(report->name().toLatin1()).constData();
            const char *summary = texts.emplace_back(report->summary().toUtf8()).constData();
            commands.push_back({name, summary, nullptr, report});
        }
        const std::vector<Command> after{
            {"disp-stabilire", "dispozitiile de stabilire separate ale unei luni, intr-un fisier .rtf", runEstablishmentDispositions},
            {"disp-modificare", "dispozitiile de modificare ale unei luni, intr-un fisier .rtf", runModificationDispositions},
            {"disp-respingere", "dispozitiile de respingere ale unei luni, intr-un fisier .rtf", runRejectionDispositions},
            {"disp-unica", "dispozitia unica de stabilire cu anexele ei, intr-un fisier .xls", runUniqueDisposition},
        };
        commands.insert(commands.end(), after.begin(), after.end());
        return commands;
    }();
    return table;
}

namespace {

void printLine(FILE *stream, const QString &text)
{
    // The stream buffers the text and writes it out when it is destroyed at the end of the
    // function, so no explicit flush is needed.
    QTextStream out(stream);
    out << text << '\n';
}

QString toolHelp()
{
    QString text = QStringLiteral("Folosire: vatrix-cli COMANDA [optiuni]\n\n"
                                  "Ruleaza fara ferestre comenzile programului Vatrix pe folderul lui de date.\n\n"
                                  "Comenzi:\n");
    for (const Command &c : commandTable())
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(c.name).leftJustified(18), QString::fromUtf8(c.summary));
    text += QStringLiteral("\nOptiuni comune: --data FOLDER, --wait SECUNDE, --quiet, --help.\n"
                           "Ajutor pentru o comanda: vatrix-cli COMANDA --help\n"
                           "Coduri de iesire: 0 facut, 1 refuzat sau esuat, 2 folosire gresita.");
    return text;
}

// Options that take a value, so that they can also stand before the command's name.
bool takesValue(const QString &option)
{
    return option == QLatin1String("--data") || option == QLatin1String("--wait");
}

}  // namespace

int runTool(const QStringList &arguments)
{
    // Common options given before the command go after it, where its parser reads them.
    QStringList leading;
    qsizetype i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(u'-'); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            printLine(stdout, QStringLiteral("vatrix-cli ") + QString::fromLatin1(kProgramVersion));
            return Done;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printLine(stdout, toolHelp());
            return Done;
        }
        leading << a;
        if (takesValue(a) && i + 1 < arguments.size())
            leading << arguments[++i];
    }
    if (i >= arguments.size()) {
        printLine(stderr, QStringLiteral("Lipseste comanda.\n\n") + toolHelp());
        return Usage;
    }
    const QString name = arguments[i];
    for (const Command &c : commandTable()) {
        if (name != QLatin1String(c.name))
            continue;
        // Whatever a command did not foresee (a settings file too large, a table that cannot be
        // read, no memory left) still ends it with the program's message and exit code 1, never
        // with an abort.
        try {
            return c.report ? runReport(*c.report, arguments.mid(i + 1) + leading) : c.run(arguments.mid(i + 1) + leading);
        } catch (const dbf::DbError &e) {
            printLine(stderr, QStringLiteral("Eroare: ") + terminalText(e.message()));
        } catch (const std::bad_alloc &) {
            printLine(stderr, QStringLiteral("Eroare: memoria calculatorului nu ajunge pentru comanda %1.").arg(name));
        } catch (const std::exception &e) {
            printLine(stderr, QStringLiteral("Eroare: ") + terminalText(QString::fromUtf8(e.what())));
        } catch (...) {
            printLine(stderr, QStringLiteral("Eroare: comanda %1 s-a oprit dintr-o cauza necunoscuta.").arg(name));
        }
        return Failed;
    }
    printLine(stderr, QStringLiteral("Comanda necunoscuta: %1\n\n").arg(name) + toolHelp());
    return Usage;
}

}  // namespace vatrix::cli
