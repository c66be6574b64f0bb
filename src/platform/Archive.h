#pragma once
// The object archive of project, database and settings files.
//
// Byte for byte the stream of the original class library's archive:
// - numbers little-endian, without padding: int and uint 4 bytes, short/WORD 2, BYTE 1, float 4,
//   double 8;
// - a text is its length, then its single-byte Windows-1252 characters, without terminator. The
//   length takes one byte below 255; below 0xFFFE the byte 0xFF and a 16-bit length; otherwise
//   0xFF, 0xFFFF and a 32-bit length. A length announced by 0xFF 0xFFFE counts 16-bit characters
//   (UTF-16LE), which reading accepts and converts. Inside the program texts are UTF-8; the archive
//   converts on both sides (a character without a Windows-1252 byte is written as '?');
// - a count is 16-bit below 0xFFFF, otherwise 0xFFFF and a 32-bit count;
// - objects carry class tags. Classes and objects share one index count for the whole stream,
//   starting at 1 (0 is the null object). A class at its first appearance is written as 0xFFFF, its
//   16-bit schema, the 16-bit length of its name and the name, and takes the next index; every new
//   object takes the next index after its class. A class seen before is written as 0x8000 | index,
//   an object written before as its index alone. An index of 0x7FFF or more is written as 0x7FFF
//   followed by the 32-bit index, with 0x80000000 added for a class.
//
// A storing archive collects the bytes in memory; Flush or Close writes them to the named file
// through the safe writer of platform/Files (the destructor writes nothing, so a failed save never
// leaves half a file). A loading archive reads from bytes in memory or from a whole file read at
// once, without a second copy. Reading never trusts the bytes: every
// read that would pass the end, every length or count the remaining bytes cannot hold, an unknown
// class, a wrong schema, an index never given out or of the wrong kind, and an object of an
// unexpected class throw CArchiveException.

#include "platform/Files.h"
#include "platform/RuntimeClass.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        generic = 1,      // data that cannot be right (e.g. a record's own check failed)
        readOnly = 2,     // writing to a loading archive
        endOfFile = 3,    // a read past the end, or a length or count the remaining bytes cannot hold
        writeOnly = 4,    // reading from a storing archive
        badIndex = 5,     // an object or class index never given out, or of the wrong kind
        badClass = 6,     // an unknown class, or an object of an unexpected class
        badSchema = 7,    // a class stored with another schema number
    };

    CArchiveException(Cause cause, std::string fileName, std::string detail = std::string());

    Cause GetCause() const { return m_cause; }
    const std::string& GetFileName() const { return m_strFileName; }
    // What exactly was wrong, in words for a log (what() is the sentence for the user).
    const std::string& GetDetail() const { return m_strDetail; }

    Cause m_cause;
    std::string m_strFileName;
    std::string m_strDetail;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // An archive of the given direction; the file name is used for Flush/Close of a storing archive
    // and in error messages. A loading archive made this way is empty until LoadFromFile.
    explicit CArchive(Mode mode, std::string fileName = std::string());
    // A loading archive over the given bytes.
    explicit CArchive(std::vector<std::uint8_t> bytes, std::string fileName = std::string());

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    CArchive(CArchive&&) = default;
    CArchive& operator=(CArchive&&) = default;
    ~CArchive() = default;

    bool IsLoading() const { return m_Mode == load; }
    bool IsStoring() const { return m_Mode == store; }
    const std::string& GetFileName() const { return m_FileName; }
    void SetFileName(std::string fileName) { m_FileName = std::move(fileName); }

    // Loading: reads the whole file and starts reading at its first byte; the file name becomes the
    // archive's. Fails (and nothing changes) when the file is a folder, cannot be opened or read, or
    // cannot be held in memory; the result says which.
    FileResult LoadFromFile(const std::string& path);
    std::size_t GetPosition() const { return m_Position; }
    std::size_t GetRemaining() const { return m_Bytes.size() - m_Position; }
    bool IsBufferEmpty() const { return GetRemaining() == 0; }

    // The bytes stored so far (storing), or the bytes being read (loading).
    const std::vector<std::uint8_t>& GetBytes() const { return m_Bytes; }
    // Storing: writes all bytes stored so far to the archive's file (true when no file is named).
    // The earlier file is replaced only by a complete new one; a target marked read-only is refused.
    bool Flush();
    // Storing: Flush, then no more writing. Loading: no more reading. Returns Flush's result.
    bool Close();
    // Why the last Flush or Close failed (ok when it did not).
    const FileResult& GetFileResult() const { return m_FileResult; }
    // Storing: writes all bytes stored so far to the given file, as Flush does.
    FileResult WriteToFile(const std::string& path) const;

    // Primitives.
    void WriteInt(std::int32_t value);
    std::int32_t ReadInt();
    void WriteUInt(std::uint32_t value);
    std::uint32_t ReadUInt();
    // A short is an unsigned 16-bit value: the low 16 bits are written, reading zero-extends.
    void WriteShort(int value) { WriteWord(static_cast<std::uint16_t>(value)); }
    int ReadShort() { return ReadWord(); }
    void WriteWord(std::uint16_t value);
    std::uint16_t ReadWord();
    void WriteByte(std::uint8_t value);
    std::uint8_t ReadByte();
    void WriteFloat(float value);
    float ReadFloat();
    void WriteDouble(double value);
    double ReadDouble();
    // Texts: UTF-8 inside, Windows-1252 in the stream.
    void WriteString(std::string_view text);
    std::string ReadString();
    // Raw bytes, as they lie in memory.
    void Write(const void* data, std::size_t size);
    // Reads exactly size bytes (throws when fewer remain); returns size.
    std::size_t Read(void* data, std::size_t size);

    // Counts of lists.
    void WriteCount(std::uint64_t count);
    // Reads a count and checks that the remaining bytes can hold that many items of at least
    // minBytesPerItem bytes each, so that a caller can allocate for it.
    std::uint64_t ReadCount(std::size_t minBytesPerItem = 1);
    // Throws when the remaining bytes cannot hold count items of at least minBytesPerItem bytes.
    void CheckCount(std::uint64_t count, std::size_t minBytesPerItem) const;

    // Objects and classes.
    void WriteObject(const CObject* pObject);
    // The object read: a new one (owned by the caller), one read before in this archive (the same
    // pointer again), or null. When expected is given the object must be of that class or derive
    // from it. pCreated, when given, is set to whether this call created the object.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested, bool* pCreated = nullptr);
    void WriteClass(const CRuntimeClass* pClassRef);
    const CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr);

    // Throws the archive's exception, for records that find their own data impossible.
    [[noreturn]] void ThrowError(CArchiveException::Cause cause, const std::string& detail) const;

    CArchive& operator<<(std::int32_t value) { WriteInt(value); return *this; }
    CArchive& operator<<(std::uint32_t value) { WriteUInt(value); return *this; }
    CArchive& operator<<(std::int16_t value) { WriteWord(static_cast<std::uint16_t>(value)); return *this; }
    CArchive& operator<<(std::uint16_t value) { WriteWord(value); return *this; }
    CArchive& operator<<(std::uint8_t value) { WriteByte(value); return *this; }
    CArchive& operator<<(float value) { WriteFloat(value); return *this; }
    CArchive& operator<<(double value) { WriteDouble(value); return *this; }
    CArchive& operator<<(std::string_view text) { WriteString(text); return *this; }
    CArchive& operator<<(const char* text) { WriteString(text); return *this; }
    // Types whose stored width would be a guess: say which width is meant.
    CArchive& operator<<(bool) = delete;
    CArchive& operator<<(char) = delete;
    CArchive& operator<<(signed char) = delete;
    CArchive& operator<<(long) = delete;
    CArchive& operator<<(unsigned long) = delete;
    CArchive& operator<<(long long) = delete;
    CArchive& operator<<(unsigned long long) = delete;

    CArchive& operator>>(std::int32_t& value) { value = ReadInt(); return *this; }
    CArchive& operator>>(std::uint32_t& value) { value = ReadUInt(); return *this; }
    CArchive& operator>>(std::int16_t& value) { value = static_cast<std::int16_t>(ReadWord()); return *this; }
    CArchive& operator>>(std::uint16_t& value) { value = ReadWord(); return *this; }
    CArchive& operator>>(std::uint8_t& value) { value = ReadByte(); return *this; }
    CArchive& operator>>(float& value) { value = ReadFloat(); return *this; }
    CArchive& operator>>(double& value) { value = ReadDouble(); return *this; }
    CArchive& operator>>(std::string& text) { text = ReadString(); return *this; }

private:
    enum class EntryKind : std::uint8_t { Object, Class, Dead };
    struct LoadEntry {
        EntryKind kind;
        const void* pointer;
    };

    void CheckStoring() const;
    void CheckLoading() const;
    void Need(std::size_t size) const;
    const std::uint8_t* Take(std::size_t size);
    void Append(const void* data, std::size_t size);
    void WriteTag(std::uint32_t index, bool isClass);
    // Reads a class tag. Returns the class (a new one is entered in the load array) or, for an
    // object tag, null with the object's index in obTag.
    const CRuntimeClass* ReadClassTag(const CRuntimeClass* pClassRefRequested, std::uint32_t* pObTag);
    std::uint32_t NextIndex();

    Mode m_Mode;
    std::string m_FileName;
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_Position = 0;
    bool m_Closed = false;
    FileResult m_FileResult;
    std::uint32_t m_MapCount = 1;
    std::unordered_map<const void*, std::uint32_t> m_StoreMap;
    std::vector<LoadEntry> m_LoadArray;
};

// Writes an object with its class tag (null writes the null tag).
inline CArchive& operator<<(CArchive& ar, const CObject* pObject)
{
    ar.WriteObject(pObject);
    return ar;
}

// Reads an object that must be a T (or derive from it).
template <class T>
    requires std::is_base_of_v<CObject, T>
CArchive& operator>>(CArchive& ar, T*& pObject)
{
    bool isNew = false;
    CObject* read = ar.ReadObject(T::GetThisClass(), &isNew);
    T* typed = dynamic_cast<T*>(read);
    if (read && !typed) {
        const std::string detail = std::string("an object of class ") + read->GetRuntimeClass()->m_lpszClassName +
                                   " where another was expected";
        if (isNew) delete read;
        ar.ThrowError(CArchiveException::badClass, detail);
    }
    pObject = typed;
    return ar;
}

// The class library's polymorphic list of objects: the count, then each object with its class tag.
// The container holds pointers to CObject-derived objects, is iterable and has push_back. Reading
// appends to the list; when the read fails, the objects it created are deleted, the list is left as
// it was and the exception goes on.
template <class Container>
void SerializeObjectList(CArchive& ar, Container& list)
{
    using Pointer = typename Container::value_type;
    static_assert(std::is_pointer_v<Pointer>, "the list must hold plain pointers");
    using T = std::remove_cv_t<std::remove_pointer_t<Pointer>>;
    static_assert(std::is_base_of_v<CObject, T>, "the list must hold objects derived from CObject");

    if (ar.IsStoring()) {
        std::size_t count = 0;
        for (const auto* p : list) {
            (void)p;
            ++count;
        }
        ar.WriteCount(count);
        for (const auto* p : list) ar.WriteObject(p);
        return;
    }

    const std::uint64_t count = ar.ReadCount(2);   // each object takes at least a 2-byte tag
    std::vector<T*> read;
    std::vector<CObject*> created;
    read.reserve(static_cast<std::size_t>(count));
    try {
        for (std::uint64_t i = 0; i < count; ++i) {
            bool isNew = false;
            CObject* object = ar.ReadObject(T::GetThisClass(), &isNew);
            if (isNew) created.push_back(object);
            T* typed = dynamic_cast<T*>(object);
            if (object && !typed) {
                ar.ThrowError(CArchiveException::badClass,
                              std::string("an object of class ") + object->GetRuntimeClass()->m_lpszClassName +
                                  " in a list of another class");
            }
            read.push_back(typed);
        }
    } catch (...) {
        for (CObject* object : created) delete object;
        throw;
    }
    for (T* p : read) list.push_back(p);
}
