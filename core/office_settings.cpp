#include "core/office_settings.h"

#include "core/settings.h"

namespace vatrix {
namespace {

const QString kSection = QStringLiteral("SETARI");

Currency lei(int n) { return Currency::fromLei(n); }

// A stored number, or the current value when the key is missing or not a number.
Currency numberOr(const Settings &settings, const QString &key, Currency current)
{
    const auto parsed = Currency::parse(settings.ReadSetting(kSection, key));
    return parsed ? *parsed : current;
}

}  // namespace

// Identity fields keep their member initialisers, so a new office has no name, county or fiscal
// code until they are filled in.
OfficeSettings OfficeSettings::defaults()
{
    OfficeSettings s;
    // The two arrays pair up by index: 200 lei goes with 100 percent, 320 with 90, and the last
    // two limits, 1386 and 2053, both with 10.
    const int limits[] = {200, 320, 440, 560, 680, 920, 1040, 1160, 1280, 1386, 2053};
    const int percentages[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 10};
    for (int i = 0; i < 11; ++i) {
        s.limits[i] = lei(limits[i]);
        s.percentages[i] = lei(percentages[i]);
    }
    s.solidFuel = lei(20);
    s.gas = lei(10);
    s.thermal = lei(10);
    s.electricity = lei(30);
    s.electricityOnly = lei(70);
    // The parse results are dereferenced unchecked, so each literal must be text that
    // Currency::parse accepts.
    s.consumption = {*Currency::parse(u"0.82"), *Currency::parse(u"1.31"), *Currency::parse(u"1.7"),
                     *Currency::parse(u"2.37")};
    return s;
}

const QStringList &OfficeSettings::computationKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (int n = 1; n <= 11; ++n)
            k << QStringLiteral("Lim%1").arg(n);
        for (int n = 1; n <= 11; ++n)
            k << QStringLiteral("Cu%1").arg(n);
        k << QStringLiteral("IndL") << QStringLiteral("IndG") << QStringLiteral("IndT") << QStringLiteral("IndE")
          << QStringLiteral("IndE2");
        for (int n = 1; n <= 4; ++n)
            k << QStringLiteral("CL%1").arg(n);
        return k;
    }();
    return keys;
}

QString OfficeSettings::computationProblem() const
{
    if (notNumbers.isEmpty())
        return {};
    const auto &[key, text] = notNumbers.first();
    return QStringLiteral("\rValoarea \"%1\" a setarii %2 din Vatrix.set nu este un numar!\rCorectati-o la Administrare.")
        .arg(text, key);
}

void OfficeSettings::load(const Settings &settings)
{
    notNumbers.clear();
    for (const QString &key : computationKeys()) {
        const QString text = settings.ReadSetting(kSection, key);
        if (!text.trimmed().isEmpty() && !Currency::parse(text))
            notNumbers.append({key, text});
    }

    const QString kind = settings.ReadSetting(kSection, QStringLiteral("UAT"));
    uatKind = uatKinds().contains(kind) ? kind : uatKinds().first();
    uatName = settings.ReadSetting(kSection, QStringLiteral("PRIMARIA"));
    fiscalCode = settings.ReadSetting(kSection, QStringLiteral("SIRUES"));
    const QString storedCounty = settings.ReadSetting(kSection, QStringLiteral("JUDET")).toUpper();
    county = counties().contains(storedCounty) ? storedCounty : QString();
    countyCode = settings.ReadSetting(kSection, QStringLiteral("CODJUD"));
    localityKind = int(settings.ReadNumber(kSection, QStringLiteral("TIPLOC")).truncated());
    if (localityKind < 0 || localityKind > 2)
        localityKind = 0;
    mayor = settings.ReadSetting(kSection, QStringLiteral("PRIMAR"));
    deputyMayor = settings.ReadSetting(kSection, QStringLiteral("VICEPRIMAR"));
    accountant = settings.ReadSetting(kSection, QStringLiteral("CONTABIL"));
    preparedBy = settings.ReadSetting(kSection, QStringLiteral("INTOCMIT"));
    director = settings.ReadSetting(kSection, QStringLiteral("DIRECTOR"));

    for (int n = 1; n <= 11; ++n) {
        // a stored limit or percentage replaces the input's text; text that is no number reads 0
        const QString lim = settings.ReadSetting(kSection, QStringLiteral("Lim%1").arg(n));
        if (!lim.isEmpty())
            limits[n - 1] = Currency::parse(lim).value_or(Currency());
        const QString cu = settings.ReadSetting(kSection, QStringLiteral("Cu%1").arg(n));
        if (!cu.isEmpty())
            percentages[n - 1] = Currency::parse(cu).value_or(Currency());
    }
    // supplements are whole lei: the fraction is dropped
    auto whole = [&](const char *key, Currency current) {
        return Currency::fromLei(numberOr(settings, QString::fromLatin1(key), current).truncated());
    };
    solidFuel = whole("IndL", solidFuel);
    gas = whole("IndG", gas);
    thermal = whole("IndT", thermal);
    electricity = whole("IndE", electricity);
    electricityOnly = whole("IndE2", electricityOnly);
    for (int n = 1; n <= 4; ++n)
        consumption[n - 1] = numberOr(settings, QStringLiteral("CL%1").arg(n), consumption[n - 1]);
}

void OfficeSettings::save(Settings &settings) const
{
    settings.WriteSetting(kSection, QStringLiteral("UAT"), uatKind);
    settings.WriteSetting(kSection, QStringLiteral("PRIMARIA"), uatName);
    settings.WriteSetting(kSection, QStringLiteral("SIRUES"), fiscalCode);
    settings.WriteSetting(kSection, QStringLiteral("JUDET"), county);
    settings.WriteSetting(kSection, QStringLiteral("CODJUD"), countyCode);
    settings.WriteSetting(kSection, QStringLiteral("PRIMAR"), mayor);
    settings.WriteSetting(kSection, QStringLiteral("VICEPRIMAR"), deputyMayor);
    settings.WriteSetting(kSection, QStringLiteral("CONTABIL"), accountant);
    settings.WriteSetting(kSection, QStringLiteral("INTOCMIT"), preparedBy);
    settings.WriteSetting(kSection, QStringLiteral("DIRECTOR"), director);
    settings.WriteSetting(kSection, QStringLiteral("TIPLOC"), QString::number(localityKind));
    auto number = [&](const QString &key, Currency value) {
        for (const auto &[unread, text] : notNumbers)
            if (unread == key) {
                settings.WriteSetting(kSection, key, text);
                return;
            }
        settings.WriteNumber(kSection, key, value);
    };
    for (int n = 1; n <= 11; ++n) {
        number(QStringLiteral("Lim%1").arg(n), limits[n - 1]);
        number(QStringLiteral("Cu%1").arg(n), percentages[n - 1]);
    }
    number(QStringLiteral("IndL"), solidFuel);
    number(QStringLiteral("IndG"), gas);
    number(QStringLiteral("IndT"), thermal);
    number(QStringLiteral("IndE"), electricity);
    number(QStringLiteral("IndE2"), electricityOnly);
    for (int n = 1; n <= 4; ++n)
        number(QStringLiteral("CL%1").arg(n), consumption[n - 1]);
}

Currency OfficeSettings::MaxConsumption(int rooms) const
{
    // Zero, negative numbers and 4 upward share the last entry, so no argument can index outside
    // the array. With the defaults, 2 rooms give 1.31 and 5 give 2.37.
    if (rooms >= 1 && rooms <= 3)
        return consumption[rooms - 1];
    return consumption[3];
}

// load() falls back to the first entry, so putting another kind in front changes what unknown text
// turns into.
const QStringList &OfficeSettings::uatKinds()
{
    static const QStringList kinds{QStringLiteral("U.A.T."), QStringLiteral("Comuna"), QStringLiteral("Primaria"),
                                   QStringLiteral("Orasul"), QStringLiteral("Municipiul")};
    return kinds;
}

// TIPLOC stores the position, so reordering changes the meaning of saved numbers, and a fourth
// entry needs the upper bound in load() raised.
const QStringList &OfficeSettings::localityKinds()
{
    static const QStringList kinds{QStringLiteral("COMUNA"), QStringLiteral("ORASUL"), QStringLiteral("MUNICIPIUL")};
    return kinds;
}

// The order carries meaning: defaultCountyCode() computes from it and countyAbbreviations() runs
// parallel to it. It is not strictly alphabetical (BRASOV, 08, stands before BRAILA, 09), so
// sorting it would change codes.
const QStringList &OfficeSettings::counties()
{
    static const QStringList list = QStringLiteral(
        "ALBA,ARAD,ARGES,BACAU,BIHOR,BISTRITA-NASAUD,BOTOSANI,BRASOV,BRAILA,BUZAU,CARAS-SEVERIN,CALARASI,CLUJ,"
        "CONSTANTA,COVASNA,DAMBOVITA,DOLJ,GALATI,GIURGIU,GORJ,HARGHITA,HUNEDOARA,IALOMITA,IASI,ILFOV,MARAMURES,"
        "MEHEDINTI,MURES,NEAMT,OLT,PRAHOVA,SATU-MARE,SALAJ,SIBIU,SUCEAVA,TELEORMAN,TIMIS,TULCEA,VASLUI,VALCEA,"
        "VRANCEA,BUCURESTI,SECTOR 1,SECTOR 2,SECTOR 3,SECTOR 4,SECTOR 5,SECTOR 6").split(u',');
    return list;
}

// BUCURESTI and its six sectors all have B; the repeats keep both lists the same length.
const QStringList &OfficeSettings::countyAbbreviations()
{
    static const QStringList list = QStringLiteral(
        "AB,AR,AG,BC,BH,BN,BT,BV,BR,BZ,CS,CL,CJ,CT,CV,DB,DJ,GL,GR,GJ,HR,HD,IL,IS,IF,MM,MH,MS,NT,OT,PH,SM,SJ,SB,SV,"
        "TR,TM,TL,VS,VL,VN,B,B,B,B,B,B,B").split(u',');
    return list;
}

QString OfficeSettings::defaultCountyCode(const QString &county)
{
    // The official county codes (those of CNPs and of the statistics office): alphabetical
    // without CALARASI and GIURGIU, which got theirs later; the treasury's files carry them.
    const int index = counties().indexOf(county);
    if (index < 0)
        return QString();
    // The code is the position plus one, less one for each of the two exceptions that stands
    // earlier. CLUJ at index 12 gives 12 + 1 - 1 = 12; MURES at 27 gives 27 + 1 - 2 = 26.
    int code = 0;
    if (county == QLatin1String("CALARASI"))
        code = 51;
    else if (county == QLatin1String("GIURGIU"))
        code = 52;
    else
        code = index + 1 - int(index > counties().indexOf(QLatin1String("CALARASI")))
               - int(index > counties().indexOf(QLatin1String("GIURGIU")));
    return QStringLiteral("%1").arg(code, 2, 10, QChar(u'0'));
}

QString OfficeSettings::identityProblem() const
{
    if (uatName.trimmed().isEmpty())
        return QStringLiteral("\rCompletati la Administrare denumirea UAT!");
    if (county.trimmed().isEmpty())
        return QStringLiteral("\rAlegeti la Administrare Judetul!");
    return fiscalCodeProblem(fiscalCode);
}

QString OfficeSettings::fiscalCodeProblem(const QString &fiscalCode)
{
    const QString code = fiscalCode.trimmed();
    if (code.isEmpty())
        return QStringLiteral("\rCompletati la Administrare Codul Fiscal");
    // The reports carry the code as the agencies read it, and the ANPIS file is named by it.
    for (const QChar c : code)
        if (c < u'0' || c > u'9')
            return QStringLiteral("\rCodul Fiscal de la Administrare (%1) trebuie sa contina numai cifre!").arg(code);
    return {};
}

}  // namespace vatrix
