// import vmg|asf: the households of the VMG (.416) or ASF (.as2) register from its archive, as
// the working months window's "Import din VMG" / "Import din ASF".

#include "cli/commands.h"
#include "cli/invocation.h"
#include "months/register_import.h"

#include <QDir>
#include <QFileInfo>

namespace vatrix::cli {

int runImport(const QStringList &arguments)
{
    Invocation run(QStringLiteral("import"),
                   QStringLiteral("Importa cererile aprobate (VMG) sau active (ASF) din arhiva registrului, cu familiile "
                                  "lor, in locul importului anterior de acelasi fel (ca meniul Import dosare din VMG sau "
                                  "ASF al ferestrei Perioada). Cere --yes."),
                   arguments);
    run.addArgument(QStringLiteral("FEL"), QStringLiteral("vmg (arhiva .416) sau asf (arhiva .as2)."));
    run.addArgument(QStringLiteral("ARHIVA"), QStringLiteral("Arhiva registrului."));
    run.addOption({QStringLiteral("yes"), QStringLiteral("Confirma inlocuirea importului anterior de acelasi fel.")});
    if (const auto exit = run.parse())
        return *exit;
    const QString what = run.positional().value(0).toLower();
    if (what != QLatin1String("vmg") && what != QLatin1String("asf"))
        return run.usageError(QStringLiteral("Felul importului este vmg sau asf, nu %1").arg(run.positional().value(0)));
    const RegisterKind kind = what == QLatin1String("vmg") ? RegisterKind::Vmg : RegisterKind::Asf;
    const QString archive = QDir::cleanPath(QFileInfo(run.positional().value(1)).absoluteFilePath());
    const QString title = registerDamagedTitle(kind);
    if (!run.isSet(QStringLiteral("yes")))
        return run.fail(title, QStringLiteral("Importul inlocuieste cererile importului anterior din %1; confirmati cu --yes.")
                                   .arg(registerKindName(kind)));
    Session *session = run.openSession();
    if (!session)
        return Failed;
    QString stage;
    const RegisterImportResult result = importRegisterArchive(
        session->store(), session->log(), kind, archive, run.scratchFolder(),
        [&](const QString &caption, qint64 position, qint64 maximum) {
            if (caption != stage)
                run.phase(stage = caption);
            run.progress(position, maximum);
        });
    if (!result.ok)
        return run.fail(title, result.damaged ? QStringLiteral("\rArhiva este defecta!\r") + result.error : u'\r' + result.error);
    run.output(QStringLiteral("%1\t%2 cereri\t%3 persoane").arg(registerKindName(kind)).arg(result.outcome.applications).arg(result.outcome.members));
    return Done;
}

}  // namespace vatrix::cli
