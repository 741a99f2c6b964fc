// The library's window on the operating system: memory, strings, random
// numbers and SHA-1. The Jingle library and the STUN codec reach these only
// through here.
//
// Ownership: an operation that returns a new string returns a heap QString
// (or QByteArray) that the caller releases with StringFree; an operation that
// returns bytes returns a block from Alloc that the caller releases with
// Free. A null result means no memory.
#pragma once

#include <QByteArray>
#include <QString>

class COsa
{
public:
    static void* Alloc(int size);
    static void* Realloc(void* block, int size);
    static void Free(void* block);
    static void MemoryCopy(void* target, const void* source, unsigned int length);
    static void MemorySet(void* target, int value, unsigned int length);
    static int MemoryCompare(const void* first, const void* second, unsigned int length);

    static int StringLength(const QString& text);
    static QString* StringCopy(const QString& text);
    static void StringFree(QString* text);
    // The number in decimal digits, never with a sign.
    static QString* StringAlloc(unsigned int number);
    static QString* StringConcatenate(const QString& first, const QString& second);
    static bool StringContains(const QString& text, const QString& part);
    static bool StringStartsWith(const QString& text, const QString& start);
    static bool StringEqual(const QString& first, const QString& second);
    static bool StringEqualIgnoreCase(const QString& first, const QString& second);
    // The text as Latin-1 bytes in a writable array whose first byte is
    // handed out; free the array with StringFree.
    static QByteArray* StringAllocCharPointer(const QString& text, char** bytes);
    static void StringFree(QByteArray* bytes);
    // At most length bytes, up to the first zero byte, read as Latin-1.
    static QString* StringAllocFromCharArray(const char* bytes, unsigned int length);
    static QString* StringAllocFromCharPointer(const char* bytes, unsigned int length);

    // A number nobody can guess or repeat: ICE credentials, session ids and
    // request ids are made from it. It comes from the system's generator,
    // never from rand(), whose state any part of the process may seed.
    static unsigned int RandomNumber();

    // SHA-1 of the bytes in a new 20-byte block from Alloc.
    static unsigned char* SHA1Hash(const unsigned char* data, int length);
};
