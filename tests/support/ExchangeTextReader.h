#pragma once
// Independent readers of the texts the exchange writers produce, for tests that check a name comes
// back as it went out: the content of one XML element (entities resolved) and the fields of one MID
// row (quoted fields with doubled quotes inside, unquoted fields as they stand).

#include <optional>
#include <string>
#include <vector>

namespace exchange_test {

// The five predefined XML entities resolved; nullopt for a bare "&", "<" or ">", or an unknown entity.
inline std::optional<std::string> UnescapeXml(const std::string& text)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '<' || c == '>') return std::nullopt;
        if (c != '&') {
            plain += c;
            ++i;
            continue;
        }
        bool known = false;
        for (const auto& [entity, value] : kEntities) {
            const std::string name = entity;
            if (text.compare(i, name.size(), name) == 0) {
                plain += value;
                i += name.size();
                known = true;
                break;
            }
        }
        if (!known) return std::nullopt;
    }
    return plain;
}

// The text after "<tag>" on the first line of a document that starts with it, up to the line end;
// nullopt when there is no such line.
inline std::optional<std::string> XmlLineValue(const std::string& document, const std::string& tag)
{
    const std::string open = "<" + tag + ">";
    std::size_t start = 0;
    while (start < document.size()) {
        std::size_t end = document.find('\n', start);
        if (end == std::string::npos) end = document.size();
        std::string line = document.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, open.size(), open) == 0) return line.substr(open.size());
        start = end + 1;
    }
    return std::nullopt;
}

// The fields of one MID row (without its line end): a field in double quotes may hold commas, and
// two double quotes inside it stand for one. Nullopt for an unterminated quote or text after a
// closing quote.
inline std::optional<std::vector<std::string>> SplitMidRow(const std::string& row)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        std::string field;
        if (i < row.size() && row[i] == '"') {
            ++i;
            while (true) {
                if (i >= row.size()) return std::nullopt;
                if (row[i] == '"') {
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += row[i++];
            }
            if (i < row.size() && row[i] != ',') return std::nullopt;
        } else {
            while (i < row.size() && row[i] != ',') field += row[i++];
        }
        fields.push_back(field);
        if (i >= row.size()) break;
        ++i; // the comma
    }
    return fields;
}

} // namespace exchange_test
