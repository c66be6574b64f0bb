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

    // The design intensity (mm/h) of a storm of that many minutes. Under the 1987 procedures
    // (g_Arr87Procedures) it is interpolated from the intensities of 6 minutes, 1, 12 and 72 hours:
    // the four given, or the model's own of the run's storm set (g_RunStormSet) when the first given
    // is not above 0. Otherwise it comes from the run's IFD depth table (GetIfdTableIntensity).
    float GetDesignIntensity(float duration, float intensity6Min = -1.0f, float intensity1Hour = -1.0f,
                             float intensity12Hour = -1.0f, float intensity72Hour = -1.0f) const;

    std::string m_Name;
    int m_Type = 0;

    // Design intensities (mm/h) of the minor and of the major storms; -1.0 when not given.
    float m_MinorIntensity12Hour = -1.0f;
    float m_MinorIntensity6Min = -1.0f;
    float m_MinorIntensity72Hour = -1.0f;
    float m_MinorIntensity1Hour = -1.0f;
    float m_MajorIntensity12Hour = -1.0f;
    float m_MajorIntensity1Hour = -1.0f;
    float m_MajorIntensity6Min = -1.0f;
    float m_MajorIntensity72Hour = -1.0f;
};
