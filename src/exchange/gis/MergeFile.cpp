// The merge file: its export and its import into the open project.

#include "exchange/gis/MergeFile.h"
#include "exchange/gis/FileChoiceHelpers.h"

#include "app/Globals.h"
#include "app/ImportedNumbers.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/Cadshape.h"
#include "model/ElementKinds.h"
#include "model/ElementRecord.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// The kinds a merge file holds; any other code means the file is damaged.
bool IsMergedKind(int kind)
{
    // WriteMergeFile writes the kind of each element without consulting this list, so a new kind
    // must be added here as well. Otherwise a file that contains it exports normally and is
    // refused as damaged on import.
    switch (kind) {
    case kKindNode: case kKindPipe: case kKindChannel: case kKindIrregularChannel: case kKindOverflowRoute:
    case kKindBridge: case kKindCulvert: case kKindPit: case kKindDetentionBasin: case kKindCatchment:
    case kKindMultiChannel: case kKindHeadwall: case kKindPump: case kKindHydroBrake: case kKindOrifice:
    case kKindWeir:
        return true;
    default:
        return false;
    }
}

// The type and size names of a pipe; empty when it has none.
void PipeDataBaseNames(const CPipe& pipe, std::string& typeName, std::string& sizeName)
{
    typeName.clear();
    sizeName.clear();
    // An index outside the list, such as -1, leaves both names empty. A valid type whose size
    // index finds nothing leaves only the size name empty.
    if (pipe.m_TypeIndex < 0 || pipe.m_TypeIndex >= g_PipeTypeList.GetTypeCount()) return;
    const CPipeType* type = g_PipeTypeList.GetPipeType(pipe.m_TypeIndex);
    if (!type) return;
    typeName = type->m_Name;
    if (const CPipeSize* size = type->GetSize(pipe.m_SizeIndex)) sizeName = size->m_NominalSize;
}

// The pit family at a position of the project's list, or null when the position is outside the
// list or its slot holds no family. Callers must test the result, since family indexes read from a
// merge file may have no counterpart here.
const CPitFamily* PitFamilyAt(int index)
{
    if (index < 0 || index >= static_cast<int>(g_PitFamilyList.size())) return nullptr;
    return g_PitFamilyList[static_cast<std::size_t>(index)].get();
}

// The suggested name of the file: the main window's title up to its first blank or hyphen, then up
// to its first full stop, and ".mrg".
std::string SuggestedMergeFileName(const std::string& windowTitle)
{
    // For the title "Creek.v2 North - PLUVIX" the first cut gives "Creek.v2", the second "Creek",
    // and the result is "Creek.mrg". A title without any of these separators is kept whole,
    // because substr takes npos as "to the end".
    std::string name = windowTitle.substr(0, windowTitle.find_first_of(" -"));
    name = name.substr(0, name.find('.'));
    return name + ".mrg";
}

// Keeps the refusal of one data-base check apart from the archive's own errors.
// A position of the file beyond the range of a drawing (app/ImportedNumbers.h).
std::string OutOfRangeMessage(const std::string& path, const std::string& element, double value)
{
    return Format("ERROR: %s holds the position %g for %s, which is out of range.  The file was not merged.",
                  path.c_str(), value, element.c_str());
}

// Thrown by ReadMergeFile when the data bases of file and project do not fit together. Its handler
// adds the spreadsheet hint to the message; refusals for other reasons go straight to the refuse
// lambda and carry no hint.
struct MergeRefusal {
    std::string message;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Export

unsigned CVessaDoc::ExportMergeFile()
{
    const std::optional<std::string> path =
        ChooseExchangeFile(false, kMergeFileFilter, "mrg", SuggestedMergeFileName(GetTitle() + " - PLUVIX"));
    if (!path) return 0;
    if (!WriteMergeFile(*path)) AfxMessageBox(Format("ERROR:  Cannot write to %s", path->c_str()), MB_OK | MB_ICONERROR);
    return 0;
}

// The order of the writes is the file format: ReadMergeFile takes the values back one by one in
// the same order, with nothing in between to resynchronise on. A value added, dropped or moved
// here needs the same change there.
bool CVessaDoc::WriteMergeFile(const std::string& path)
{
    CArchive ar(CArchive::store, path);
    ar << kMergeFileHeading;
    // The casts fix each count at four bytes whatever type the list returns, which is what ReadInt
    // takes back.
    ar << std::int32_t(g_PipeTypeList.GetTypeCount());
    for (int i = 0; i < g_PipeTypeList.GetTypeCount(); ++i)
        ar << std::int32_t(g_PipeTypeList.GetPipeType(i)->GetSizeCount());
    if (g_PitDataFormat >= 1) {
        ar << std::int32_t(g_PitFamilyList.size());
        // An empty slot is written as a family of 0 sizes, so that the number of size counts still
        // equals the family count written before them.
        for (const auto& family : g_PitFamilyList) ar << std::int32_t(family ? family->GetSizeCount() : 0);
    } else {
        ar << std::int32_t(g_OldPitTypeList.size());
    }
    ar << std::int32_t(g_OverflowCrossSectionList.size());
    ar << kMergeFileVersion;

    // The count precedes the list in the file, so the nodes are counted in a pass of their own.
    // Both loops must use the same m_IsNode test, or the reader would run past the list or stop
    // short of its end.
    std::int32_t nodes = 0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_IsNode) ++nodes;
    ar << nodes;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (!e->m_IsNode) continue;
        ar << e->m_Name;
        ar << e->m_X << e->m_Y;
    }

    // The reader takes exactly this many entries, so the count must agree with the number of
    // elements the loop below visits.
    ar << std::int32_t(g_ShapeList->CountElements());
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        ar << std::int32_t(e->m_Kind);
        e->Serialize(ar);
        if (e->m_Kind == kKindOverflowRoute) {
            const auto* route = dynamic_cast<const COverflowRoute*>(e);
            // The record refers to its data-base entry by a number that has meaning only in this
            // project. The name written after it lets the importer find out whether that number
            // means the same entry over there.
            const CCrossSection* section = route ? route->FindCrossSection() : nullptr;
            ar << (section ? section->m_Name : std::string());
        } else if (e->m_Kind == kKindPit) {
            std::string familyName, sizeName;
            const auto* pit = dynamic_cast<const CPit*>(e);
            if (pit && g_PitDataFormat >= 1) {
                if (const CPitFamily* family = PitFamilyAt(pit->m_FamilyIndex)) {
                    familyName = family->m_Name;
                    if (const CPitSize* size = family->GetSize(pit->m_SizeIndex)) sizeName = size->m_Name;
                }
            }
            // Both names are written even when empty, as they are with the old pit data format,
            // because the reader takes two strings after every pit record.
            ar << familyName << sizeName;
        } else if (e->m_Kind == kKindPipe) {
            std::string typeName, sizeName;
            if (const auto* pipe = dynamic_cast<const CPipe*>(e)) PipeDataBaseNames(*pipe, typeName, sizeName);
            ar << typeName << sizeName;
        }
    }
    SerializeBackgroundShapes(ar);
    return static_cast<bool>(ar.WriteToFile(path));
}

// ---------------------------------------------------------------------------------------------
// Import

unsigned CVessaDoc::ImportMergeFile()
{
    // The question is asked only when there are unsaved changes, and No leaves before anything is
    // touched. After this point the results are cleared in every case, even when the file choice
    // is cancelled or the merge is refused.
    if (IsModified() && AfxMessageBox(kMergeSaveFirstMessage, MB_YESNO) == IDNO) return 0;
    const std::optional<std::string> path = ChooseExchangeFile(true, kMergeFileFilter, "mrg", "*.mrg");
    if (!path) return kViewClearResults;
    return ReadMergeFile(*path) | kViewClearResults;
}

// Works in two stages. The first reads the data-base sizes, the version and the node list, and
// checks them against the project; the second zooms the project, then reads, adds and places the
// elements and the background. Returns 0 on failure and the view flags for a full redraw on
// success.
unsigned CVessaDoc::ReadMergeFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return 0;
    CArchive ar(std::move(bytes), path);
    g_LoadAborted = 0;

    // Everything up to the fit only reads the file: a refusal there leaves the project untouched.
    std::vector<std::uint8_t> before;
    bool touched = false;
    // The common way out for failures once the file is loaded. It restores the project only if the
    // second stage has begun, and an empty message ends the merge without a message box.
    auto refuse = [&](const std::string& message) -> unsigned {
        if (touched) RestoreProjectCopy(before);
        g_LoadAborted = 0;
        if (!message.empty()) AfxMessageBox(message, MB_OK | MB_ICONERROR);
        return 0;
    };

    try {
        // A file of another kind may not even hold a string where the heading stands.
        std::string heading;
        try {
            heading = ar.ReadString();
        } catch (const CArchiveException&) {
            heading.clear();
        }
        if (heading != kMergeFileHeading) return refuse(kMergeNotValidMessage);

        // The data bases must match, since elements refer to their entries by position.
        const std::int32_t pipeTypes = ar.ReadInt();
        if (pipeTypes < 0) ar.ThrowError(CArchiveException::generic, Format("%d pipe types", pipeTypes));
        ar.CheckCount(static_cast<std::uint64_t>(pipeTypes), 4);
        // The project may have more pipe types than the file, but those at the same positions must
        // have equal size counts. A file with sizes 3, 5 fits a project with 3, 5, 8 and not one
        // with 3, 6.
        bool pipesMatch = g_PipeTypeList.GetTypeCount() >= pipeTypes;
        for (std::int32_t i = 0; i < pipeTypes; ++i) {
            const std::int32_t sizes = ar.ReadInt();
            // Testing pipesMatch first also guards the index: with fewer types in the project than
            // in the file it is false from the start, so GetPipeType is not asked for a position
            // beyond the list.
            if (pipesMatch && g_PipeTypeList.GetPipeType(i)->GetSizeCount() != sizes) pipesMatch = false;
        }
        if (!pipesMatch) throw MergeRefusal{kMergePipeDataBaseMessage};

        const std::int32_t pitCount = ar.ReadInt();
        if (g_PitDataFormat >= 1) {
            if (pitCount < 0) ar.ThrowError(CArchiveException::generic, Format("%d pit families", pitCount));
            ar.CheckCount(static_cast<std::uint64_t>(pitCount), 4);
            if (static_cast<std::int32_t>(g_PitFamilyList.size()) < pitCount)
                throw MergeRefusal{kMergePitFamilyCountMessage};
            std::string shortFamily;
            bool pitsMatch = true;
            for (std::int32_t i = 0; i < pitCount; ++i) {
                const std::int32_t sizes = ar.ReadInt();
                const CPitFamily* family = PitFamilyAt(i);
                // Pit families are compared more loosely than pipe types: a family here may have
                // more sizes than in the file, but not fewer. With file counts 4, 2 a project with
                // 4, 3 passes, and one with 4, 1 is refused. Only the first family that falls
                // short is named.
                if (pitsMatch && (!family || family->GetSizeCount() < sizes)) {
                    pitsMatch = false;
                    shortFamily = family ? family->m_Name : std::string();
                }
            }
            if (!pitsMatch) throw MergeRefusal{Format(kMergePitSizeCountMessage, shortFamily.c_str())};
        } else if (static_cast<std::int32_t>(g_OldPitTypeList.size()) != pitCount) {
            throw MergeRefusal{kMergeOldPitDataBaseMessage};
        }

        const std::int32_t sections = ar.ReadInt();
        const auto projectSections = static_cast<std::int32_t>(g_OverflowCrossSectionList.size());
        // A project with cross-sections needs at least as many as the file; a project with none
        // accepts only a file with none.
        if (projectSections > 0 ? projectSections < sections : sections != 0)
            throw MergeRefusal{kMergeCrossSectionMessage};

        g_FileVersion = ar.ReadString();
        if (VersionNumber(g_FileVersion) < kOldestMergeFileVersion) return refuse(kMergeOldVersionMessage);

        // The join nodes: the two nodes of the open network that a node of the file names exactly.
        const std::int32_t fileNodes = ar.ReadInt();
        if (fileNodes < 0) ar.ThrowError(CArchiveException::generic, Format("%d nodes", fileNodes));
        ar.CheckCount(static_cast<std::uint64_t>(fileNodes), 20);
        int matches = 0;
        cadshape* nodeA = nullptr;
        cadshape* nodeB = nullptr;
        double ax = 0, ay = 0, bx = 0, by = 0;
        for (std::int32_t i = 0; i < fileNodes; ++i) {
            const std::string name = ar.ReadString();
            const double x = ar.ReadDouble();
            const double y = ar.ReadDouble();
            if (!IsImportableNumber(x) || !IsImportableNumber(y))
                return refuse(OutOfRangeMessage(path, name, IsImportableNumber(x) ? y : x));
            // The search does not stop at a hit, so two project nodes of the same name count as
            // two matches. If the intended pair is joined by an "Outlet" present on both sides,
            // the total is 3 and the merge is refused.
            for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
                if (!e->m_IsNode || e->m_Name != name) continue;
                ++matches;
                if (matches == 1) {
                    nodeA = e;
                    ax = x;
                    ay = y;
                } else if (matches == 2) {
                    nodeB = e;
                    bx = x;
                    by = y;
                }
            }
        }
        // Past this test nodeA and nodeB are both set, which the code below relies on when it
        // dereferences them.
        if (matches != 2) {
            std::string message = Format(kMergeJoinCountMessage, matches);
            if (matches > 2) message += kMergeUnintendedMatchesMessage;
            return refuse(message);
        }
        // Join nodes on one point, here or in the file, give no scale to fit by.
        const double fileDistance2 = (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
        const double drawingDistance2 = (nodeA->m_X - nodeB->m_X) * (nodeA->m_X - nodeB->m_X) +
                                        (nodeA->m_Y - nodeB->m_Y) * (nodeA->m_Y - nodeB->m_Y);
        // The negated comparison also catches a distance that is not a number, which would pass a
        // plain test for equality with zero. It keeps the scale factor from dividing by zero.
        if (!(fileDistance2 > 0.0) || !(drawingDistance2 > 0.0)) {
            const bool inFile = !(fileDistance2 > 0.0);
            return refuse(Format(kMergeCoincidentJoinMessage, nodeA->m_Name.c_str(), nodeB->m_Name.c_str(),
                                 inFile ? "in the merge file" : "in this drawing"));
        }

        // The open network at the file's scale must stay within the range of positions too.
        double extent = 0.0;
        // The largest absolute coordinate in the project stands for the whole network. With a
        // factor of 2 and a furthest coordinate of 5000, 10000 must still be in range.
        for (const cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            extent = std::max({extent, std::fabs(e->m_X), std::fabs(e->m_Y)});
        if (!IsImportableNumber(std::sqrt(fileDistance2 / drawingDistance2) * extent))
            return refuse(OutOfRangeMessage(path, nodeA->m_Name, std::sqrt(fileDistance2)));

        // From here the project changes: a failure puts it back as it was.
        before = KeepProjectCopy();
        touched = true;

        // Fit: the open network is zoomed to the file's scale, then the file's part is moved onto A
        // and turned about it so that its b falls on B.
        double factor = std::sqrt(fileDistance2 / drawingDistance2);
        g_ShapeList->ZoomBy(nullptr, this, factor, 1);
        // The shift must be taken after ZoomBy, because the zoom changes the position of A. The
        // same holds for the centre below.
        const double dx = nodeA->m_X - ax;
        const double dy = nodeA->m_Y - ay;
        // The angle is the direction from B to A in the drawing minus that in the file. With a (0,
        // 0) and b (0, 100) in the file it is -90 degrees there; with B to the right of A in the
        // drawing it is 180 degrees here. The difference of 270 degrees turns the file's upward
        // line to the right.
        const double angle = std::atan2(nodeA->m_Y - nodeB->m_Y, nodeA->m_X - nodeB->m_X) - std::atan2(ay - by, ax - bx);
        const double centreX = nodeA->m_X;
        const double centreY = nodeA->m_Y;
        const std::string nameA = nodeA->m_Name;
        const std::string nameB = nodeB->m_Name;

        const std::int32_t count = ar.ReadInt();
        if (count < 0) ar.ThrowError(CArchiveException::generic, Format("a network of %d elements", count));
        ar.CheckCount(static_cast<std::uint64_t>(count), 4);
        for (std::int32_t entry = 0; entry < count; ++entry) {
            const std::int32_t kind = ar.ReadInt();
            if (!IsMergedKind(kind))
                ar.ThrowError(CArchiveException::badClass, Format("an element of the unknown kind %d", kind));
            // The unique_ptr owns the element until it is added, so one that is skipped, refused
            // or overtaken by an exception is freed.
            std::unique_ptr<cadshape> element = ReadElementRecord(ar, kind);
            if (!IsImportableNumber(element->m_X) || !IsImportableNumber(element->m_Y))
                return refuse(OutOfRangeMessage(path, element->m_Name,
                                                IsImportableNumber(element->m_X) ? element->m_Y : element->m_X));

            bool add = true;
            // The project's own A and B take the place of the file's join nodes. The names that
            // follow the record must still be read for an element that is left out, or the next
            // entry would start at the wrong byte.
            if (element->m_IsNode && (element->m_Name == nameA || element->m_Name == nameB)) add = false;
            if (kind == kKindOverflowRoute) {
                const std::string sectionName = ar.ReadString();
                if (auto* route = dynamic_cast<COverflowRoute*>(element.get())) {
                    const CCrossSection* section = route->FindCrossSection();
                    // The number in the record may find another section here. If it finds "Road"
                    // while the file says "Swale", the route takes the m_Id of the first section
                    // named "Swale", or keeps -1 when there is none.
                    if ((section ? section->m_Name : std::string()) != sectionName) {
                        route->m_SectionId = -1;
                        for (const auto& candidate : g_OverflowCrossSectionList) {
                            if (candidate && candidate->m_Name == sectionName) {
                                route->m_SectionId = candidate->m_Id;
                                break;
                            }
                        }
                    }
                }
            } else if (kind == kKindPit) {
                const std::string familyName = ar.ReadString();
                const std::string sizeName = ar.ReadString();
                auto* pit = dynamic_cast<CPit*>(element.get());
                if (pit && g_PitDataFormat >= 1) {
                    const CPitFamily* family = PitFamilyAt(pit->m_FamilyIndex);
                    // A pit whose index finds no family here, or a family without sizes, is not
                    // added. With a family of another name the pit is added but loses family and
                    // size; with only the size differing it keeps the family.
                    if (!family || family->GetSizeCount() == 0) {
                        add = false;
                    } else if (family->m_Name != familyName) {
                        pit->m_FamilyIndex = -1;
                        pit->m_SizeIndex = -1;
                    } else {
                        const CPitSize* size = family->GetSize(pit->m_SizeIndex);
                        if (!size || size->m_Name != sizeName) pit->m_SizeIndex = -1;
                    }
                }
            } else if (kind == kKindPipe) {
                const std::string typeName = ar.ReadString();
                const std::string sizeName = ar.ReadString();
                if (auto* pipe = dynamic_cast<CPipe*>(element.get())) {
                    const bool typeHere = pipe->m_TypeIndex >= 0 && pipe->m_TypeIndex < g_PipeTypeList.GetTypeCount();
                    const CPipeType* type = typeHere ? g_PipeTypeList.GetPipeType(pipe->m_TypeIndex) : nullptr;
                    // Unlike a cross-section, a pipe type is not searched for by name: it must
                    // stand at the same position under the same name. The size index counts within
                    // its type, so losing the type clears both. The pipe itself is still added.
                    if (type && type->m_Name == typeName) {
                        const CPipeSize* size = type->GetSize(pipe->m_SizeIndex);
                        if (!size || size->m_NominalSize != sizeName) pipe->m_SizeIndex = -1;
                    } else {
                        pipe->m_TypeIndex = -1;
                        pipe->m_SizeIndex = -1;
                    }
                }
            }
            if (add) {
                // Ownership is given up before the element goes into the project's list; the plain
                // pointer is kept only to place it.
                cadshape* added = element.release();
                g_ShapeList->AddShape(added);
                added->MoveAndRotate(centreX, centreY, dx, dy, angle, this);
            }
            // A stop while the elements are read ends the merge with the project as it was.
            if (g_LoadAborted) return refuse("");
        }

        // The background drawing of the file joins the project's, placed as the elements were.
        const std::size_t shapesBefore = static_cast<std::size_t>(g_BackgroundShapes.GetCount());
        SerializeBackgroundShapes(ar);
        std::size_t index = 0;
        for (CBkgShape* shape : g_BackgroundShapes) {
            // The file's shapes are expected behind the project's own. With 3 shapes before and 5
            // after, positions 0 to 2 are skipped and 3 and 4 are moved. The counter advances for
            // null entries too, which keeps it in step with GetCount.
            if (index++ < shapesBefore || !shape) continue;
            shape->MoveAndRotate(centreX, centreY, dx, dy, angle, this);
        }
    } catch (const MergeRefusal& refusal) {
        return refuse(refusal.message + kMergeHintMessage);
    } catch (const CArchiveException& error) {
        return refuse(error.what());
    } catch (const std::bad_alloc&) {
        // An impossible length in a damaged file can show up as a failed allocation, so it is
        // reported as an archive error. This handler and the archive's own must come before the
        // one for std::exception, which would otherwise take bad_alloc first.
        return refuse(CArchiveException(CArchiveException::generic, path).what());
    } catch (const std::exception&) {
        // A record that found its own data impossible: the file is damaged.
        return refuse(CArchiveException(CArchiveException::generic, path).what());
    }

    // Reconnecting waits until the whole file is in, because an element may come earlier in
    // container order than the ones it connects to.
    g_ShapeList->ReconnectNetwork(nullptr, 1);
    SetModifiedFlag(true);
    return kViewUpdateCompleteFlags | kViewTrimDrawingEdges | kViewRedrawNow;
}
