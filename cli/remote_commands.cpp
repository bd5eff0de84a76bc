// vatrix-cli remote: the copies on the remote backup service, for cron and scripts, through the
// same client as the program's window. The password never stands on the command line (other
// users of the machine can read it there): it comes from VATRIX_REMOTE_PASSWORD or a file.

#include "backup/remote/remote_client.h"
#include "cli/commands.h"
#include "cli/invocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace vatrix::cli {

namespace {

const QString kTitle = QStringLiteral("Copie la distanta");

struct Options {
    remote::ServerAddress address;
    remote::Login login;
};

QString option(const char *name)
{
    return QString::fromLatin1(name);
}

std::optional<Options> readOptions(Invocation &run, int *exit)
{
    Options o;
    QString server = run.value(option("server"));
    if (server.isEmpty()) {
        *exit = run.usageError(QStringLiteral("Lipseste --server GAZDA[:PORT]."));
        return std::nullopt;
    }
    const qsizetype colon = server.lastIndexOf(u':');
    if (colon > 0) {
        bool ok = false;
        const uint port = server.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            *exit = run.usageError(QStringLiteral("Portul din --server nu este bun: ") + server);
            return std::nullopt;
        }
        o.address.port = quint16(port);
        server.truncate(colon);
    }
    o.address.host = server;
    o.address.plain = run.isSet(option("plain"));
    if (run.isSet(option("pin"))) {
        QFile pem(run.pathOption(option("pin")));
        if (!pem.open(QIODevice::ReadOnly)) {
            *exit = run.fail(kTitle, QStringLiteral("\rNu pot citi certificatul ") + QDir::toNativeSeparators(pem.fileName()));
            return std::nullopt;
        }
        o.address.pinnedCertificate = pem.readAll();
    }
    o.login.email = run.value(option("email")).trimmed();
    if (o.login.email.isEmpty()) {
        *exit = run.usageError(QStringLiteral("Lipseste --email."));
        return std::nullopt;
    }
    if (run.isSet(option("password-file"))) {
        QFile file(run.pathOption(option("password-file")));
        if (!file.open(QIODevice::ReadOnly)) {
            *exit = run.fail(kTitle, QStringLiteral("\rNu pot citi fisierul parolei ") + QDir::toNativeSeparators(file.fileName()));
            return std::nullopt;
        }
        o.login.password = QString::fromUtf8(file.readLine()).trimmed();
    } else {
        o.login.password = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VATRIX_REMOTE_PASSWORD"));
    }
    if (o.login.password.isEmpty()) {
        *exit = run.usageError(QStringLiteral("Lipseste parola: VATRIX_REMOTE_PASSWORD sau --password-file FISIER."));
        return std::nullopt;
    }
    o.login.uat = run.value(option("uat"));
    o.login.county = run.value(option("county"));
    return o;
}

/// The server's words, and a wrong password or a missing confirmation as failures.
int checkReply(Invocation &run, const remote::ReplyInfo &info)
{
    for (const QString &m : info.serverMessages)
        run.info(QStringLiteral("Mesaj de la Server: ") + m);
    if (info.wrongPassword)
        return run.fail(QStringLiteral("Conectare la server"), QStringLiteral("\rParola este incorecta!"));
    if (info.codeNotConfirmed)
        return run.fail(QStringLiteral("Verificare Cod"), QStringLiteral("\rAdresa de e-mail nu este confirmata."));
    return Done;
}

std::optional<qint64> copyNumber(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

}  // namespace

int runRemote(const QStringList &arguments)
{
    Invocation run(QStringLiteral("copie-distanta"),
                   QStringLiteral("Salvarile de pe serverul de copii la distanta:\n"
                                  "  copie-distanta trimitere ARHIVA [--note TEXT]  trimite o arhiva .VRX\n"
                                  "  copie-distanta lista                          listeaza salvarile (numar, data, ora, observatii)\n"
                                  "  copie-distanta aducere NUMAR FISIER           aduce salvarea NUMAR in FISIER\n"
                                  "  copie-distanta stergere NUMAR                 sterge salvarea NUMAR\n"
                                  "Parola: variabila VATRIX_REMOTE_PASSWORD sau --password-file."),
                   arguments);
    run.addArgument(QStringLiteral("ACTIUNE"), QStringLiteral("trimitere, lista, aducere sau stergere."));
    run.addArgument(QStringLiteral("ARG1"), QStringLiteral("arhiva (trimitere) sau numarul salvarii (aducere, stergere)."), false);
    run.addArgument(QStringLiteral("ARG2"), QStringLiteral("fisierul in care se aduce salvarea (aducere)."), false);
    run.addOption({option("server"), QStringLiteral("Serverul: GAZDA[:PORT] (portul 1235 daca lipseste)."), QStringLiteral("GAZDA")});
    run.addOption({option("email"), QStringLiteral("Adresa contului."), QStringLiteral("EMAIL")});
    run.addOption({option("password-file"), QStringLiteral("Fisierul cu parola contului (prima linie)."), QStringLiteral("FISIER")});
    run.addOption({option("pin"), QStringLiteral("Certificatul (PEM) pe care trebuie sa il arate serverul."), QStringLiteral("FISIER")});
    run.addOption({option("plain"), QStringLiteral("Serverul nu ofera TLS: legatura necriptata.")});
    run.addOption({option("note"), QStringLiteral("Observatiile salvarii trimise (cel mult 120 de caractere)."), QStringLiteral("TEXT")});
    run.addOption({option("uat"), QStringLiteral("Numele UAT-ului, trimis serverului."), QStringLiteral("NUME")});
    run.addOption({option("county"), QStringLiteral("Judetul, trimis serverului."), QStringLiteral("NUME")});
    run.addReplaceOption(QStringLiteral("fisierul adus"));
    if (const auto exit = run.parse())
        return *exit;
    int exit = Done;
    const std::optional<Options> o = readOptions(run, &exit);
    if (!o)
        return exit;
    remote::RemoteClient client(o->address, o->login);
    const QStringList args = run.positional();
    const QString action = args.value(0);
    auto failedExchange = [&] {
        return run.fail(QStringLiteral("Transmitere date"), u'\r' + client.errorString());
    };

    if (action == QLatin1String("trimitere")) {
        if (args.size() != 2)
            return run.usageError(QStringLiteral("copie-distanta trimitere cere arhiva."));
        const QString archive = QFileInfo(args[1]).absoluteFilePath();
        if (!QFileInfo(archive).isFile())
            return run.fail(kTitle, QStringLiteral("\rSalvarea %1 nu exista!").arg(QDir::toNativeSeparators(archive)));
        const auto info = client.store(archive, run.value(option("note")));
        if (!info) {
            failedExchange();
            return run.fail(QStringLiteral("Salvare pe server"), QStringLiteral("\rSalvarea nu s-a facut!"));
        }
        if (const int e = checkReply(run, *info); e != Done)
            return e;
        if (info->stored.isEmpty())
            return run.fail(QStringLiteral("Salvare pe server"), QStringLiteral("\rSalvarea nu s-a facut!"));
        run.output(info->stored.front());
        return Done;
    }
    if (action == QLatin1String("lista")) {
        if (args.size() != 1)
            return run.usageError(QStringLiteral("copie-distanta lista nu primeste argumente."));
        const QString scratch = run.scratchFolder();
        if (scratch.isEmpty())
            return Failed;
        remote::ReplyInfo info;
        const auto copies = client.list(scratch, &info);
        if (!copies)
            return failedExchange();
        if (const int e = checkReply(run, info); e != Done)
            return e;
        for (const remote::StoredCopy &c : *copies)
            run.output(QStringLiteral("%1\t%2\t%3")
                           .arg(c.id)
                           .arg(c.stamp.toString(QStringLiteral("dd.MM.yyyy\tHH:mm:ss")), c.note));
        return Done;
    }
    if (action == QLatin1String("aducere")) {
        if (args.size() != 3)
            return run.usageError(QStringLiteral("copie-distanta aducere cere numarul salvarii si fisierul."));
        const auto id = copyNumber(args[1]);
        if (!id)
            return run.usageError(QStringLiteral("Numarul salvarii nu este bun: ") + args[1]);
        const QString target = QFileInfo(args[2]).absoluteFilePath();
        if (!run.mayWrite(target, kTitle))
            return Failed;
        const QString scratch = run.scratchFolder();
        if (scratch.isEmpty())
            return Failed;
        remote::ReplyInfo info;
        const auto fetched = client.fetch(*id, scratch, &info);
        if (const int e = checkReply(run, info); e != Done)
            return e;
        if (!fetched)
            return failedExchange();
        if (!run.deliver(*fetched, target, kTitle))
            return Failed;
        run.output(QDir::toNativeSeparators(target));
        return Done;
    }
    if (action == QLatin1String("stergere")) {
        if (args.size() != 2)
            return run.usageError(QStringLiteral("copie-distanta stergere cere numarul salvarii."));
        const auto id = copyNumber(args[1]);
        if (!id)
            return run.usageError(QStringLiteral("Numarul salvarii nu este bun: ") + args[1]);
        remote::ReplyInfo info;
        const bool gone = client.remove(*id, &info);
        if (!gone && !client.errorString().isEmpty())
            return failedExchange();
        if (const int e = checkReply(run, info); e != Done)
            return e;
        if (!gone)
            return run.fail(QStringLiteral("Stergere Salvare"), QStringLiteral("\rSalvarea %1 nu a fost stearsa.").arg(*id));
        return Done;
    }
    return run.usageError(QStringLiteral("Actiune necunoscuta: ") + action + QStringLiteral(" (store, list, fetch, delete)."));
}

}  // namespace vatrix::cli
