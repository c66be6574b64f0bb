#pragma once
// The descriptor that binds one attribute column of a dBASE table to a name, a type, a column
// index, a width and a number of decimals.

#include "platform/RuntimeClass.h"

#include <string>

class CDBField : public CObject {
    DECLARE_SERIAL(CDBField)

public:
    enum Type { Text = 0, Integer = 1, Double = 2 };

    CDBField() = default;
    CDBField(std::string name, int width);

    // The name, then width, decimals, type and column as four 32-bit integers.
    void Serialize(CArchive& ar) override;

    std::string m_Name;
    int m_Type = Text;
    int m_Column = -1;    // the bound column of the open table; -1 when not bound
    int m_Width = 100;    // characters
    int m_Decimals = 0;
};
