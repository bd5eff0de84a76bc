#include "reports/suppliers/eon_template.h"

#include "documents/sheet/workbook.h"

namespace vatrix {

const QStringList &eonColumnTitles()
{
    static const QStringList titles{
        QStringLiteral("CRC"),           QStringLiteral("Primarie"),        QStringLiteral("Nr Dispozitie"),
        QStringLiteral("Ajutor Total"),  QStringLiteral("Ajutor Stat"),     QStringLiteral("Ajutor Local"),
        QStringLiteral("Cod Abonat"),    QStringLiteral("Nume Titular"),    QStringLiteral("Prenume Titular"),
        QStringLiteral("Tip Client"),    QStringLiteral("Nume Beneficiar"), QStringLiteral("Prenume Beneficiar"),
        QStringLiteral("CNP Beneficiar"), QStringLiteral("Judet"),          QStringLiteral("Cod Loc"),
        QStringLiteral("Localitate"),    QStringLiteral("Cod Str"),         QStringLiteral("Strada"),
        QStringLiteral("Numar"),         QStringLiteral("Supliment"),       QStringLiteral("Bloc"),
        QStringLiteral("AP"),            QStringLiteral("Punct Consum"),    QStringLiteral("Instalatie"),
        QStringLiteral("Numar Membri"),  QStringLiteral("Venit Membru"),    QStringLiteral("Luna Ajutor"),
    };
    return titles;
}

bool buildEonTemplate(sheet::Workbook &book, QString *error)
{
    const int index = book.addSheet(QStringLiteral("Excel Output"));
    if (index < 0 || !book.setActiveSheet(index)) {
        *error = QStringLiteral("cannot add the sheet Excel Output");
        return false;
    }
    const QStringList &titles = eonColumnTitles();
    // wide enough that a CNP or a client code shows whole
    for (int c = 0; c < titles.size(); ++c) {
        book.setCell(1, c + 1, sheet::CellValue::text(titles[c]));
        book.setColumnWidth(c + 1, 16);
    }
    return true;
}

}  // namespace vatrix
