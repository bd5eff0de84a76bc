#pragma once
// EONGaz: the workbook E.ON takes the supplements of its clients in, one sheet "Excel Output"
// with the 27 column titles in row 1. Written by the build (tools/make_templates.cpp).

#include <QStringList>

namespace vatrix::sheet {
class Workbook;
}

namespace vatrix {

/// The 27 titles of columns A to AA.
const QStringList &eonColumnTitles();

bool buildEonTemplate(sheet::Workbook &book, QString *error);

}  // namespace vatrix
