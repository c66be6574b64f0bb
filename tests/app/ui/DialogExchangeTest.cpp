/*
 * Checks ExchangeFloatText in both directions between a QLineEdit and a float, on a dialog that is
 * never shown. The first field of CDataExchange sets the direction: false fills the box from the
 * value, true reads the box into it.
 */
#include "app/ui/DialogExchange.h"

#include "platform/Scripted.h"

#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class FloatExchange : public ::testing::Test {
protected:
    // The exchange finds the box by its object name, the control number as text. The dialog owns
    // the edit and is declared before it, so it exists when it is passed as parent.
    FloatExchange() : m_Edit(new QLineEdit(&m_Dialog)) { m_Edit->setObjectName("1002"); }
    QDialog m_Dialog;
    QLineEdit* m_Edit;
};

TEST_F(FloatExchange, LoadShowsSixSignificantDigits)
{
    CDataExchange dx{false, &m_Dialog};
    float value = 3.14159274f;
    ExchangeFloatText(&dx, 1002, value);
    EXPECT_EQ("3.14159", m_Edit->text().toStdString());
    // Seven digits before the point exceed the six shown, so the text changes to exponent form.
    value = 1234567.0f;
    ExchangeFloatText(&dx, 1002, value);
    EXPECT_EQ("1.23457e+06", m_Edit->text().toStdString());
}

// Saving takes the number typed, 0 for an empty box, and refuses any other text with the program's
// message, the member keeping its value: "12abc" is not 12, "abc" is not 0.
TEST_F(FloatExchange, SaveTakesANumberOrNothingAndRefusesOtherText)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    CDataExchange dx{true, &m_Dialog};
    const struct {
        const char* text;
        bool accepted;
        float value;
    } cases[] = {{"2.5", true, 2.5f},     {"", true, 0.0f},       {" -1e2", true, -100.0f},
                 {"12abc", false, 99.0f}, {"abc", false, 99.0f}, {"1O.0", false, 99.0f}};
    for (const auto& c : cases) {
        // Without this, an accepted text would still see the message of an earlier refusal.
        services.Messages().Clear();
        m_Edit->setText(c.text);
        float value = 99.0f;
        EXPECT_EQ(c.accepted, ExchangeFloatText(&dx, 1002, value)) << c.text;
        EXPECT_FLOAT_EQ(c.value, value) << c.text;
        EXPECT_EQ(c.accepted ? "" : "Please enter a number.", services.Messages().Last().text) << c.text;
    }
}

TEST_F(FloatExchange, UnknownControlLeavesValueAlone)
{
    CDataExchange dx{true, &m_Dialog};
    m_Edit->setText("7");
    float value = 1.0f;
    ExchangeFloatText(&dx, 1003, value);
    EXPECT_FLOAT_EQ(1.0f, value);
}

} // namespace
