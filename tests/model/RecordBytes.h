#pragma once
// Record bytes written by hand, as the archive lays them out: little-endian numbers and texts with
// a one-byte length (short texts only).

#include <cstdint>
#include <string>
#include <vector>

class RecordBytes {
public:
    RecordBytes& Int(std::int32_t value) { return Raw(&value, 4); }
    RecordBytes& Float(float value) { return Raw(&value, 4); }
    RecordBytes& Double(double value) { return Raw(&value, 8); }
    RecordBytes& Raw16(std::uint16_t value) { return Raw(&value, 2); }
    RecordBytes& Text(const std::string& text)
    {
        m_Bytes.push_back(static_cast<std::uint8_t>(text.size()));
        return Raw(text.data(), text.size());
    }
    RecordBytes& Append(const std::vector<std::uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<std::uint8_t>& Get() const { return m_Bytes; }

private:
    RecordBytes& Raw(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
        return *this;
    }
    std::vector<std::uint8_t> m_Bytes;
};

// The element part of a link named "L1" of the kind, as a file of that version holds it.
inline RecordBytes LinkElementPart(double v, int kind)
{
    RecordBytes bytes;
    if (v > 2001.132) bytes.Int(7);
    bytes.Text("L1").Int(kind).Text("").Int(0).Int(3).Int(0);
    if (v < 2001.11)
        bytes.Int(5).Int(0);
    else
        bytes.Double(5).Double(0);
    bytes.Int(0).Int(0).Int(1);
    if (v > 1.12) bytes.Int(0);
    if (v > 1.16) bytes.Int(0).Int(2);
    if (v > 2016.04) bytes.Text("").Text("");
    if (v > 2016.09) bytes.Int(0);
    return bytes;
}

// The values of the link part that a test record holds.
struct LinkRecordValues {
    double endX = 10.0;
    float length = 10.0f;
    float upstreamInvert = 5.0f;
    float downstreamInvert = 4.5f;
    float roughnessK = 0.6f;
    float manningN = 0.012f;
    float coefficientC = 80.0f;
};

// The whole link part of a record of that version: the element part, the end points (start at the
// origin), length, inverts, roughness, status 0 and direction 1, the unset per-storm values, n and C,
// node names "N1" and "N2" from 99.09 on, then the link's results block as given.
inline RecordBytes LinkRecordOf(double v, int kind, const LinkRecordValues& values = {},
                                const std::vector<std::uint8_t>& linkResults = {})
{
    RecordBytes bytes = LinkElementPart(v, kind);
    if (v > 2015.01) bytes.Int(0);
    if (v >= 2001.11)
        bytes.Double(0).Double(0).Double(values.endX).Double(0);
    else
        bytes.Float(0).Float(0).Float(static_cast<float>(values.endX)).Float(0);
    bytes.Float(values.length).Float(values.upstreamInvert).Float(values.downstreamInvert).Float(values.roughnessK);
    bytes.Int(0).Int(1).Int(0).Int(0).Int(0);
    for (int i = 0; i < 12; ++i) bytes.Float(-1.0f).Float(-1.0f);
    if (v > 1.09) bytes.Float(values.manningN);
    if (v > 1.13) bytes.Float(values.coefficientC);
    if (v > 99.08) bytes.Text("N1").Text("N2");
    bytes.Append(linkResults);
    if (v > 2011.16) bytes.Float(0.0f);
    return bytes;
}
