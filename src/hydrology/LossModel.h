#pragma once
// A named hydrological model of the project with its type code: 0 Extended Rational Method, 1 Horton
// / Okrim model, 2 initial loss and continuing loss, 3 initial loss and runoff coefficient, 4
// Rational Method, 6 to 8 storage routing, 9 initial and continuing loss with burst losses.

#include <string>
#include <utility>

class CLossModel {
public:
    CLossModel() = default;
    CLossModel(std::string name, int type) : m_Name(std::move(name)), m_Type(type) {}
    virtual ~CLossModel() = default;

    std::string m_Name;
    int m_Type = 0;
};
