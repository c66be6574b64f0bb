/*
 * Exercises the Qt message boxes, file dialog, clipboard, help pages, reports, printing and dialog
 * registry, checking both what a user would see and what the caller gets back. A modal window
 * blocks its caller, so a test first arms WhenModalOpens with a callback and only then makes the
 * blocking call; the callback inspects the window from inside its event loop and closes it, and
 * the checks on the result follow. Tests that go through free functions such as AfxMessageBox or
 * HelpService first put their services in place with ScopedServices. No QApplication is created
 * here, so one must exist before the tests run.
 */
#include "platform/qt/QtServices.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Calls the action with the first modal window of type T that opens, from the event loop of that
// window. Gives up after a few seconds so that a box that never opens fails the test instead of
// hanging it.
template <typename T>
void WhenModalOpens(std::function<void(T*)> action)
{
    // Allocated on the heap because this function returns before the window opens. The timer only
    // fires once an event loop runs, which is normally the loop of the modal window itself.
    auto* timer = new QTimer;
    // The slot below is a non-mutable lambda, so its captured copies are const; the count is kept
    // behind a pointer to let it be raised from tick to tick.
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping comes before the action because the action may process events itself, and a
            // timer still running would then call it a second time. The timer is inside its own
            // signal here, so it is deleted later rather than at once.
            timer->stop();
            timer->deleteLater();
            action(window);
        } else if (++*tries > 1000) {
            // At 10 ms a tick, the 1001st tick without a matching window ends the wait, after
            // roughly ten seconds.
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window opened";
        }
    });
    timer->start();
}

// Stands in for the message boxes where a test cares only that a message was raised. It opens no
// window, so nothing blocks; it stores the arguments and answers with the style's default button,
// and the help callback is ignored.
class RecordingMessages final : public CMessageService {
public:
    struct Shown {
        std::string text;
        std::string caption;
        unsigned style;
    };
    std::vector<Shown> m_Shown;
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    const std::function<void()>&) override
    {
        m_Shown.push_back({text, caption, style});
        return DefaultButtonOfStyle(style);
    }
};

// One message box style with what it must produce. The button to click is separate from the
// default button, so most cases can show that the answer comes from the click: YesNoSecondDefault
// has No as default, clicks Yes and expects IDYES.
struct BoxCase {
    const char* name;
    std::string caption;
    unsigned style;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton click;
    int expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by name
// instead of as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ShowsTextCaptionIconButtonsAndReturnsTheClickedButton)
{
    const BoxCase& c = GetParam();
    QtServices qt;
    // The tag, the double space and the line break must all survive: a box that treated the text
    // as rich text would turn the tag into bold type.
    const std::string text = "It appears this drawing is not to scale.  Continue?\n<b>not bold</b>";
    bool seen = false;
    // Capturing locals by reference is sound because ShowMessage does not return until the box has
    // closed, so they outlive the callback.
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->text().toStdString(), text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // An empty caption falls back to the program name; any other caption is shown unchanged.
        EXPECT_EQ(box->windowTitle().toStdString(), c.caption.empty() ? "PLUVIX" : c.caption);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
        // The click ends the box's event loop and so lets ShowMessage return.
        box->button(c.click)->click();
    });
    int answer = qt.Services().messages->ShowMessage(text, c.caption, c.style, {});
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, c.expected);
}

// The last argument names each instance after its case, which is why the names are unique and hold
// only letters. Between them the cases cover the six button sets, the four icons, styles without
// an icon, and second and third default buttons.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxTest,
    ::testing::Values(
        BoxCase{"OkError", "", MB_OK | MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
                QMessageBox::Ok, IDOK},
        BoxCase{"YesNoSecondDefault", "Warning", MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2,
                QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Yes,
                IDYES},
        BoxCase{"YesNoCancel", "PLUVIX", MB_YESNOCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Cancel,
                IDCANCEL},
        BoxCase{"OkCancelQuestion", "Question", MB_OKCANCEL | MB_ICONQUESTION, QMessageBox::Question,
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel, IDCANCEL},
        BoxCase{"RetryCancel", "", MB_RETRYCANCEL, QMessageBox::NoIcon, QMessageBox::Retry | QMessageBox::Cancel,
                QMessageBox::Retry, QMessageBox::Retry, IDRETRY},
        BoxCase{"AbortRetryIgnoreThird", "", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, QMessageBox::NoIcon,
                QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Ignore,
                QMessageBox::Ignore, IDIGNORE}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(QtServicesTest, HelpButtonCallsHelpAndLeavesTheBoxOpen)
{
    QtServices qt;
    int helpCalls = 0;
    bool stillOpen = false;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
        ASSERT_NE(box->button(QMessageBox::Help), nullptr);
        box->button(QMessageBox::Help)->click();
        // A second click shows that the first left the button working as well as the box open.
        // Events are then processed so that a close queued by either click would take effect
        // before the visibility check.
        box->button(QMessageBox::Help)->click();
        QCoreApplication::processEvents();
        stillOpen = box->isVisible() && QApplication::activeModalWidget() == box;
        box->button(QMessageBox::No)->click();
    });
    int answer = qt.Services().messages->ShowMessage("Delete the pit?", "", MB_YESNO | MB_HELP,
                                                     [&] { ++helpCalls; });
    EXPECT_EQ(helpCalls, 2);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answer, IDNO);
}

TEST(QtServicesTest, MessageFromAWorkerThreadIsShownOnTheUserInterfaceThread)
{
    QtServices qt;
    // AfxMessageBox takes no service argument, so the Qt services have to be in place before the
    // worker starts.
    ScopedServices use(qt.Services());
    std::atomic<bool> shownOnGuiThread{false};
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
        shownOnGuiThread = QThread::currentThread() == qApp->thread() && box->thread() == qApp->thread();
        EXPECT_EQ(box->text().toStdString(), "Storm 3 failed.");
        box->button(QMessageBox::No)->click();
    });
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    // The worker blocks in AfxMessageBox until the box is answered on the main thread, which
    // therefore has to keep processing events; joining straight away would deadlock. The answer is
    // stored before the flag is set, so it is final once the loop ends.
    std::thread worker([&] {
        answer = AfxMessageBox("Storm 3 failed.", MB_YESNO);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_TRUE(shownOnGuiThread);
    EXPECT_EQ(answer, IDNO);
}

TEST(QtServicesTest, ClipboardRoundTrip)
{
    QtServices qt;
    CClipboardService& clipboard = *qt.Services().clipboard;
    // Tabs, CR LF line ends and a character outside ASCII are the parts a clipboard conversion is
    // most likely to change.
    const std::string text = "Pit 1\t12.5 m\u00B3\r\nPit 2\t3.0";
    ASSERT_TRUE(clipboard.SetText(text));
    EXPECT_EQ(clipboard.GetText(), text);
}

TEST(QtServicesTest, MissingHelpPageIsReportedThroughTheMessageService)
{
    TempFolder folder;
    QtServices qt;
    qt.SetProgramFolder(folder.Path());
    RecordingMessages messages;
    // Only this local set of services is altered: help still comes from Qt, while its error
    // message goes to the recorder instead of opening a box that would block. The recorder is
    // declared before the ScopedServices object and so outlives it.
    PlatformServices services = qt.Services();
    services.messages = &messages;
    ScopedServices use(services);

    EXPECT_FALSE(HelpService().OpenHelpPage("Bridge PS.htm"));
    ASSERT_EQ(messages.m_Shown.size(), 1u);
    EXPECT_EQ(messages.m_Shown[0].text,
              "The help page Bridge PS.htm could not be found in " + folder.Path() + "/help.");
    EXPECT_EQ(messages.m_Shown[0].caption, "PLUVIX");
    // Masking leaves just the icon bits, so the check does not depend on the button bits of the
    // style.
    EXPECT_EQ(messages.m_Shown[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
}

// Receives URLs in place of the desktop's own browser or viewer. QDesktopServices calls the slot
// by its name, so the class needs Q_OBJECT, and being defined in a source file it needs the moc
// include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> m_Urls;
public slots:
    void Open(const QUrl& url) { m_Urls.push_back(url); }
};

TEST(QtServicesTest, HelpPageOpensItsFileAndWebAddressesOpenAsGiven)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.File("help"));
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the help page is looked up.
    std::ofstream(folder.File("help/Bridge PS.htm")) << "<html></html>";

    QtServices qt;
    qt.SetProgramFolder(folder.Path());
    RecordingMessages messages;
    PlatformServices services = qt.Services();
    services.messages = &messages;
    ScopedServices use(services);

    UrlCatcher catcher;
    // URL handlers are global to the process. They are removed again below so that later tests do
    // not reach a catcher that has been destroyed.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    EXPECT_TRUE(HelpService().OpenHelpPage("Bridge PS.htm"));
    EXPECT_TRUE(ShellService().OpenUrl("https://pluvix.merelane.example/download"));
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");

    EXPECT_TRUE(messages.m_Shown.empty());
    ASSERT_EQ(catcher.m_Urls.size(), 2u);
    EXPECT_EQ(catcher.m_Urls[0], QUrl::fromLocalFile(QString::fromStdString(folder.File("help/Bridge PS.htm"))));
    EXPECT_EQ(catcher.m_Urls[1], QUrl("https://pluvix.merelane.example/download"));
}

TEST(QtServicesTest, FileFilterConversion)
{
    struct Case {
        std::string filter;
        QString expected;
    };
    // Input is label and pattern pairs split by bars; output joins them with two semicolons. A
    // pattern in the label is replaced by the real list, so "DXF Files (*.dxf)" with "*.dxf;*.DXF"
    // gives "DXF Files (*.dxf *.DXF)", while other bracketed words such as "(tab delimited)" stay.
    // "*.*" becomes "*", a label without patterns also gets "*", and the closing bars may be
    // absent.
    const Case cases[] = {
        {"PLUVIX Files (*.pvx)|*.pvx|All Files (*.*)|*.*||", "PLUVIX Files (*.pvx);;All Files (*)"},
        {"DXF Files (*.dxf)|*.dxf;*.DXF||", "DXF Files (*.dxf *.DXF)"},
        {"Text files|*.txt||", "Text files (*.txt)"},
        {"Spreadsheet (tab delimited)|*.txt||", "Spreadsheet (tab delimited) (*.txt)"},
        {"Shape files (*.shp)|*.shp", "Shape files (*.shp)"},
        {"Anything||", "Anything (*)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertFileFilter(c.filter), c.expected) << c.filter;
}

TEST(QtServicesTest, DefaultExtensionIsAddedOnlyToANameWithoutOne)
{
    struct Case {
        std::string path, extension, expected;
    };
    // Only a dot in the file name counts, so "/home/a.b/report" still gains ".pvx". An extension
    // given with its own dot does not get a second one, and an empty path stays empty instead of
    // turning into a bare extension.
    const Case cases[] = {
        {"/home/a/report", "txt", "/home/a/report.txt"},
        {"/home/a/report.csv", "txt", "/home/a/report.csv"},
        {"/home/a.b/report", "pvx", "/home/a.b/report.pvx"},
        {"report", ".pvx", "report.pvx"},
        {"report", "", "report"},
        {"", "pvx", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AddDefaultExtension(c.path, c.extension), c.expected) << c.path;
}

TEST(QtServicesTest, SaveDialogAddsTheDefaultExtensionToATypedName)
{
    TempFolder folder;
    QtServices qt;
    WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Save As");
        EXPECT_EQ(dialog->nameFilters(), QStringList({"PLUVIX Files (*.pvx)", "All Files (*)"}));
        dialog->selectFile(QString::fromStdString(folder.File("network")));
        // QFileDialog makes accept() protected while QDialog has it public. The call goes through
        // the base class, and being virtual it still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    FileChoice choice;
    choice.open = false;
    choice.filter = "PLUVIX Files (*.pvx)|*.pvx|All Files (*.*)|*.*||";
    choice.defaultExtension = "pvx";
    choice.initialPath = folder.Path();
    EXPECT_EQ(qt.Services().files->ChooseFile(choice), folder.File("network.pvx"));
}

TEST(QtServicesTest, RichTextReportKeepsLinesAndColours)
{
    QTextDocument document;
    // Colour 0 is the empty entry before the first semicolon, so \cf1 is black and \cf2 is red.
    // One space after a control word belongs to that word, which is why "\cf1  at" has two and
    // keeps one. The raw line break before \par is not text; the final newline expected below
    // comes from \par.
    ReadRichTextInto("{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
                     "Run Log\\line \\cf2 Pit P1 overflows\\cf1  at 3 \\{min\\}\\line Q = 2\\'b3\n\\par }",
                     document);
    EXPECT_EQ(document.toPlainText().toStdString(), "Run Log\nPit P1 overflows at 3 {min}\nQ = 2\u00B3\n");
    QTextBlock warning = document.findBlockByNumber(1);
    ASSERT_TRUE(warning.isValid());
    QTextCursor cursor(warning);
    // A cursor reports the format of the character before it, so it has to step past the first
    // letter to read the warning's red. At the end of the block it reads the closing brace, which
    // follows \cf1 and is black.
    cursor.movePosition(QTextCursor::Right);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 0, 0));

    // Text that does not begin as RTF is taken literally, braces included, with CR LF read as one
    // line break. It replaces the earlier content rather than being added to it.
    ReadRichTextInto("Not {rich}\r\nsecond", document);
    EXPECT_EQ(document.toPlainText().toStdString(), "Not {rich}\nsecond");
}

TEST(QtServicesTest, RunLogShowsOnlyItsOwnFormattingAndNothingThatReachesOutside)
{
    // A log stored in a project may hold anything: mark-up of other kinds is text, a field's link
    // is its shown text only, and pictures and objects are left out.
    QTextDocument document;
    ReadRichTextInto("{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\b Pit\\b0  <img src=\"file:///etc/hostname\">"
                     "<a href=\"https://example.com/\">x</a>\\line "
                     "{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\"}{\\fldrslt see}}"
                     "{\\pict\\pngblip 89504e470d0a}{\\object\\objemb data}\\par }",
                     document);
    EXPECT_EQ(document.toPlainText().toStdString(),
              "Pit <img src=\"file:///etc/hostname\"><a href=\"https://example.com/\">x</a>\nsee\n");
    int boldCharacters = 0;
    // A fragment is a run of characters sharing one format, so adding up the lengths of the bold
    // fragments counts bold characters however the text is split.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_FALSE(format.isAnchor()) << it.fragment().text().toStdString();
            EXPECT_FALSE(format.isImageFormat()) << it.fragment().text().toStdString();
            if (format.fontWeight() == QFont::Bold) boldCharacters += it.fragment().length();
        }
    // "Pit" alone is bold.
    EXPECT_EQ(boldCharacters, 3);

    // The report window shows its second text as it is, too.
    QtServices qt;
    QString second;
    WhenModalOpens<QDialog>([&](QDialog* dialog) {
        // The label is looked up by object name. If it is not found, the string stays empty and
        // the comparison after the call fails; accept() is outside the condition so that the
        // window closes either way.
        if (auto* label = dialog->findChild<QLabel*>("1471")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            second = label->text();
        }
        dialog->accept();
    });
    qt.Services().reports->ShowRichReport("Log", "Run Log", "<img src=\"file:///etc/hostname\">");
    EXPECT_EQ(second, "<img src=\"file:///etc/hostname\">");
}

TEST(QtServicesTest, ReportWindowShowsTitleAndText)
{
    QtServices qt;
    QString title, text;
    WhenModalOpens<QDialog>([&](QDialog* dialog) {
        title = dialog->windowTitle();
        if (auto* view = dialog->findChild<QPlainTextEdit*>("1030")) {
            text = view->toPlainText();
            EXPECT_TRUE(view->isReadOnly());
        }
        dialog->accept();
    });
    qt.Services().reports->ShowReport("Import report\r\nPit 1\tmissing", "Import");
    EXPECT_EQ(title, "Import");
    // The text view splits lines at CR LF and gives them back joined by a single newline, while
    // the tab is kept.
    EXPECT_EQ(text, "Import report\nPit 1\tmissing");
}

// Counts page objects by searching the raw bytes of the PDF. A file that cannot be opened yields
// 0, which fails the minimum page check.
int CountPdfPages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    // "/Type /Page" is also the start of "/Type /Pages", the page tree node, so a match is
    // compared over 12 characters and skipped if it is that node. A file with one tree node and
    // three pages gives four matches and a count of 3.
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

TEST(QtServicesTest, TextFilePrinterPrintsPageByPage)
{
    TempFolder folder;
    const std::string shortFile = folder.File("short.txt");
    const std::string longFile = folder.File("long.txt");
    std::ofstream(shortFile) << "PLUVIX report\r\nPit\tDepth\r\n";
    {
        // The inner scope closes the stream, so all 200 lines are on disk before printing starts.
        std::ofstream out(longFile);
        for (int i = 1; i <= 200; ++i) out << "Line " << i << "\r\n";
    }
    struct Case {
        std::string file;
        std::string pdf;
        int minPages, maxPages;
    };
    // The long file has a range because the lines that fit on a page depend on the font: 3 to 5
    // pages for 200 lines allows from 40 to 99 lines a page.
    const Case cases[] = {{shortFile, "text-printer-short.pdf", 1, 1}, {longFile, "text-printer-long.pdf", 3, 5}};
    for (const Case& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const std::string pdf = TestOutputDir() + "/" + c.pdf;
        printer.setOutputFileName(QString::fromStdString(pdf));
        ASSERT_TRUE(PrintTextFileOn(printer, "PLUVIX", c.file));
        int pages = CountPdfPages(pdf);
        EXPECT_GE(pages, c.minPages) << c.pdf;
        EXPECT_LE(pages, c.maxPages) << c.pdf;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder.File("none.pdf")));
    // A text file that cannot be read must be reported as false, even though the printer itself is
    // set up properly.
    EXPECT_FALSE(PrintTextFileOn(printer, "PLUVIX", folder.File("missing.txt")));
}

TEST(QtServicesTest, DialogRegistryRunsTheNamedDialog)
{
    QtServices qt;
    CDialogService& dialogs = *qt.Services().dialogs;
    struct NodeData : CDialogData {
        std::string name;
    } data;
    // The registry hands over the base type, so the cast is valid only while callers of "CNodeDlg"
    // pass a NodeData, as the call below does.
    dialogs.RegisterDialog("CNodeDlg", [](CDialogData& d) {
        static_cast<NodeData&>(d).name = "N1";
        return IDOK;
    });
    EXPECT_TRUE(dialogs.HasDialog("CNodeDlg"));
    EXPECT_FALSE(dialogs.HasDialog("CPitDlg"));
    EXPECT_EQ(dialogs.RunDialog("CNodeDlg", data), IDOK);
    EXPECT_EQ(data.name, "N1");
    // Running a name that was not registered acts like a cancelled dialog, so callers get IDCANCEL
    // and need no separate error path.
    EXPECT_EQ(dialogs.RunDialog("CPitDlg", data), IDCANCEL);
}

} // namespace

#include "QtServicesTest.moc"
