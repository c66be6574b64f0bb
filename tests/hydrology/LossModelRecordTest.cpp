/*
 * Checks the binary record format of the loss model classes, both for files in the current layout
 * and for files of older versions. Older records are built byte by byte with Bytes and read
 * through ReadRecord; current ones are written with Store, then compared with expected bytes or
 * read back. Reading depends on the global g_FileVersion, so a test sets it through
 * FileVersionScope before Serialize runs, and the old value returns at scope end. The last tests
 * cover a truncated record and a list of mixed classes that goes through one archive twice.
 */
#include "hydrology/LossModel.h"

#include "app/Globals.h"
#include "platform/Archive.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Record bytes written by hand, as the archive lays them out.
class Bytes {
public:
    // Appends the value's bytes as they lie in memory, so the result has the byte order of the
    // machine running the test. The appending calls return the same object, which lets a record be
    // chained in field order.
    Bytes& Int(std::int32_t value) { return Raw(&value, 4); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& Text(const std::string& text)
    {
        // A text is one length byte followed by its characters without a terminator, so "RM" takes
        // 3 bytes and an empty text takes 1. A single byte can express lengths up to 255 only.
        const std::uint8_t length = static_cast<std::uint8_t>(text.size());
        Raw(&length, 1);
        return Raw(text.data(), text.size());
    }
    Bytes& Floats(int count, float value)
    {
        for (int i = 0; i < count; ++i) Float(value);
        return *this;
    }
    std::vector<std::uint8_t> m_Data;

private:
    Bytes& Raw(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_Data.insert(m_Data.end(), p, p + size);
        return *this;
    }
};

// Switches the global file version for one block. The destructor restores it even when a read
// throws, so one test's version does not leak into the next. Copying is disabled because a second
// destructor would restore the value again at another time.
class FileVersionScope {
public:
    // m_Saved is initialised before the body runs, so it holds the previous version and not the
    // new one.
    explicit FileVersionScope(const std::string& version) : m_Saved(g_FileVersion) { g_FileVersion = version; }
    ~FileVersionScope() { g_FileVersion = m_Saved; }
    FileVersionScope(const FileVersionScope&) = delete;
    FileVersionScope& operator=(const FileVersionScope&) = delete;

private:
    std::string m_Saved;
};

// Reads one bare record as class T under the given version. The scope must exist before Serialize,
// which picks the fields to read by version. Two kinds of layout error show up: a reader that
// takes too few bytes fails the emptiness check, and one that wants too many runs off the end of
// the buffer.
template <class T>
std::unique_ptr<T> ReadRecord(const std::vector<std::uint8_t>& bytes, const std::string& version)
{
    FileVersionScope scope(version);
    auto model = std::make_unique<T>();
    CArchive ar(bytes);
    model->Serialize(ar);
    EXPECT_TRUE(ar.IsBufferEmpty()) << "record of version " << version << " left bytes unread";
    return model;
}

// Takes a non-const model because the same Serialize both loads and stores. It does not set a
// version; the caller's g_FileVersion is in force.
std::vector<std::uint8_t> Store(CLossModel& model)
{
    CArchive ar(CArchive::store);
    model.Serialize(ar);
    return ar.GetBytes();
}

TEST(LossModelRecord, DefaultsOfEveryClass)
{
    const CLossModel base;
    EXPECT_EQ(4, base.m_Type);
    EXPECT_EQ("0.9", base.m_ImperviousC10);
    EXPECT_EQ(1, base.m_RationalProcedure);
    EXPECT_EQ(1, base.m_ExtendedRationalProcedure);
    EXPECT_EQ(1, base.m_OverlandFlowEquation);
    EXPECT_FLOAT_EQ(0.2f, base.m_ReservedReal);
    EXPECT_EQ(1, COkrimLossModel().m_Type);
    EXPECT_FLOAT_EQ(3.0f, COkrimLossModel().m_SoilType);
    EXPECT_EQ(2, CContinuingLossModel().m_Type);
    EXPECT_EQ(9, CContinuingLossModel(9).m_Type);
    EXPECT_EQ("0", CContinuingLossModel().m_ImperviousInitialLoss);
    EXPECT_EQ("", CRunoffLossModel().m_ImperviousInitialLoss);
    EXPECT_EQ(3, CRunoffLossModel().m_Type);
    EXPECT_EQ(6, CEmulationLossModel().m_Type);
    // Creation by runtime class takes no arguments, so the object must come out with the default
    // type 2. The unique_ptr owns the new object, and the cast to a reference throws if the class
    // is wrong.
    std::unique_ptr<CObject> created(RUNTIME_CLASS(CContinuingLossModel)->CreateObject());
    EXPECT_EQ(2, dynamic_cast<CContinuingLossModel&>(*created).m_Type);
}

TEST(LossModelRecord, CurrentLayoutBytes)
{
    FileVersionScope scope("2020.05");
    CLossModel model("RM", 4);
    // The ten reals get distinct values from 1 to 10, so two swapped fields would change the
    // bytes.
    model.m_MinorIntensity6Min = 1;
    model.m_MinorIntensity1Hour = 2;
    model.m_MinorIntensity12Hour = 3;
    model.m_MinorIntensity72Hour = 4;
    model.m_MajorIntensity6Min = 5;
    model.m_MajorIntensity1Hour = 6;
    model.m_MajorIntensity12Hour = 7;
    model.m_MajorIntensity72Hour = 8;
    model.m_MinorAri = 9;
    model.m_MajorAri = 10;
    model.m_MajorImperviousC = "0.95";
    model.m_RationalProcedure = 2;
    model.m_Soil = 1;
    model.m_ExtendedRationalProcedure = 2;
    model.m_OverlandFlowEquation = 0;
    // Fields left unset appear with their defaults, such as "0.9" and 0.2. The whole record is 109
    // bytes: 7 for name and type, 68 for the 17 reals, 9 for five texts, 8 for two integers, 5 for
    // two texts and 12 for the last three numbers.
    const std::vector<std::uint8_t> expected = Bytes()
                                                   .Text("RM")
                                                   .Int(4)
                                                   .Float(1).Float(2).Float(3).Float(4)
                                                   .Float(5).Float(6).Float(7).Float(8)
                                                   .Float(9).Float(10)
                                                   .Floats(6, -1.0f)
                                                   .Float(0.0f)
                                                   .Text("").Text("0.95").Text("").Text("").Text("")
                                                   .Int(2).Int(1)
                                                   .Text("").Text("0.9")
                                                   .Float(0.2f).Int(2).Int(0)
                                                   .m_Data;
    EXPECT_EQ(expected, Store(model));
}

TEST(LossModelRecord, RationalModelKeepsItsInitialLossesInMemoryOnly)
{
    CLossModel model("Rational", 4);
    model.m_MajorIntensity1Hour = 55.5f;
    model.m_MinorPerviousC = "0.35";
    model.m_Soil = 2;
    model.m_FirstInitialLoss = "1";
    model.m_SecondInitialLoss = "15";
    model.m_ThirdInitialLoss = "2";
    // Store is evaluated as an argument, before ReadRecord sets "2020.05", so the writing happens
    // under the version already in force outside.
    const auto read = ReadRecord<CLossModel>(Store(model), "2020.05");
    EXPECT_EQ("Rational", read->m_Name);
    EXPECT_FLOAT_EQ(55.5f, read->m_MajorIntensity1Hour);
    EXPECT_EQ("0.35", read->m_MinorPerviousC);
    EXPECT_EQ(2, read->m_Soil);
    EXPECT_EQ("", read->m_FirstInitialLoss);
    EXPECT_EQ("", read->m_SecondInitialLoss);
    EXPECT_EQ("", read->m_ThirdInitialLoss);
}

TEST(LossModelRecord, OlderBaseRecords)
{
    // 99.21: two skipped reals and the four major intensities, nothing more.
    {
        const auto model = ReadRecord<CLossModel>(
            Bytes().Text("Old").Int(4).Float(7).Float(8).Float(11).Float(12).Float(13).Float(14).m_Data,
            "99.21");
        // The reals 7 and 8 are dropped, so 11 to 14 become the major intensities, while the minor
        // ones keep the -1 they were constructed with.
        EXPECT_FLOAT_EQ(11.0f, model->m_MajorIntensity6Min);
        EXPECT_FLOAT_EQ(14.0f, model->m_MajorIntensity72Hour);
        EXPECT_FLOAT_EQ(-1.0f, model->m_MinorIntensity6Min);
        EXPECT_EQ("0.9", model->m_ImperviousC10);
        EXPECT_EQ("", model->m_PerviousC10);
        // The constructor sets 1 here, so the 0 proves that reading an old record overwrites the
        // default. The overland flow equation, equally absent, keeps its 1.
        EXPECT_EQ(0, model->m_ExtendedRationalProcedure);
        EXPECT_EQ(1, model->m_OverlandFlowEquation);
    }
    // 99.4: the C10 values as numbers ahead of the intensities.
    {
        const auto model = ReadRecord<CLossModel>(
            Bytes().Text("C").Int(4).Float(0.85f).Float(0.3f).Floats(10, 2.0f).Float(0).m_Data, "99.4");
        // The number has to be turned into short text: 0.85 has no exact float form, yet "0.85" is
        // expected without extra digits.
        EXPECT_EQ("0.85", model->m_ImperviousC10);
        EXPECT_EQ("0.3", model->m_PerviousC10);
        EXPECT_FLOAT_EQ(2.0f, model->m_MajorAri);
    }
    // 99.19: two skipped reals only; 99.1: nothing after the type.
    EXPECT_EQ("A", ReadRecord<CLossModel>(Bytes().Text("A").Int(4).Float(1).Float(2).m_Data, "99.19")->m_Name);
    // The unique_ptr returned here lives until the end of the statement, so the field can be read
    // directly from it.
    EXPECT_EQ(4, ReadRecord<CLossModel>(Bytes().Text("B").Int(4).m_Data, "99.1")->m_Type);
    // 2007.16: no Extended Rational procedure (it becomes 0), no overland flow equation.
    {
        const auto model = ReadRecord<CLossModel>(Bytes()
                                                      .Text("E").Int(0).Floats(10, 1.0f).Floats(6, -1.0f).Float(0)
                                                      .Text("").Text("").Text("").Text("").Text("")
                                                      .Int(0).Int(0).Text("").Text("0.9").Float(0.2f)
                                                      .m_Data,
                                                  "2007.16");
        EXPECT_EQ(0, model->m_ExtendedRationalProcedure);
        EXPECT_EQ(1, model->m_OverlandFlowEquation);
    }
}

TEST(LossModelRecord, StorageRoutingModelByVersion)
{
    // The chain ends in a reference to a temporary, but the lambda's deduced return type is a
    // plain Bytes, so a copy is returned and each case can extend its own record.
    const auto base = [] {
        return Bytes().Text("S").Int(7).Floats(10, 1.0f).Float(0).Text("").Text("").Text("").Text("").Text("")
            .Int(1).Int(0).Text("").Text("0.9");
    };
    struct Case {
        const char* version;
        bool initialLosses;
        bool exponent;
    };
    // The middle case has the exponent but not the initial losses, so 2001.1305 must sort between
    // 2001.13 and 2001.14. Comparing the part after the point as whole numbers would put 1305
    // after 14 and break it.
    for (const Case c : {Case{"2001.13", false, false}, Case{"2001.1305", false, true}, Case{"2001.14", true, true}}) {
        Bytes bytes = base();
        // Versions up to 2004.02 hold neither the reserved reals nor the reserved real of item 29.
        if (c.initialLosses) bytes.Text("3").Text("25");
        // If the two initial losses were expected in a version without them, "2.5" would be read
        // as the first loss and every later field would shift.
        bytes.Text("2.5").Text("").Text("1").Text("").Int(0).Text("1.6").Text("r");
        if (c.exponent) bytes.Text("0.8");
        const auto model = ReadRecord<CEmulationLossModel>(bytes.m_Data, c.version);
        SCOPED_TRACE(c.version);
        EXPECT_EQ(c.initialLosses ? "25" : "", model->m_SecondInitialLoss);
        EXPECT_EQ(c.exponent ? "0.8" : "", model->m_RoutingExponent);
        EXPECT_EQ("1.6", model->m_RoutingParameter);
        EXPECT_EQ("r", model->m_ReservedText);
        EXPECT_EQ("2.5", model->m_PerviousContinuingLoss);
    }
}

TEST(LossModelRecord, OkrimModelOfVersionOneSkipsItsExtraValue)
{
    // Taking one number too few after the soil type would start the first text inside 12345. On a
    // little-endian machine its first byte is 57, a length far beyond the 23 bytes that follow.
    const auto model = ReadRecord<COkrimLossModel>(Bytes()
                                                       .Text("Okrim").Int(1)
                                                       .Text("1").Text("5").Text("2")
                                                       .Int(1).Float(2.5f).Int(0).Int(12345)
                                                       .Text("a1").Text("a2").Text("a3").Text("a4")
                                                       .Text("f0").Text("fc").Text("k")
                                                       .m_Data,
                                                   "1.1");
    EXPECT_EQ("5", model->m_SecondInitialLoss);
    EXPECT_FLOAT_EQ(2.5f, model->m_SoilType);
    EXPECT_EQ("a1", model->m_AmcDepths[0]);
    EXPECT_EQ("a4", model->m_AmcDepths[3]);
    EXPECT_EQ("k", model->m_UserK);
}

TEST(LossModelRecord, ShortRecordThrows)
{
    FileVersionScope scope("2020.05");
    CContinuingLossModel model;
    std::vector<std::uint8_t> bytes = Store(model);
    // Losing one byte leaves all but the end of the record intact, so the exception has to come
    // from the last read.
    bytes.pop_back();
    CArchive ar(bytes);
    CContinuingLossModel read;
    EXPECT_THROW(read.Serialize(ar), CArchiveException);
}

TEST(LossModelRecord, PolymorphicListWrittenTwiceReadsBack)
{
    FileVersionScope scope("2020.05");
    auto okrim = std::make_unique<COkrimLossModel>();
    okrim->m_UserF0 = "75";
    okrim->m_ThirdInitialLoss = "3";
    auto burst = std::make_unique<CContinuingLossModel>(9);
    burst->m_PerviousInitialLoss = "[BURSTIL]\r\n60,1,2,3,4,5,6";
    auto ilcl = std::make_unique<CContinuingLossModel>(2);
    ilcl->m_ImperviousContinuingLoss = "1.5";
    auto routing = std::make_unique<CEmulationLossModel>();
    // Type 8 differs from the constructor's 6, so reading it back shows that the stored type wins.
    // The burst model's 9 against the default 2 does the same.
    routing->m_Type = 8;
    routing->m_LossKind = 1;
    routing->m_FirstInitialLoss = "1";
    auto runoff = std::make_unique<CRunoffLossModel>();
    runoff->m_ImperviousInitialLoss = "2";
    auto rational = std::make_unique<CLossModel>("Rational Method", 4);
    // The list only borrows the models; the unique_ptrs above keep ownership.
    std::list<CLossModel*> models = {rational.get(), okrim.get(), burst.get(), ilcl.get(), routing.get(),
                                     runoff.get()};

    CArchive out(CArchive::store);
    SerializeObjectList(out, models);
    SerializeObjectList(out, models);
    const std::vector<std::uint8_t> bytes = out.GetBytes();
    // Each class name is written once, at its first appearance.
    const std::string text(bytes.begin(), bytes.end());
    // Two models of this class in a list written twice make four appearances, yet the first and
    // last match must be at the same position.
    EXPECT_EQ(text.find("CContinuingLossModel"), text.rfind("CContinuingLossModel"));

    CArchive in(bytes);
    std::list<CLossModel*> first;
    std::list<CLossModel*> second;
    SerializeObjectList(in, first);
    SerializeObjectList(in, second);
    EXPECT_TRUE(in.IsBufferEmpty());
    // Stops the test on a wrong count, since the iterator below steps through six elements without
    // checking for the end.
    ASSERT_EQ(6u, first.size());
    // An object written twice reads back as the same object.
    EXPECT_EQ(first, second);
    auto it = first.begin();
    EXPECT_EQ("Rational Method", (*it)->m_Name);
    // Compares the exact class; a dynamic_cast to the base would also accept a derived object.
    EXPECT_EQ(RUNTIME_CLASS(CLossModel), (*it)->GetRuntimeClass());
    // The iterator moves before it is dereferenced, so these checks must follow the order in which
    // the list was filled.
    const auto& readOkrim = dynamic_cast<COkrimLossModel&>(**++it);
    EXPECT_EQ("75", readOkrim.m_UserF0);
    EXPECT_EQ("3", readOkrim.m_ThirdInitialLoss);
    const auto& readBurst = dynamic_cast<CContinuingLossModel&>(**++it);
    EXPECT_EQ(9, readBurst.m_Type);
    EXPECT_EQ(burst->m_PerviousInitialLoss, readBurst.m_PerviousInitialLoss);
    EXPECT_EQ("1.5", dynamic_cast<CContinuingLossModel&>(**++it).m_ImperviousContinuingLoss);
    const auto& readRouting = dynamic_cast<CEmulationLossModel&>(**++it);
    EXPECT_EQ(8, readRouting.m_Type);
    EXPECT_EQ(1, readRouting.m_LossKind);
    EXPECT_EQ("1", readRouting.m_FirstInitialLoss);
    EXPECT_EQ("2", dynamic_cast<CRunoffLossModel&>(**++it).m_ImperviousInitialLoss);
    // Both lists hold the same pointers, so deleting through the first frees each object once;
    // doing it for the second as well would free them twice.
    for (CLossModel* model : first) delete model;
}

} // namespace
