#pragma once
// The records of a project fixture (tools/pvx ProjectFixture) in the layout of any format version,
// written field by field: every field with the version gate of its record table, apart from the
// program's own record writers, so that the readers' gates are checked against them.
//
// The records hold these values (the tests compare what a file of each version gives back with
// them, or with the defaults of the fields that the version lacks):
//
// Storms: one individual storm "AR&R 100 year, 30 min storm" (30 min in 5-min steps, pattern 0, 10,
// 20, 30, 20, 10, 0, ARI "50", pre-burst depth 7.5, AMC 2, legacy values 4, 2.5, 3.5, 4.5, peak
// position 0, IFD texts "i1" to "i12", duration text "30 min", run index 2, legacy flag 1); from
// 2016.04 on a burst storm "Burst" (60 min, AEP "1%", "1 hour"), from 2020.012 on a complete storm
// "Complete" (120 min, AEP "1%", "2 hour").
//
// Hydrological models, in list order: "Rational Method" (type 4), "Okrim" (type 1), "RORB" (type 6),
// "ILRC" (type 3) and "ILCL" (type 2, the default, index 4); the base values of every model are
// intensities 101 to 108 (minor 6 min, 1 h, 12 h, 72 h, major the same), ARIs 5 and 100, reserved
// reals 11 to 16, the 60-minute 10-year intensity "45", C texts "0.95", "0.9", "0.4", "0.3",
// procedure 2, soil 1, C10 texts "0.2" and "0.8" (files between 99.211 and 99.421: the numbers 0.25
// and 0.85), reserved real 0.7, Extended Rational procedure 2, overland flow equation 0.
//
// Network (oldest first): nodes "N1" (10, 10) and "Out" (60, 10); pipe "P1" from N1 to Out;
// sub-catchment "S1" at N1; sag pit "Pit1"; detention basin "Basin1"; headwall "HW1"; bridge "B1";
// culvert "Cul1"; prismatic channel "Chnl1"; irregular channel "Crk1"; multiple channel "MC1" of a
// prismatic, an irregular and a circular member; overflow route "OF1"; pump "Pump1"; hydro-brake
// "HB1"; orifice "Or1"; weir "W1". Element i (from 1) has the id 100 + i. The field values of each
// record are in FixtureRecords.cpp, one writer per record.
//
// Background: a line, a polyline of three vertices, an arc and the text "Smith Street".

#include <cstdint>
#include <map>
#include <string>

class CArchive;

class FixtureRecordWriter {
public:
    // versionText is the file's format version as stored (item 1).
    FixtureRecordWriter(CArchive& ar, const std::string& versionText);

    // Storms block items S1, S16 and S17: the count, then the records.
    void IndividualStorms();
    void BurstStorms();
    void CompleteStorms();
    // Item 55: the object list of the hydrological models.
    void Models();
    // Item 61: the network section, with the pit record of the given pit data format.
    void Network(int pitDataFormat);
    // Item 79: the object list of the background shapes.
    void Background();

    // Number of models, element entries and background shapes written.
    static constexpr int kModelCount = 5;
    static constexpr int kDefaultModelIndex = 4;
    static constexpr int kElementCount = 17;

private:
    bool After(double threshold) const { return m_Version > threshold; }

    // Class tags of new objects and references to objects written before, counted as the archive
    // of the class library counts them (classes and objects share one index count).
    void NewObjectTag(const std::string& className);
    // key names the object (empty: the null object); record writes the object's record.
    void ObjectReference(const std::string& key, const std::string& className, void (FixtureRecordWriter::*record)());

    void Storm(const std::string& name, float duration, const std::string& ari, const std::string& aep,
               const std::string& durationText, float patternValue);
    void InflowStorm();

    void Common(int index, const std::string& name, int kind, double x, double y, int isNode, int isLink);
    void NodeRecord(int index, const std::string& name, int kind, double x, double y);
    void LinkRecord(int index, const std::string& name, int kind, double x1, double x2, double y,
                    const char* upstream, const char* downstream, int subChannel);
    void CrossSection();

    void PlainNodeN1();
    void PlainNodeOut();
    void Pipe();
    void Catchment();
    void Pit();
    void BasinPart();
    void Basin();
    void Headwall();
    void Bridge();
    void Culvert();
    void IrregularPart(int sections, int representative);
    void PrismaticChannel(int index, const std::string& name, int subChannel);
    void IrregularChannel(int index, const std::string& name, int subChannel);
    void CircularChannel(int index, const std::string& name);
    void MultiChannel();
    void RoutePart(int kind, double ownX, double ownY);
    void Route(int index, const std::string& name, int kind);

    void ModelBase(const std::string& name, int type);

    CArchive& m_Archive;
    std::string m_VersionText;
    double m_Version;
    int m_PitDataFormat = 0;
    // Cross-section records inside the network are read in their project form only while no
    // database block came before the network (files of version 2001 and older).
    bool m_ProjectFormSections = false;

    std::uint32_t m_NextIndex = 1;
    std::map<std::string, std::uint32_t> m_Classes;
    std::map<std::string, std::uint32_t> m_Objects;
};
