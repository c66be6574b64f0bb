#pragma once
// Shared set-up of the pump and flow-control link tests: fresh project globals, the current format
// version, scripted services, and the record helpers.

#include "support/TestSupport.h"
#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "overflow/Pump.h"
#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class FlowControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_BasicModelAvailable = 1;
    }
    void TearDown() override { g_FileVersion = kCurrentVersion; }

    static constexpr const char* kCurrentVersion = "2020.05";

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

// The element's whole record.
inline Bytes WriteRecord(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// A new element of the kind read from the bytes as a file of the version holds them; the record
// must use every byte.
inline std::unique_ptr<cadshape> ReadRecord(int kind, const Bytes& bytes, const char* version)
{
    g_FileVersion = version;
    std::unique_ptr<cadshape> element = CreateElementOfKind(kind);
    CArchive ar(bytes, "net.pvx");
    element->Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u) << "kind " << kind << " at " << version;
    return element;
}

// The own part of a device's record (what follows the route's record), written alone.
template <class Device>
Bytes WriteOwnPart(Device& device)
{
    CArchive ar(CArchive::store);
    device.SerializeOwnPart(ar);
    return ar.GetBytes();
}

// Reads a device's own part from the bytes as a file of the version holds them; every byte is used.
template <class Device>
void ReadOwnPart(Device& device, const Bytes& bytes, const char* version)
{
    g_FileVersion = version;
    CArchive ar(bytes, "net.pvx");
    device.SerializeOwnPart(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u) << version;
}

// True when the record ends with the bytes.
inline bool EndsWith(const Bytes& record, const Bytes& tail)
{
    return record.size() >= tail.size() && std::equal(tail.begin(), tail.end(), record.end() - tail.size());
}

// The link's table as lists.
inline std::vector<float> Levels(const CPump& link)
{
    const std::span<const float> s = link.GetTableLevels();
    return {s.begin(), s.end()};
}
inline std::vector<float> Flows(const CPump& link)
{
    const std::span<const float> s = link.GetTableFlows();
    return {s.begin(), s.end()};
}

// Two nodes of the kinds, with names, for links to join.
struct NodePair {
    explicit NodePair(int upstreamKind = kKindDetentionBasin, int downstreamKind = kKindNode)
    {
        upstream.m_Kind = upstreamKind;
        downstream.m_Kind = downstreamKind;
        upstream.SetName("Up");
        downstream.SetName("Down");
    }
    void Attach(CConveyance& link)
    {
        link.m_UpstreamNode = &upstream;
        link.m_DownstreamNode = &downstream;
    }
    Node upstream;
    Node downstream;
};
