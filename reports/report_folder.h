#pragma once
// Where a report's files go and how they get there: the folder the clerk chose and the file's
// name, the question before a file of that name is replaced, the delivery of a work file made in
// a scratch folder, and a set of several files put in place whole. No widgets: the windows ask
// the question, vatrix-cli refuses without --replace.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace vatrix {

/// A report's file: the chosen folder and the file's name in it.
struct ReportFile {
    QString folder;
    QString name;
    QString path() const;
    bool exists() const;
};

/// The question asked before `file` is replaced ("\r Fisierul <name> exista!\rDoriti sa-l
/// inlocuim?"); empty when no file of that name is there, so nothing needs asking.
QString replacementQuestion(const ReportFile &file);

/// Moves a document made in a scratch folder to `target` (its folder created when missing),
/// replacing what is there: the target is the old file or the whole new one. On failure the
/// document is removed and *error says why, naming the file.
bool deliverWorkFile(const QString &document, const QString &target, QString *error);

/// An output of several files (the F 2201 set, a report's files) that takes the place of the
/// previous set in its folder as a whole. The files are written into a scratch folder inside the
/// target folder (the same disk, so that putting them in place is a few renames and needs no
/// room), each synced; commit() moves the previous set aside, the new one in, and only then lets
/// the previous one go. A failure before or during commit leaves the previous set as it was and
/// no file of the new one; dropped before commit, the set removes its scratch folder.
class FileSet {
public:
    explicit FileSet(QString folder);
    ~FileSet();
    FileSet(const FileSet &) = delete;
    FileSet &operator=(const FileSet &) = delete;

    /// Creates the target folder when missing and the scratch folder in it.
    bool open();
    /// Writes one file of the set under `name` (a plain file name); it replaces the file of that
    /// name at commit.
    bool write(const QString &name, const QByteArray &bytes);
    /// Puts the set in place. `previous` names the files of the set the folder held before (those
    /// the new set lacks are removed with it); other files of the folder are left alone.
    bool commit(const QStringList &previous);
    /// The files written so far, by name, in order.
    const QStringList &names() const { return names_; }
    const QString &folder() const { return folder_; }
    /// What failed, naming the file or folder ("Nu pot scrie fisierul ...", "Nu pot crea ...").
    const QString &errorString() const { return error_; }

private:
    bool fail(const QString &error);

    QString folder_;
    std::unique_ptr<QTemporaryDir> scratch_;
    QStringList names_;
    QString error_;
};

}  // namespace vatrix
