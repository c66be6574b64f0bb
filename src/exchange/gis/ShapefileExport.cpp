/*
 * Exports the network as shapefile layers and carries the result columns of an earlier export over
 * into the new tables. RenameResultFields gives the shared descriptors in g_GisFields their result
 * names; ReadExistingShapefileResults uses those names to pick old columns and stores their texts
 * with the container and its elements; WriteShapefileSet then builds each layer in memory and
 * commits the files together. Descriptors and attribute lists are shared state, so the rename
 * comes before the read, and the read before the write. Reading and writing both walk the element
 * chain in order, which ties record numbers to elements.
 */
#include "exchange/gis/ShapefileExport.h"

#include "conveyance/Pipe.h"
#include "exchange/gis/DBField.h"
#include "model/Cadshape.h"
#include "model/Shapelist.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

const char* const kCannotOpenShapefilesMessage =
    "Error:  Cannot open the necessary shapefiles.  They are probably in use by another application (eg ArcView)."
    ".  Please close that application and try again.";

namespace {

// shapelib writes the layers through these hooks into files held in memory; the set puts them in
// place once every layer is complete. The files of the export under way belong to its thread.
struct MemoryFile {
    // Grows as data is written and is moved out into the file set at the end, after the layer's
    // handles are closed.
    std::string bytes;
    // The one read and write offset of the file; it belongs to the file and not to a handle, so
    // opening the same name again moves it for earlier handles too.
    std::size_t position = 0;
};

// The files are held by pointer because shapelib keeps the MemoryFile address as its handle;
// growth of the vector moves the pointers but not the files.
struct MemoryFiles {
    std::vector<std::pair<std::string, std::unique_ptr<MemoryFile>>> files;
    std::vector<std::string> removed;   // companions that shapelib removes (an old code-page file)

    MemoryFile* Find(const std::string& name)
    {
        for (auto& [path, file] : files)
            if (path == name) return file.get();
        return nullptr;
    }
};

// The hooks for opening and removing receive only a name, so they reach the current export's files
// through this pointer. It is null outside an export, and both hooks then report failure.
thread_local MemoryFiles* t_MemoryFiles = nullptr;

MemoryFile* AsFile(SAFile file) { return reinterpret_cast<MemoryFile*>(file); }

// Follows the fopen modes as far as needed: a mode starting with 'w' creates or empties the file,
// while any other mode needs a file already written in this export and gives null otherwise. The
// disk is not consulted.
SAFile MemoryOpen(const char* name, const char* access)
{
    if (!t_MemoryFiles || !name || !access) return nullptr;
    MemoryFile* file = t_MemoryFiles->Find(name);
    if (access[0] == 'w') {
        if (!file) {
            t_MemoryFiles->files.emplace_back(name, std::make_unique<MemoryFile>());
            file = t_MemoryFiles->files.back().second.get();
        }
        file->bytes.clear();
    }
    if (!file) return nullptr;
    file->position = 0;
    return reinterpret_cast<SAFile>(file);
}

// Returns the number of whole items read, as fread does, and 0 at or past the end. The early test
// also keeps the division from a zero size and the subtraction from wrapping round.
SAOffset MemoryRead(void* data, SAOffset size, SAOffset count, SAFile handle)
{
    MemoryFile* file = AsFile(handle);
    if (size == 0 || file->position >= file->bytes.size()) return 0;
    // A partial item at the end is neither copied nor skipped: with 10 bytes left and a size of 4,
    // two items are read and the position advances by 8.
    const SAOffset whole = std::min<SAOffset>(count, (file->bytes.size() - file->position) / size);
    std::memcpy(data, file->bytes.data() + file->position, whole * size);
    file->position += whole * size;
    return whole;
}

SAOffset MemoryWrite(void* data, SAOffset size, SAOffset count, SAFile handle)
{
    MemoryFile* file = AsFile(handle);
    const std::size_t length = size * count;
    // Only growth is needed here, since a write inside the file overwrites in place, as when a
    // header is rewritten. If a seek went past the end, resize fills the gap with zeros.
    if (file->bytes.size() < file->position + length) file->bytes.resize(file->position + length);
    std::memcpy(file->bytes.data() + file->position, data, length);
    file->position += length;
    return count;
}

// The position may land beyond the end; the file does not grow until something is written there,
// and a read from there returns 0.
SAOffset MemorySeek(SAFile handle, SAOffset offset, int whence)
{
    MemoryFile* file = AsFile(handle);
    if (whence == SEEK_SET)
        file->position = offset;
    else if (whence == SEEK_CUR)
        file->position += offset;
    else
        file->position = file->bytes.size() + offset;
    return 0;
}

SAOffset MemoryTell(SAFile handle) { return AsFile(handle)->position; }
int MemoryFlush(SAFile) { return 0; }
// The contents must outlive the handle, because they are collected only after all layers are
// closed.
int MemoryClose(SAFile) { return 0; }

// Drops the memory file and notes the name, but leaves the disk alone. The disk file goes only
// after a successful commit, so a failed export keeps it. A handle still open on the dropped file
// would dangle.
int MemoryRemove(const char* name)
{
    if (!t_MemoryFiles || !name) return -1;
    auto& files = t_MemoryFiles->files;
    std::erase_if(files, [&](const auto& entry) { return entry.first == name; });
    t_MemoryFiles->removed.emplace_back(name);
    return 0;
}

// Library messages are discarded; the export notices a failed creation by the null handle.
void MemoryError(const char*) {}

double MemoryAtof(const char* text) { return std::atof(text); }

SAHooks MemoryHooks()
{
    SAHooks hooks{};
    hooks.FOpen = MemoryOpen;
    hooks.FRead = MemoryRead;
    hooks.FWrite = MemoryWrite;
    hooks.FSeek = MemorySeek;
    hooks.FTell = MemoryTell;
    hooks.FFlush = MemoryFlush;
    hooks.FClose = MemoryClose;
    hooks.Remove = MemoryRemove;
    hooks.Error = MemoryError;
    hooks.Atof = MemoryAtof;
    return hooks;
}

// The memory files of one export for as long as it runs.
class MemoryFilesInUse {
public:
    // One instance at a time per thread: the destructor sets the pointer to null and does not
    // restore an earlier one. Copying is barred because the pointer refers to this object's own
    // member.
    MemoryFilesInUse() { t_MemoryFiles = &m_Files; }
    ~MemoryFilesInUse() { t_MemoryFiles = nullptr; }
    MemoryFilesInUse(const MemoryFilesInUse&) = delete;
    MemoryFilesInUse& operator=(const MemoryFilesInUse&) = delete;
    MemoryFiles& Files() { return m_Files; }

private:
    MemoryFiles m_Files;
};

// The index is not checked, so it must be one of the GisField values.
CDBField& Field(int index) { return g_GisFields[static_cast<std::size_t>(index)]; }

bool IsPipe(const cadshape* e) { return e->m_Kind == kKindPipe; }
bool IsNodeElement(const cadshape* e) { return e->m_IsNode != 0; }
bool IsRoute(const cadshape* e) { return e->m_Kind == kKindOverflowRoute; }
bool IsCatchment(const cadshape* e) { return e->m_Kind == kKindCatchment; }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A result column of an earlier export: its name begins with one of the layer's result prefixes and
// is none of the new result names. Only these are carried over: the layer's own columns ("PLUVIXid"
// holds a "V") are written afresh.
bool IsCarriedOverResult(const std::string& name, std::initializer_list<const char*> prefixes,
                         std::initializer_list<const std::string*> newNames)
{
    // The prefix test respects case, the comparison with the new names does not. With new names
    // "Flow_B" and "V_B", an old "Flow_A" is carried over, while "flow_b" is left out because the
    // new column replaces it.
    bool result = false;
    for (const char* prefix : prefixes) result = result || StartsWith(name, prefix);
    if (!result) return false;
    for (const std::string* newName : newNames)
        if (NamesEqualIgnoringCase(name, *newName)) return false;
    return true;
}

// One layer of ReadExistingShapefileResults: the carried-over columns of the table, then every
// element of the layer's records in chain order, matched by name.
bool ReadLayerResults(shapelist& container, const std::string& path, int list,
                      const std::function<bool(const cadshape*)>& belongs,
                      const std::function<bool(const std::string&)>& carried)
{
    // Opened without hooks, so this reads the earlier export from disk and not the memory files.
    DBFHandle table = DBFOpen(path.c_str(), "rb");
    if (!table) {
        // An export writes no files for a layer without elements, so a missing table is consistent
        // with a network that has none of them.
        for (cadshape* e = container.GetHead(); e; e = e->m_Next)
            if (belongs(e)) return false;
        return true;
    }
    // Columns are appended, so the list should be empty beforehand. On a mismatch, what was added
    // so far stays until ClearImportedAttributes is called.
    auto& fields = container.m_AttributeFields[static_cast<std::size_t>(list)];
    const int columns = DBFGetFieldCount(table);
    for (int j = 0; j < columns; ++j) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(table, j, name, &width, &decimals);
        if (!carried(name)) continue;
        auto* field = new CDBField(name, width);
        // For now this is the column's index in the old table, used below to read its texts;
        // AddLayerColumns later replaces it with the index in the new table.
        field->m_Column = j;
        fields.AddTail(field);
    }
    const CDBField& nameField = Field(GisField::Name);
    const int records = DBFGetRecordCount(table);
    int i = 0;
    bool consistent = true;
    for (cadshape* e = container.GetHead(); e && consistent; e = e->m_Next) {
        if (!belongs(e)) continue;
        std::string recordName;
        // Fewer records than elements, or a table too narrow to hold the name column, counts as a
        // mismatch.
        if (i >= records || nameField.m_Column < 0 || nameField.m_Column >= columns) {
            consistent = false;
            break;
        }
        // The table text is Windows-1252 and the element names are UTF-8, so it is converted
        // before the exact comparison.
        recordName = Windows1252ToUtf8(DBFReadStringAttribute(table, i, nameField.m_Column));
        if (recordName != e->m_Name) {
            consistent = false;
            break;
        }
        POSITION pos = fields.GetHeadPosition();
        while (pos) {
            const CDBField* field = fields.GetNext(pos);
            // One text per carried column, in the order of the column list; that shared order is
            // the only link between a text and its column.
            e->m_ImportedAttributes.AddTail(
                new std::string(Windows1252ToUtf8(DBFReadStringAttribute(table, i, field->m_Column))));
        }
        // Counts only elements of this layer, so the record index stays in step although the chain
        // mixes all kinds.
        ++i;
    }
    DBFClose(table);
    return consistent;
}

// Adds the layer's columns: its own, then (with results) the carried-over ones numbered from
// firstCarried, then its result columns numbered after them.
void AddLayerColumns(DBFHandle table, std::initializer_list<int> own, shapelist& container, int list,
                     int firstCarried, std::initializer_list<int> results, bool withResults)
{
    // The own columns come first, so firstCarried must equal their number; a column added to a
    // layer's list needs that argument raised as well.
    for (int index : own) Field(index).AddToDbf(table);
    if (!withResults) return;
    // For pipes, with 11 own columns and two carried over, the carried ones get 11 and 12, the
    // maximum flow 13 and the maximum velocity 14.
    int column = firstCarried;
    if (list >= 0) {
        auto& fields = container.m_AttributeFields[static_cast<std::size_t>(list)];
        POSITION pos = fields.GetHeadPosition();
        while (pos) {
            CDBField* field = fields.GetNext(pos);
            field->m_Column = column++;
            field->AddToDbf(table);
        }
    }
    for (int index : results) {
        Field(index).m_Column = column++;
        Field(index).AddToDbf(table);
    }
}

// What distinguishes one layer from another, so that a single loop can write them all: which
// elements belong, the columns of the table, and how an element becomes records.
struct Layer {
    const char* suffix;
    int shapeType;
    std::function<bool(const cadshape*)> belongs;
    std::function<void(SHPHandle, DBFHandle)> addColumns;
    std::function<void(cadshape*, SHPHandle, DBFHandle)> write;
};

} // namespace

// Changes the global descriptors and returns copies of the names. The suffix "Q10" gives
// "Flow_Q10" for pipes, routes and catchments alike, which does not clash because each has its own
// table.
ShapefileResultNames RenameResultFields(const std::string& suffix)
{
    ShapefileResultNames names;
    names.pipeFlow = Field(GisField::PipeMaxFlow).m_Name = "Flow_" + suffix;
    names.pipeVelocity = Field(GisField::PipeMaxVelocity).m_Name = "V_" + suffix;
    names.nodeHgl = Field(GisField::NodeMaxHgl).m_Name = "HGL_" + suffix;
    names.routeFlow = Field(GisField::RouteMaxFlow).m_Name = "Flow_" + suffix;
    names.routeVelocity = Field(GisField::RouteMaxVelocity).m_Name = "V_" + suffix;
    names.routeDepthVelocity = Field(GisField::RouteMaxDepthVelocity).m_Name = "DxV_" + suffix;
    names.catchmentFlow = Field(GisField::CatchmentMaxFlow).m_Name = "Flow_" + suffix;
    return names;
}

std::string ShapefileSetBaseName(const std::string& chosenPath)
{
    // A path shorter than four characters gives an empty base. The extension itself is not
    // checked.
    std::string base = chosenPath.size() >= 4 ? chosenPath.substr(0, chosenPath.size() - 4) : std::string();
    const std::size_t slash = base.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // From the last character down to the file name's second one.
    for (std::size_t i = base.size(); i-- > nameStart + 1;) {
        // Only the last underscore counts: "/jobs/a_b/MyJob_Pipes" becomes "/jobs/a_b/MyJob", but
        // "My_Job" becomes "My". A name such as "_Pipes" stays whole, since its first character is
        // not examined.
        if (base[i] == '_') {
            base.resize(i);
            break;
        }
    }
    return base;
}

// Stops at the first layer that does not match, leaving the layers before it filled in. Survey
// points and service crossings have no result columns and are not read.
bool ReadExistingShapefileResults(shapelist& container, const std::string& base, const ShapefileResultNames& names)
{
    if (!ReadLayerResults(container, base + "_Pipes.dbf", shapelist::kPipeAttributeFields, IsPipe,
                          [&](const std::string& name) {
                              return IsCarriedOverResult(name, {"Flow_", "V_"}, {&names.pipeFlow, &names.pipeVelocity});
                          }))
        return false;
    if (!ReadLayerResults(container, base + "_Nodes.dbf", shapelist::kNodeAttributeFields, IsNodeElement,
                          [&](const std::string& name) { return IsCarriedOverResult(name, {"HGL_"}, {&names.nodeHgl}); }))
        return false;
    if (!ReadLayerResults(container, base + "_OverflowRoutes.dbf", shapelist::kRouteAttributeFields, IsRoute,
                          [&](const std::string& name) {
                              return IsCarriedOverResult(name, {"Flow_", "V_", "DxV_"},
                                                         {&names.routeFlow, &names.routeVelocity, &names.routeDepthVelocity});
                          }))
        return false;
    return ReadLayerResults(container, base + "_Catchments.dbf", shapelist::kCatchmentAttributeFields, IsCatchment,
                            [&](const std::string& name) {
                                return IsCarriedOverResult(name, {"Flow_"}, {&names.catchmentFlow});
                            });
}

void ClearImportedAttributes(shapelist& container)
{
    // Columns and texts are emptied together, since they are matched by position. The lists own
    // their entries, so these are deleted as well.
    for (auto& fields : container.m_AttributeFields) fields.DeleteAllAndClear();
    for (cadshape* e = container.GetHead(); e; e = e->m_Next) e->m_ImportedAttributes.DeleteAllAndClear();
}

// Works in two stages: all layers are built in memory, then the file set is committed. Until the
// commit nothing on disk is touched, so a failure while building needs no undoing.
bool WriteShapefileSet(shapelist& container, const std::string& base, bool withResults, std::string& failedPath,
                       std::string& unfitValues, FileResult* result)
{
    using namespace GisField;
    MemoryFilesInUse memory;
    SAHooks hooks = MemoryHooks();
    CDBFieldUnfitValues unfit;
    // Each element appends its shape and writes its row at the next record, which is the record
    // index that appending the shape gives.
    auto writeElement = [](cadshape* e, SHPHandle shp, DBFHandle dbf) {
        e->WriteShapefileRecord(shp, dbf, DBFGetRecordCount(dbf));
    };
    // The order here is the order of writing. Survey and service layers select pipes, so their
    // files are created as soon as the network has a pipe, even one that has no such points.
    const std::vector<Layer> layers = {
        {"_Pipes", SHPT_ARC, IsPipe,
         [&](SHPHandle, DBFHandle dbf) {
             AddLayerColumns(dbf,
                             {Name, PluvixId, PipeLength, PipeUpstreamInvert, PipeDownstreamInvert, PipeSlope, PipeType,
                              PipeNominalDiameter, PipeRoughness, PipeStatus, PipeCount},
                             container, shapelist::kPipeAttributeFields, 11, {PipeMaxFlow, PipeMaxVelocity}, withResults);
         },
         writeElement},
        {"_Nodes", SHPT_POINT, IsNodeElement,
         [&](SHPHandle, DBFHandle dbf) {
             AddLayerColumns(dbf,
                             {Name, PluvixId, NodeType, NodeFamily, NodeSize, NodePondingVolume, NodeKu, NodeSurfaceLevel,
                              NodePondDepth, NodeBaseFlow, NodeBlockage, NodeBoltedLid},
                             container, shapelist::kNodeAttributeFields, 12, {NodeMaxHgl}, withResults);
         },
         writeElement},
        {"_Survey", SHPT_POINT, IsPipe,
         [&](SHPHandle, DBFHandle dbf) { AddLayerColumns(dbf, {SurveyLevel}, container, -1, 0, {}, false); },
         [](cadshape* e, SHPHandle shp, DBFHandle dbf) { static_cast<CPipe*>(e)->WriteSurveyShapefileRecords(shp, dbf); }},
        {"_Services", SHPT_POINT, IsPipe,
         [&](SHPHandle, DBFHandle dbf) {
             // List -1 and no results: this layer has neither carried-over nor result columns.
             AddLayerColumns(dbf, {ServiceBottomLevel, ServiceHeight}, container, -1, 0, {}, false);
         },
         [](cadshape* e, SHPHandle shp, DBFHandle dbf) {
             static_cast<CPipe*>(e)->WriteServicesShapefileRecords(shp, dbf);
         }},
        {"_OverflowRoutes", SHPT_ARC, IsRoute,
         [&](SHPHandle, DBFHandle dbf) {
             AddLayerColumns(dbf,
                             {Name, PluvixId, RouteTravelTime, RouteSpillLevel, RouteCrestLength, RouteWeirCoefficient,
                              RouteCrossSection, RouteSafeDepthMajor, RouteSafeDepthMinor, RouteSafeDepthVelocity,
                              RouteSlope, RouteDownstreamAreaPercent, RouteUpstreamInvert, RouteDownstreamInvert,
                              RouteLength},
                             container, shapelist::kRouteAttributeFields, 15,
                             {RouteMaxFlow, RouteMaxVelocity, RouteMaxDepthVelocity}, withResults);
         },
         writeElement},
        {"_Catchments", SHPT_POINT, IsCatchment,
         [&](SHPHandle, DBFHandle dbf) {
             AddLayerColumns(dbf,
                             {Name, PluvixId, CatchmentArea, CatchmentPavedPercent, CatchmentGrassedPercent,
                              CatchmentSupplementaryPercent, CatchmentPavedTime, CatchmentGrassedTime,
                              CatchmentSupplementaryTime, CatchmentPavedLength, CatchmentGrassedLength,
                              CatchmentSupplementaryLength, CatchmentPavedSlope, CatchmentGrassedSlope,
                              CatchmentSupplementarySlope, CatchmentPavedRoughness, CatchmentGrassedRoughness,
                              CatchmentSupplementaryRoughness, CatchmentLagTime, CatchmentLagFactor,
                              CatchmentGutterLength, CatchmentGutterSlope, CatchmentGutterFlowFactor},
                             container, shapelist::kCatchmentAttributeFields, 23, {CatchmentMaxFlow}, withResults);
         },
         writeElement},
    };

    bool written = true;
    for (const Layer& layer : layers) {
        SHPHandle shp = nullptr;
        DBFHandle dbf = nullptr;
        const std::string name = base + layer.suffix;
        for (cadshape* e = container.GetHead(); e; e = e->m_Next) {
            if (!layer.belongs(e)) continue;
            // Creation waits for the first element that belongs, which is why a layer without
            // elements makes no files.
            if (!shp) {
                shp = SHPCreateLL(name.c_str(), layer.shapeType, &hooks);
                dbf = DBFCreateLL((name + ".dbf").c_str(), "LDID/87", &hooks);
                // Either handle may have been created without the other, so each is closed on its
                // own before giving up.
                if (!shp || !dbf) {
                    if (shp) SHPClose(shp);
                    if (dbf) DBFClose(dbf);
                    failedPath = name;
                    written = false;
                    break;
                }
                // Columns are added once, before the first record, so that every row finds its
                // fields.
                layer.addColumns(shp, dbf);
            }
            layer.write(e, shp, dbf);
        }
        if (!written) break;
        // Closing lets shapelib write out its pending records and headers, so the memory files are
        // complete only after this.
        if (shp) SHPClose(shp);
        if (dbf) DBFClose(dbf);
    }
    // Taken before the outcome is tested, so the caller gets the list on failure too.
    unfitValues = unfit.Lines();
    if (!written) {
        if (result) *result = {FileResult::writeFailed, ENOMEM};
        return false;
    }
    // Every layer complete: the files take their places together.
    CSafeFileSet files;
    // Moving the bytes out leaves the entries in place, and the Find below still relies on them to
    // tell which names were written.
    for (auto& [path, file] : memory.Files().files) files.Add(path, std::move(file->bytes));
    if (!files.Commit()) {
        failedPath = files.FailedPath();
        if (result) *result = files.Result();
        return false;
    }
    // Runs only after a successful commit. A name that was removed and then written again is now
    // one of the new files and must stay.
    for (const std::string& path : memory.Files().removed)
        if (!memory.Files().Find(path)) std::remove(path.c_str());
    return true;
}
