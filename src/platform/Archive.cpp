/*
 * Reads and writes a binary archive held wholly in memory: numbers, texts, counts and graphs of
 * objects. Reads go through Take, which checks the mode and the bytes left before it moves the
 * position; writes go through Append, which adds to the end of the buffer. Classes and objects
 * share one run of index numbers, kept in m_StoreMap when storing and in m_LoadArray when loading.
 * Both sides must number in the same order, so a reader has to mirror the writer's calls exactly.
 * Damaged input ends in a CArchiveException.
 */
#include "platform/Archive.h"

#include "platform/Text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cerrno>
#include <memory>

namespace {

// An index below 0x7FFF travels in one word, with the top bit set for a class. The largest short
// class tag is thus 0x8000 | 0x7FFE = 0xFFFE, which cannot be mistaken for the new-class tag
// 0xFFFF; 0x7FFF itself announces a 32-bit tag.
constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
// Keeps indexes clear of the top bit, which marks a class in a 32-bit tag.
constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFE;
// Longest class name the stream may carry.
constexpr std::size_t kMaxClassNameLength = 63;

// Only the two wrong-direction causes have a text of their own; the others share the damaged-data
// message, and the exact reason travels in the exception's detail.
std::string MessageFor(CArchiveException::Cause cause, const std::string& fileName)
{
    const std::string name = fileName.empty() ? std::string("The data") : "The file \"" + fileName + "\"";
    switch (cause) {
    case CArchiveException::readOnly:
        return name + " is open for reading and cannot be written.";
    case CArchiveException::writeOnly:
        return name + " is open for writing and cannot be read.";
    default:
        return name + " cannot be read: it is damaged or was written by an unknown version of the program.";
    }
}

} // namespace

// The base class is initialised first, so MessageFor reads fileName before the member initialiser
// moves it away.
CArchiveException::CArchiveException(Cause cause, std::string fileName, std::string detail)
    : std::runtime_error(MessageFor(cause, fileName)),
      m_cause(cause),
      m_strFileName(std::move(fileName)),
      m_strDetail(std::move(detail))
{
}

CArchive::CArchive(Mode mode, std::string fileName) : m_Mode(mode), m_FileName(std::move(fileName))
{
    // Slot 0 holds a null object, so the null tag resolves like a reference to an earlier object
    // and the first class read gets index 1.
    if (m_Mode == load) m_LoadArray.push_back({EntryKind::Object, nullptr});
}

CArchive::CArchive(std::vector<std::uint8_t> bytes, std::string fileName)
    : m_Mode(load), m_FileName(std::move(fileName)), m_Bytes(std::move(bytes))
{
    m_LoadArray.push_back({EntryKind::Object, nullptr});
}

// Replaces the contents, goes back to the first byte, empties the index table down to its null
// slot and reopens a closed archive. A failed read returns before any of this, so the earlier
// contents stay.
FileResult CArchive::LoadFromFile(const std::string& path)
{
    if (m_Mode != load) return {FileResult::cannotOpen, EBADF};
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadWholeFile(path, bytes);
    if (!read) return read;
    m_Bytes = std::move(bytes);
    m_Position = 0;
    m_FileName = path;
    m_Closed = false;
    m_MapCount = 1;
    m_LoadArray.assign(1, {EntryKind::Object, nullptr});
    return read;
}

FileResult CArchive::WriteToFile(const std::string& path) const
{
    return WriteFileSafely(path, m_Bytes);
}

// Writes the complete buffer each time, not just what was added since the last call. A loading or
// unnamed archive has nothing to write and counts as a success.
bool CArchive::Flush()
{
    m_FileResult = {};
    if (m_Mode != store || m_FileName.empty()) return true;
    m_FileResult = WriteToFile(m_FileName);
    return static_cast<bool>(m_FileResult);
}

bool CArchive::Close()
{
    if (m_Closed) return true;
    const bool ok = Flush();
    m_Closed = true;
    return ok;
}

void CArchive::ThrowError(CArchiveException::Cause cause, const std::string& detail) const
{
    throw CArchiveException(cause, m_FileName, detail);
}

void CArchive::CheckStoring() const
{
    if (m_Mode != store) ThrowError(CArchiveException::readOnly, "write to an archive open for reading");
    if (m_Closed) ThrowError(CArchiveException::generic, "write to a closed archive");
}

void CArchive::CheckLoading() const
{
    if (m_Mode != load) ThrowError(CArchiveException::writeOnly, "read from an archive open for writing");
    if (m_Closed) ThrowError(CArchiveException::generic, "read from a closed archive");
}

// Checks the full size before anything is consumed, so a refused read leaves the position where it
// was.
void CArchive::Need(std::size_t size) const
{
    CheckLoading();
    if (size > GetRemaining()) {
        ThrowError(CArchiveException::endOfFile, "read of " + std::to_string(size) + " bytes at offset " +
                                                     std::to_string(m_Position) + " with " +
                                                     std::to_string(GetRemaining()) + " left");
    }
}

// The pointer leads into m_Bytes and holds only until the buffer is replaced, so callers must use
// it at once.
const std::uint8_t* CArchive::Take(std::size_t size)
{
    Need(size);
    const std::uint8_t* p = m_Bytes.data() + m_Position;
    m_Position += size;
    return p;
}

void CArchive::Append(const void* data, std::size_t size)
{
    CheckStoring();
    if (size == 0) return;
    const std::size_t end = m_Bytes.size();
    // At least doubles a full buffer, so many small writes do not copy it each time. Growth may
    // move the bytes, so data must not point into m_Bytes.
    if (end + size > m_Bytes.capacity()) m_Bytes.reserve(std::max<std::size_t>(end + size, 2 * m_Bytes.capacity()));
    m_Bytes.resize(end + size);
    std::memcpy(m_Bytes.data() + end, data, size);
}

// Primitives, little-endian whatever the machine.

void CArchive::WriteByte(std::uint8_t value)
{
    Append(&value, 1);
}

std::uint8_t CArchive::ReadByte()
{
    return *Take(1);
}

void CArchive::WriteWord(std::uint16_t value)
{
    // Low byte first: 0x1234 is stored as 34 12.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    Append(bytes, 2);
}

std::uint16_t CArchive::ReadWord()
{
    const std::uint8_t* p = Take(2);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void CArchive::WriteUInt(std::uint32_t value)
{
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Append(bytes, 4);
}

std::uint32_t CArchive::ReadUInt()
{
    const std::uint8_t* p = Take(4);
    std::uint32_t value = 0;
    // Works down from the highest byte: 78 56 34 12 builds up 0x12, 0x1234, 0x123456 and then
    // 0x12345678.
    for (int i = 3; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

void CArchive::WriteInt(std::int32_t value)
{
    WriteUInt(static_cast<std::uint32_t>(value));
}

std::int32_t CArchive::ReadInt()
{
    return static_cast<std::int32_t>(ReadUInt());
}

void CArchive::WriteFloat(float value)
{
    // The bit pattern goes out, not a converted number, so no precision is lost.
    WriteUInt(std::bit_cast<std::uint32_t>(value));
}

float CArchive::ReadFloat()
{
    return std::bit_cast<float>(ReadUInt());
}

void CArchive::WriteDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    WriteUInt(static_cast<std::uint32_t>(bits));
    WriteUInt(static_cast<std::uint32_t>(bits >> 32));
}

double CArchive::ReadDouble()
{
    // Asks for all eight bytes first; otherwise a truncated value would consume its low half
    // before failing.
    Need(8);
    const std::uint64_t low = ReadUInt();
    const std::uint64_t high = ReadUInt();
    return std::bit_cast<double>(low | (high << 32));
}

void CArchive::Write(const void* data, std::size_t size)
{
    Append(data, size);
}

// All or nothing: it returns size or throws, and never gives a shorter count.
std::size_t CArchive::Read(void* data, std::size_t size)
{
    const std::uint8_t* p = Take(size);
    if (size != 0) std::memcpy(data, p, size);
    return size;
}

// Texts.

void CArchive::WriteString(std::string_view text)
{
    CheckStoring();
    // Plain ASCII is the same in both encodings.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Kept in a named string because bytes is only a view of it. The length written counts
    // converted bytes: "é" takes two in UTF-8 but one here.
    const std::string converted = ascii ? std::string() : Utf8ToWindows1252(text);
    const std::string_view bytes = ascii ? text : std::string_view(converted);
    const std::uint64_t length = bytes.size();
    // A length equal to a marker must take the next longer form, so 0xFFFE, which tells ReadString
    // of 16-bit characters, is written with 32 bits. A text of 300 bytes starts with FF 2C 01.
    if (length < 0xFF) {
        WriteByte(static_cast<std::uint8_t>(length));
    } else if (length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(static_cast<std::uint16_t>(length));
    } else if (length < 0xFFFFFFFFu) {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteUInt(static_cast<std::uint32_t>(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteUInt(0xFFFFFFFFu);
        WriteUInt(static_cast<std::uint32_t>(length));
        WriteUInt(static_cast<std::uint32_t>(length >> 32));
    }
    Append(bytes.data(), bytes.size());
}

std::string CArchive::ReadString()
{
    // The length: one byte below 0xFF; else a 16-bit length, where 0xFFFE announces 16-bit
    // characters (and the length starts again with one byte) and 0xFFFF a 32-bit length.
    bool wide = false;
    std::uint64_t length = ReadByte();
    if (length == 0xFF) {
        std::uint16_t word = ReadWord();
        if (word == 0xFFFE) {
            wide = true;
            length = ReadByte();
            // After the wide mark the length starts afresh: FF FE FF 05 means five 16-bit
            // characters. If the new byte is FF again, word must be read anew for the test below.
            if (length == 0xFF) word = ReadWord();
        }
        if (length == 0xFF) {
            if (word < 0xFFFE) {
                length = word;
            } else {
                length = ReadUInt();
                if (length == 0xFFFFFFFFu) {
                    const std::uint64_t low = ReadUInt();
                    const std::uint64_t high = ReadUInt();
                    length = low | (high << 32);
                }
            }
        }
    }

    const std::size_t charSize = wide ? 2 : 1;
    // Dividing the bytes left, instead of multiplying the length, cannot overflow on a huge 64-bit
    // length, and the test comes before any memory is reserved for the text.
    if (length > GetRemaining() / charSize) {
        ThrowError(CArchiveException::endOfFile, "a text of " + std::to_string(length) + " characters at offset " +
                                                     std::to_string(m_Position) + " with " +
                                                     std::to_string(GetRemaining()) + " bytes left");
    }
    const std::size_t count = static_cast<std::size_t>(length);
    const std::uint8_t* p = Take(count * charSize);
    if (!wide) return Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p), count));

    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = static_cast<char32_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
            const char32_t next = static_cast<char32_t>(p[2 * i + 2] | (p[2 * i + 3] << 8));
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // A high and a low surrogate join into one character: D83D and DE00 give 0x10000 +
                // 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(text, c);   // a lone surrogate becomes U+FFFD
    }
    return text;
}

// Counts.

void CArchive::WriteCount(std::uint64_t count)
{
    // The all-ones value of each width is the escape to the next: 65534 fits in one word, while
    // 65535 becomes FF FF followed by FF FF 00 00.
    if (count < 0xFFFF) {
        WriteWord(static_cast<std::uint16_t>(count));
        return;
    }
    WriteWord(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        WriteUInt(static_cast<std::uint32_t>(count));
        return;
    }
    WriteUInt(0xFFFFFFFFu);
    WriteUInt(static_cast<std::uint32_t>(count));
    WriteUInt(static_cast<std::uint32_t>(count >> 32));
}

std::uint64_t CArchive::ReadCount(std::size_t minBytesPerItem)
{
    std::uint64_t count = ReadWord();
    if (count == 0xFFFF) {
        count = ReadUInt();
        if (count == 0xFFFFFFFFu) {
            const std::uint64_t low = ReadUInt();
            const std::uint64_t high = ReadUInt();
            count = low | (high << 32);
        }
    }
    CheckCount(count, minBytesPerItem);
    return count;
}

void CArchive::CheckCount(std::uint64_t count, std::size_t minBytesPerItem) const
{
    CheckLoading();
    // With 10 bytes left and 4 per item at most 2 items pass, so a damaged count is refused before
    // the caller sizes anything by it. A minimum of 0 turns this test off.
    if (minBytesPerItem == 0) return;
    if (count > GetRemaining() / minBytesPerItem) {
        ThrowError(CArchiveException::endOfFile, "a count of " + std::to_string(count) + " items at offset " +
                                                     std::to_string(m_Position) + " with " +
                                                     std::to_string(GetRemaining()) + " bytes left");
    }
}

// Classes and objects.

std::uint32_t CArchive::NextIndex()
{
    if (m_MapCount >= kMaxMapCount) ThrowError(CArchiveException::badIndex, "too many objects in one archive");
    return m_MapCount++;
}

void CArchive::WriteTag(std::uint32_t index, bool isClass)
{
    if (index < kBigObjectTag) {
        WriteWord(static_cast<std::uint16_t>(isClass ? (kClassTag | index) : index));
    } else {
        WriteWord(kBigObjectTag);
        WriteUInt(isClass ? (kBigClassTag | index) : index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    // The schema has to fit the 16-bit word written below.
    if (!pClassRef || !pClassRef->IsSerializable() || pClassRef->m_wSchema > 0xFFFEu) {
        ThrowError(CArchiveException::badClass, std::string("class ") +
                                                    (pClassRef ? pClassRef->m_lpszClassName : "(none)") +
                                                    " cannot be stored");
    }
    const auto found = m_StoreMap.find(pClassRef);
    if (found != m_StoreMap.end()) {
        WriteTag(found->second, true);
        return;
    }
    const std::string_view name = pClassRef->m_lpszClassName;
    if (name.size() > kMaxClassNameLength) {
        ThrowError(CArchiveException::badClass, "class name " + std::string(name) + " is too long to be stored");
    }
    WriteWord(kNewClassTag);
    WriteWord(static_cast<std::uint16_t>(pClassRef->m_wSchema));
    WriteWord(static_cast<std::uint16_t>(name.size()));
    Append(name.data(), name.size());
    m_StoreMap.emplace(pClassRef, NextIndex());
}

// Writes an object in full the first time and as a bare index afterwards. With numbering from 1,
// the first object of a new class makes the class 1 and itself 2; a second one of that class
// writes tag 0x8001 and becomes 3; the first one again writes just 2. Identity is the address, so
// stored objects must stay alive and in place until storing ends.
void CArchive::WriteObject(const CObject* pObject)
{
    CheckStoring();
    if (!pObject) {
        WriteWord(kNullTag);
        return;
    }
    const auto found = m_StoreMap.find(pObject);
    if (found != m_StoreMap.end()) {
        WriteTag(found->second, false);
        return;
    }
    WriteClass(pObject->GetRuntimeClass());
    // Entered after its class and before its record, the order ReadObject follows. An object met
    // again inside its own record is then written as an index, which ends a cycle.
    m_StoreMap.emplace(pObject, NextIndex());
    // The record is written through a non-const object, as the class library does; storing does
    // not change it.
    const_cast<CObject*>(pObject)->Serialize(*this);
}

// Returns the class of a new object that follows, or null with *pObTag set when the tag names an
// object already entered, or the null object.
const CRuntimeClass* CArchive::ReadClassTag(const CRuntimeClass* pClassRefRequested, std::uint32_t* pObTag)
{
    CheckLoading();
    const std::size_t tagOffset = m_Position;
    const std::uint16_t wTag = ReadWord();
    std::uint32_t obTag = 0;
    if (wTag == kBigObjectTag) {
        obTag = ReadUInt();
    } else {
        // Moves the class bit of a short tag from bit 15 to bit 31, so one test serves both
        // widths: 0x8001 becomes 0x80000001. The new-class tag gets the bit too.
        obTag = (static_cast<std::uint32_t>(wTag & kClassTag) << 16) | (wTag & ~kClassTag);
    }

    if (!(obTag & kBigClassTag)) {
        // ReadClass passes no pObTag, so an object index, the null tag included, is an error
        // there.
        if (!pObTag) {
            ThrowError(CArchiveException::badIndex,
                       "an object tag at offset " + std::to_string(tagOffset) + " where a class was expected");
        }
        *pObTag = obTag;
        return nullptr;
    }

    const CRuntimeClass* pClassRef = nullptr;
    if (wTag == kNewClassTag) {
        const unsigned schema = ReadWord();
        const std::size_t length = ReadWord();
        if (length > kMaxClassNameLength) {
            ThrowError(CArchiveException::badClass, "a class name of " + std::to_string(length) +
                                                        " characters at offset " + std::to_string(tagOffset));
        }
        const std::uint8_t* p = Take(length);
        const std::string name(reinterpret_cast<const char*>(p), length);
        pClassRef = CRuntimeClass::FromName(name);
        if (!pClassRef) ThrowError(CArchiveException::badClass, "unknown class \"" + name + "\"");
        if (pClassRef->m_wSchema != schema) {
            ThrowError(CArchiveException::badSchema, "class " + name + " with schema " + std::to_string(schema));
        }
        // The array and m_MapCount must grow together, at the same point where WriteClass takes
        // its index; otherwise later tags would lead to the wrong entries.
        m_LoadArray.push_back({EntryKind::Class, pClassRef});
        NextIndex();
    } else {
        const std::uint32_t index = obTag & ~kBigClassTag;
        // The kind is tested because classes and objects share the array as untyped pointers; an
        // object's entry must not be cast to a class.
        if (index == 0 || index >= m_LoadArray.size() || m_LoadArray[index].kind != EntryKind::Class) {
            ThrowError(CArchiveException::badIndex,
                       "class index " + std::to_string(index) + " at offset " + std::to_string(tagOffset));
        }
        pClassRef = static_cast<const CRuntimeClass*>(m_LoadArray[index].pointer);
    }

    // A derived class passes, and a null request accepts whichever class was read.
    if (pClassRefRequested && !pClassRef->IsDerivedFrom(pClassRefRequested)) {
        ThrowError(CArchiveException::badClass, std::string("class ") + pClassRef->m_lpszClassName + " where " +
                                                    pClassRefRequested->m_lpszClassName + " was expected");
    }
    return pClassRef;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested)
{
    return ReadClassTag(pClassRefRequested, nullptr);
}

// A newly read object belongs to the caller and sets *pCreated. A reference to an earlier object
// returns the same pointer again, possibly one whose record is still being read, and leaves
// *pCreated false, so the caller must not take ownership a second time.
CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested, bool* pCreated)
{
    if (pCreated) *pCreated = false;
    std::uint32_t obTag = 0;
    const std::size_t tagOffset = m_Position;
    const CRuntimeClass* pClassRef = ReadClassTag(pClassRefRequested, &obTag);

    if (!pClassRef) {
        if (obTag >= m_LoadArray.size() || m_LoadArray[obTag].kind != EntryKind::Object) {
            ThrowError(CArchiveException::badIndex,
                       "object index " + std::to_string(obTag) + " at offset " + std::to_string(tagOffset));
        }
        // The slot was filled from a CObject*, so the cast restores the same type. ReadClassTag
        // saw no class for such a tag, so the requested type is checked here.
        auto* pObject = static_cast<CObject*>(const_cast<void*>(m_LoadArray[obTag].pointer));
        if (pObject && pClassRefRequested && !pObject->IsKindOf(pClassRefRequested)) {
            ThrowError(CArchiveException::badClass, std::string("an object of class ") +
                                                        pObject->GetRuntimeClass()->m_lpszClassName + " where " +
                                                        pClassRefRequested->m_lpszClassName + " was expected");
        }
        return pObject;
    }

    std::unique_ptr<CObject> object(pClassRef->CreateObject());
    if (!object) ThrowError(CArchiveException::badClass, std::string("class ") + pClassRef->m_lpszClassName + " cannot be created");
    const std::size_t index = m_LoadArray.size();
    NextIndex();
    // Entered before its record is read, so that objects inside it can refer back to it.
    m_LoadArray.push_back({EntryKind::Object, object.get()});
    try {
        object->Serialize(*this);
    } catch (...) {
        // The object is freed as the exception leaves, so no later tag may reach it. The slot is
        // marked and not removed, because entries read inside the record follow it and their
        // indexes must not shift.
        m_LoadArray[index] = {EntryKind::Dead, nullptr};
        throw;
    }
    if (pCreated) *pCreated = true;
    return object.release();
}
