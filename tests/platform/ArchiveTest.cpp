/*
 * Checks the binary format of CArchive byte by byte and the way its reader treats damaged input.
 * Most tests build bytes with Store, compare them with a hand-written sequence, then load the same
 * bytes into a second archive and read them back in the order of writing. Three small serialisable
 * classes supply the objects. Classes and objects share one run of indices per archive, so the
 * expected tags depend on what was written before them. Objects read back belong to the test,
 * which hands the lists to OwnedObjects for deletion. The last tests turn to files: when they are
 * written, and what a failed write leaves behind.
 */
#include "platform/Archive.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unordered_set>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the left side by value, so a chain of + keeps appending to one growing copy and the
// operands stay as they were.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the bare characters without a length, so the expected sequences spell out each length
// prefix themselves.
Bytes Text(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

} // namespace

// Small serialisable classes for the tests.
class CTestPoint : public CObject {
    DECLARE_SERIAL(CTestPoint)
public:
    CTestPoint() = default;
    explicit CTestPoint(int x) : m_X(x) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) ar << m_X;
        else ar >> m_X;
    }
    std::int32_t m_X = 0;
};
// The schema number 0 goes into the class tag as the two bytes after FF FF. The expected bytes
// below rely on it, and the "wrong schema" case stores 1 there to be refused.
IMPLEMENT_SERIAL(CTestPoint, CObject, 0)

class CTestLabel : public CObject {
    DECLARE_SERIAL(CTestLabel)
public:
    // Reading creates the object first and fills it through Serialize afterwards, so a constructor
    // without arguments has to exist beside the one taking a text.
    CTestLabel() = default;
    explicit CTestLabel(std::string text) : m_Text(std::move(text)) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) ar << m_Text;
        else ar >> m_Text;
    }
    std::string m_Text;
};
IMPLEMENT_SERIAL(CTestLabel, CObject, 0)

// Owns one point, read through the typed object reader.
class CTestHolder : public CObject {
    DECLARE_SERIAL(CTestHolder)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            // The child goes out as an object with its own tag, or as a null tag when there is
            // none, followed by the eight bytes of the weight. The reading branch must keep this
            // order.
            ar << m_Child.get() << m_Weight;
        } else {
            // The typed reader fills a raw pointer. It is handed to m_Child before the weight is
            // read, so a stream that ends inside the weight does not leak the child.
            CTestPoint* child = nullptr;
            ar >> child;
            m_Child.reset(child);
            ar >> m_Weight;
        }
    }
    std::unique_ptr<CTestPoint> m_Child;
    double m_Weight = 0.0;
};
IMPLEMENT_SERIAL(CTestHolder, CObject, 0)

namespace {

// Owns the objects of lists read back (an object may appear in several lists).
struct OwnedObjects {
    std::vector<std::unique_ptr<CObject>> owned;
    std::unordered_set<const CObject*> seen;
    template <class T>
    void Take(const std::vector<T*>& list)
    {
        for (T* p : list)
            if (p && seen.insert(p).second) owned.emplace_back(p);
    }
};

// Runs the given writer on a storing archive that has no file name and returns the bytes it
// gathered in memory.
Bytes Store(const std::function<void(CArchive&)>& write)
{
    CArchive ar(CArchive::store);
    write(ar);
    return ar.GetBytes();
}

} // namespace

TEST(ArchiveTest, PrimitivesAreLittleEndianWithoutPadding)
{
    // The single byte 7 lands at offset 10, so the float after it starts at the odd offset 11.
    // Padding would show up as extra bytes there.
    const Bytes bytes = Store([](CArchive& ar) {
        ar << std::int32_t(-2) << std::uint32_t(0x00332211) << std::uint16_t(0xABCD) << std::uint8_t(7) << 1.5f
           << 1.0 << std::int16_t(-1);
        // Leaves the same FF FF as the int16_t before it. The two differ on reading: >> into an
        // int16_t gives -1, while ReadShort gives 65535.
        ar.WriteShort(-1);
        const std::int32_t raw8[2] = {640, 480};
        ar.Write(raw8, sizeof raw8);
    });
    // Low byte first: 1.5f is 0x3FC00000 and becomes 00 00 C0 3F, 640 is 0x0280 and becomes 80 02
    // 00 00. The items take 4+4+2+1+4+8+2+2+8 = 35 bytes.
    const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x00, 0xCD, 0xAB, 0x07,
                            0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xFF, 0xFF,
                            0xFF, 0xFF, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0};
    EXPECT_EQ(bytes, expected);

    CArchive ar(bytes);
    std::int32_t i = 0;
    std::uint32_t u = 0;
    std::uint16_t w = 0;
    std::uint8_t b = 0;
    float f = 0;
    double d = 0;
    std::int16_t s = 0;
    ar >> i >> u >> w >> b >> f >> d >> s;
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x00332211u);
    EXPECT_EQ(w, 0xABCD);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(ar.ReadShort(), 65535);   // zero-extended
    std::int32_t raw8[2] = {};
    EXPECT_EQ(ar.Read(raw8, sizeof raw8), sizeof raw8);
    EXPECT_EQ(raw8[0], 640);
    EXPECT_EQ(raw8[1], 480);
    EXPECT_TRUE(ar.IsBufferEmpty());
}

TEST(ArchiveTest, TextLengthPrefixes)
{
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Lengths up to 254 take one byte, from 255 an FF and 16 bits, from 65534 FF FF FF and 32
    // bits. 65534 cannot use the 16-bit form: it would read FF FE FF, which is the marker of
    // 16-bit character texts. 70000 is 0x00011170, hence 70 11 01 00.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A different last character makes a text that is cut or shifted by one compare unequal.
        if (!text.empty()) text.back() = 'y';
        const Bytes bytes = Store([&](CArchive& ar) { ar << text; });
        // Must stop the test on failure, since the next line forms an iterator from the prefix
        // size.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix);
        CArchive ar(bytes);
        EXPECT_EQ(ar.ReadString(), text);
        EXPECT_TRUE(ar.IsBufferEmpty());
    }
}

TEST(ArchiveTest, SixteenBitCharacterTextsAreConvertedOnReading)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    // After the marker FF FE FF comes the number of 16-bit units, not of characters, then the
    // units low byte first. The pair D83D DE00 counts as 2 and joins to 0x10000 + 0x3D * 0x400 +
    // 0x200 = 0x1F600. Half a pair becomes the replacement character U+FFFD.
    const Case cases[] = {
        {"short", {0xFF, 0xFE, 0xFF, 0x02, 'h', 0, 0xB0, 0}, "h\u00B0"},
        {"surrogate pair", {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}, "\U0001F600"},
        {"lone surrogate", {0xFF, 0xFE, 0xFF, 0x01, 0x3D, 0xD8}, "\uFFFD"},
        {"euro", {0xFF, 0xFE, 0xFF, 0x01, 0xAC, 0x20}, "\u20AC"},
        {"empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra byte 0x2A stands for the next item. Reading it back shows that the text took
        // exactly its own bytes, neither one unit too few nor too many.
        CArchive ar(c.bytes + Bytes{0x2A});
        EXPECT_EQ(ar.ReadString(), c.text);
        EXPECT_EQ(ar.ReadByte(), 0x2A);
    }

    // 300 characters: the length after the marker takes 0xFF and 16 bits.
    Bytes bytes = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};
    for (int i = 0; i < 300; ++i) bytes = bytes + Bytes{'z', 0};
    CArchive ar(bytes);
    EXPECT_EQ(ar.ReadString(), std::string(300, 'z'));
    EXPECT_TRUE(ar.IsBufferEmpty());
}

TEST(ArchiveTest, TextsAreWindows1252OnDisk)
{
    TempFolder folder;
    const std::string path = folder.File("texts.bin");
    const std::string texts[] = {"\u00B0", "\u00B2", "\u00E9", "\u20AC", "10\u00B0C m\u00B2", "\u03A9"};
    {
        CArchive ar(CArchive::store, path);
        for (const std::string& t : texts) ar << t;
        ASSERT_TRUE(ar.Close());
    }
    std::ifstream file(path, std::ios::binary);
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function named onDisk instead of a vector.
    const Bytes onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The length counts the converted bytes: the fifth text has 7 on disk although its UTF-8 form
    // has 9, as the degree sign and the superscript two take two each in memory. The euro sign
    // becomes 0x80, and the Greek letter, which has no form in this character set, a question
    // mark.
    const Bytes expected = Bytes{1, 0xB0, 1, 0xB2, 1, 0xE9, 1, 0x80, 7} + Text("10") + Bytes{0xB0} + Text("C m") +
                           Bytes{0xB2, 1, '?'};
    EXPECT_EQ(onDisk, expected);

    CArchive ar(CArchive::load);
    ASSERT_TRUE(ar.LoadFromFile(path));
    // Stops before the last text, which does not come back as it was written and is checked on its
    // own below.
    for (std::size_t i = 0; i + 1 < std::size(texts); ++i) EXPECT_EQ(ar.ReadString(), texts[i]);
    EXPECT_EQ(ar.ReadString(), "?");   // no Windows-1252 form
}

TEST(ArchiveTest, CountsBelowAndAboveTheEscape)
{
    struct Case {
        std::uint64_t count;
        Bytes bytes;
    };
    // Up to 0xFFFE a count takes 16 bits. FF FF announces a 32-bit count, so the value 0xFFFF
    // itself has to go the long way.
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
        CArchive ar(c.bytes);
        // The argument is the least number of bytes one item needs. No items follow the count
        // here, so 0 is given; with a real size the larger counts would be refused as running past
        // the end.
        EXPECT_EQ(ar.ReadCount(0), c.count);
    }
}

TEST(ArchiveTest, PolymorphicListsWriteClassTagsOnceForTheWholeArchive)
{
    CTestPoint point1(7), point2(-2);
    CTestLabel label1("ab"), label2("");
    std::vector<CObject*> first = {&point1, &label1};
    std::vector<CObject*> second = {&point2, &label2, &point1, nullptr};
    const Bytes bytes = Store([&](CArchive& ar) {
        SerializeObjectList(ar, first);
        SerializeObjectList(ar, second);
    });

    // Numbering starts at 1 and goes on across both lists. FF FF introduces a new class with
    // schema, name length and name; a known class is its index with 0x8000 added, so class 1 is 01
    // 80 and class 3 is 03 80. An object seen before is its bare index, and 00 00 is null.
    const Bytes expected = Bytes{0x02, 0x00} +                                               // count
                           Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00} + Text("CTestPoint") +  // class 1
                           Bytes{0x07, 0x00, 0x00, 0x00} +                                   // object 2
                           Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00} + Text("CTestLabel") +  // class 3
                           Bytes{0x02, 'a', 'b'} +                                           // object 4
                           Bytes{0x04, 0x00} +                                               // count
                           Bytes{0x01, 0x80, 0xFE, 0xFF, 0xFF, 0xFF} +                       // class 1, object 5
                           Bytes{0x03, 0x80, 0x00} +                                         // class 3, object 6
                           Bytes{0x02, 0x00} +                                               // object 2 again
                           Bytes{0x00, 0x00};                                                // null
    EXPECT_EQ(bytes, expected);

    CArchive ar(bytes);
    std::vector<CObject*> readFirst, readSecond;
    SerializeObjectList(ar, readFirst);
    SerializeObjectList(ar, readSecond);
    // Takes ownership before the ASSERT lines, which leave the function when they fail and would
    // otherwise leak the objects.
    OwnedObjects owned;
    owned.Take(readFirst);
    owned.Take(readSecond);
    EXPECT_TRUE(ar.IsBufferEmpty());

    ASSERT_EQ(readFirst.size(), 2u);
    ASSERT_EQ(readSecond.size(), 4u);
    // The class is checked before the static_cast below, which checks nothing itself.
    ASSERT_TRUE(readFirst[0]->IsKindOf(RUNTIME_CLASS(CTestPoint)));
    ASSERT_TRUE(readFirst[1]->IsKindOf(RUNTIME_CLASS(CTestLabel)));
    ASSERT_TRUE(readSecond[0]->IsKindOf(RUNTIME_CLASS(CTestPoint)));
    ASSERT_TRUE(readSecond[1]->IsKindOf(RUNTIME_CLASS(CTestLabel)));
    EXPECT_EQ(static_cast<CTestPoint*>(readFirst[0])->m_X, 7);
    EXPECT_EQ(static_cast<CTestLabel*>(readFirst[1])->m_Text, "ab");
    EXPECT_EQ(static_cast<CTestPoint*>(readSecond[0])->m_X, -2);
    EXPECT_EQ(static_cast<CTestLabel*>(readSecond[1])->m_Text, "");
    EXPECT_EQ(readSecond[2], readFirst[0]);   // one object, read once
    EXPECT_EQ(readSecond[3], nullptr);
}

TEST(ArchiveTest, IndicesFrom0x7FFFUseTheEscape)
{
    // The class takes index 1, so list[i] has index i + 2. That puts list[32764] at 0x7FFE, the
    // last 16-bit index, and list[32765] at 0x7FFF, the first that needs the escape.
    const std::size_t kPoints = 40000;   // object indices 2 .. 40001
    std::vector<std::unique_ptr<CTestPoint>> points;
    std::vector<CTestPoint*> list;
    for (std::size_t i = 0; i < kPoints; ++i) {
        points.push_back(std::make_unique<CTestPoint>(static_cast<int>(i)));
        list.push_back(points.back().get());
    }
    CTestLabel label1("a"), label2("b");
    std::size_t tailStart = 0;
    const Bytes bytes = Store([&](CArchive& ar) {
        SerializeObjectList(ar, list);
        // Remembers where the list ends, so that only the few tags written after it are compared
        // and not the 40000 records.
        tailStart = ar.GetBytes().size();
        ar << list[32764] << list[32765] << list.back();   // indices 0x7FFE, 0x7FFF, 40001
        ar << &label1 << &label2;                          // class 40002 new, then again
    });

    // FF 7F is the escape and 32 bits follow it. The class mark moves to the top bit there: class
    // 40002 is 0x9C42, so the tag is 42 9C 00 80. The second label is a new object and still
    // brings its own text, even though its class is known.
    const Bytes expectedTail = Bytes{0xFE, 0x7F} +                                 // 16-bit object index
                               Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00} +         // escaped object 0x7FFF
                               Bytes{0xFF, 0x7F, 0x41, 0x9C, 0x00, 0x00} +         // escaped object 40001
                               Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00} + Text("CTestLabel") + Bytes{1, 'a'} +
                               Bytes{0xFF, 0x7F, 0x42, 0x9C, 0x00, 0x80} + Bytes{1, 'b'};   // escaped class 40002
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(tailStart), bytes.end()), expectedTail);

    CArchive ar(bytes);
    std::vector<CTestPoint*> read;
    SerializeObjectList(ar, read);
    OwnedObjects owned;
    owned.Take(read);
    ASSERT_EQ(read.size(), kPoints);
    EXPECT_EQ(read[39999]->m_X, 39999);
    CTestPoint *a = nullptr, *b = nullptr, *c = nullptr;
    CTestLabel *l1 = nullptr, *l2 = nullptr;
    ar >> a >> b >> c >> l1 >> l2;
    // Only the two labels are new objects. The three points are references to entries of the list
    // read before, which already have their owner.
    owned.Take(std::vector<CObject*>{l1, l2});
    EXPECT_EQ(a, read[32764]);
    EXPECT_EQ(b, read[32765]);
    EXPECT_EQ(c, read.back());
    ASSERT_TRUE(l1 && l2);
    EXPECT_NE(l1, l2);
    EXPECT_EQ(l2->m_Text, "b");
    EXPECT_TRUE(ar.IsBufferEmpty());
}

namespace {

// A stream with every kind of item, and the reader that takes it back in the same order.
Bytes MixedStream()
{
    CTestPoint point(5);
    CTestLabel label("\u00B0C");
    CTestHolder holder;
    // The child is written inside the holder's record, so some of the cuts fall within a nested
    // object.
    holder.m_Child = std::make_unique<CTestPoint>(9);
    holder.m_Weight = 2.5;
    std::vector<CObject*> list = {&point, &label, &holder, &point};
    return Store([&](CArchive& ar) {
        ar << std::int32_t(3) << std::string(300, 'n') << 0.25f;
        SerializeObjectList(ar, list);
        ar.WriteCount(2);
        // The label was already written in the list, so the stream ends with a two-byte reference.
        // The shortest cuts at the end hit this tag.
        ar << 1.0 << 2.0 << &label;
    });
}

void ReadMixedStream(CArchive& ar)
{
    std::int32_t i = 0;
    std::string s;
    float f = 0;
    ar >> i >> s >> f;
    std::vector<CObject*> list;
    SerializeObjectList(ar, list);
    // The list gets its owner before the remaining reads, because a cut stream throws in one of
    // them. The label read last is list[1] again and needs no owner of its own.
    OwnedObjects owned;
    owned.Take(list);
    const std::uint64_t count = ar.ReadCount(8);
    for (std::uint64_t k = 0; k < count; ++k) ar.ReadDouble();
    CTestLabel* label = nullptr;
    ar >> label;
    EXPECT_EQ(label, list[1]);
}

} // namespace

TEST(ArchiveTest, EveryTruncationOfAValidStreamThrows)
{
    const Bytes full = MixedStream();
    {
        // Reading the full stream must use up its last byte. Only then is it certain that each
        // shorter length in the loop below lacks something the reader asks for.
        CArchive ar(full);
        ReadMixedStream(ar);
        EXPECT_TRUE(ar.IsBufferEmpty());
    }
    for (std::size_t length = 0; length < full.size(); ++length) {
        CArchive ar(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)), "cut.pvx");
        try {
            ReadMixedStream(ar);
            ADD_FAILURE() << "no error at length " << length;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile) << "length " << length;
        }
    }
}

TEST(ArchiveTest, BadInputThrowsWithItsCause)
{
    enum Reader { ReadText, ReadPoint, ReadList, ReadCountOf8, ReadTwoPoints };
    struct Case {
        const char* name;
        Bytes bytes;
        Reader reader;
        CArchiveException::Cause cause;
    };
    // In this stream the class gets index 1 and the object index 2. The cases that append 01 00 or
    // 02 80 therefore name an existing index of the wrong sort.
    const Bytes newPoint = Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00} + Text("CTestPoint") + Bytes{1, 0, 0, 0};
    // Each entry pins down one check. The 256 characters of the long class name are present, so
    // its length itself is refused. In the huge list the count is 0x0FFFFFFF and the next tag
    // would be an unknown index; endOfFile shows that the count is refused before any object is
    // read. The last case wants 3 * 8 = 24 bytes and has 16.
    const Case cases[] = {
        {"text length past the end", {0x05, 'a', 'b'}, ReadText, CArchiveException::endOfFile},
        {"16-bit text length past the end", {0xFF, 0x00, 0x01, 'a'}, ReadText, CArchiveException::endOfFile},
        {"32-bit text length past the end", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, ReadText, CArchiveException::endOfFile},
        {"wide text length past the end", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}, ReadText, CArchiveException::endOfFile},
        {"unknown class", Bytes{0xFF, 0xFF, 0x00, 0x00, 0x04, 0x00} + Text("CNop"), ReadPoint, CArchiveException::badClass},
        {"class name too long", Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01} + Bytes(256, 'C'), ReadPoint, CArchiveException::badClass},
        {"wrong schema", Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Text("CTestPoint") + Bytes{1, 0, 0, 0}, ReadPoint, CArchiveException::badSchema},
        {"unexpected class", Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00} + Text("CTestLabel") + Bytes{0}, ReadPoint, CArchiveException::badClass},
        {"object index never seen", {0x05, 0x00}, ReadPoint, CArchiveException::badIndex},
        {"escaped object index never seen", {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}, ReadPoint, CArchiveException::badIndex},
        {"class index never seen", {0x01, 0x80}, ReadPoint, CArchiveException::badIndex},
        {"class index 0", {0x00, 0x80}, ReadPoint, CArchiveException::badIndex},
        {"class index used as object", newPoint + Bytes{0x01, 0x00}, ReadTwoPoints, CArchiveException::badIndex},
        {"object index used as class", newPoint + Bytes{0x02, 0x80}, ReadTwoPoints, CArchiveException::badIndex},
        {"object of another class read again", Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00} + Text("CTestLabel") + Bytes{0, 0x02, 0x00}, ReadTwoPoints, CArchiveException::badClass},
        {"huge list count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x00, 0x00, 0x00}, ReadList, CArchiveException::endOfFile},
        {"64-bit list count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ReadList, CArchiveException::endOfFile},
        {"count beyond the bytes left", {0x03, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, ReadCountOf8, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchive ar(c.bytes, "bad.pvx");
        try {
            switch (c.reader) {
            case ReadText:
                ar.ReadString();
                break;
            case ReadPoint: {
                CTestPoint* p = nullptr;
                ar >> p;
                delete p;
                break;
            }
            case ReadTwoPoints: {
                // Asking for a CObject accepts whichever class the stream holds, so the fault
                // under test comes from the second read. The owner deletes the first object when
                // that read throws.
                std::unique_ptr<CObject> first(ar.ReadObject(RUNTIME_CLASS(CObject)));
                CTestPoint* p = nullptr;
                ar >> p;
                break;
            }
            case ReadList: {
                std::vector<CTestPoint*> list;
                SerializeObjectList(ar, list);
                break;
            }
            case ReadCountOf8:
                ar.ReadCount(8);
                break;
            }
            ADD_FAILURE() << "no error";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << e.GetDetail();
            EXPECT_EQ(e.GetFileName(), "bad.pvx");
            // The text for the user is the same for each cause in the table. What tells them apart
            // is GetCause, and GetDetail goes into the failure message above.
            EXPECT_STREQ(e.what(), "The file \"bad.pvx\" cannot be read: it is damaged or was written by an unknown version of the program.");
        }
    }
}

TEST(ArchiveTest, AFailedListReadLeavesTheListAsItWas)
{
    CTestPoint keep(1);
    CTestPoint a(2), b(3);
    std::vector<CObject*> written = {&a, &b, &a};
    // The stream has 30 bytes: count 2, class tag and first value 20, b 6 and the reference to a
    // 2. Cutting 3 removes the reference and the last byte of b's value.
    Bytes bytes = Store([&](CArchive& ar) { SerializeObjectList(ar, written); });
    bytes.resize(bytes.size() - 3);   // b's record cut short; a was created already

    CArchive ar(bytes);
    // This entry lives on the stack, so the clean-up after the failure may delete only objects the
    // reader created, never what the list held before.
    std::vector<CObject*> list = {&keep};
    EXPECT_THROW(SerializeObjectList(ar, list), CArchiveException);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], &keep);
    // The objects created before the failure are deleted (the sanitizer build reports a leak).
}

TEST(ArchiveTest, WrongDirectionThrows)
{
    CArchive storing(CArchive::store, "out.pvx");
    EXPECT_THROW(storing.ReadInt(), CArchiveException);
    CArchive loading(Bytes{1, 2, 3, 4}, "in.pvx");
    try {
        loading.WriteInt(1);
        ADD_FAILURE() << "no error";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.GetCause(), CArchiveException::readOnly);
    }
    // The refused write has not moved the reading position: the four bytes are still read from the
    // first one.
    EXPECT_EQ(loading.ReadInt(), 0x04030201);
}

TEST(ArchiveTest, FilesAreWrittenOnlyByFlushOrClose)
{
    TempFolder folder;
    const std::string path = folder.File("p.pvx");
    {
        // Goes out of scope without Close, so its data is dropped and no file appears.
        CArchive ar(CArchive::store, path);
        ar << std::int32_t(1);
    }
    EXPECT_FALSE(std::ifstream(path).good());

    CArchive ar(CArchive::store, path);
    ar << std::int32_t(0x01020304);
    ASSERT_TRUE(ar.Close());
    CArchive in(CArchive::load);
    ASSERT_TRUE(in.LoadFromFile(path));
    EXPECT_EQ(in.GetFileName(), path);
    EXPECT_EQ(in.ReadInt(), 0x01020304);

    CArchive missing(CArchive::load);
    EXPECT_FALSE(missing.LoadFromFile(folder.File("none.pvx")));
    // Opening for storing reports nothing yet. The missing folder is noticed by Close, when the
    // file is to be written.
    CArchive unwritable(CArchive::store, folder.File("no/such/folder.pvx"));
    EXPECT_FALSE(unwritable.Close());
}

// A save that cannot be completed (here a file-size limit, as a full disk would) fails with its
// reason and leaves the earlier file, and nothing beside it; a folder is no file to read.
TEST(ArchiveTest, AFailedWriteKeepsTheEarlierFileAndAFolderIsNotRead)
{
    TempFolder folder;
    const std::string path = folder.File("p.pvx");
    {
        CArchive ar(CArchive::store, path);
        ar << std::int32_t(7);
        ASSERT_TRUE(ar.Close());
    }
    // Runs in the child process of EXPECT_EXIT, so neither the limit nor the signal setting
    // touches the other tests.
    const auto child = [&] {
        // The default action of this signal ends the process. The child can reach its own exit
        // code only if the failed write comes back as an error instead.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        CArchive ar(CArchive::store, path);
        // 1000 numbers of 4 bytes make 4000, well over the limit of 1000.
        for (int i = 0; i < 1000; ++i) ar << std::int32_t(i);
        const bool closed = ar.Close();
        CArchive back(CArchive::load);
        const bool kept = back.LoadFromFile(path) && back.GetRemaining() == 4 && back.ReadInt() == 7;
        const bool alone = std::distance(std::filesystem::directory_iterator(folder.Path()),
                                         std::filesystem::directory_iterator()) == 1;
        std::fprintf(stderr, "closed %d, reason \"%s\", earlier file kept %d, alone %d\n", closed,
                     ar.GetFileResult().Reason().c_str(), kept, alone);
        // Exit code 0 needs the failed Close, the EFBIG reason, the old 4-byte file holding 7 and
        // a folder with one entry. Code 2 above marks a limit that could not be set, as opposed to
        // a failed check.
        std::_Exit(!closed && ar.GetFileResult().systemError == EFBIG && kept && alone ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");

    CArchive in(CArchive::load);
    const FileResult read = in.LoadFromFile(folder.Path());
    EXPECT_EQ(read.kind, FileResult::isFolder);
    EXPECT_TRUE(in.IsBufferEmpty());
}
