#include "FixtureRecords.h"

#include "conveyance/PipeType.h"
#include "model/Cadshape.h"
#include "platform/Archive.h"
#include "platform/Version.h"

#include <vector>

namespace {

using I = std::int32_t;
using S = std::string;

} // namespace

FixtureRecordWriter::FixtureRecordWriter(CArchive& ar, const std::string& versionText)
    : m_Archive(ar), m_VersionText(versionText), m_Version(VersionNumber(CutVersionText(versionText)))
{
}

// ---------------------------------------------------------------------------------------------
// Class tags

void FixtureRecordWriter::NewObjectTag(const std::string& className)
{
    const auto found = m_Classes.find(className);
    if (found == m_Classes.end()) {
        m_Archive.WriteWord(0xFFFF);
        m_Archive.WriteWord(0); // schema
        m_Archive.WriteWord(static_cast<std::uint16_t>(className.size()));
        m_Archive.Write(className.data(), className.size());
        m_Classes[className] = m_NextIndex++;
    } else {
        m_Archive.WriteWord(static_cast<std::uint16_t>(0x8000 | found->second));
    }
    ++m_NextIndex; // the object's own index
}

void FixtureRecordWriter::ObjectReference(const std::string& key, const std::string& className,
                                          void (FixtureRecordWriter::*record)())
{
    if (key.empty()) {
        m_Archive.WriteWord(0);
        return;
    }
    const auto found = m_Objects.find(key);
    if (found != m_Objects.end()) {
        m_Archive.WriteWord(static_cast<std::uint16_t>(found->second));
        return;
    }
    NewObjectTag(className);
    m_Objects[key] = m_NextIndex - 1;
    (this->*record)();
}

// ---------------------------------------------------------------------------------------------
// Storms (storm record table; the reader's gates: pre-burst depth from 2017.01, AMC from 1.15)

void FixtureRecordWriter::Storm(const std::string& name, float duration, const std::string& ari,
                                const std::string& aep, const std::string& durationText, float patternValue)
{
    CArchive& ar = m_Archive;
    if (m_Version >= 2017.01) ar << 7.5f;
    if (m_Version >= 1.15) ar << 2.0f;
    ar << duration << 5.0f << name << ("about " + name);
    if (After(2004.25)) ar << ari;
    const int count = static_cast<int>(duration / 5.0f) + 1;
    ar << I(count);
    // The individual storm has the pattern 0, 10, 20, 30, 20, 10, 0; the others a constant value
    // with the trailing zero.
    for (int k = 0; k < count; ++k) {
        if (patternValue < 0.0f) {
            const float pattern[] = {0.0f, 10.0f, 20.0f, 30.0f, 20.0f, 10.0f, 0.0f};
            ar << pattern[k];
        } else {
            ar << (k + 1 < count ? patternValue : 0.0f);
        }
    }
    if (After(2001.06)) ar << I(4) << 2.5f;
    if (After(2004.02)) {
        ar << 3.5f << 4.5f << I(0);
        for (int i = 1; i <= 10; ++i) ar << ("i" + std::to_string(i));
        if (After(2008.06)) ar << S("i11") << S("i12");
    }
    if (After(2016.04)) ar << aep << durationText << I(static_cast<int>(duration));
    if (After(2016.05)) ar << I(2);
    if (After(2016.11)) ar << I(1);
}

void FixtureRecordWriter::InflowStorm() { Storm("xyz", 30.0f, "", "", "", 0.01f); }

void FixtureRecordWriter::IndividualStorms()
{
    m_Archive << I(1);
    Storm("AR&R 100 year, 30 min storm", 30.0f, "50", "", "30 min", -1.0f);
}

void FixtureRecordWriter::BurstStorms()
{
    m_Archive << I(1);
    Storm("Burst", 60.0f, "", "1%", "1 hour", 5.0f);
}

void FixtureRecordWriter::CompleteStorms()
{
    m_Archive << I(1);
    Storm("Complete", 120.0f, "", "1%", "2 hour", 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Hydrological models (base record and the subclass parts)

void FixtureRecordWriter::ModelBase(const std::string& name, int type)
{
    CArchive& ar = m_Archive;
    ar << name << I(type);
    if (After(99.211)) {
        if (m_Version < 99.421) ar << 0.85f << 0.25f; // impervious and pervious C10 as numbers
        for (int i = 0; i < 8; ++i) ar << (101.0f + i);
        ar << 5.0f << 100.0f;
        if (After(2004.1))
            for (int i = 0; i < 6; ++i) ar << (11.0f + i);
    } else if (After(99.2)) {
        ar << 0.0f << 0.0f << 105.0f << 106.0f << 107.0f << 108.0f;
    } else if (After(99.18)) {
        ar << 0.0f << 0.0f;
    }
    if (After(99.24)) ar << 0.0f;
    if (After(99.42)) ar << S("45") << S("0.95") << S("0.9") << S("0.4") << S("0.3") << I(2) << I(1) << S("0.2") << S("0.8");
    if (After(2004.02)) ar << 0.7f;
    if (After(2007.16)) ar << I(2);
    if (After(2015.09)) ar << I(0);
}

void FixtureRecordWriter::Models()
{
    CArchive& ar = m_Archive;
    ar.WriteCount(kModelCount);
    NewObjectTag("CLossModel");
    ModelBase("Rational Method", 4);

    NewObjectTag("COkrimLossModel");
    ModelBase("Okrim", 1);
    ar << S("o1") << S("o2") << S("o3") << I(1) << 2.5f << I(6);
    if (m_Version < 1.15) ar << I(0);
    for (const char* text : {"a1", "a2", "a3", "a4", "f0", "fc", "k"}) ar << S(text);

    NewObjectTag("CEmulationLossModel");
    ModelBase("RORB", 6);
    if (After(2001.131)) ar << S("f1") << S("f2");
    ar << S("e1") << S("e2") << S("e3") << S("e4") << I(1) << S("1.5") << S("rt");
    if (After(2001.13)) ar << S("0.8");

    NewObjectTag("CRunoffLossModel");
    ModelBase("ILRC", 3);
    ar << S("r1") << S("r2") << S("r3") << S("r4") << I(4);

    NewObjectTag("CContinuingLossModel");
    ModelBase("ILCL", 2);
    ar << S("25") << S("2.5") << S("1") << S("0.5") << I(3);
}

// ---------------------------------------------------------------------------------------------
// Element records

// Element base record. Every element: id 100 + index, comments "notes <name>", data complete 1,
// label offset (7, -3), label side 1, own printout level 1 with level 4 (1 for kinds 3 to 5, where
// the level carries the section-reversed flag), critical storm index 3.
void FixtureRecordWriter::Common(int index, const std::string& name, int kind, double x, double y, int isNode,
                                 int isLink)
{
    CArchive& ar = m_Archive;
    if (After(2001.132)) ar << I(100 + index);
    ar << name << I(kind) << ("notes " + name) << I(1) << I(7) << I(-3);
    if (m_Version >= 2001.11)
        ar << x << y;
    else
        ar << I(static_cast<int>(x)) << I(static_cast<int>(y));
    ar << I(0) << I(isNode) << I(isLink);
    if (After(1.12)) ar << I(1);
    if (After(1.16)) ar << I(1) << I(kind >= kKindChannel && kind <= kKindOverflowRoute ? 1 : 4);
    if (After(2016.04)) ar << S() << S();
    if (After(2016.09)) ar << I(3);
}

// Node record: reserved ints C 5 and D 6, outlet levels 12.5 (individual) and 13.5 (ensemble),
// surface level "20.5", base flow 0.05, the inflow hydrograph "xyz", reserved ints E 7 and B 8.
void FixtureRecordWriter::NodeRecord(int index, const std::string& name, int kind, double x, double y)
{
    CArchive& ar = m_Archive;
    Common(index, name, kind, x, y, 1, 0);
    ar << name << I(5) << I(6);
    if (After(1.08)) ar << I(1) << 12.5f;
    if (After(2017.02) && After(1.08)) ar << I(1) << 13.5f;
    if (After(1.21)) ar << S("20.5");
    if (After(1.24)) {
        ar << 0.05f;
        InflowStorm();
    }
    if (After(2000.12)) ar << I(7);
    if (After(2003.21)) ar << I(8);
}

// Link record: drawn from (x1, y) to (x2, y), length 50, inverts 10 and 9.5, k 0.6 (the Manning n of
// the first files), status 3 for the pipe, direction 1, reserved ints 21 to 23, per-ensemble values
// A = i + 1 and B = -(i + 1), Manning n 0.013, alternative coefficient 90, head-loss coefficient 0.4.
void FixtureRecordWriter::LinkRecord(int index, const std::string& name, int kind, double x1, double x2, double y,
                                     const char* upstream, const char* downstream, int subChannel)
{
    CArchive& ar = m_Archive;
    Common(index, name, kind, (x1 + x2) / 2, y, 0, 1);
    if (After(2015.01)) ar << I(subChannel);
    if (m_Version >= 2001.11)
        ar << x1 << y << x2 << y;
    else
        ar << static_cast<float>(x1) << static_cast<float>(y) << static_cast<float>(x2) << static_cast<float>(y);
    ar << 50.0f << 10.0f << 9.5f << 0.6f;
    ar << I(kind == kKindPipe ? 3 : 0) << I(1) << I(21) << I(22) << I(23);
    for (int i = 0; i < 12; ++i) ar << (1.0f + i) << -(1.0f + i);
    if (After(1.09)) ar << 0.013f;
    if (After(1.13)) ar << 90.0f;
    if (After(99.08)) {
        ar << S(upstream) << S(downstream);
    } else if (After(98.62)) {
        // Files between 98.62 and 99.08 refer to the end nodes as objects: a node's first reference
        // stores the node's whole record, a later one its index.
        for (const char* end : {upstream, downstream}) {
            ObjectReference(end, "Node",
                            S(end) == "N1" ? &FixtureRecordWriter::PlainNodeN1 : &FixtureRecordWriter::PlainNodeOut);
        }
    }
    if (After(2011.16)) ar << 0.4f;
}

// Cross-section: points (0, 10.5), (1, 10), (3, 10), (4, 10.5), bed level 10, bank level 10.5,
// loss coefficients 0.1 and 0.3, banks at "0.5" and "3.5", distances "30", n "0.05" (LOB), "0.035"
// (main), "0.06" (ROB), walls at -100 and 104, lid 30, name "xs", id 7, flow correction "1.1", safe
// depths 0.4, 0.35 and 0.7, both overbanks present, safe widths 9 and 9 by depth.
void FixtureRecordWriter::CrossSection()
{
    CArchive& ar = m_Archive;
    const bool project = m_ProjectFormSections;
    const int format = kDataBaseFormat;
    auto has = [&](double version, int databaseFormat) { return project ? After(version) : format > databaseFormat; };
    ar << I(4) << 0.0f << 10.5f << 1.0f << 10.0f << 3.0f << 10.0f << 4.0f << 10.5f;
    ar << 10.0f;
    // Read after 1.15, or after a database block of a format above 11 (every block of this fixture
    // has the newest format).
    if (After(1.15) || format > 11) ar << 10.5f;
    ar << 0.1f << 0.3f << S("0.5") << S("3.5") << S("30") << S("0.05") << S("30") << S("0.035") << S("30") << S("0.06");
    ar << -100.0f << 99999.0f << 0.0f << 10.5f << 1.0f << 10.0f << 3.0f << 10.0f << 4.0f << 10.5f << 104.0f
       << 99999.0f;
    if (has(98.61, 11)) ar << 30.0f;
    if (has(2000.18, 11)) ar << S("xs");
    if (has(2000.19, 11)) ar << I(7);
    if (has(2000.24, 12)) ar << S("1.1");
    if (has(2001, 13)) ar << 0.4f << 0.35f << 0.7f;
    const bool overbanks = has(2010.06, 19);
    if (overbanks) ar << I(1) << I(1);
    if (project ? overbanks && After(2016.13) : format > 20) ar << 9.0f << 9.0f << I(0);
}

void FixtureRecordWriter::PlainNodeN1() { NodeRecord(1, "N1", kKindNode, 10, 10); }
void FixtureRecordWriter::PlainNodeOut() { NodeRecord(2, "Out", kKindNode, 60, 10); }

// Pipe: circular, diameter 375, size 2 of type 0, own roughness, chainages 10 and 60, survey points
// (12, 21) and (40, 20.5), a service at 30 (level 18, height 0.3), wall 40 mm, 2 barrels, a
// non-return valve, the oscillation flag.
void FixtureRecordWriter::Pipe()
{
    CArchive& ar = m_Archive;
    LinkRecord(3, "P1", kKindPipe, 10, 60, 10, "N1", "Out", 0);
    if (After(1.33)) ar << 0.0f << 0.0f << I(0);
    ar << 375.0f << I(2) << I(0) << I(1);
    if (After(1.07)) ar << 10.0f << 60.0f;
    if (After(1.05) && m_Version < 1.12) {
        ar.WriteCount(2);
        ar << S("12 21") << S("40 20.5");
    }
    if (After(1.11)) {
        ar << I(2);
        if (After(2002.22)) ar << I(1);
        ar << 12.0f << 21.0f << 40.0f << 20.5f;
    }
    if (After(2002.22)) ar << 30.0f << 18.0f << 0.3f;
    if (After(1.23)) ar << 40.0f;
    if (After(98.33)) ar << I(2);
    if (After(2002.24)) ar << I(1);
    if (After(2010.04)) ar << I(1);
}

// Sub-catchment at N1: see the values below, item by item of its record table.
void FixtureRecordWriter::Catchment()
{
    CArchive& ar = m_Archive;
    Common(4, "S1", kKindCatchment, 5, 5, 0, 0);
    ar << I(9) << I(1) << 1.5f;                                      // 1-3
    if (m_Version >= 2019.09) ar << 60.0f << 10.0f << 30.0f;          // 4-6 EIA, RIA, PA
    if (m_Version >= 2017.01) ar << 65.0f;                            // 7
    if (After(2017.01)) ar << 30.0f;                                  // 8
    ar << 40.0f << 20.0f << 40.0f << S("notes S1, again");            // 9-12
    ar << 6.0f << 12.0f << 1.5f << 50.0f << 2.0f << 0.0f << 10.5f;    // 13-19
    ar << 30.0f << 1.5f << 20.0f << 1.2f << 0.02f;                    // 20-24
    ar << I(0) << I(FixtureRecordWriter::kModelCount - 1);            // 25-26: "ILCL"
    if (After(2000.01)) ar << 3.0f;                                   // 27
    if (After(1.26)) ar << 15.0f << 0.8f << 0.015f << 0.3f;           // 28-31
    if (After(1.18)) ar << 2.0f;                                      // 32
    if (After(2003.34) && After(1.18)) ar << 1.2f;                    // 33
    if (After(1.18))                                                  // 34
        for (int i = 0; i < 12; ++i) ar << I(i == 0 ? 1 : 0) << I(i == 1 ? 1 : 0);
    if (After(99.08))                                                 // 35
        ar << S("N1");
    else if (After(98.62))
        ObjectReference("N1", "Node", &FixtureRecordWriter::PlainNodeN1);
    if (After(99.2)) ar << I(1);                                      // 36
    if (After(99.21)) ar << 0.85f << 0.35f;                           // 37-38
    if (After(99.3)) {                                                // 39
        if (m_Version < 99.422) ar << 0.0f;
        ar << 0.4f;
    }
    if (After(99.31) && m_Version < 99.422) ar << 0.0f;               // 40
    if (After(99.32) && m_Version < 99.422) ar << 0.0f;               // 41
    if (m_VersionText == "2001.061")                                  // 42
        for (int i = 0; i < 13; ++i) ar << std::uint16_t(0);
    if (After(2001.061)) {                                            // 43-49
        ar << 11.0f << 0.0f << S() << S() << S("b1") << S("b2") << S("b3") << I(31) << I(32);
        for (const char* text : {"d1", "d2", "d3", "d4", "d5"}) ar << S(text);
        ar << I(33);
    }
    if (After(2001.063)) ar << S() << S("2.5");                       // 50-51
    if (After(2001.13)) ar << S("a");                                 // 52
    if (After(2002.082)) ar << 0.03f;                                 // 53
    if (After(2004.11)) ar << 0.0f;                                   // 54
}

// Sag pit: surface level "21.5", reserved int 2, coefficients 0.1 to 0.4, blocking factor 0.2, base
// flow and inflow hydrograph on, Ku 1.8, the project's default blocking factor, a bolt-down lid;
// in the new pit data format family 0, size 1, existing, full depth 0.2, nominal loss 25 with the
// QUDM method and factor "1.2"; no pond table, chart "ch", misaligned inflow, width "600", Ku locked,
// an own fall of "40" mm, safe pond depths 0.15 and 0.3.
void FixtureRecordWriter::Pit()
{
    CArchive& ar = m_Archive;
    NodeRecord(5, "Pit1", kKindPit, 100, 10);
    ar << S("21.5") << I(2) << S("notes Pit1, again") << 0.1f << 0.2f << 0.3f << 0.4f << 0.2f << I(1);
    if (m_Version < 2000.16)
        for (int i = 0; i < 36; ++i) ar << I(0); // twelve groups of three values of old sag pits
    if (m_Version < 1.25) ar << I(0) << 0.05f;
    ar << I(1) << I(1);
    if (m_Version < 1.25) InflowStorm();
    if (m_Version < 1.02) ar << I(0);
    if (After(1.02)) ar << 1.8f;
    if (After(99.212)) ar << I(0);
    if (After(99.22)) ar << I(1);
    if (After(2000.14)) ar << I(1);
    if (m_PitDataFormat >= 1) {
        ar << I(0) << I(1) << I(1) << 0.2f;
        if (After(2001.01)) ar << 25.0f << I(1);
        if (After(2003.36)) ar << S("1.2");
    } else if (After(2001.011)) {
        ar << 0.2f;
    }
    if (After(2006.03) && m_Version < 2006.06) ar << I(0) << I(0) << S() << S() << S();
    if (After(2006.12)) ar << I(0);
    if (After(2008)) ar << S("ch") << I(1) << S("600");
    if (m_Version >= 2020.05) ar << I(1);
    if (After(2016.02)) ar << I(1) << S("40");
    if (After(2017.08)) ar << 0.15f;
    if (After(2017.12)) ar << 0.3f;
}

// Basin part (basins and culverts): HED crest length 4 and level 19, outlet size 300, length 12,
// height 0.6, 2 conduits, a circular culvert outlet, k 0.6, invert 18.2, slope 1.5, entry loss 0.7,
// initial storage 5, n 0.014, C 80, storage (18, 100) and (20, 400), perimeter (18, 40) with floor and
// walls permeable and conductivity 1e-5, the older orifice form with diameter "150", weir
// coefficient "1.6", orifice centre "18.3", high early discharge, pit family 0 size 1, initial levels
// "18.5" and "18.6" given, grate at "19.5".
void FixtureRecordWriter::BasinPart()
{
    CArchive& ar = m_Archive;
    ar << 4.0f << 19.0f << 300.0f << 12.0f << 0.6f << I(2) << I(1) << 0.6f << 18.2f << 1.5f << 0.7f << 5.0f;
    if (After(1.15)) ar << 0.014f << 80.0f;
    ar << I(2) << 18.0f << 100.0f << 20.0f << 400.0f;
    if (m_Version >= 2006.21) {
        if (After(2007))
            ar << I(1);
        else
            ar << 1.0f;
        ar << 18.0f << 40.0f;
        if (After(2007))
            ar << I(1) << I(1) << 1e-5f;
        else if (After(2006.22))
            ar << I(1) << 1e-5f;
    }
    if (After(1.22)) ar << I(0) << S("150");
    if (After(1.27)) ar << S("1.6");
    if (After(98.6)) ar << S("18.3") << I(0);
    if (After(99.419)) ar << I(1);
    if (After(2002.27)) ar << I(0) << I(1);
    if (After(2011.11)) ar << I(1) << S("18.5") << S("18.6");
    if (After(2012.1)) ar << I(1) << S("19.5");
}

void FixtureRecordWriter::Basin()
{
    NodeRecord(6, "Basin1", kKindDetentionBasin, 150, 10);
    BasinPart();
}

void FixtureRecordWriter::Headwall()
{
    NodeRecord(7, "HW1", kKindHeadwall, 200, 10);
    m_Archive << S("0.6");
}

// Bridge: the cross-section above as its opening, pier type 2, two piers at 1.5 and 2.5 of width
// "0.5", 90 degree wingwalls, deck "21" to "22", weir coefficient "1.5", flow "12" with levels "21.2"
// and "21.0".
void FixtureRecordWriter::Bridge()
{
    CArchive& ar = m_Archive;
    NodeRecord(8, "B1", kKindBridge, 250, 10);
    CrossSection();
    ar << I(2) << I(2) << I(1) << S("0.5") << S("21") << S("22") << 1.5f << 2.5f;
    if (After(1.28)) ar << S("1.5");
    if (After(2006.04)) ar << S("12");
    if (After(2006.04) && !After(2006.06)) ar << S("dropped");
    if (After(2006.06)) ar << S("21.2") << S("21.0");
}

// Culvert: the basin part, then a road overtopping table (19.5, 0) and (20, 1.5).
void FixtureRecordWriter::Culvert()
{
    NodeRecord(9, "Cul1", kKindCulvert, 300, 10);
    BasinPart();
    if (After(2004.29)) m_Archive << I(2) << I(1) << 19.5f << 0.0f << 20.0f << 1.5f;
}

void FixtureRecordWriter::IrregularPart(int sections, int representative)
{
    m_Archive << I(sections);
    if (After(2005.13)) m_Archive << I(representative);
    for (int i = 0; i < sections; ++i) CrossSection();
}

// Prismatic channel: X1 2, X2 1.5, W 1, D 0.5, roofed; two sections from 2008.07 on.
void FixtureRecordWriter::PrismaticChannel(int index, const std::string& name, int subChannel)
{
    CArchive& ar = m_Archive;
    LinkRecord(index, name, kKindChannel, 100, 130, 40, "", "", subChannel);
    if (After(2008.07)) IrregularPart(2, 0);
    ar << 2.0f << 1.5f << 1.0f << 0.5f;
    if (After(98.61)) ar << I(1);
}

// Irregular channel: two sections, the second representative.
void FixtureRecordWriter::IrregularChannel(int index, const std::string& name, int subChannel)
{
    LinkRecord(index, name, kKindIrregularChannel, 130, 160, 40, "", "", subChannel);
    IrregularPart(2, 1);
}

// Circular channel: diameter 600 mm.
void FixtureRecordWriter::CircularChannel(int index, const std::string& name)
{
    LinkRecord(index, name, kKindCircularChannel, 130, 160, 40, "", "", 1);
    m_Archive << 600.0f;
}

void FixtureRecordWriter::MultiChannel()
{
    CArchive& ar = m_Archive;
    LinkRecord(12, "MC1", kKindMultiChannel, 130, 160, 40, "", "", 0);
    ar << I(3);
    ar << I(kKindChannel);
    PrismaticChannel(21, "MC1 a", 1);
    ar << I(kKindIrregularChannel);
    IrregularChannel(22, "MC1 b", 1);
    ar << I(kKindCircularChannel);
    CircularChannel(23, "MC1 c");
}

// Route part: vertices (190, 40), (175, 50), (160, 40), travel time 4.5, a spill table (20.8, 0) and
// (21.5, 0.8) with weir coefficient 1.6, crest length 3 and crest level 20.8, section id 3, slope
// "1.2", 50 % of the downstream flow, own safe depths 0.25, 0.2, 0.5, lag factor "1.1", reach length
// "40", routing texts "t1", "0.5", "0.7" with the method S = kQ^m, the Kc and m model chosen (none
// named), lined channel, a sag-pit weir table of one row (0.1, 0.5) with texts "5", "0.3", "12",
// peak flow 0.9, the devices' own position (175, 45), a typed travel time, length along the polyline.
void FixtureRecordWriter::RoutePart(int kind, double ownX, double ownY)
{
    CArchive& ar = m_Archive;
    ar << I(3);
    const double vertices[3][2] = {{190, 40}, {175, 50}, {160, 40}};
    for (const auto& vertex : vertices) {
        NewObjectTag("PolyPoint");
        if (After(2001.1))
            ar << vertex[0] << vertex[1];
        else if (After(2000.13))
            ar << static_cast<float>(vertex[0]) << static_cast<float>(vertex[1]);
        else
            ar << I(static_cast<int>(vertex[0])) << I(static_cast<int>(vertex[1]));
    }
    ar << 4.5f;
    if (After(1.1)) {
        ar.WriteShort(1);
        ar << 1.6f << 3.0f << 20.8f << I(2) << 20.8f << 0.0f << 21.5f << 0.8f;
    }
    if (After(99.19)) ar << S() << S();
    if (After(2000.2)) ar << I(3) << S("1.2") << 50.0f;
    if (After(2001)) ar << 0.25f << 0.2f << 0.5f << I(1);
    if (After(2001.062)) ar << S("1.1") << S("40") << S("t1") << S("0.5") << S("0.7") << I(2);
    if (After(2002.01)) ar << S();
    if (After(2002.08)) ar << S() << I(1);
    if (After(2002.081)) {
        if (!After(2002.082)) ar << I(0); // the stream flag of 2002.082 files
        ar << I(2);
    }
    if (After(2006.05)) ar << I(1) << I(2) << S("5") << S("0.3") << S("12") << 0.1f << 0.5f;
    if (After(2009.03)) ar << 0.9f;
    if (kind > kKindHeadwall && After(2012.12)) ar << ownX << ownY;
    if (After(2016.01)) ar << I(1);
    if (After(2018.04)) ar << I(0);
}

// Devices after the route part: the hydro-brake's coefficients 0.1 to 0.8, texts "h1" and "h2" and
// no-flow level 19.9; the orifice's diameter "150", Cd 0.65, rectangular "100" by "200"; the weir's
// type 3 with crest length "2", Cdisch "1.6", side slope "0.5" and crest level "20.1".
void FixtureRecordWriter::Route(int index, const std::string& name, int kind)
{
    CArchive& ar = m_Archive;
    LinkRecord(index, name, kind, 160, 190, 40, "", "", 0);
    RoutePart(kind, 175, 45);
    if (kind == kKindHydroBrake) {
        for (int i = 1; i <= 8; ++i) ar << 0.1 * i;
        ar << S("h1") << S("h2");
        if (After(2009.07)) ar << 19.9f;
    } else if (kind == kKindOrifice) {
        ar << S("150") << 0.65;
        if (After(2018.03)) ar << I(1) << S("100") << S("200");
    } else if (kind == kKindWeir) {
        ar << I(3) << S("2") << S("1.6") << S("0.5") << S("20.1");
    }
}

void FixtureRecordWriter::Network(int pitDataFormat)
{
    CArchive& ar = m_Archive;
    m_PitDataFormat = pitDataFormat;
    m_ProjectFormSections = !After(2001.0);
    ar << I(kElementCount);
    auto entry = [&](int kind, auto record) {
        ar << I(kind);
        record();
    };
    entry(kKindNode, [&] { PlainNodeN1(); });
    entry(kKindNode, [&] { PlainNodeOut(); });
    entry(kKindPipe, [&] { Pipe(); });
    entry(kKindCatchment, [&] { Catchment(); });
    entry(kKindPit, [&] { Pit(); });
    entry(kKindDetentionBasin, [&] { Basin(); });
    entry(kKindHeadwall, [&] { Headwall(); });
    entry(kKindBridge, [&] { Bridge(); });
    entry(kKindCulvert, [&] { Culvert(); });
    entry(kKindChannel, [&] { PrismaticChannel(10, "Chnl1", 0); });
    entry(kKindIrregularChannel, [&] { IrregularChannel(11, "Crk1", 0); });
    entry(kKindMultiChannel, [&] { MultiChannel(); });
    entry(kKindOverflowRoute, [&] { Route(13, "OF1", kKindOverflowRoute); });
    entry(kKindPump, [&] { Route(14, "Pump1", kKindPump); });
    entry(kKindHydroBrake, [&] { Route(15, "HB1", kKindHydroBrake); });
    entry(kKindOrifice, [&] { Route(16, "Or1", kKindOrifice); });
    entry(kKindWeir, [&] { Route(17, "W1", kKindWeir); });
}

// ---------------------------------------------------------------------------------------------
// Background: a line (0, 0) to (100, 100) of width 1, a polyline (0, 0), (20, 30), (40, 10), an arc
// (start (20, 10), end (0, 10), box 0 to 20 by 0 to 20, width 1) and the text "Smith Street" at (30, 30),
// height 5, 15 degrees, centred on its baseline.
void FixtureRecordWriter::Background()
{
    CArchive& ar = m_Archive;
    ar.WriteCount(4);
    NewObjectTag("CBkgLine");
    ar << 0.0 << 0.0 << 100.0 << 100.0 << 1.0f;
    NewObjectTag("CBkgPolyLine");
    ar << I(6) << 0.0 << 0.0 << 20.0 << 30.0 << 40.0 << 10.0;
    NewObjectTag("CBkgArc");
    ar << 20.0 << 0.0 << 10.0 << 10.0 << 0.0 << 20.0 << 0.0 << 20.0 << 1.0f;
    NewObjectTag("CBkgText");
    ar << S("Smith Street") << 30.0 << 30.0 << 5.0 << 15.0;
    if (After(2009.06))
        ar << I(6) << I(24);
    else
        ar << I(1);
}
