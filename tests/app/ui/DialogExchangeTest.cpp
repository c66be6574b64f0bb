#include "app/ui/DialogExchange.h"

#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class FloatExchange : public ::testing::Test {
protected:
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
    value = 1234567.0f;
    ExchangeFloatText(&dx, 1002, value);
    EXPECT_EQ("1.23457e+06", m_Edit->text().toStdString());
}

TEST_F(FloatExchange, SaveReadsTheLeadingNumberWithoutComplaint)
{
    CDataExchange dx{true, &m_Dialog};
    const struct {
        const char* text;
        float value;
    } cases[] = {{"2.5", 2.5f}, {"12abc", 12.0f}, {"abc", 0.0f}, {"", 0.0f}, {" -1e2", -100.0f}};
    for (const auto& c : cases) {
        m_Edit->setText(c.text);
        float value = 99.0f;
        ExchangeFloatText(&dx, 1002, value);
        EXPECT_FLOAT_EQ(c.value, value) << c.text;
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
