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
