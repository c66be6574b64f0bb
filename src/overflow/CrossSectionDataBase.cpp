#include "overflow/CrossSectionDataBase.h"

#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "structures/Globals.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>

bool IsCrossSectionUsedByRoute(int id)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (e->m_Kind != kKindOverflowRoute) continue;
        if (const auto* route = dynamic_cast<const COverflowRoute*>(e); route && route->m_SectionId == id) return true;
    }
    return false;
}

std::vector<std::uint8_t> CrossSectionRecords(const CCrossSectionList& list)
{
    const int previousForm = g_SerializingProjectFile;
    const int previousFormat = g_DataBaseFormat;
    g_SerializingProjectFile = 0;
    g_DataBaseFormat = kDataBaseFormat;
    CArchive ar(CArchive::store);
    ar << static_cast<std::int32_t>(list.size());
    for (const auto& section : list) section->Serialize(ar);
    g_SerializingProjectFile = previousForm;
    g_DataBaseFormat = previousFormat;
    return ar.GetBytes();
}

namespace {

// The pit data of a data base file, put in place of the project's for the time the file is written
// and given back afterwards, whatever happens.
class PitDataInPlace {
public:
    PitDataInPlace(int& format, CPitSizeList& oldPits, CPitFamilyList& families)
        : m_Format(format), m_OldPits(oldPits), m_Families(families)
    {
        Swap();
    }
    ~PitDataInPlace() { Swap(); }
    PitDataInPlace(const PitDataInPlace&) = delete;
    PitDataInPlace& operator=(const PitDataInPlace&) = delete;

private:
    void Swap()
    {
        std::swap(m_Format, g_PitDataFormat);
        std::swap(m_OldPits, g_OldPitTypeList);
        std::swap(m_Families, g_PitFamilyList);
    }
    int& m_Format;
    CPitSizeList& m_OldPits;
    CPitFamilyList& m_Families;
};

} // namespace

bool SaveCrossSectionsInDefaultDataBase()
{
    const std::string& path = g_DefaultDataBasePath;
    CArchive ar(CArchive::load, path);
    const FileResult opened = ar.LoadFromFile(path);
    // No data base there yet: the project's whole data base becomes it.
    std::error_code error;
    if (!opened && !std::filesystem::exists(path, error)) return g_PipeTypeList.SaveDataBase(path);

    // What the file holds: its pipe types and pit data are written back as they are, and only the
    // cross sections are the project's.
    CPipeTypeList file;
    CPitFamilyList families;
    CCrossSectionList sections;
    int pitFormat = 0;
    CPitSizeList oldPits;
    std::string failure = opened ? std::string() : opened.Reason();
    if (opened) {
        const int projectPitFormat = g_PitDataFormat;
        CPitSizeList projectOldPits = std::move(g_OldPitTypeList);
        g_OldPitTypeList.clear();
        const int format = g_DataBaseFormat;
        const int renumbered = g_CrossSectionIdsRenumbered;
        try {
            file.SerializeDataBase(ar, &families, &sections);
        } catch (const CArchiveException& e) {
            failure = e.GetDetail();
        }
        pitFormat = g_PitDataFormat;
        oldPits = std::move(g_OldPitTypeList);
        g_PitDataFormat = projectPitFormat;
        g_OldPitTypeList = std::move(projectOldPits);
        g_DataBaseFormat = format;
        g_CrossSectionIdsRenumbered = renumbered;
    }
    if (!failure.empty()) {
        AfxMessageBox(Format("%s cannot be read (%s), so the overflow route data base changes were not saved in it.",
                             path.c_str(), failure.c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    // Sections of the file that the project does not have would be lost: the user decides.
    std::set<std::string> kept;
    for (const auto& section : g_OverflowCrossSectionList) kept.insert(section->m_Name);
    int lost = 0;
    std::string example;
    for (const auto& section : sections) {
        if (kept.count(section->m_Name)) continue;
        if (lost++ == 0) example = section->m_Name;
    }
    if (lost > 0 &&
        AfxMessageBox(Format("%s holds %d overflow route cross section%s that this project does not have (\"%s\"%s).  "
                             "Saving the changes removes %s from it.  Do you want to save them anyway?",
                             path.c_str(), lost, lost == 1 ? "" : "s", example.c_str(), lost == 1 ? "" : " and others",
                             lost == 1 ? "it" : "them"),
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;

    PitDataInPlace inPlace(pitFormat, oldPits, families);
    return file.SaveDataBase(path);
}

bool EditOverflowCrossSectionDataBase()
{
    COverflowXSData data;
    data.m_List = &g_OverflowCrossSectionList;
    const std::vector<std::uint8_t> before = CrossSectionRecords(g_OverflowCrossSectionList);
    DialogService().RunDialog("COverflowXS", data);
    // The dialog changes the data base in place: whichever way it was closed, its changes stand. A
    // data base that holds what it held is not changed, whatever the dialog did.
    if (!data.m_Changed || CrossSectionRecords(g_OverflowCrossSectionList) == before) return false;
    if (AfxMessageBox("Do you want to save the overflow route data base changes in Pluvix.db1?  Pluvix.db1 is used "
                      "each time you start a new file.",
                      MB_YESNO | MB_DEFBUTTON2) == IDYES)
        SaveCrossSectionsInDefaultDataBase();
    return true;
}
