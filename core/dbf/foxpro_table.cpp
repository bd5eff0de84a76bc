#include "core/dbf/foxpro_table.h"

#include "core/dbf/codepages.h"
#include "core/text/currency.h"

#include <cstring>

namespace vatrix::dbf {

namespace {

constexpr unsigned char kVisualFoxPro = 0x30;
constexpr int kDescriptorsStart = 32;
constexpr int kDescriptorSize = 32;
constexpr int kContainerLinkSize = 263;

bool fail(QString *error, const QString &reason)
{
    *error = reason;
    return false;
}

bool checkFields(const QList<FieldSpec> &fields, QString *error)
{
    if (fields.isEmpty() || fields.size() > 255)
        return fail(error, QStringLiteral("tabel FoxPro fara campuri"));
    for (const FieldSpec &f : fields) {
        const QByteArray name = f.name.toLatin1();
        const bool widthOk = (f.type == 'C' && f.width >= 1 && f.width <= 254)
                             || (f.type == 'N' && f.width >= 1 && f.width <= 20 && f.decimals >= 0
                                 && f.decimals <= 4 && (f.decimals == 0 || f.decimals < f.width - 1))
                             || (f.type == 'D' && f.width == 8);
        if (name.isEmpty() || name.size() > 10 || !widthOk)
            return fail(error, QStringLiteral("campul %1 nu poate fi scris").arg(f.name));
    }
    return true;
}

// The value as the field holds it: right-aligned digits with the field's decimals.
bool numberBytes(const FieldSpec &f, const QVariant &value, QByteArray *bytes, QString *error)
{
    std::optional<Currency> number;
    if (value.typeId() == QMetaType::QString)
        number = Currency::parse(value.toString());
    else if (value.canConvert<qint64>() && value.typeId() != QMetaType::Double)
        number = Currency::fromLeiChecked(value.toLongLong());
    if (!number)
        return fail(error, QStringLiteral("campul %1: valoarea %2 nu este un numar").arg(f.name, value.toString()));
    const QByteArray text = number->toFixed(f.decimals).toLatin1();
    if (text.size() > f.width)
        return fail(error, QStringLiteral("campul %1: valoarea %2 nu incape in %3 caractere")
                               .arg(f.name, QString::fromLatin1(text))
                               .arg(f.width));
    *bytes = QByteArray(f.width - text.size(), ' ') + text;
    return true;
}

}  // namespace

unsigned char foxProCodePageMark(int codePage)
{
    switch (codePage) {
    case 437: return 0x01;
    case 850: return 0x02;
    case 1252: return 0x03;
    case 852: return 0x64;
    case 1250: return 0xC8;
    default: return 0;
    }
}

bool buildFoxProTable(const FoxProLayout &layout, const QList<QVariantList> &records, QByteArray *out,
                      QString *error)
{
    if (!checkFields(layout.fields, error))
        return false;
    const detail::CodePage *codePage = detail::codePageNumbered(layout.codePage);
    const unsigned char mark = foxProCodePageMark(layout.codePage);
    if (!codePage || !mark)
        return fail(error, QStringLiteral("pagina de cod %1 nu poate fi scrisa").arg(layout.codePage));
    const int fieldCount = int(layout.fields.size());
    const int headerLength = kDescriptorsStart + kDescriptorSize * fieldCount + 1 + kContainerLinkSize;
    int recordLength = 1;
    for (const FieldSpec &f : layout.fields)
        recordLength += f.width;

    QByteArray table(headerLength, '\0');
    auto *h = reinterpret_cast<unsigned char *>(table.data());
    h[0] = kVisualFoxPro;
    if (layout.lastUpdate.isValid()) {
        // FoxPro keeps the year within its century
        h[1] = static_cast<unsigned char>(layout.lastUpdate.year() % 100);
        h[2] = static_cast<unsigned char>(layout.lastUpdate.month());
        h[3] = static_cast<unsigned char>(layout.lastUpdate.day());
    }
    const quint32 count = quint32(records.size());
    for (int i = 0; i < 4; ++i)
        h[4 + i] = static_cast<unsigned char>((count >> (8 * i)) & 0xFF);
    h[8] = headerLength & 0xFF;
    h[9] = (headerLength >> 8) & 0xFF;
    h[10] = recordLength & 0xFF;
    h[11] = (recordLength >> 8) & 0xFF;
    h[29] = mark;
    unsigned char *d = h + kDescriptorsStart;
    int offset = 1;
    for (const FieldSpec &f : layout.fields) {
        const QByteArray name = f.name.toUpper().toLatin1();
        memcpy(d, name.constData(), size_t(name.size()));
        d[11] = static_cast<unsigned char>(f.type);
        for (int i = 0; i < 4; ++i)
            d[12 + i] = static_cast<unsigned char>((offset >> (8 * i)) & 0xFF);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        offset += f.width;
        d += kDescriptorSize;
    }
    *d = 0x0D;

    table.reserve(headerLength + qsizetype(recordLength) * records.size() + 1);
    for (const QVariantList &values : records) {
        if (values.size() != fieldCount)
            return fail(error, QStringLiteral("inregistrarea are %1 valori pentru %2 campuri").arg(values.size()).arg(fieldCount));
        QByteArray record(recordLength, ' ');
        int at = 1;
        for (int i = 0; i < fieldCount; ++i) {
            const FieldSpec &f = layout.fields[i];
            const QVariant &value = values[i];
            QByteArray bytes;
            if (value.isNull()) {
                bytes = QByteArray(f.width, ' ');
            } else if (f.type == 'C') {
                bytes = codePage->encode(value.toString());
                if (bytes.size() > f.width)
                    return fail(error, QStringLiteral("campul %1: textul %2 are peste %3 caractere")
                                           .arg(f.name, value.toString())
                                           .arg(f.width));
                bytes += QByteArray(f.width - bytes.size(), ' ');
            } else if (f.type == 'D') {
                const QDate date = value.toDate();
                if (!date.isValid() || date.year() < 1 || date.year() > 9999)
                    return fail(error, QStringLiteral("campul %1: %2 nu este o data").arg(f.name, value.toString()));
                bytes = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            } else if (!numberBytes(f, value, &bytes, error)) {
                return false;
            }
            memcpy(record.data() + at, bytes.constData(), size_t(f.width));
            at += f.width;
        }
        table += record;
    }
    table += char(0x1A);
    *out = std::move(table);
    return true;
}

}  // namespace vatrix::dbf
