#include "cli/invocation.h"

#include "app/app_context.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/platform/lock_wait.h"
#include "core/text/formats.h"
#include "core/text/month_key.h"
#include "months/working_months.h"
#include "reports/report_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define VATRIX_ISATTY _isatty
#define VATRIX_FILENO _fileno
#else
#include <unistd.h>
#define VATRIX_ISATTY isatty
#define VATRIX_FILENO fileno
#endif

namespace vatrix::cli {
namespace {

void writeTo(FILE *stream, const QString &text)
{
    // The stream is local, so its destructor flushes the text before the function returns and
    // successive writes keep their order.
    QTextStream out(stream);
    out << text;
}

const QString kData = QStringLiteral("data");
const QString kWait = QStringLiteral("wait");
const QString kQuiet = QStringLiteral("quiet");
const QString kMonth = QStringLiteral("month");
const QString kScratchPrefix = QStringLiteral("vatrix-cli-");

}  // namespace

// The message dialog's texts break lines with "\r"; a terminal wants "\n", and no blank first line.
QString terminalText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    while (text.startsWith(u'\n'))
        text.remove(0, 1);
    return text;
}

QString cliLogUser()
{
    // USER is tried before USERNAME, and a fixed word stands in when neither is set, so the log
    // user never ends in an empty name.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = QStringLiteral("Necunoscut");
    return QStringLiteral("cli - ") + user;
}

Invocation::Invocation(QString command, QString summary, QStringList arguments)
    : command_(std::move(command)), arguments_(std::move(arguments))
{
    parser_.setApplicationDescription(summary);
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addHelpOption();
    parser_.addOption({kData, QStringLiteral("Folderul de date (implicit: cel folosit de Vatrix pe acest calculator)."),
                       QStringLiteral("FOLDER")});
    parser_.addOption({kWait, QStringLiteral("Cate secunde asteapta o tabela folosita de altcineva (implicit %1).")
                                  .arg(platform::LockWaitMilliseconds() / 1000),
                       QStringLiteral("SECUNDE")});
    parser_.addOption({{QStringLiteral("q"), kQuiet}, QStringLiteral("Fara mesaje de progres sau informare.")});
    terminal_ = VATRIX_ISATTY(VATRIX_FILENO(stderr)) != 0;
    // What runs that were killed left in the temporary folder.
    removeLeftoversOfEndedProcesses(QDir::tempPath(), {kScratchPrefix + u'*'});
}

Invocation::~Invocation()
{
    finishProgressLine();
}

void Invocation::addArgument(const QString &name, const QString &description, bool required)
{
    parser_.addPositionalArgument(name, description, required ? name : u'[' + name + u']');
    // parse() uses the number of arguments given as an index into this list to name the missing
    // one, so required arguments must be declared before optional ones.
    if (required)
        required_ << name;
    ++declared_;
}

void Invocation::addMonthOption()
{
    parser_.addOption({kMonth, QStringLiteral("Luna, LL.AAAA (implicit: luna in lucru a programului)."),
                       QStringLiteral("LL.AAAA")});
}

std::optional<int> Invocation::parse()
{
    // QCommandLineParser takes the first entry as the program name and skips it, hence the added
    // element. parse() reports mistakes to the caller, while process() would end the program
    // itself.
    if (!parser_.parse(QStringList{QStringLiteral("vatrix-cli ") + command_} + arguments_))
        return usageError(parser_.errorText());
    // Help is answered before the arguments are counted, so --help works without the required
    // ones.
    if (parser_.isSet(QStringLiteral("help"))) {
        QString help = parser_.helpText();
        // Qt names the program by its path; the usage line wants "vatrix-cli <command>".
        const QStringList processArguments = QCoreApplication::arguments();
        if (!processArguments.isEmpty())
            help.replace(processArguments.constFirst(), QStringLiteral("vatrix-cli ") + command_);
        writeTo(stdout, help);
        return Done;
    }
    // With two required arguments and one given, 1 < 2 holds and entry 1, the second name, is
    // reported.
    if (parser_.positionalArguments().size() < required_.size())
        return usageError(QStringLiteral("Lipseste %1.").arg(required_.value(parser_.positionalArguments().size())));
    if (parser_.positionalArguments().size() > declared_)
        return usageError(QStringLiteral("Prea multe argumente."));
    if (parser_.isSet(kWait)) {
        bool number = false;
        const int seconds = parser_.value(kWait).toInt(&number);
        // The upper bound also keeps the conversion below within int: 86400 * 1000 is 86,400,000.
        // Zero is accepted.
        if (!number || seconds < 0 || seconds > 24 * 3600)
            return usageError(QStringLiteral("--wait cere un numar de secunde intre 0 si 86400."));
        platform::SetLockWaitMilliseconds(seconds * 1000);
    }
    // No handler is installed: a wait that runs out gives up instead of asking anybody.
    platform::SetLockTimeoutHandler({});
    quiet_ = parser_.isSet(kQuiet);
    return std::nullopt;
}

void Invocation::addReplaceOption(const QString &what)
{
    parser_.addOption({QStringLiteral("replace"), QStringLiteral("Inlocuieste %1 daca exista deja.").arg(what)});
}

bool Invocation::mayWrite(const QString &target, const QString &title)
{
    // Needs addReplaceOption() before parse(). A folder of that name counts as existing too.
    if (!QFileInfo::exists(target) || parser_.isSet(QStringLiteral("replace")))
        return true;
    fail(title, QStringLiteral("\rFisierul %1 exista deja; folositi --replace pentru a-l inlocui.")
                    .arg(QDir::toNativeSeparators(target)));
    return false;
}

std::optional<qint64> Invocation::wholeNumber(const QString &option, qint64 otherwise) const
{
    if (!parser_.isSet(option))
        return otherwise;
    // Digits only, so signs and inner spaces are refused, while outer spaces are trimmed. Ten
    // digits can exceed 32 bits (9999999999), hence the qint64 result.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString text = parser_.value(option).trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

std::optional<QDate> Invocation::date(const QString &option, QDate otherwise) const
{
    if (!parser_.isSet(option))
        return otherwise;
    const QDate date = text::parseDate(parser_.value(option));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void Invocation::addRangeOptions(const QString &what)
{
    rangeWhat_ = what;
    addOption({QStringLiteral("from"), QStringLiteral("Primul numar de %1 (implicit 1).").arg(what), QStringLiteral("NR")});
    addOption({QStringLiteral("to"), QStringLiteral("Ultimul numar de %1 (implicit --from).").arg(what), QStringLiteral("NR")});
}

std::optional<std::pair<qint64, qint64>> Invocation::range()
{
    const std::optional<qint64> first = wholeNumber(QStringLiteral("from"), 1);
    // The end defaults to the start, so it is read only once the start is known to be valid.
    // --from 5 alone gives 5 to 5, --to 9 alone gives 1 to 9, and neither gives 1 to 1.
    const std::optional<qint64> last = first ? wholeNumber(QStringLiteral("to"), *first) : std::nullopt;
    if (!first || !last) {
        usageError(QStringLiteral("Numarul de %1 este un numar intreg de cel mult 10 cifre.").arg(rangeWhat_));
        return std::nullopt;
    }
    if (*last < *first) {
        usageError(QStringLiteral("Intervalul ales este incorect!"));
        return std::nullopt;
    }
    return std::pair{*first, *last};
}

int Invocation::usageError(const QString &text)
{
    finishProgressLine();
    writeTo(stderr, QStringLiteral("vatrix-cli %1: %2\nVedeti: vatrix-cli %1 --help\n").arg(command_, text));
    exit_ = Usage;
    return Usage;
}

QString Invocation::absolutePath(const QString &given)
{
    return QDir::cleanPath(QDir().absoluteFilePath(given));
}

QString Invocation::dataFolder()
{
    if (!dataFolder_.isEmpty())
        return dataFolder_;
    QString folder;
    if (parser_.isSet(kData)) {
        folder = pathOption(kData);
        programFolder_ = QFileInfo(folder).absolutePath();
    } else {
        // Vatrix writes its program folder (CALE) into this machine's settings at every start.
        const AppContext context = AppContext::forInstalledProgram(QCoreApplication::applicationDirPath());
        const IniFile machine(context.machineSettingsFile());
        const QString section = QString::fromLatin1(Settings::kMachineSection);
        const QString program = QDir::fromNativeSeparators(machine.read(section, QStringLiteral("CALE")).trimmed());
        programFolder_ = program.isEmpty() ? context.programFolder : QDir::cleanPath(program);
        folder = programFolder_ + QStringLiteral("/Data");
        const QString server = QDir::fromNativeSeparators(machine.read(section, QStringLiteral("SERVER")).trimmed());
        if (!server.isEmpty()) {
            // A restore cut short is finished or undone before the folder is judged.
            if (!tidy(server))
                return QString();
            if (!AppContext::serverFolderComplete(server)) {
                fail(QStringLiteral("Conectare server"),
                     QStringLiteral("Baza de date ") + server + QStringLiteral("\rNU este accesibila sau este incompleta!"));
                return QString();
            }
            folder = QDir::cleanPath(server);
        }
    }
    if (!QFileInfo(folder).isDir()) {
        fail(QStringLiteral("Eroare"), QStringLiteral("Folderul de date %1 nu exista!").arg(QDir::toNativeSeparators(folder)));
        return QString();
    }
    if (!tidy(folder))
        return QString();
    dataFolder_ = folder;
    return dataFolder_;
}

bool Invocation::tidy(const QString &folder)
{
    QString error;
    if (AppContext::tidyDataFolder(folder, &error))
        return true;
    fail(QStringLiteral("Eroare"), error);
    return false;
}

Session *Invocation::openSession()
{
    if (session_)
        return session_.get();
    const QString data = dataFolder();
    if (data.isEmpty())
        return nullptr;
    if (!AppContext::serverFolderComplete(data)) {
        fail(QStringLiteral("Eroare"), QStringLiteral("Folderul %1 nu contine tabelele programului (Cereri, Oameni, Log)!")
                                           .arg(QDir::toNativeSeparators(data)));
        return nullptr;
    }
    const QString scratch = scratchFolder();
    if (scratch.isEmpty())
        return nullptr;
    const QString program = programFolder_;
    const AppContext context = AppContext::forInstalledProgram(QCoreApplication::applicationDirPath());
    try {
        settings_ = std::make_unique<Settings>(data, program, context.machineSettingsFile());
        store_ = std::make_unique<Store>(data, *settings_);
        store_->attachTables();
        office_.load(*settings_);
        session_ = std::make_unique<Session>(Session::Folders{program, data, data, scratch, QString()}, *settings_, *store_,
                                             office_, cliLogUser());
    } catch (const std::exception &e) {
        session_.reset();
        store_.reset();
        fail(QStringLiteral("Eroare"), QString::fromUtf8(e.what()));
        return nullptr;
    }
    try {
        WorkingMonths::finishInterruptedDeletion(*session_);
    } catch (const std::exception &) {
        // A table held by another user: the deletion cut short is finished by a later opening.
    }
    return session_.get();
}

Session *Invocation::openSessionOnMonth(QString *month)
{
    Session *session = openSession();
    if (!session)
        return nullptr;
    if (parser_.isSet(kMonth)) {
        // Converting to a key and back must give the same text; "3.2026" already fails on its
        // length of 6.
        const QString text = parser_.value(kMonth).trimmed();
        // Only the program's own form: two-digit month, a point, four-digit year.
        if (text.size() != 7 || MonthKey(text) == 0 || MonthText(MonthKey(text)) != text) {
            usageError(QStringLiteral("--month cere o luna LL.AAAA, de exemplu 11.2026."));
            return nullptr;
        }
        *month = text;
        return session;
    }
    // A full month such as 11.2026 has 7 characters, so anything shorter means no month is chosen.
    // This ends with Failed, not Usage, as the command line itself is not at fault.
    if (session->workMonth().size() <= 6) {
        fail(QStringLiteral("Luna"), QStringLiteral("Alegeti mai intai o luna de la butonul Perioada! (sau dati --month LL.AAAA)"));
        return nullptr;
    }
    *month = session->workMonth();
    return session;
}

QString Invocation::scratchFolder()
{
    if (!scratch_) {
        // Named for this process: a later run removes it if this one is killed.
        scratch_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(kScratchPrefix + processTag() + QStringLiteral("XXXXXX")));
        if (!scratch_->isValid()) {
            scratch_.reset();
            fail(QStringLiteral("Eroare"), QStringLiteral("\rNu pot scrie pe harddisk!"));
            return QString();
        }
    }
    return scratch_->path();
}

void Invocation::phase(const QString &caption)
{
    if (quiet_ || !terminal_)
        return;
    finishProgressLine();
    writeTo(stderr, caption + u'\n');
}

void Invocation::progress(qint64 position, qint64 maximum)
{
    // A total of zero or less is ignored, which also keeps the division below from dividing by
    // zero.
    if (quiet_ || !terminal_ || maximum <= 0)
        return;
    // Integer division rounds down: 37 of 250 gives 3700 / 250 = 14. The clamp holds a position
    // beyond the total at 100.
    const int percent = int(std::clamp<qint64>(position * 100 / maximum, 0, 100));
    // Repeats are skipped, so callers may report each record: 10,000 steadily rising steps write
    // at most 101 times.
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    progressLineOpen_ = true;
    // "\r" returns to the start of the line, and the fixed width of 3 makes each number cover the
    // one before it.
    writeTo(stderr, QStringLiteral("\r%1%").arg(percent, 3));
}

void Invocation::finishProgressLine()
{
    if (progressLineOpen_)
        writeTo(stderr, QStringLiteral("\n"));
    progressLineOpen_ = false;
    // No real percentage equals -1, so the next run of progress prints its first value even if it
    // matches the last one shown.
    lastPercent_ = -1;
}

void Invocation::output(const QString &line)
{
    finishProgressLine();
    writeTo(stdout, line + u'\n');
}

void Invocation::print(const QString &text)
{
    finishProgressLine();
    writeTo(stdout, text);
}

void Invocation::info(const QString &line)
{
    if (!quiet_)
        output(terminalText(line));
}

Session *Invocation::openSessionToWrite(const QString &target, const QString &title, QString *month)
{
    // The target is checked first, so a refusal costs no opening of the tables.
    return mayWrite(target, title) ? openSessionOnMonth(month) : nullptr;
}

int Invocation::onMonth(const MonthWork &work)
{
    QString month;
    Session *session = openSessionOnMonth(&month);
    return session ? work(session, month) : exitCode();
}

int Invocation::onMonthToWrite(const QString &target, const QString &title, const MonthWork &work)
{
    QString month;
    Session *session = openSessionToWrite(target, title, &month);
    return session ? work(session, month) : exitCode();
}

int Invocation::fail(const QString &title, const QString &message)
{
    finishProgressLine();
    writeTo(stderr, QStringLiteral("%1: %2\n").arg(title, terminalText(message)));
    exit_ = Failed;
    return Failed;
}

int Invocation::guarded(const QString &title, const std::function<int()> &work)
{
    try {
        return work();
    } catch (const std::exception &e) {
        return fail(title, QString::fromUtf8(e.what()));
    }
}

bool Invocation::deliver(const QString &document, const QString &target, const QString &title)
{
    QString error;
    if (vatrix::deliverWorkFile(document, target, &error))
        return true;
    fail(title, QStringLiteral("\rNu pot scrie pe harddisk!\r") + error);
    return false;
}

int Invocation::deliverWorkFile(int exit, const QString &workFile, const QString &target, const QString &title)
{
    if (exit != Done) {
        // The name is empty when the work stopped before making a file. The code is returned
        // unchanged, so Usage stays Usage.
        if (!workFile.isEmpty())
            QFile::remove(workFile);
        return exit;
    }
    if (!deliver(workFile, target, title))
        return Failed;
    // Printed through output(), so a script still gets the path with --quiet.
    output(QDir::toNativeSeparators(target));
    return Done;
}

}  // namespace vatrix::cli
