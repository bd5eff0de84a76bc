#include "core/password.h"

#include <QByteArray>

#include <sodium.h>

#include <stdexcept>

namespace vatrix {
namespace {

void ensureSodium()
{
    // sodium_init is safe to call more than once; a static runs it once per process.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("Biblioteca de criptare nu poate fi initializata.");
}

// The UTF-8 bytes of a password, wiped when they go out of scope.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

}  // namespace

QString hashPassword(const QString &password)
{
    ensureSodium();
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Parola nu poate fi criptata: memorie insuficienta.");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored)
{
    ensureSodium();
    const QByteArray text = stored.trimmed().toLatin1();
    if (!text.startsWith("$argon2") || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    // -1 means libsodium cannot read it as a hash string of its own.
    return crypto_pwhash_str_needs_rehash(text.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (!isPasswordHash(stored))
        return false;
    const QByteArray hash = stored.trimmed().toLatin1();
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(hash.constData(), secret.data(), secret.size()) == 0;
}

}  // namespace vatrix
