// libFuzzer target for the reader of a stored key index (the .vxi file beside a table): the
// bytes are decoded as one, for the layout the file itself names, and half of the inputs get
// checksums that fit so that the decoding goes past them. A decoded index is then used as a query
// would use it, and extended.

#include "core/dbf/key_index.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace vatrix::dbf::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1)
        StoredIndex::fitChecksums(bytes);
    // The layout the file names, so that a matching one is not the only way in.
    IndexedState layout;
    layout.count = 1 << 20;  // runs could name billions of records otherwise
    if (bytes.size() >= 96) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        layout.headerLength = qFromLittleEndian<qint32>(p + 60);
        layout.recordLength = qFromLittleEndian<qint32>(p + 64);
        layout.fieldOffset = qFromLittleEndian<qint32>(p + 68);
        layout.fieldWidth = qFromLittleEndian<qint32>(p + 72);
        layout.fieldDecimals = qFromLittleEndian<qint32>(p + 76);
        layout.fieldType = char(p[80]);
        const int nameLength = qMin<int>(qFromLittleEndian<quint16>(p + 82), 64);
        if (96 + nameLength <= bytes.size())
            layout.fieldName = QString::fromLatin1(bytes.constData() + 96, nameLength);
    }
    KeyIndex index;
    IndexedState state;
    if (!StoredIndex::decode(bytes, layout, &index, &state))
        return 0;
    Q_ASSERT(index.check().isEmpty() && index.recordCount() == state.count);
    size_t total = 0;
    for (size_t k = 0; k < index.keyCount(); ++k)
        total += index.rowsOf(index.key(k)).second;
    Q_ASSERT(total == size_t(index.recordCount()));
    (void)index.rowsWhere([](const unsigned char *sample) { return sample[0] & 1; });
    std::vector<unsigned char> field(size_t(state.fieldWidth), ' ');
    index.append(3, state.fieldWidth, [&](qint64 row, std::string *key, const unsigned char **fieldBytes) {
        *key = row % 2 ? std::string(index.keyCount() ? index.key(0) : std::string_view("x")) : std::string("new");
        *fieldBytes = field.data();
        return true;
    });
    Q_ASSERT(index.check().isEmpty());
    return 0;
}
