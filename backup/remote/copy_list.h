#pragma once
// The listing of an account's stored copies as it travels: the table Stoc.dbf with IDSTOC (the
// copy's number), DATAORA (date and time as a day number with a fraction, day 0 = 30.12.1899)
// and OBS (the note, up to 120 characters). vatrix-server writes it, the client reads it, both
// through the program's table engine.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vatrix::remote {

inline constexpr int kMaxNoteLength = 120;

struct StoredCopy {
    qint64 id = 0;
    QDateTime stamp;
    QString note;
    friend bool operator==(const StoredCopy &, const StoredCopy &) = default;
};

/// The day number of a moment, with the time as the fraction of the day.
double dayNumber(const QDateTime &moment);
/// The moment of a day number, to the second.
QDateTime fromDayNumber(double days);

/// Writes `copies` as a new table at `path` (which must not exist). False with *error.
bool writeCopyList(const QString &path, const QList<StoredCopy> &copies, QString *error);
/// Reads the table at `path`; nullopt with *error when it is not a listing.
std::optional<QList<StoredCopy>> readCopyList(const QString &path, QString *error);

/// The note as it is sent: cleaned, "***" when empty, at most 120 characters.
QString noteForStoring(const QString &note);

}  // namespace vatrix::remote
