#pragma once
// The administrator password as Vatrix.set keeps it (INIT/WIN): a salted argon2id hash in the
// one text libsodium's crypto_pwhash_str produces ("$argon2id$v=19$m=...,t=...,p=...$salt$hash").
// The password itself is never stored.

#include <QString>

namespace vatrix {

/// The salted hash of `password` (UTF-8), with libsodium's interactive limits.
/// Throws std::runtime_error when it cannot be computed (not enough memory): storing anything
/// else would silently leave the office without the password it chose.
QString hashPassword(const QString &password);

/// True when `password` matches the stored hash; case-sensitive. False for any stored value
/// that is not a hash (see isPasswordHash).
bool verifyPassword(const QString &password, const QString &stored);

/// True when `stored` is a password hash this program can verify. An empty value, or a value
/// kept from an earlier program in another form, counts as no password.
bool isPasswordHash(const QString &stored);

}  // namespace vatrix
