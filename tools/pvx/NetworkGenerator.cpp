/*
 * Fills a shape list with a repeatable grid of plain nodes and passes the list through an
 * in-memory archive, with the same Serialize call for storing and loading.
 */
#include "NetworkGenerator.h"

#include "app/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Text.h"

#include <utility>

void GenerateNetwork(shapelist& list, int count)
{
    constexpr int kColumns = 200;
    constexpr double kSpacing = 30.0;
    for (int i = 0; i < count; ++i) {
        auto* node = new Node();
        node->SetName(Format("N%d", i + 1));
        // Rows hold 200 nodes: i = 201 falls in column 1 of row 1, at (80, 80).
        node->m_X = 50.0 + kSpacing * (i % kColumns);
        node->m_Y = 50.0 + kSpacing * (i / kColumns);
        node->m_SurfaceLevelText = Format("%.2f", 100.0 - 0.01 * i);
        node->m_BaseFlow = static_cast<float>(i % 7) * 0.001f;
        if (i % 10 == 0) node->m_Comments = Format("Generated junction %d", i + 1);
        list.AddShape(node);
    }
}

std::vector<std::uint8_t> WriteNetworkSection(shapelist& list)
{
    CArchive ar(CArchive::store);
    list.Serialize(ar);
    return ar.GetBytes();
}

void ReadNetworkSection(shapelist& list, std::vector<std::uint8_t> bytes, const std::string& fileName)
{
    // Set before Serialize runs, and left at this value after the call.
    g_FileVersion = kGeneratedNetworkVersion;
    CArchive ar(std::move(bytes), fileName);
    list.Serialize(ar);
}
