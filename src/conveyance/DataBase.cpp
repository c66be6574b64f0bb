// The database block (pipe types, pit data, overflow cross-sections), database files, the
// connection-data text and the database import.

#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Globals.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace {

// The smallest stored sizes of the records, used to refuse counts the remaining bytes cannot hold.
constexpr std::size_t kMinTypeBytes = 1 + 4 + 2;
constexpr std::size_t kMinSizeBytes = 1 + 4;
constexpr std::size_t kMinPitSizeBytes = 1 + 1 + 7 * 4;
constexpr std::size_t kMinFamilyBytes = 1 + 4;
constexpr std::size_t kMinSectionBytes = 4 + 4 * 4 + 8 + 4 + 1 + 4;

// A table's two arrays go together: the count written is that of the points both hold.
void WriteTable(CArchive& ar, const std::vector<float>& x, const std::vector<float>& y)
{
    const std::size_t count = std::min(x.size(), y.size());
    ar << static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) ar << x[i] << y[i];
}

void WritePitSize(CArchive& ar, const CPitSize& size, bool withTables)
{
    ar << size.m_Name << size.m_Comment;
    ar << size.m_CAP1 << size.m_CAP2 << size.m_CAP3 << size.m_CAP4 << size.m_VCAP1 << size.m_VCAP2 << size.m_VCAP3;
    if (!withTables) return;
    WriteTable(ar, size.m_OnGradeFlow, size.m_OnGradeCaptured);
    WriteTable(ar, size.m_SagDepth, size.m_SagCapacity);
}

std::int32_t ReadCountInt(CArchive& ar, std::size_t minBytesPerItem, const char* what)
{
    const std::int32_t count = ar.ReadInt();
    if (count < 0) ar.ThrowError(CArchiveException::generic, Format("a negative %s count", what));
    ar.CheckCount(static_cast<std::uint64_t>(count), minBytesPerItem);
    return count;
}

void ReadTable(CArchive& ar, std::vector<float>& x, std::vector<float>& y)
{
    const std::int32_t count = ReadCountInt(ar, 8, "table point");
    x.assign(static_cast<std::size_t>(count), 0.0f);
    y.assign(static_cast<std::size_t>(count), 0.0f);
    for (std::size_t i = 0; i < x.size(); ++i) ar >> x[i] >> y[i];
}

std::unique_ptr<CPitSize> ReadPitSize(CArchive& ar, bool withTables)
{
    auto size = std::make_unique<CPitSize>();
    ar >> size->m_Name >> size->m_Comment;
    ar >> size->m_CAP1 >> size->m_CAP2 >> size->m_CAP3 >> size->m_CAP4 >> size->m_VCAP1 >> size->m_VCAP2 >>
        size->m_VCAP3;
    if (withTables) {
        ReadTable(ar, size->m_OnGradeFlow, size->m_OnGradeCaptured);
        ReadTable(ar, size->m_SagDepth, size->m_SagCapacity);
        if (!size->m_SagDepth.empty() && size->m_SagDepth.front() == 0.0f) size->m_SagCapacity.front() = 0.0f;
    }
    return size;
}

CPitFamilyList ReadPitFamilies(CArchive& ar)
{
    CPitFamilyList families;
    const std::int32_t familyCount = ReadCountInt(ar, kMinFamilyBytes, "pit family");
    for (std::int32_t f = 0; f < familyCount; ++f) {
        auto family = std::make_unique<CPitFamily>();
        ar >> family->m_Name;
        const std::int32_t sizeCount = ReadCountInt(ar, kMinPitSizeBytes + 8, "pit size");
        for (std::int32_t s = 0; s < sizeCount; ++s) family->AppendSize(ReadPitSize(ar, true));
        families.push_back(std::move(family));
    }
    return families;
}

void CheckWordCount(CArchive& ar, std::size_t count, const char* what)
{
    if (count > std::numeric_limits<std::uint16_t>::max()) {
        ar.ThrowError(CArchiveException::generic,
                      Format("%zu %s are more than a database file can hold (65535)", count, what));
    }
}

// One database block as read from a file, before any of it is put in place.
struct DataBaseBlock {
    int m_PitDataFormat = 0;
    bool m_TitleRead = false;  // formats 1 to 3 carry no title
    std::string m_Title;
    std::vector<std::unique_ptr<CPipeType>> m_Types;
    bool m_OldPitsRead = false;  // the old pit list (pit data format 0, format 9 and later)
    CPitSizeList m_OldPits;
    bool m_FamiliesRead = false;  // pit families (pit data format greater than 0)
    CPitFamilyList m_Families;
    bool m_SectionsRead = false;  // format 12 and later
    CCrossSectionList m_Sections;
    bool m_SectionIdsRenumbered = false;
};

// Reads the whole block, every format from 1 to the newest; a field that an older format lacks takes
// its default (the minimum slope of a size, below format 18, is the project's g_MinPipeSlope).
// The cross-section records inside take their database form (g_SerializingProjectFile cleared) and
// read by g_DataBaseFormat, which becomes the block's format; nothing else of the program changes.
// A damaged block throws and leaves g_DataBaseFormat as it was.
DataBaseBlock ReadDataBaseBlock(CArchive& ar);

} // namespace

void CPipeTypeList::SerializeDataBase(CArchive& ar, CPitFamilyList* pitFamilies, CCrossSectionList* sections)
{
    g_SerializingProjectFile = 0;

    if (ar.IsStoring()) {
        CheckWordCount(ar, m_Types.size(), "pipe types");
        for (const auto& type : m_Types) CheckWordCount(ar, type->m_Sizes.size(), "sizes of one pipe type");
        g_DataBaseFormat = kDataBaseFormat;
        ar << static_cast<std::uint16_t>(kDataBaseFormat) << static_cast<std::uint16_t>(m_Types.size());
        ar << static_cast<std::int32_t>(g_PitDataFormat) << m_Title;
        for (const auto& type : m_Types) {
            ar << type->m_Name << type->m_k << type->m_n << static_cast<std::uint16_t>(type->m_Sizes.size())
               << type->m_C << type->m_MinCover << static_cast<std::int32_t>(type->m_Shape);
            for (const auto& size : type->m_Sizes) {
                ar << size->m_NominalSize << size->m_InternalDiameter << size->m_Spare << size->m_WallThickness
                   << size->m_Width << size->m_Height << static_cast<std::int32_t>(size->m_ExcludedFromDesign)
                   << size->m_MinSlope << size->m_TrenchWidth;
            }
        }
        if (g_PitDataFormat <= 0) {
            ar << static_cast<std::int32_t>(g_OldPitTypeList.size());
            for (const auto& size : g_OldPitTypeList) WritePitSize(ar, *size, false);
        } else {
            ar << static_cast<std::int32_t>(g_PitFamilyList.size());
            for (const auto& family : g_PitFamilyList) {
                ar << family->m_Name << static_cast<std::int32_t>(family->m_Sizes.size());
                for (const auto& size : family->m_Sizes) WritePitSize(ar, *size, true);
            }
        }
        ar << static_cast<std::int32_t>(g_OverflowCrossSectionList.size());
        for (const auto& section : g_OverflowCrossSectionList) section->Serialize(ar);
        return;
    }

    // Reading: the whole block is read before anything is put in place, so a damaged block changes
    // nothing.
    DataBaseBlock block = ReadDataBaseBlock(ar);
    m_Types = std::move(block.m_Types);
    if (block.m_TitleRead) m_Title = block.m_Title;
    g_PitDataFormat = block.m_PitDataFormat;
    if (block.m_OldPitsRead) g_OldPitTypeList = std::move(block.m_OldPits);
    if (block.m_FamiliesRead) *(pitFamilies ? pitFamilies : &g_PitFamilyList) = std::move(block.m_Families);
    if (block.m_SectionsRead) {
        *(sections ? sections : &g_OverflowCrossSectionList) = std::move(block.m_Sections);
        g_CrossSectionIdsRenumbered = block.m_SectionIdsRenumbered ? 1 : 0;
    }
}

namespace {

DataBaseBlock ReadDataBaseBlock(CArchive& ar)
{
    g_SerializingProjectFile = 0;
    DataBaseBlock block;
    const int previousFormat = g_DataBaseFormat;
    try {
        const int format = ar.ReadWord();
        if (format < 1 || format > kDataBaseFormat) {
            ar.ThrowError(CArchiveException::generic,
                          Format("database format %d is not one this program reads (1 to %d)", format,
                                 kDataBaseFormat));
        }
        g_DataBaseFormat = format;
        const int typeCount = ar.ReadWord();
        ar.CheckCount(static_cast<std::uint64_t>(typeCount), kMinTypeBytes);
        block.m_PitDataFormat = format < 14 ? 0 : ar.ReadInt();
        if (format >= 4) {
            ar >> block.m_Title;
            block.m_TitleRead = true;
        }

        for (int t = 0; t < typeCount; ++t) {
            auto type = std::make_unique<CPipeType>();
            ar >> type->m_Name >> type->m_k;
            if (format >= 2 && format <= 4) (void)ar.ReadFloat();
            type->m_n = format >= 5 ? ar.ReadFloat() : 0.012f;
            const int sizeCount = ar.ReadWord();
            type->m_C = format >= 6 ? ar.ReadFloat() : 80.0f;
            type->m_MinCover = format >= 7 ? ar.ReadFloat() : 0.6f;
            type->m_Shape = format >= 10 ? ar.ReadInt() : 0;
            if (type->m_n < 0.005f || type->m_n > 0.2f) type->m_n = 0.016f;
            ar.CheckCount(static_cast<std::uint64_t>(sizeCount), kMinSizeBytes);
            for (int s = 0; s < sizeCount; ++s) {
                auto size = std::make_unique<CPipeSize>();
                ar >> size->m_NominalSize >> size->m_InternalDiameter;
                if (format >= 3) ar >> size->m_Spare;
                if (format >= 8) ar >> size->m_WallThickness;
                if (format >= 10) ar >> size->m_Width >> size->m_Height;
                if (format >= 11) size->m_ExcludedFromDesign = ar.ReadInt();
                size->m_MinSlope = format >= 18 ? ar.ReadFloat() : g_MinPipeSlope;
                if (format >= 19) ar >> size->m_TrenchWidth;
                else size->m_TrenchWidth = Format("%g", static_cast<double>(type->DefaultTrenchWidth(*size)));
                type->m_Sizes.push_back(std::move(size));
            }
            block.m_Types.push_back(std::move(type));
        }

        // Pit data. Format 14 wrote the family layout even for the old pit format; it is passed over.
        if (format == 14 && block.m_PitDataFormat == 0) {
            (void)ReadPitFamilies(ar);
        } else if (block.m_PitDataFormat <= 0) {
            if (format >= 9) {
                const std::int32_t count = ReadCountInt(ar, kMinPitSizeBytes, "pit type");
                for (std::int32_t i = 0; i < count; ++i) block.m_OldPits.push_back(ReadPitSize(ar, false));
                block.m_OldPitsRead = true;
            }
        } else {
            block.m_Families = ReadPitFamilies(ar);
            block.m_FamiliesRead = true;
        }

        // Overflow cross-sections, renumbered by position.
        if (format >= 12) {
            const std::int32_t count = ReadCountInt(ar, kMinSectionBytes, "cross-section");
            for (std::int32_t i = 0; i < count; ++i) {
                auto section = std::make_unique<CCrossSection>();
                section->Serialize(ar);
                if (section->m_Id != i) {
                    section->m_Id = i;
                    block.m_SectionIdsRenumbered = true;
                }
                block.m_Sections.push_back(std::move(section));
            }
            block.m_SectionsRead = true;
        }
    } catch (...) {
        g_DataBaseFormat = previousFormat;
        throw;
    }
    return block;
}

} // namespace

bool CPipeTypeList::LoadDataBase(const std::string& path)
{
    CArchive ar(CArchive::load);
    if (!ar.LoadFromFile(path)) {
        RemoveAll();
        return false;
    }
    SerializeDataBase(ar);
    return true;
}

namespace {

bool ContainsNoCase(const std::string& text, const std::string& part)
{
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

bool CPipeTypeList::SaveDataBase(const std::string& path)
{
    CArchive ar(CArchive::store, path);
    try {
        SerializeDataBase(ar);
    } catch (const CArchiveException& e) {
        AfxMessageBox(Format("%s cannot be written: %s.", path.c_str(), e.GetDetail().c_str()));
        return false;
    }
    if (!ar.Close()) {
        // The file could not be made (marked read-only, no permission, no such folder): the
        // permission message. It was made but not filled (disk full, file-size limit): the disk message.
        // Either way the earlier file is as it was.
        const FileResult& result = ar.GetFileResult();
        if (result.kind == FileResult::writeFailed && !result.IsPermissionProblem()) {
            AfxMessageBox(kUnableToWriteToDiskMessage);
        } else {
            AfxMessageBox(Format("ERROR: PLUVIX needs to write to %s.  You do not have write permission for this "
                                 "file.  If you cannot set write permissions, ask your System Administratot to do it "
                                 "for you.",
                                 path.c_str()));
        }
        return false;
    }
    if (ContainsNoCase(path, "Pluvix.DB1") || path.find("PluvixUS.DB1") != std::string::npos) {
        return WriteConnectionDataFile(FolderOf(g_DefaultDataBasePath) + "/Pluvix Connection Data.txt");
    }
    return true;
}

bool CPipeTypeList::WriteConnectionDataFile(const std::string& path)
{
    if (g_PitDataFormat == 0) {
        AfxMessageBox("This file contains pit data in the old format.  It cannot be exported to 12D.  You may need to "
                      "set up a new DB1 file, or else use PLUVIX.DB1 supplied with the latest version of Pluvix.");
        return false;
    }
    std::string text = "CHANNEL DATA\r\n";
    for (const auto& section : g_OverflowCrossSectionList) text += section->m_Name + "\r\n";
    text += "PIT DATA\r\n";
    for (const auto& family : g_PitFamilyList) {
        text += family->m_Name;
        for (const auto& size : family->m_Sizes) text += "\t" + size->m_Name;
        text += "\r\n";
    }
    text += "PIPE DATA\r\n";
    for (const auto& type : m_Types) {
        text += type->m_Name;
        for (const auto& size : type->m_Sizes) text += "\t" + size->m_NominalSize;
        text += "\r\n";
    }
    CTextFileWriter writer;
    if (!writer.Open(path)) return false;
    // Text mode: each line's "\r\n" is stored as "\r\r\n", as the 12d readers of the file expect.
    writer.WriteString(Utf8ToWindows1252(text));
    return writer.Close();
}

namespace {

// Moves the imported records to the end of the project's list by the choice: ignore changes nothing,
// replace first destroys every existing record, append keeps them.
template <typename List>
void MergeRecords(List& project, List& imported, int choice)
{
    if (choice == kImportIgnore) return;
    if (choice == kImportReplace) project.clear();
    for (auto& record : imported) project.push_back(std::move(record));
    imported.clear();
}

} // namespace

void ImportDataBase(CArchive& ar, int pitChoice, int pipeChoice, int sectionChoice)
{
    DataBaseBlock block = ReadDataBaseBlock(ar);

    CPipeTypeList types;
    types.m_Types = std::move(block.m_Types);
    g_PipeTypeList.ImportTypes(types, pipeChoice);

    // The project's pit format follows the file only when pits are taken from it: a file in the old
    // pit format imported for its pipes or sections must not turn the project's pit families into
    // data that the next save leaves out.
    // Appended pits must be of the project's own format: old-format pit types beside pit families
    // would switch the project to one format and the next save would drop the other, every pit's
    // family and size among them. They are refused with a message; the rest of the file comes in.
    const bool projectHasFamilies = g_PitDataFormat != 0;
    if (pitChoice == kImportAppend && ((block.m_OldPitsRead && projectHasFamilies) ||
                                       (block.m_FamiliesRead && !projectHasFamilies))) {
        AfxMessageBox(projectHasFamilies ? kOldPitsIntoFamiliesMessage : kFamiliesIntoOldPitsMessage);
        pitChoice = kImportIgnore;
    }
    if (pitChoice != kImportIgnore && (block.m_OldPitsRead || block.m_FamiliesRead)) {
        g_PitDataFormat = block.m_PitDataFormat;
        if (block.m_OldPitsRead) {
            MergeRecords(g_OldPitTypeList, block.m_OldPits, pitChoice);
            if (pitChoice == kImportReplace) g_PitFamilyList.clear();
        } else {
            MergeRecords(g_PitFamilyList, block.m_Families, pitChoice);
        }
    }

    if (sectionChoice != kImportIgnore) {
        if (sectionChoice == kImportReplace) g_OverflowCrossSectionList.clear();
        // Appended sections take ids after the existing ones, so routes keep their sections.
        int nextId = 0;
        for (const auto& section : g_OverflowCrossSectionList) nextId = std::max(nextId, section->m_Id + 1);
        for (auto& section : block.m_Sections) {
            section->m_Id = nextId++;
            g_OverflowCrossSectionList.push_back(std::move(section));
        }
    }
}

std::optional<std::string> ChooseDataBaseFileToOpen()
{
    FileChoice choice;
    choice.open = true;
    choice.filter = "Pluvix Data Base Files (*.db1)|*.db1||";
    choice.defaultExtension = "db1";
    return FileDialogService().ChooseFile(choice);
}

bool ChooseDesignDataBase(CPipeTypeList& pipeTypes)
{
    (void)pipeTypes; // the project's own pipe types stay
    const auto path = ChooseDataBaseFileToOpen();
    if (!path) return false;
    CArchive ar(CArchive::load);
    if (!ar.LoadFromFile(*path)) return false;
    CPipeTypeList discarded;
    discarded.SerializeDataBase(ar);
    if (g_PitDataFormat == 0) {
        AfxMessageBox("This file contains pit data in the old format.  It cannot be used as a basis for designing "
                      "pits.  You may need to set up a new DB1 file, or else use PLUVIX.DB1 supplied with the latest "
                      "version of Pluvix.");
        return false;
    }
    return true;
}

bool ReplaceDefaultDataBase(const std::string& chosenPath)
{
    const std::string& target = g_DefaultDataBasePath;
    const std::string folder = FolderOf(target);
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(chosenPath, bytes)) return false;
    // The chosen file must read as a database file before it replaces the default.
    bool readable = true;
    try {
        CArchive check(bytes, chosenPath);
        CPipeTypeList types;
        CPitFamilyList families;
        CCrossSectionList sections;
        const int format = g_DataBaseFormat, pitFormat = g_PitDataFormat;
        const int renumbered = g_CrossSectionIdsRenumbered;
        CPitSizeList oldPits = std::move(g_OldPitTypeList);
        g_OldPitTypeList.clear();
        try {
            types.SerializeDataBase(check, &families, &sections);
        } catch (...) {
            readable = false;
        }
        g_OldPitTypeList = std::move(oldPits);
        g_DataBaseFormat = format;
        g_PitDataFormat = pitFormat;
        g_CrossSectionIdsRenumbered = renumbered;
    } catch (...) {
        readable = false;
    }
    if (!readable) return false;
    // A default marked read-only stays as it is.
    if (IsReadOnly(target)) {
        AfxMessageBox(NoWritePermissionMessage(target));
        return false;
    }
    std::error_code error;
    if (std::filesystem::exists(target, error)) CopyFileChecked(target, folder + "/Pluvix_old.db1");
    const FileResult written = WriteFileSafely(target, bytes);
    if (!written) {
        AfxMessageBox(written.IsPermissionProblem() ? NoWritePermissionMessage(target)
                                                    : std::string(kUnableToWriteToDiskMessage));
        return false;
    }
    return true;
}

std::string ShippedDataBasePath(const std::string& programFolder)
{
    std::error_code error;
    const std::string installed = programFolder + "/Pluvix.db1";
    if (std::filesystem::is_regular_file(installed, error)) return installed;
#ifdef PLUVIX_BUILT_RES_DIR
    const std::string built = std::string(PLUVIX_BUILT_RES_DIR) + "/Pluvix.db1";
    if (std::filesystem::is_regular_file(built, error)) return built;
#endif
    return installed;
}

bool InstallDefaultDataBase(const std::string& shippedPath)
{
    std::error_code error;
    if (std::filesystem::exists(g_DefaultDataBasePath, error)) return true;
    if (!std::filesystem::is_regular_file(shippedPath, error)) return false;
    std::filesystem::create_directories(FolderOf(g_DefaultDataBasePath), error);
    return CopyFileChecked(shippedPath, g_DefaultDataBasePath);
}
