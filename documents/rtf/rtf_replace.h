#pragma once
// TRTFReplace: fills the office's RTF templates.
//
// A template is an ordinary RTF file whose fillable places hold placeholders in square brackets
// ("[NUME]", "[DATACERE]"). The engine copies the template's header (everything before the first
// paragraph, "\pard", of the document's top level: page headers and footers stay in it) once, then the body once per record with the placeholders replaced, then
// closes the document. Several records become several pages of one file.
//
// It works line by line on code page 1250 text and knows only a little RTF: where the header ends,
// how groups nest (braces, ignoring escaped ones) and that "\page" breaks a page. Templates are
// edited by the office in a word processor and are treated as outside input: size is bounded,
// every loop ends, a broken template gives an error and never a crash.
//
// Usage:
//   TRTFReplace rtf;
//   rtf.setRTFSursa(templatePath);
//   rtf.setRTFDest(outputPath);            // or rtf.PickDest(folder, "Document")
//   if (!rtf.StartDoc()) { show "Nu pot scrie pe harddisk!" and rtf.errorString(); }
//   for each record: rtf.AddPair(...)...; rtf.AddBody(); rtf.AddPageBreak() between records;
//   rtf.EndDoc(); rtf.OpenResult();
//
// The engine shows nothing: every operation that can fail returns false and leaves the reason,
// in Romanian without diacritics and naming the file, in errorString(). The caller shows it.
//
// The output is written to a temporary file beside the destination and replaces the destination
// only at EndDoc(): a failed document never destroys an earlier one (an inquiry, say).

#include "core/file_utils.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>


class TRTFReplace
{
public:
    TRTFReplace();
    ~TRTFReplace();
    TRTFReplace(const TRTFReplace &) = delete;
    TRTFReplace &operator=(const TRTFReplace &) = delete;

    /// Largest template accepted, in bytes. The default templates are about a megabyte.
    static constexpr qint64 kMaxTemplateSize = 64 * 1024 * 1024;
    /// Printed in place of a placeholder whose value is empty.
    static constexpr const char *kEmptyValue = "..........";

    /// Full path of the template.
    QString RTFSursa() const { return m_source; }
    void setRTFSursa(const QString &path) { m_source = path; }
    /// Full path of the document to write.
    QString RTFDest() const { return m_dest; }
    void setRTFDest(const QString &path) { m_dest = path; }

    /// Reason of the last failure, for the caller's message; empty after a success.
    QString errorString() const { return m_error; }

    /// Chooses the output name folder/prefix + n + extension for n = 0..99: the first that does
    /// not exist, or that exists and can be deleted (it is deleted). On success RTFDest() names it.
    /// When all 100 are taken it returns false and clears RTFDest(), so that a following StartDoc()
    /// cannot overwrite the window's previous document.
    bool PickDest(const QString &folder, const QString &prefix, const QString &extension = QStringLiteral(".rtf"));

    /// Begins the document: checks the template and writes its header. With `cleanTemplate` the
    /// template is first passed through CleanTemplate() (kept in memory for this document).
    /// False when the template is missing, empty, too large, not RTF or has no paragraph, when
    /// source and destination are the same file, or when the destination cannot be written.
    /// Empties the pairs.
    bool StartDoc(bool cleanTemplate = false);

    /// Adds a placeholder and its value (plain text; escaped for RTF when written). The same name
    /// added several times in a row makes the template lines holding it repeat, one per value.
    void AddPair(const QString &name, const QString &value);
    /// Empties the pairs and ends any repetition.
    void ClearPairs();

    /// Appends the template's body `copies` times (a page break between copies) with the placeholders
    /// replaced, then empties the pairs. The template's closing brace is never copied.
    bool AddBody(int copies = 1);
    /// Appends the body with placeholders replaced up to the line holding `marker`, then the rest
    /// of the body unchanged (without the template's closing brace, which EndDoc() writes), then
    /// empties the pairs. The marker itself is removed. Without a marker line this is AddBody(1).
    bool AddBodyUntil(const QByteArray &marker);
    /// Appends a page break between two records: the line "\pard\par \page" (the "\pard" closes a
    /// table that ends the body, whose page break readers would otherwise lose).
    bool AddPageBreak();
    /// Appends the closing "}", puts the document in place of RTFDest(), empties the pairs.
    /// False when a write failed anywhere in the document or the destination cannot be replaced;
    /// then RTFDest() is left as it was.
    bool EndDoc();

    /// Replaces the placeholders of one template line (code page 1250) and returns it.
    /// Names are found case-insensitively. A placeholder written in the template in capitals and
    /// longer than 4 characters ("[SUMA]") gets its value in capitals; "[Domiciliu]" or "[NR]" get
    /// it as given. An empty value prints "..........". After a line holding a name added k times
    /// in a row, repeatIndex() is not -1 and the caller writes the same line again for the next
    /// value; a line without any placeholder ends a repetition. Only the first repeated name of a
    /// line steers its repetition; another repeated name on it goes in step (its k-th value in the
    /// k-th copy, the empty value when it has fewer), so a table row written on one line repeats
    /// whole. The body writers repeat only lines whose braces balance. A placeholder after an unpaired backslash
    /// ("\[NUME]") is escaped text and stays.
    QByteArray ReplaceLine(QByteArrayView line);
    /// Index of the next value of a repeated name, -1 when no repetition is under way.
    int repeatIndex() const { return m_repeat; }

    /// Opens the finished document with the desktop's program for RTF files.
    /// False when RTFDest() is empty, has no folder part or does not exist, when there is no GUI
    /// application to ask, or when the desktop refuses.
    bool OpenResult();

    /// The value as it goes into the document: "{" and "}" become "(" and ")", a backslash is
    /// doubled, "[" is written \'5b (so a value never forms a placeholder), bytes above 127 of code page 1250 are written as \'hh escapes, tab and line feed
    /// become \tab and \line, other control characters a blank.
    static QByteArray EscapeValue(QStringView value);

    /// The template-cleaning pass: drops a "\'aa" escape together with the RTF up to the next
    /// blank or line feed when a placeholder follows it directly (word processors sometimes leave
    /// such leftovers before a placeholder); any other "\'aa" is kept.
    static QByteArray CleanTemplate(const QByteArray &rtf);

private:
    class TemplateReader;
    bool openTemplate(TemplateReader &reader);
    bool writeBody(const QByteArray &marker, bool stopAtMarker);
    bool writeLine(QByteArrayView line);
    bool writeReplaced(QByteArrayView line);
    bool requireDocument();
    bool bodyFailed();
    bool fail(const QString &message);
    void abandonDocument();

    QString m_source;
    QString m_dest;
    QString m_error;
    QStringList m_names;
    QStringList m_values;
    QStringList m_upperNames;  // m_names in capitals, for ReplaceLine's quick look
    int m_repeat = -1;
    std::unique_ptr<vatrix::AtomicFile> m_out;  // the document under way, null outside StartDoc..EndDoc
    QByteArray m_cleanedTemplate;      // CleanTemplate's copy, when StartDoc was asked for it
    bool m_useCleaned = false;
};
