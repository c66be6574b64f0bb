/*
 * Checks what drawing elements have in common: their stored record, copying, position arithmetic,
 * selection grips, labels, printing and the choice of median storms, with a few free helpers at
 * the end. Record tests build bytes by hand and compare them with what Serialize writes, or feed
 * them to it and look at the fields. Drawing tests read the text lines of a recording device
 * context, and questions to the user are answered by scripted services. Much of the behaviour
 * depends on globals such as the file version, the results flag and the storm list, so these must
 * be set before the call under test.
 */
#include "model/Cadshape.h"

#include "RecordBytes.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "exchange/gis/ImportRow.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "platform/Archive.h"
#include "platform/RecordingDC.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// An element with label lines of its own.
class LabelledShape : public cadshape {
public:
    // Tests change these between calls; an empty m_Line2 makes a label of one line.
    std::string m_Line1 = "Pit12";
    std::string m_Line2;
    // The colour argument is left as the caller set it.
    void GetLabelText(std::string& line1, std::string& line2, COLORREF&) override
    {
        line1 = m_Line1;
        line2 = m_Line2;
    }
};

// Gives each test a known file version, no results and a storm list of its own, and puts the
// previous globals back afterwards. Globals not saved here, such as g_PrintLabelHeight, are the
// business of the test that changes them.
class CadshapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_FileVersion = g_FileVersion;
        m_ResultsVersion = g_ResultsVersion;
        m_ResultsAvailable = g_ResultsAvailable;
        m_EnsembleList = g_EnsembleStormList;
        m_RunStormSet = g_RunStormSet;
        std::copy(std::begin(g_MajorEnsembleStorms), std::end(g_MajorEnsembleStorms), std::begin(m_Major));
        std::copy(std::begin(g_MinorEnsembleStorms), std::end(g_MinorEnsembleStorms), std::begin(m_Minor));
        // Later than the last threshold tested below, 2016.10, so a record read under this version
        // holds every optional field.
        g_FileVersion = "2020.05";
        g_ResultsVersion = "2020.061";
        g_ResultsAvailable = 0;
        g_EnsembleStormList = &m_Storms;
    }
    void TearDown() override
    {
        // AddStorm creates the storms with new and only this list owns them, so they are freed
        // here. Elements built in a test body are gone by now and cannot be left pointing at them.
        m_Storms.DeleteAllAndClear();
        g_FileVersion = m_FileVersion;
        g_ResultsVersion = m_ResultsVersion;
        g_ResultsAvailable = m_ResultsAvailable;
        g_EnsembleStormList = m_EnsembleList;
        g_RunStormSet = m_RunStormSet;
        std::copy(std::begin(m_Major), std::end(m_Major), std::begin(g_MajorEnsembleStorms));
        std::copy(std::begin(m_Minor), std::end(m_Minor), std::begin(g_MinorEnsembleStorms));
    }

    // Storms are appended, so a storm's index in the list is its order of creation; the median
    // storm test relies on that.
    CStorm* AddStorm(const std::string& name)
    {
        auto* storm = new CStorm(30.0f, 5.0f);
        storm->m_Name = name;
        m_Storms.AddTail(storm);
        return storm;
    }

    static std::vector<std::uint8_t> Write(cadshape& shape)
    {
        CArchive ar(CArchive::store);
        shape.Serialize(ar);
        return ar.GetBytes();
    }

    // Reads a record of the given version into a new element; remaining receives the unread bytes.
    static std::unique_ptr<cadshape> Read(const std::string& version, const RecordBytes& bytes,
                                          std::size_t* remaining = nullptr)
    {
        // Serialize decides by this global which fields to expect, so it is set before the record
        // is read. It stays changed until TearDown.
        g_FileVersion = version;
        CArchive ar(bytes.Get(), "network.pvx");
        auto shape = std::make_unique<cadshape>();
        shape->Serialize(ar);
        // Zero here shows that the fields read add up to exactly the record supplied; a field
        // skipped or read too often would shift all those after it.
        if (remaining) *remaining = ar.GetRemaining();
        return shape;
    }

    CSafePtrList<CStorm> m_Storms;

private:
    std::string m_FileVersion;
    std::string m_ResultsVersion;
    int m_ResultsAvailable = 0;
    CSafePtrList<CStorm>* m_EnsembleList = nullptr;
    int m_RunStormSet = 1;
    int m_Major[kRunStormChoices] = {};
    int m_Minor[kRunStormChoices] = {};
};

TEST_F(CadshapeTest, DefaultConstructorTakesTheNextIdAndResetsThePrintScale)
{
    // Any value other than 1 would do, so that the reset by the constructor can be seen.
    g_PrintScale = 3.5;
    const int next = g_NextElementId;
    cadshape shape;
    EXPECT_EQ(shape.m_Id, next);
    EXPECT_EQ(g_NextElementId, next + 1);
    EXPECT_EQ(g_PrintScale, 1.0);
    EXPECT_EQ(shape.m_PrintoutLevel, 2);
    EXPECT_EQ(shape.m_OwnPrintoutLevel, 0);
    EXPECT_EQ(shape.m_InView, 1);
    EXPECT_EQ(shape.m_IsNode, 0);
    EXPECT_EQ(shape.m_IsLink, 0);

    cadshape atPoint(CPoint(30, 40));
    EXPECT_EQ(atPoint.m_X, 30.0);
    EXPECT_EQ(atPoint.m_Y, 40.0);
    EXPECT_EQ(atPoint.m_Id, next + 1);
}

// Compares whole byte sequences, so a changed order, type or number of fields fails as well as a
// wrong value. The fields set here mostly differ from their defaults, so that one left out would
// show.
TEST_F(CadshapeTest, WritesTheCommonRecordFieldByField)
{
    cadshape shape;
    shape.m_Id = 77;
    shape.SetName("N1");
    shape.m_Kind = kKindNode;
    shape.m_Comments = "c";
    shape.m_DataComplete = 1;
    shape.m_LabelOffsetX = -5;
    shape.m_LabelOffsetY = 6;
    shape.m_X = 12.5;
    shape.m_Y = -3.25;
    shape.m_Selected = 1;
    shape.m_IsNode = 1;
    shape.m_LabelSide = 1;
    shape.m_OwnPrintoutLevel = 1;
    shape.m_PrintoutLevel = 4;
    shape.m_CriticalStormIndex = 3;
    // Without results the storms are not named, even when the element points at them.
    shape.m_CriticalStormMajor = AddStorm("burst 1");
    shape.m_CriticalStormMinor = AddStorm("burst 2");

    // After the position come selected, node, link, label side, own printout level and printout
    // level, then the two storm names and the storm index.
    RecordBytes expected;
    expected.Int(77).Text("N1").Int(1).Text("c").Int(1).Int(-5).Int(6).Double(12.5).Double(-3.25);
    expected.Int(1).Int(1).Int(0).Int(1).Int(1).Int(4).Text("").Text("").Int(3);
    EXPECT_EQ(Write(shape), expected.Get());

    // The same element is written again; only the two storm names change, from empty to the names
    // of the storms pointed at.
    g_ResultsAvailable = 1;
    RecordBytes withResults;
    withResults.Int(77).Text("N1").Int(1).Text("c").Int(1).Int(-5).Int(6).Double(12.5).Double(-3.25);
    withResults.Int(1).Int(1).Int(0).Int(1).Int(1).Int(4).Text("burst 1").Text("burst 2").Int(3);
    EXPECT_EQ(Write(shape), withResults.Get());
}

// One row per version threshold of the common record: which optional fields the file holds.
struct RecordVersionCase {
    const char* version;
    bool id;
    // When false the position is stored as two integers instead, so fractions are not kept.
    bool doubles;
    bool labelSide;
    bool printout;
    bool stormNames;
    bool stormIndex;
};

// Joins the fixture's globals and helpers with the table rows handed in by the test framework.
class CommonRecordVersions : public CadshapeTest, public ::testing::WithParamInterface<RecordVersionCase> {};

// Builds a record holding just the fields marked in the row and reads it under the row's version.
// Fields the version lacks must keep the values the constructor gave them.
TEST_P(CommonRecordVersions, ReadsOnlyTheFieldsOfItsVersion)
{
    const RecordVersionCase& c = GetParam();
    CStorm* major = AddStorm("Major");
    AddStorm("Minor");
    RecordBytes bytes;
    if (c.id) bytes.Int(900);
    bytes.Text("Link 9").Int(kKindPipe).Text("note").Int(1).Int(7).Int(-8);
    if (c.doubles)
        bytes.Double(10.75).Double(20.25);
    else
        bytes.Int(10).Int(20);
    bytes.Int(1).Int(0).Int(1);
    if (c.labelSide) bytes.Int(1);
    if (c.printout) bytes.Int(1).Int(5);
    // The second name matches no storm in the list, so the minor pointer must stay null although a
    // name was read.
    if (c.stormNames) bytes.Text("Major").Text("nothing");
    if (c.stormIndex) bytes.Int(4);

    // Noted before Read creates the element: a record without an id leaves the element with the
    // one its constructor takes, which is this value.
    const int next = g_NextElementId;
    // A start value other than zero, so the check fails if Read does not set it.
    std::size_t remaining = 99;
    auto shape = Read(c.version, bytes, &remaining);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(shape->m_Id, c.id ? 900 : next);
    EXPECT_EQ(shape->m_Name, "Link 9");
    EXPECT_EQ(shape->m_Kind, kKindPipe);
    EXPECT_EQ(shape->m_Comments, "note");
    EXPECT_EQ(shape->m_DataComplete, 1);
    EXPECT_EQ(shape->m_LabelOffsetX, 7);
    EXPECT_EQ(shape->m_LabelOffsetY, -8);
    EXPECT_EQ(shape->m_X, c.doubles ? 10.75 : 10.0);
    EXPECT_EQ(shape->m_Y, c.doubles ? 20.25 : 20.0);
    EXPECT_EQ(shape->m_Selected, 1);
    EXPECT_EQ(shape->m_IsNode, 0);
    EXPECT_EQ(shape->m_IsLink, 1);
    EXPECT_EQ(shape->m_LabelSide, c.labelSide ? 1 : 0);
    EXPECT_EQ(shape->m_OwnPrintoutLevel, c.printout ? 1 : 0);
    // 2 is the constructor's level, kept when the record has none.
    EXPECT_EQ(shape->m_PrintoutLevel, c.printout ? 5 : 2);
    EXPECT_EQ(shape->m_CriticalStormMajor, c.stormNames ? major : nullptr);
    EXPECT_EQ(shape->m_CriticalStormMinor, nullptr);
    EXPECT_EQ(shape->m_CriticalStormIndex, c.stormIndex ? 4 : 0);
}

// Versions come in pairs around each change. Between 1.12 and 1.13 the label side appears, between
// 1.16 and 1.17 the printout fields, at 2001.11 positions in doubles, at 2001.133 the id, at
// 2016.05 the storm names and at 2016.10 the storm index. A new optional field needs a new column
// and a pair of rows of its own.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, CommonRecordVersions,
    ::testing::Values(RecordVersionCase{"1.12", false, false, false, false, false, false},
                      RecordVersionCase{"1.13", false, false, true, false, false, false},
                      RecordVersionCase{"1.16", false, false, true, false, false, false},
                      RecordVersionCase{"1.17", false, false, true, true, false, false},
                      RecordVersionCase{"2001.10", false, false, true, true, false, false},
                      RecordVersionCase{"2001.11", false, true, true, true, false, false},
                      RecordVersionCase{"2001.132", false, true, true, true, false, false},
                      RecordVersionCase{"2001.133", true, true, true, true, false, false},
                      RecordVersionCase{"2016.04", true, true, true, true, false, false},
                      RecordVersionCase{"2016.05", true, true, true, true, true, false},
                      RecordVersionCase{"2016.09", true, true, true, true, true, false},
                      RecordVersionCase{"2016.10", true, true, true, true, true, true}));

// The stored number is still consumed, but an id that is not positive is not taken over. The
// element keeps the one from its constructor, and the counter moves on by one only.
TEST_F(CadshapeTest, StoredIdOfZeroOrBelowKeepsTheConstructorsId)
{
    for (const int stored : {0, -4}) {
        RecordBytes bytes;
        bytes.Int(stored).Text("A").Int(1).Text("").Int(0).Int(0).Int(0).Double(0).Double(0);
        bytes.Int(0).Int(1).Int(0).Int(0).Int(0).Int(2).Text("").Text("").Int(0);
        const int next = g_NextElementId;
        auto shape = Read("2020.05", bytes);
        EXPECT_EQ(shape->m_Id, next);
        EXPECT_EQ(g_NextElementId, next + 1);
    }
}

// The limit holds on both ways in, reading a record and calling SetName.
TEST_F(CadshapeTest, ALongStoredNameIsCutToFortyCharacters)
{
    const std::string longName(45, 'x');
    RecordBytes bytes;
    bytes.Int(5).Text(longName).Int(1).Text("").Int(0).Int(0).Int(0).Double(0).Double(0);
    bytes.Int(0).Int(1).Int(0).Int(0).Int(0).Int(2).Text("").Text("").Int(0);
    EXPECT_EQ(Read("2020.05", bytes)->m_Name, std::string(40, 'x'));

    // The limit counts characters and not bytes: the degree sign takes two bytes in UTF-8 but
    // counts once, so 41 bytes remain. Cutting by bytes would leave one letter fewer.
    cadshape shape;
    shape.SetName("\xC2\xB0" + std::string(45, 'y')); // "°" and 45 letters: 40 characters remain
    EXPECT_EQ(shape.m_Name, "\xC2\xB0" + std::string(39, 'y'));
}

// Each element is saved with level 4 and the flag set. A pipe comes back with 4 and no flag, since
// its record has no place for the flag. The other kinds come back with level 1, which is the
// flag's value, so their level of 4 is lost in the file.
TEST_F(CadshapeTest, SectionReversedFlagTravelsInThePrintoutLevel)
{
    struct Case {
        int kind;
        const char* resultsVersion;
        int printoutAfterLoad;
        int flagAfterLoad;
    };
    // Channels and routes carry the flag in place of the printout level; a pipe keeps its own level.
    const Case cases[] = {{kKindPipe, "2020.061", 4, 0},
                          {kKindChannel, "2020.061", 1, 1},
                          {kKindIrregularChannel, "2018.03", 1, 1},
                          {kKindOverflowRoute, "2018.02", 1, 0}};
    for (const Case& c : cases) {
        cadshape shape;
        shape.m_Kind = c.kind;
        shape.m_PrintoutLevel = 4;
        shape.m_SectionReversed = 1;
        const std::vector<std::uint8_t> bytes = Write(shape);

        // Set after the element has been written, because it is the load that consults it: under
        // 2018.03 the stored 1 also sets the flag, under 2018.02 it is read as a printout level
        // only.
        g_ResultsVersion = c.resultsVersion;
        g_FileVersion = "2020.05";
        CArchive ar(bytes, "network.pvx");
        cadshape loaded;
        loaded.Serialize(ar);
        EXPECT_EQ(loaded.m_PrintoutLevel, c.printoutAfterLoad) << c.kind;
        EXPECT_EQ(loaded.m_SectionReversed, c.flagAfterLoad) << c.kind << " " << c.resultsVersion;
    }
}

// Two storms share a name, so the search must run through the whole list and keep the later one;
// stopping at the first match would give the other pointer.
TEST_F(CadshapeTest, CriticalStormsAreFoundByExactNameAndTheLastMatchWins)
{
    AddStorm("Burst A");
    CStorm* second = AddStorm("Burst A");
    AddStorm("burst b");
    RecordBytes bytes;
    bytes.Int(5).Text("L").Int(2).Text("").Int(0).Int(0).Int(0).Double(0).Double(0);
    bytes.Int(0).Int(0).Int(1).Int(0).Int(0).Int(2).Text("Burst A").Text("Burst B").Int(0);
    auto shape = Read("2020.05", bytes);
    EXPECT_EQ(shape->m_CriticalStormMajor, second);
    EXPECT_EQ(shape->m_CriticalStormMinor, nullptr); // differs only in case
}

// The record ends after the first of the two position values, so reading the second runs past the
// end and must throw instead of leaving a half-filled element.
TEST_F(CadshapeTest, ATruncatedRecordIsAnArchiveError)
{
    RecordBytes bytes;
    bytes.Int(5).Text("L").Int(2).Text("").Int(0).Int(0).Int(0).Double(0);
    EXPECT_THROW(Read("2020.05", bytes), CArchiveException);
}

TEST_F(CadshapeTest, CopyFromCopiesTheCommonFieldsOnly)
{
    cadshape source;
    source.m_Kind = kKindPit;
    source.m_OwnPrintoutLevel = 1;
    source.m_PrintoutLevel = 5;
    source.m_LabelSide = 1;
    source.m_InView = 0;
    source.SetName("P1");
    source.m_Comments = "old";
    source.m_DataComplete = 1;
    source.m_LabelOffsetX = 3;
    source.m_LabelOffsetY = -2;
    source.m_X = 5.5;
    source.m_Y = 6.5;
    source.m_Selected = 1;
    // This and the storm index below are set on the source only to show that they do not arrive in
    // the copy.
    source.m_IsNode = 1;
    source.m_CriticalStormIndex = 7;

    cadshape copy;
    // The copy must keep its own id, or two elements would answer to the same one.
    const int id = copy.m_Id;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.m_Kind, kKindPit);
    EXPECT_EQ(copy.m_OwnPrintoutLevel, 1);
    EXPECT_EQ(copy.m_PrintoutLevel, 5);
    EXPECT_EQ(copy.m_LabelSide, 1);
    EXPECT_EQ(copy.m_InView, 0);
    EXPECT_EQ(copy.m_Name, "P1");
    EXPECT_EQ(copy.m_Comments, "old");
    EXPECT_EQ(copy.m_DataComplete, 1);
    EXPECT_EQ(copy.m_LabelOffsetX, 3);
    EXPECT_EQ(copy.m_LabelOffsetY, -2);
    EXPECT_EQ(copy.m_X, 5.5);
    EXPECT_EQ(copy.m_Y, 6.5);
    EXPECT_EQ(copy.m_Selected, 1);
    EXPECT_EQ(copy.m_Id, id);
    EXPECT_EQ(copy.m_IsNode, 0);
    EXPECT_EQ(copy.m_CriticalStormIndex, 0);
}

// Working copies are handed over as unique pointers, so the element owns them, and each points
// back at it through m_Master. Positions count from 0; one past the end or below zero gives null
// instead of failing.
TEST_F(CadshapeTest, DestructorDeletesCopiesAndForgetsThePasteElement)
{
    auto shape = std::make_unique<cadshape>();
    shape->AddWorkingCopy(std::make_unique<cadshape>());
    shape->AddWorkingCopy(std::make_unique<cadshape>());
    EXPECT_EQ(shape->GetWorkingCopyCount(), 2);
    EXPECT_EQ(shape->GetWorkingCopy(1)->m_Master, shape.get());
    EXPECT_EQ(shape->GetWorkingCopy(2), nullptr);
    EXPECT_EQ(shape->GetWorkingCopy(-1), nullptr);
    shape->m_StormSeries.AddTail(new float[4]);
    // g_CopiedElement is a plain pointer, so the destructor has to clear it when it points at the
    // dying element; a later paste would otherwise use freed memory.
    g_CopiedElement = shape.get();
    shape.reset();
    EXPECT_EQ(g_CopiedElement, nullptr);
}

// Both limits of the widened view count as inside. Sideways it runs from 100 - 64 = 36 to 500 + 64
// = 564, up and down from 100 - 48 = 52 to 400 + 48 = 448, and one unit further is out of view.
TEST_F(CadshapeTest, VisibilityAllowsSixtyFourUnitsSidewaysAndFortyEightUpAndDown)
{
    const CRect view(100, 100, 500, 400);
    struct Case {
        double x, y;
        int inView;
    };
    const Case cases[] = {{36, 200, 1}, {35, 200, 0}, {564, 200, 1}, {565, 200, 0},
                          {200, 52, 1}, {200, 51, 0}, {200, 448, 1}, {200, 449, 0}};
    for (const Case& c : cases) {
        cadshape shape;
        shape.m_X = c.x;
        shape.m_Y = c.y;
        shape.UpdateVisibility(view);
        EXPECT_EQ(shape.m_InView, c.inView) << c.x << "," << c.y;
    }
}

// From (3, 4) the squared distance to the origin is 9 + 16 = 25. Moving gives (2, 6), and scaling
// then doubles the position to (4, 12), so the order of the two calls matters.
TEST_F(CadshapeTest, PositionOperations)
{
    cadshape shape;
    shape.m_X = 3;
    shape.m_Y = 4;
    EXPECT_FLOAT_EQ(shape.DistanceSquaredTo(0, 0), 25.0f);
    shape.MoveBy(-1, 2);
    shape.ScaleBy(2);
    EXPECT_EQ(shape.m_X, 4.0);
    EXPECT_EQ(shape.m_Y, 12.0);

    // Bounds only grow: the point (4, 12) pulls minX down from 10 and pushes maxY up from 5, while
    // minY and maxX already enclose it.
    double minX = 10, minY = 0, maxX = 20, maxY = 5;
    shape.ExtendBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 4.0);
    EXPECT_EQ(minY, 0.0);
    EXPECT_EQ(maxX, 20.0);
    EXPECT_EQ(maxY, 12.0);
}

TEST_F(CadshapeTest, MoveAndRotateTurnsAboutTheCentreAndWidensTheDrawing)
{
    double x = 10, y = 0;
    // A quarter turn takes (10, 0) to (0, 10), which fixes the direction of a positive angle: from
    // the x axis towards the y axis. Results are compared with a tolerance because the angle is
    // not exact in floating point.
    RotatePointAbout(x, y, 0, 0, 0, 0, std::acos(-1.0) / 2);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, 10.0, 1e-9);

    CVessaDoc document;
    document.m_DrawingSize = CSize(100, 500);
    cadshape shape;
    shape.m_X = 90;
    shape.m_Y = 100;
    shape.MoveAndRotate(100, 100, 100, 5, std::acos(-1.0), &document); // moved to (190, 105), turned to (10, 95)
    EXPECT_NEAR(shape.m_X, 10.0, 1e-9);
    EXPECT_NEAR(shape.m_Y, 95.0, 1e-9);
    // The size is judged by the final position. Halfway, at x 190, the element lay beyond the
    // width of 100, but it ends at (10, 95), well inside, so nothing changes.
    EXPECT_EQ(document.m_DrawingSize, CSize(100, 500));
    shape.MoveAndRotate(0, 0, 200, 500, 0, &document);
    // The element is now at (210, 595), and the drawing grows to 50 units beyond it in each
    // direction.
    EXPECT_EQ(document.m_DrawingSize, CSize(260, 645));
}

// The grips are drawn by inverting pixels, so a second drawing would wipe them out. Select must
// therefore draw nothing on an element already selected, and Deselect must draw the same squares
// exactly once to remove them.
TEST_F(CadshapeTest, SelectionGripsAreFourInvertedSquaresDrawnOnce)
{
    CRecordingDC dc;
    cadshape shape;
    // The fractions are cut off, not rounded: the squares lie evenly around (100, 50), with their
    // centres 11 units away in each direction.
    shape.m_X = 100.7;
    shape.m_Y = 50.2;
    shape.Select(&dc);
    shape.Select(&dc);
    const std::vector<std::string> expected = {
        "Rectangle 87,37,91,41 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT",
        "Rectangle 109,37,113,41 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT",
        "Rectangle 87,59,91,63 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT",
        "Rectangle 109,59,113,63 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT"};
    EXPECT_EQ(dc.Lines(), expected);
    EXPECT_EQ(shape.m_Selected, 1);
    // The raster operation must be put back, or whatever is drawn next would be inverted too.
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);

    dc.Clear();
    shape.Deselect(&dc);
    shape.Deselect(&dc);
    EXPECT_EQ(dc.Lines(), expected);
    EXPECT_EQ(shape.m_Selected, 0);
}

// Copying with exclusive-or means that a second copy at the same place restores the background,
// which is how a label is removed. That works only if both copies have the same box and content.
TEST_F(CadshapeTest, DrawingALabelTwiceCopiesTheSameBitmapTwiceWithExclusiveOr)
{
    CRecordingDC dc;
    LabelledShape shape;
    shape.m_X = 40;
    shape.m_Y = 30;
    shape.m_LabelOffsetX = 4;
    shape.m_LabelOffsetY = 4;
    shape.DrawLabel(&dc, 0);
    const std::size_t first = dc.Lines().size();
    shape.DrawLabel(&dc, 0);
    // The label did not change: its bitmap is copied again without writing the text anew.
    ASSERT_EQ(dc.Lines().size(), first + 1);
    // The same box from a bitmap of the same size, both times with exclusive-or.
    const std::string blit = dc.Lines()[first - 1];
    // Drops the text from " from=" up to the closing bracket, so that two copies can be compared
    // without their source. The line must contain a bracket, or substr throws.
    auto withoutSource = [](const std::string& line) {
        return line.substr(0, line.find(" from=")) + line.substr(line.find(']'));
    };
    EXPECT_EQ(withoutSource(blit), withoutSource(dc.Lines().back()));
    const CSize extent = dc.GetTextExtent("Pit12");
    // The box starts at the element plus the label offset, (40 + 4, 30 + 4), and is two text lines
    // high although the second line is empty.
    const std::string box = "BitBlt 44,34," + std::to_string(44 + extent.cx) + "," + std::to_string(34 + 2 * extent.cy);
    EXPECT_EQ(blit.rfind(box, 0), 0u) << blit;
    EXPECT_NE(blit.find("SRCINVERT"), std::string::npos);
    EXPECT_EQ(shape.m_LabelOffsetX, 4);
}

// On side 0 the offset gives the label's left edge and on side 1 its right edge. A change of side
// therefore adds or subtracts the label's width, so that the text stays where it was dragged. The
// points passed in are the start and end of each drag.
TEST_F(CadshapeTest, ANodeLabelFlipsSideOnceItsWholeWidthHasPassedTheNode)
{
    CRecordingDC dc;
    const int width = dc.GetTextExtent("Pit12").cx;
    LabelledShape shape;
    shape.m_LabelOffsetX = 4;
    // Dragged left so that the label's left edge is just right of the node's: no flip yet.
    shape.MoveLabel(&dc, CPoint(100, 0), CPoint(100 - 4 - width + 1, 0));
    EXPECT_EQ(shape.m_LabelSide, 0);
    // 4 - 4 - width + 1 leaves the label's right edge at 1, still right of the node.
    EXPECT_EQ(shape.m_LabelOffsetX, 1 - width);
    // One more unit: the label now ends at the label point, on the node's left.
    shape.MoveLabel(&dc, CPoint(100, 0), CPoint(98, 0));
    EXPECT_EQ(shape.m_LabelSide, 1);
    // The drag of -2 gives -1 - width for the left edge; adding the width on the change of side
    // leaves -1.
    EXPECT_EQ(shape.m_LabelOffsetX, -1);
    // And back across the node to side 0.
    shape.MoveLabel(&dc, CPoint(0, 0), CPoint(width + 2, 0));
    EXPECT_EQ(shape.m_LabelSide, 0);
    // The offset becomes -1 + width + 2 = width + 1, and taking the width off again gives 1.
    EXPECT_EQ(shape.m_LabelOffsetX, 1);
}

// The link runs straight down at x 100 and its label starts at offset 5. The drags of -20, -3 and
// 40 simply add up; the width is added on the way to side 1 and taken off on the way back, which
// leaves 5 + 17 = 22.
TEST_F(CadshapeTest, ALinkLabelTakesTheSideOfTheLinkLineThatTheMouseIsOn)
{
    CRecordingDC dc;
    CConveyance link;
    link.m_Kind = kKindPipe;
    link.m_IsLink = 1;
    link.m_StartX = 100;
    link.m_StartY = 0;
    link.m_EndX = 100;
    link.m_EndY = 200;
    link.m_X = 100;
    link.m_Y = 100;
    link.m_LabelOffsetX = 5;
    const int before = link.m_LabelOffsetX;
    // Dragged to the left of the line: the text now ends at the label point.
    link.MoveLabel(&dc, CPoint(0, 0), CPoint(-20, 0));
    EXPECT_EQ(link.m_LabelSide, 1);
    // Worked out from the offset because the text comes from the link itself and not from the
    // test; it may be empty, so a width of zero is allowed.
    const int width = link.m_LabelOffsetX - (before - 20); // the side change added the label's width
    EXPECT_GE(width, 0);
    // Moved further left: the side stays, the offset only follows the mouse.
    link.MoveLabel(&dc, CPoint(0, 0), CPoint(-3, 0));
    EXPECT_EQ(link.m_LabelSide, 1);
    EXPECT_EQ(link.m_LabelOffsetX, before - 23 + width);
    // Back to the right of the line.
    link.MoveLabel(&dc, CPoint(0, 0), CPoint(40, 0));
    EXPECT_EQ(link.m_LabelSide, 0);
    EXPECT_EQ(link.m_LabelOffsetX, before + 17);
}

TEST_F(CadshapeTest, MedianStormsOfALinkNeedSomeFlow)
{
    // With results present the request passes that check, so the message below can only concern
    // the missing flow.
    g_ResultsAvailable = 1;
    CScriptedServices services;
    ScopedServices use(services.Services());
    CConveyance link;
    link.m_Kind = kKindPipe;
    link.m_IsLink = 1;
    link.SelectMedianStorms(); // no peak flows at all
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Bad choice.  Choose something with some flow or a node, detention basin etc."});
}

// Points on the border do not count as hits: 104 misses and 105 hits, and the same holds at the
// far edges. As with the grips, the fraction of the position is cut off, so 100.6 plus 4 gives
// 104.
TEST_F(CadshapeTest, LabelHitBoxIsOpenAndHasTheSecondLineOnlyWhenThereIsOne)
{
    CRecordingDC dc;
    const CSize extent = dc.GetTextExtent("Pit12");
    LabelledShape shape;
    shape.m_X = 100.6;
    shape.m_Y = 50.4;
    shape.m_LabelOffsetX = 4; // box from x 104 to 104 + width, y 54 to 54 + height
    shape.m_LabelOffsetY = 4;
    EXPECT_TRUE(shape.IsOnLabelIn(dc, 105, 55));
    EXPECT_FALSE(shape.IsOnLabelIn(dc, 104, 55));
    EXPECT_FALSE(shape.IsOnLabelIn(dc, 104 + extent.cx, 55));
    EXPECT_FALSE(shape.IsOnLabelIn(dc, 105, 54));
    EXPECT_FALSE(shape.IsOnLabelIn(dc, 105, 54 + extent.cy)); // second line empty
    // The box grows by one line height, so the point on the former lower border is now inside and
    // the new border is at 54 plus two heights.
    shape.m_Line2 = "1.5";
    EXPECT_TRUE(shape.IsOnLabelIn(dc, 105, 54 + extent.cy));
    EXPECT_FALSE(shape.IsOnLabelIn(dc, 105, 54 + 2 * extent.cy));
    // The box now runs from 104 minus the width to 104, so 103 changes to a hit and 105 to a miss.
    shape.m_LabelSide = 1; // the box now ends at the label point
    EXPECT_TRUE(shape.IsOnLabelIn(dc, 103, 55));
    EXPECT_FALSE(shape.IsOnLabelIn(dc, 105, 55));
    // Without a plan view there is no label to hit.
    EXPECT_FALSE(shape.IsOnLabel(nullptr, 103, 55));
}

// The height is 10 times 2.26, or 22.6 units. The font asks for 23, while the second line starts
// 22 units below the first, at 42. The position itself is not scaled here.
TEST_F(CadshapeTest, PrintedLabelUsesAFontOfThePrintHeightInBlack)
{
    const int oldHeight = g_PrintLabelHeight;
    CRecordingDC dc(CSize(1000, 1000), 600, true);
    LabelledShape shape;
    g_PrintLabelHeight = 10;
    g_PrintScale = 2.26; // after the element: its constructor sets the scale back to 1
    shape.m_X = 10;
    shape.m_Y = 20;
    shape.m_Line2 = "x";
    shape.PrintLabel(&dc);
    ASSERT_EQ(dc.Lines().size(), 2u);
    EXPECT_EQ(dc.Lines()[0].rfind("TextOut 10,20 \"Pit12\" font=\"MS Sans Serif\",23,", 0), 0u) << dc.Lines()[0];
    EXPECT_NE(dc.Lines()[0].find("colour=#000000"), std::string::npos);
    EXPECT_EQ(dc.Lines()[1].rfind("TextOut 10,42 \"x\"", 0), 0u) << dc.Lines()[1];
    // The fixture does not save these two, so the test puts them back.
    g_PrintLabelHeight = oldHeight;
    g_PrintScale = 1.0;
}

// SetUp leaves g_ResultsAvailable at 0, and a node is used so that the refusal is not the one
// about a link without flow.
TEST_F(CadshapeTest, MedianStormsNeedResults)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    cadshape shape;
    shape.m_IsNode = 1;
    shape.SelectMedianStorms();
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"You need to run full ensembles before PLUVIX can select median storms"});
}

// Entries are positions in the storm list, not storms. Fourteen of the fifteen are marked; index 1
// is skipped, twelve are taken in order, and the last two, 13 and 14, find no room.
TEST_F(CadshapeTest, MedianStormsFillAtMostTwelveEntriesInListOrder)
{
    g_ResultsAvailable = 1;
    cadshape shape;
    shape.m_IsNode = 1;
    shape.SetName("N4");
    for (int i = 0; i < 15; ++i) {
        CStorm* storm = AddStorm("s" + std::to_string(i));
        if (i != 1) shape.m_MarkedStorms.AddTail(storm);
    }
    CScriptedServices services;
    ScopedServices use(services.Services());
    // Answers are queued before the call, because SelectMedianStorms asks its question before it
    // returns.
    services.Messages().QueueAnswer(IDYES);
    // With 2 the minor array is filled, and with 1, further down, the major one.
    g_RunStormSet = 2;
    shape.SelectMedianStorms();
    const std::vector<int> minor(std::begin(g_MinorEnsembleStorms), std::end(g_MinorEnsembleStorms));
    EXPECT_EQ(minor, (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(services.Messages().Last().text,
              "PLUVIX will change the storms used for minor runs when you select Indvidual Storms (instead of "
              "Ensembles of Storms) under Project Options.  It will use the pink and red storms shown on the Peak "
              "HGL chart for N4.\r\n\r\nOK to proceed?");

    // With no marked storm every entry is -1; No changes nothing.
    g_RunStormSet = 1;
    // 5 differs from -1, so an array left alone can be told from one that was cleared.
    std::fill(std::begin(g_MajorEnsembleStorms), std::end(g_MajorEnsembleStorms), 5);
    services.Messages().QueueAnswer(IDNO);
    shape.SelectMedianStorms();
    EXPECT_EQ(g_MajorEnsembleStorms[0], 5);
    // Only the marks go; the storms stay in m_Storms, which still has to free them.
    shape.m_MarkedStorms.RemoveAll();
    services.Messages().QueueAnswer(IDYES);
    shape.SelectMedianStorms();
    EXPECT_TRUE(std::all_of(std::begin(g_MajorEnsembleStorms), std::end(g_MajorEnsembleStorms),
                            [](int entry) { return entry == -1; }));
}

// The handler alters the data both times, so only its return value separates a cancelled edit from
// an accepted one.
TEST_F(CadshapeTest, PrintoutDetailDialogWritesBackOnOkOnly)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    int seenMode = -1, seenLevel = -1;
    // Captured by reference, so the later change to IDOK reaches the handler already registered.
    int answer = IDCANCEL;
    services.Dialogs().RegisterDialog("CPrintoutDetailDlg", [&](CDialogData& data) {
        // A cast to a reference throws if the command passes another kind of data, so a wrong type
        // cannot go unnoticed.
        auto& detail = dynamic_cast<CPrintoutDetailData&>(data);
        seenMode = detail.m_Mode;
        seenLevel = detail.m_Level;
        detail.m_Mode = 1;
        detail.m_Level = 5;
        return answer;
    });
    cadshape shape;
    shape.EditPrintoutDetail();
    EXPECT_EQ(seenMode, 0);
    EXPECT_EQ(seenLevel, 2);
    EXPECT_EQ(shape.m_OwnPrintoutLevel, 0);
    answer = IDOK;
    shape.EditPrintoutDetail();
    EXPECT_EQ(shape.m_OwnPrintoutLevel, 1);
    EXPECT_EQ(shape.m_PrintoutLevel, 5);
}

// Walks through kinds 1 to 18. Kinds 10 and 13 belong to neither group, so code must not take an
// element that is not a node for a link.
TEST(ElementHelpers, KindGroupsAndCounts)
{
    for (int kind = 1; kind <= 18; ++kind) {
        const bool node = kind == 1 || kind == 6 || kind == 7 || kind == 8 || kind == 9 || kind == 14;
        const bool link = (kind >= 2 && kind <= 5) || kind == 11 || kind == 12 || kind >= 15;
        EXPECT_EQ(IsNodeKind(kind), node) << kind;
        EXPECT_EQ(IsLinkKind(kind), link) << kind;
    }

    // The list holds the addresses of local elements, so it must not be told to delete them.
    CSafePtrList<cadshape> list;
    EXPECT_EQ(CountOverflowRoutes(list), 0);
    cadshape route, pipe, stream;
    route.m_Kind = kKindOverflowRoute;
    pipe.m_Kind = kKindPipe;
    stream.m_Kind = kKindOverflowRoute;
    list.AddTail(&route);
    list.AddTail(&pipe);
    list.AddTail(&stream);
    EXPECT_EQ(CountOverflowRoutes(list), 2);
}

// The array names the cells that must be filled, and a zero entry asks for nothing. A zero does
// not end the list either: in the second array the 4 after it is still checked, and that cell is
// empty.
TEST(ElementHelpers, RequiredFieldsNameTheRowWhenOneIsEmpty)
{
    ImportRow row;
    row.SetCell(0, "Pit 7");
    row.SetCell(3, "12.5");
    std::string report = "unchanged";
    const int present[15] = {3, 0, 0};
    EXPECT_TRUE(CheckRequiredFields(report, row, present));
    EXPECT_EQ(report, "unchanged");
    const int missing[15] = {3, 0, 4};
    EXPECT_FALSE(CheckRequiredFields(report, row, missing));
    // On failure the old text is replaced, not extended, and cell 0 supplies the name of the row.
    EXPECT_EQ(report, "Pit 7 Data is incomplete\r\n");
}

} // namespace
