#pragma once
// Documents rendered the way the office sees them: LibreOffice converts a workbook or an RTF file
// to PDF, poppler's tools count and read its pages. Each conversion uses a private LibreOffice
// profile in the caller's folder, so tests running side by side never share one.
// Tests that use this carry the ctest label "render" and skip when LibreOffice is not installed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vatrix::testing {

/// LibreOffice's program, empty when it is not installed.
inline QString officeProgram()
{
    for (const char *name : {"soffice", "libreoffice"})
        if (const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name)); !path.isEmpty())
            return path;
    return {};
}

#define VATRIX_SKIP_WITHOUT_OFFICE()                                                                         \
    do {                                                                                                     \
        if (vatrix::testing::officeProgram().isEmpty()                                                       \
            || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())                          \
            GTEST_SKIP() << "LibreOffice or poppler-utils is not installed (scripts/deps.sh installs them)"; \
    } while (0)

inline QString runTool(const QString &program, const QStringList &arguments, QString *error = nullptr, int timeoutMs = 120000)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// Converts `document` with LibreOffice into `outFolder` to the format `to` ("pdf", or e.g.
/// "ods", "xlsx" with a filter); `infilter` passes LibreOffice's --infilter (e.g. a CSV filter with
/// its options). Returns the converted file's path, empty with `error` when it fails.
inline QString convertWithOffice(const QString &document, const QString &outFolder, const QString &to,
                                 QString *error = nullptr, const QString &infilter = {})
{
    QDir(outFolder).mkpath(QStringLiteral("."));
    const QString profile = QDir(outFolder).filePath(QStringLiteral("office-profile"));
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!infilter.isEmpty())
        args << QStringLiteral("--infilter=") + infilter;
    args << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << outFolder << document;
    QString failure;
    runTool(officeProgram(), args, &failure, 180000);
    const QString extension = to.section(u':', 0, 0);
    const QString out = QDir(outFolder).filePath(QFileInfo(document).completeBaseName() + u'.' + extension);
    if (!QFileInfo::exists(out)) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("LibreOffice wrote no ") + out : failure;
        return {};
    }
    return out;
}

/// Converts `document` to PDF (see convertWithOffice).
inline QString renderToPdf(const QString &document, const QString &outFolder, QString *error = nullptr)
{
    return convertWithOffice(document, outFolder, QStringLiteral("pdf"), error);
}

/// A rendered PDF's pages: their sizes in points and their text (poppler's layout mode).
struct PdfPages {
    struct Page {
        double width = 0, height = 0;
        QString text;
        bool landscape() const { return width > height; }
    };
    QList<Page> pages;
    int count() const { return int(pages.size()); }
};

inline PdfPages readPdf(const QString &pdf)
{
    PdfPages out;
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                             QStringLiteral("100000"), pdf});
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        out.pages.append({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
    }
    // pages of the text output end with a form feed
    const QStringList texts = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(u'\f');
    for (qsizetype i = 0; i < out.pages.size() && i < texts.size(); ++i)
        out.pages[i].text = texts[i];
    return out;
}

/// Writes PNG pictures of the PDF's pages (`prefix`-N.png) at a low resolution, for looking at.
inline void picturePdf(const QString &pdf, const QString &prefix, int firstPage = 1, int lastPage = 2)
{
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                         QStringLiteral("-f"), QString::number(firstPage), QStringLiteral("-l"),
                                         QString::number(lastPage), pdf, prefix});
}

}  // namespace vatrix::testing
