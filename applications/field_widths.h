#pragma once
// The width of a text field of the program's tables: an input never takes more than its field
// holds, so nothing typed is cut on saving or refused for its length.

#include "core/dbf/dbf_table.h"
#include "core/store.h"

namespace vatrix {

/// Characters field `field` of the program's table `table` holds; 0 for an unknown field.
inline int tableFieldWidth(const QString &table, const QString &field)
{
    for (const dbf::FieldSpec &column : programTableFields(table))
        if (column.name.compare(field, Qt::CaseInsensitive) == 0)
            return column.width;
    return 0;
}

}  // namespace vatrix
