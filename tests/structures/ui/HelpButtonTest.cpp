/*
 * Follows a click on the headwall dialog's Help button through the real Qt services to the file
 * URL handed to the desktop. A message recorder replaces the message service, and a URL handler
 * catches the address before a browser can open.
 */
#include "platform/HelpPages.h"
#include "platform/Services.h"
#include "platform/qt/QtServices.h"
#include "structures/Headwall.h"
#include "structures/ui/HeadwallDlg.h"
#include "support/DialogTestHelpers.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingMessages final : public CMessageService {
public:
    std::vector<std::string> m_Texts;
    int ShowMessage(const std::string& text, const std::string&, unsigned style, const std::function<void()>&) override
    {
        m_Texts.push_back(text);
        // Answers with the default button, so that a caller waiting for a reply goes on without a
        // user.
        return DefaultButtonOfStyle(style);
    }
};

} // namespace

class HelpUrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> m_Urls;
public slots:
    void Open(const QUrl& url) { m_Urls.push_back(url); }
};

// The headwall dialog's Help button opens the shipped page through the program's own help service,
// with the program folder holding the pages as they are installed.
TEST(HelpButton, TheHeadwallDialogOpensItsShippedPage)
{
    QtServices qt;
    qt.SetProgramFolder(PLUVIX_SOURCE_RES_DIR);
    RecordingMessages messages;
    PlatformServices services = qt.Services();
    services.messages = &messages;
    ScopedServices use(services);

    CHeadwall headwall;
    CHeadwallDlgData data;
    data.m_Headwall = &headwall;
    data.m_Name = "HW1";
    data.m_EntryLossCoefficient = "0.5";
    CHeadwallDlg dialog(data);
    dialog.OnInitDialog();

    HelpUrlCatcher catcher;
    // Qt calls the handler by slot name, hence Q_OBJECT and the moc include below. It is unset
    // again right after the click, before catcher goes out of scope.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    ClickItem(&dialog, CHeadwallDlg::kIdHelp);
    QDesktopServices::unsetUrlHandler("file");

    EXPECT_TRUE(messages.m_Texts.empty()) << messages.m_Texts.front();
    ASSERT_EQ(catcher.m_Urls.size(), 1u);
    EXPECT_EQ(catcher.m_Urls[0],
              QUrl::fromLocalFile(QString(PLUVIX_SOURCE_RES_DIR) + "/help/" + HelpPage::kHeadwall));
}

#include "HelpButtonTest.moc"
