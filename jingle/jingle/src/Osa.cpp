/*
 * A thin platform layer over the C library and Qt, covering memory blocks, heap strings, Latin-1
 * byte buffers, random numbers and SHA-1. Strings and byte arrays come from nothrow new and are
 * released with the matching StringFree overload. Raw blocks and hash results come from malloc and
 * are released with Free.
 */
#include "jingle/Osa.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstdlib>
#include <cstring>
#include <new>

void* COsa::Alloc(int size)
{
    // A size of zero or less yields null instead of a zero-byte block.
    return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

void* COsa::Realloc(void* block, int size)
{
    return std::realloc(block, static_cast<size_t>(size > 0 ? size : 0));
}

void COsa::Free(void* block)
{
    std::free(block);
}

void COsa::MemoryCopy(void* target, const void* source, unsigned int length)
{
    // A zero length skips the C call, so callers may pass null pointers with an empty length.
    if (length > 0)
        std::memcpy(target, source, length);
}

void COsa::MemorySet(void* target, int value, unsigned int length)
{
    if (length > 0)
        std::memset(target, value, length);
}

int COsa::MemoryCompare(const void* first, const void* second, unsigned int length)
{
    return length > 0 ? std::memcmp(first, second, length) : 0;
}

int COsa::StringLength(const QString& text)
{
    return text.size();
}

QString* COsa::StringCopy(const QString& text)
{
    return new (std::nothrow) QString(text);
}

void COsa::StringFree(QString* text)
{
    delete text;
}

QString* COsa::StringAlloc(unsigned int number)
{
    return new (std::nothrow) QString(QString::number(number));
}

QString* COsa::StringConcatenate(const QString& first, const QString& second)
{
    return new (std::nothrow) QString(first + second);
}

bool COsa::StringContains(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseSensitive);
}

bool COsa::StringStartsWith(const QString& text, const QString& start)
{
    return text.startsWith(start, Qt::CaseSensitive);
}

bool COsa::StringEqual(const QString& first, const QString& second)
{
    return first == second;
}

bool COsa::StringEqualIgnoreCase(const QString& first, const QString& second)
{
    return first.compare(second, Qt::CaseInsensitive) == 0;
}

QByteArray* COsa::StringAllocCharPointer(const QString& text, char** bytes)
{
    auto* array = new (std::nothrow) QByteArray(text.toLatin1());
    if (!array)
        return nullptr;
    // Detaching gives the array its own buffer, so the char pointer handed out stays writable and
    // valid until this array is freed.
    array->detach();
    if (bytes)
        *bytes = array->data();
    return array;
}

void COsa::StringFree(QByteArray* bytes)
{
    delete bytes;
}

QString* COsa::StringAllocFromCharArray(const char* bytes, unsigned int length)
{
    // A null source gives an empty QString, not a null pointer.
    if (!bytes)
        return new (std::nothrow) QString();
    unsigned int used = 0;
    // Stops at the first NUL or at length, whichever comes first: "ab\0cd" with length 5 gives
    // "ab".
    while (used < length && bytes[used] != '\0')
        ++used;
    return new (std::nothrow) QString(QString::fromLatin1(bytes, static_cast<int>(used)));
}

QString* COsa::StringAllocFromCharPointer(const char* bytes, unsigned int length)
{
    return StringAllocFromCharArray(bytes, length);
}

unsigned int COsa::RandomNumber()
{
    return QRandomGenerator::system()->generate();
}

unsigned char* COsa::SHA1Hash(const unsigned char* data, int length)
{
    // A negative length hashes empty input. The 20-byte digest is copied into a malloc block that
    // the caller frees with Free, and the result is null if that allocation fails.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(data), length > 0 ? length : 0), QCryptographicHash::Sha1);
    auto* result = static_cast<unsigned char*>(Alloc(digest.size()));
    if (result)
        MemoryCopy(result, digest.constData(), static_cast<unsigned int>(digest.size()));
    return result;
}
