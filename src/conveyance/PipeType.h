#pragma once
// The pipe data base: pipe types (a material or product range) and, within each type, the sizes on
// offer. Pipes refer to a type and a size by zero-based position. The list owns its types and a type
// owns its sizes; both keep list order.

#include "platform/RuntimeClass.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CArchive;
class CPitFamily;
class CPitSize;
class CCrossSection;

// One size of a pipe type.
class CPipeSize {
public:
    CPipeSize() = default;

    float m_MinSlope = 0.0f;          // m/m
    std::string m_TrenchWidth;        // mm, as typed; may be empty
    int m_Id = -1;                    // position in the type before the last sort; -1 not numbered
    std::string m_NominalSize;        // circular sizes: nominal diameter as text; empty for boxes
    float m_Width = 0.0f;             // rectangular: internal width, m
    float m_Height = 0.0f;            // rectangular: internal height, m
    float m_InternalDiameter = 0.0f;  // circular: internal diameter, mm
    float m_Spare = 0.0f;             // carried in files, no other use
    float m_WallThickness = 0.0f;     // mm
    int m_ExcludedFromDesign = 0;     // 1: not available for selection in design runs
};

// One pipe type.
class CPipeType {
public:
    CPipeType() = default;

    int GetSizeCount() const { return static_cast<int>(m_Sizes.size()); }
    // The size at a position; null when the position is outside the list.
    CPipeSize* GetSize(int position) const;
    float GetSizeMinimumSlope(int position) const;
    int FindSizeByName(const std::string& name) const;
    bool HasSizeNamed(const CPipeSize& size) const;
    // Takes the size and returns true; refuses a circular size whose nominal size is already present
    // (false, the caller keeps the size).
    bool AppendSize(std::unique_ptr<CPipeSize>& size);
    // Destroys the size; returns the size now in front of the gap (the new first size when the first
    // was removed), null for a null size or a size not in this type.
    CPipeSize* RemoveSize(CPipeSize* size);

    // The trench width in mm of one barrel of the size when the size carries no trench-width text:
    // a table on the nominal diameter (circular) or the width in mm (rectangular).
    float DefaultTrenchWidth(const CPipeSize& size) const;

    int m_Shape = 0;          // 0 circular, 1 rectangular
    float m_MinCover = 0.6f;  // m
    std::string m_Name;
    std::string m_Alias;      // the imported type name this type stands in for during imports; not stored
    float m_k = 0.3f;         // Colebrook-White roughness, mm
    float m_n = 0.013f;       // Manning's n
    float m_C = 80.0f;        // coefficient of the third friction formula
    std::vector<std::unique_ptr<CPipeSize>> m_Sizes;
};

using CPitFamilyList = std::vector<std::unique_ptr<CPitFamily>>;
using CPitSizeList = std::vector<std::unique_ptr<CPitSize>>;
using CCrossSectionList = std::vector<std::unique_ptr<CCrossSection>>;

// The newest format of the database block; the one written.
inline constexpr int kDataBaseFormat = 21;

// The pipe data base.
class CPipeTypeList {
public:
    CPipeTypeList() = default;
    CPipeTypeList(const CPipeTypeList&) = delete;
    CPipeTypeList& operator=(const CPipeTypeList&) = delete;

    int GetTypeCount() const { return static_cast<int>(m_Types.size()); }
    // An index of 0 or less gives the first type; an index at or beyond the count gives null.
    CPipeType* GetPipeType(int index) const;
    // By position, or by id (the position found is written back). Null for a negative index or a type
    // without sizes. By id, when no size has the id, shows the sorting message and returns the last.
    CPipeSize* GetPipeSize(int typeIndex, int& sizeIndex, bool byId) const;
    int FindTypeByName(const std::string& name) const;
    void AppendType(std::unique_ptr<CPipeType> type);
    void RemoveType(CPipeType* type);
    void RemoveAll() { m_Types.clear(); }
    // Merges the types of another list: 0 append, 1 replace, 2 ignore. The other list gives up the
    // types it hands over.
    void ImportTypes(CPipeTypeList& other, int mode);
    void NumberAndSortSizes();
    void ReverseOrder();

    // The database block: the pipe types, the pit data and the overflow cross-sections. Reading fills
    // new lists and puts them in place only when the whole block was read; a null list means the
    // project's one. Writing always writes the project's pit and cross-section lists. Throws
    // CArchiveException on damaged or unknown data.
    void SerializeDataBase(CArchive& ar, CPitFamilyList* pitFamilies = nullptr,
                           CCrossSectionList* sections = nullptr);

    // Reads a database file into this list and the project's pit and cross-section lists. False when
    // the file cannot be opened (the pipe types are then removed). A damaged file throws and changes
    // nothing. An old file is converted in memory only.
    bool LoadDataBase(const std::string& path);
    // Writes the database file; false, with a message, when it cannot be written. Saving the standard
    // file also writes the connection-data text beside the default data base.
    bool SaveDataBase(const std::string& path);
    // The plain-text summary of the data bases; false when it cannot be written or the pit data are in
    // the old format.
    bool WriteConnectionDataFile(const std::string& path);

    std::string m_Title;
    std::vector<std::unique_ptr<CPipeType>> m_Types;
};

// How the database import treats each data base.
enum DataBaseImportChoice { kImportAppend = 0, kImportReplace = 1, kImportIgnore = 2 };

// Reads the database block from the archive into temporary lists and merges them into the project's
// data bases with one choice each. Appended cross-sections get ids after the existing ones. The
// project's pit format (g_PitDataFormat) and its old pit list change only when pits are taken from a
// file that holds pit data. Pits appended from a file of the other pit format (old-format pit types
// into a project with pit families, or the reverse) are refused with a message, since the project
// keeps one format and would lose the other at its next save. Throws on a damaged block, leaving the
// project's data bases as they were.
void ImportDataBase(CArchive& ar, int pitChoice, int pipeChoice, int sectionChoice);

inline constexpr const char* kOldPitsIntoFamiliesMessage =
    "The pit data in this data base file is in the old format, and this project uses pit families.  The two cannot "
    "be mixed, so the pit data of the file was not imported.  Choose Replace Existing Data in a new project to use "
    "the old format.";
inline constexpr const char* kFamiliesIntoOldPitsMessage =
    "The pit data in this data base file uses pit families, and this project uses the old pit data format.  The two "
    "cannot be mixed, so the pit data of the file was not imported.  Choose Replace Existing Data in a new project "
    "to use pit families.";

// The file dialog of the commands that read a database file ("*.db1"); nothing when cancelled.
std::optional<std::string> ChooseDataBaseFileToOpen();

// Lets the user choose a database file whose pit families and overflow cross-sections replace the
// project's (its pipe types are discarded). False when cancelled, when the file cannot be opened, or
// when its pit data are in the old format.
bool ChooseDesignDataBase(CPipeTypeList& pipeTypes);

// Makes the chosen database file the default data base for new projects: the chosen file is read and
// checked, the current default is kept as "Pluvix_old.db1" beside it, and the chosen bytes then take
// its place through the safe writer. False, with the default unchanged, when any step fails; a
// default marked read-only is refused with the permission message.
bool ReplaceDefaultDataBase(const std::string& chosenPath);

// The default data base shipped with the program: "Pluvix.db1" in the program folder, or, when the
// program runs from its build tree, the one written there at build time.
std::string ShippedDataBasePath(const std::string& programFolder);
// Puts the shipped data base in place as the default data base (g_DefaultDataBasePath) when there is
// none yet, as on the first start of the program. True when a default data base is in place. The
// copy is made under another name and renamed, so a failed copy (full disk) leaves no default at all,
// and the next start tries again.
bool InstallDefaultDataBase(const std::string& shippedPath);
