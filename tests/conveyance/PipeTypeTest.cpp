/*
 * Checks the pipe type database on small lists built in memory: lookup, numbering and sorting,
 * adding and removing sizes, importing, and default trench widths. The tests hand types and sizes
 * over as unique pointers, then look them up by index or raw pointer, which stays valid only while
 * the owner keeps the object. Sorting changes a size's position but not its id. The sorting test
 * alone installs a message service, because its out-of-range lookup reports an error.
 */
#include "conveyance/PipeType.h"
#include "platform/Scripted.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

namespace {

// Adds the sizes in the order given, named by whole millimetres. AppendSize refuses a name already
// in the type, so a repeated 300 becomes "300b". A third 300 would get that name again and be
// refused.
std::unique_ptr<CPipeType> CircularType(const std::vector<float>& diameters)
{
    auto type = std::make_unique<CPipeType>();
    for (float d : diameters) {
        auto size = std::make_unique<CPipeSize>();
        size->m_InternalDiameter = d;
        size->m_NominalSize = std::to_string(static_cast<int>(d)) + (type->FindSizeByName(std::to_string(static_cast<int>(d))) >= 0 ? "b" : "");
        EXPECT_TRUE(type->AppendSize(size));
    }
    return type;
}

TEST(PipeTypeListTest, TypeLookupAtTheEnds)
{
    CPipeTypeList list;
    list.AppendType(CircularType({300}));
    list.AppendType(CircularType({375}));
    // An index of -1 falls back to the first type, while one past the end gives null.
    EXPECT_EQ(list.GetPipeType(-1), list.m_Types[0].get());
    EXPECT_EQ(list.GetPipeType(1), list.m_Types[1].get());
    EXPECT_EQ(list.GetPipeType(2), nullptr);
    EXPECT_EQ(list.m_Types[0]->GetSizeMinimumSlope(1), 0.0f);
}

TEST(PipeTypeListTest, SortingKeepsEverySizeAndLookupByIdFindsTheMovedSize)
{
    CPipeTypeList list;
    list.AppendType(CircularType({450, 300, 375, 300}));
    // Ids follow the order before sorting: 450 is 0, the first 300 is 1, 375 is 2 and the second
    // 300 is 3. Sorted by diameter that reads 1, 3, 2, 0, with the equal diameters still in their
    // first order.
    list.NumberAndSortSizes();
    const CPipeType& type = *list.m_Types[0];
    ASSERT_EQ(type.GetSizeCount(), 4);
    std::vector<float> diameters;
    std::vector<int> ids;
    for (const auto& size : type.m_Sizes) {
        diameters.push_back(size->m_InternalDiameter);
        ids.push_back(size->m_Id);
    }
    EXPECT_EQ(diameters, (std::vector<float>{300, 300, 375, 450}));
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 2, 0}));

    int index = 2;
    EXPECT_EQ(list.GetPipeSize(0, index, true)->m_InternalDiameter, 375.0f);
    EXPECT_EQ(index, 2);

    CScriptedMessageService messages;
    PlatformServices installed;
    installed.messages = &messages;
    ScopedServices services(installed);
    // Past the last of four sizes: the lookup reports the error, returns the last size and
    // corrects the caller's index to 3.
    index = 7;
    EXPECT_EQ(list.GetPipeSize(0, index, true), type.m_Sizes.back().get());
    EXPECT_EQ(index, 3);
    EXPECT_EQ(messages.CountOf("Internal error due to sorting pipe data base.  Please contact Merelane."), 1);
    index = -1;
    EXPECT_EQ(list.GetPipeSize(0, index, false), nullptr);
}

TEST(PipeTypeListTest, AppendAndRemoveSizes)
{
    auto type = CircularType({300, 375, 450});
    auto duplicate = std::make_unique<CPipeSize>();
    duplicate->m_NominalSize = "375";
    EXPECT_FALSE(type->AppendSize(duplicate));
    // A refused size stays with the caller.
    EXPECT_NE(duplicate, nullptr);
    EXPECT_EQ(type->GetSizeCount(), 3);

    // With shape 1, two sizes left with the same default name are both accepted.
    CPipeType box;
    box.m_Shape = 1;
    for (int i = 0; i < 2; ++i) {
        auto size = std::make_unique<CPipeSize>();
        EXPECT_TRUE(box.AppendSize(size));
    }

    CPipeSize* first = type->GetSize(0);
    CPipeSize* second = type->GetSize(1);
    // Removing returns the size to go to next: the one that follows or, when the last is removed,
    // the one before. first must not be used after this.
    EXPECT_EQ(type->RemoveSize(first), second);
    EXPECT_EQ(type->RemoveSize(type->GetSize(1)), second);
    EXPECT_EQ(type->RemoveSize(nullptr), nullptr);
    EXPECT_EQ(type->GetSizeCount(), 1);
}

TEST(PipeTypeListTest, ImportTypesByMode)
{
    struct Case { int mode; std::vector<std::string> names; };
    for (const Case& c : {Case{kImportAppend, {"Own", "A", "B"}}, Case{kImportReplace, {"A", "B"}},
                          Case{kImportIgnore, {"Own"}}}) {
        CPipeTypeList list, other;
        for (const char* name : {"Own"}) {
            auto t = std::make_unique<CPipeType>();
            t->m_Name = name;
            list.AppendType(std::move(t));
        }
        for (const char* name : {"A", "B"}) {
            auto t = std::make_unique<CPipeType>();
            t->m_Name = name;
            other.AppendType(std::move(t));
        }
        list.ImportTypes(other, c.mode);
        std::vector<std::string> names;
        for (const auto& t : list.m_Types) names.push_back(t->m_Name);
        EXPECT_EQ(names, c.names) << c.mode;
        // Imported types go at the end, so B is last: index 2 after appending, 1 after replacing.
        EXPECT_EQ(list.FindTypeByName("B"), c.mode == kImportIgnore ? -1 : static_cast<int>(names.size()) - 1);
    }
}

TEST(PipeTypeListTest, DefaultTrenchWidthTable)
{
    struct Case { int shape; const char* nominal; float width; float expected; };
    // Shape 0 goes by the nominal size, with inclusive limits: 375 gives 650 but 376 gives 750.
    // Above 1200 the width is the size plus 600, so 1201 gives 1801. Shape 1 goes by the width in
    // metres.
    for (const Case& c : {Case{0, "300", 0, 550}, Case{0, "375", 0, 650}, Case{0, "376", 0, 750},
                          Case{0, "675", 0, 1050}, Case{0, "1200", 0, 1800}, Case{0, "1201", 0, 1801},
                          Case{1, "", 0.9f, 1400}, Case{1, "", 2.4f, 3000}}) {
        CPipeType type;
        type.m_Shape = c.shape;
        CPipeSize size;
        size.m_NominalSize = c.nominal;
        size.m_Width = c.width;
        EXPECT_FLOAT_EQ(type.DefaultTrenchWidth(size), c.expected) << c.nominal << " " << c.width;
    }
}

} // namespace
