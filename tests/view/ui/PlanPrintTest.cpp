// File / Print Diagram into PDF files: the "Print" dialog's choices, vector and raster prints of the
// full diagram and of the window's part, the drawing left where it was after a raster print, the
// printer chosen with Setup, and the text-file printer.

#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Paths.h"
#include "app/Globals.h"
#include "platform/qt/PrinterService.h"
#include "platform/qt/QtImageDC.h"
#include "platform/RecordingDC.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/PlanPrinting.h"
#include "view/TraceGraph.h"
#include "view/ui/PlanViewFixture.h"
#include "view/ui/PrnFontDlg.h"
#include "view/ui/TextFilePrinter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Printers that write PDF files: the default printer prints into m_File at 100 dots per inch on A4.
class CPdfPrinterService final : public CPrinterService {
public:
    bool TakeDefaultPrinter(QPrinter& printer) override
    {
        ++m_DefaultTaken;
        if (!m_HasDefault) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(m_File));
        printer.setResolution(100);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    }
    bool AnyPrinterInstalled() override { return m_HasDefault || m_OtherPrinters; }
    bool RunPrintSetup(QPrinter& printer, QWidget*) override
    {
        ++m_SetupsRun;
        m_SetupStartedLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        if (!m_SetupChosenFile) return false;
        printer.setOutputFileName(QString::fromStdString(*m_SetupChosenFile));
        printer.setPageOrientation(m_SetupPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
        return true;
    }
    bool RunPrintDialog(QPrinter& printer, QWidget*) override
    {
        if (!m_PrintDialogFile) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(*m_PrintDialogFile));
        printer.setResolution(100);
        return true;
    }

    std::string m_File;
    bool m_HasDefault = true;
    bool m_OtherPrinters = true;  // printers besides the default one (or without a default)
    int m_DefaultTaken = 0;
    std::optional<std::string> m_SetupChosenFile;
    bool m_SetupPortrait = false;
    bool m_SetupStartedLandscape = false;
    int m_SetupsRun = 0;
    std::optional<std::string> m_PrintDialogFile;
};

struct PdfFacts {
    int pages = 0;
    double width = 0.0;   // of the first page's media box, in points
    double height = 0.0;
};

// Pages are counted by their "/Type /Page" objects (not "/Pages"); the first media box gives the size.
PdfFacts ReadPdf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    PdfFacts facts;
    const std::regex page(R"(/Type\s*/Page(?![s]))");
    facts.pages = static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
    std::smatch box;
    if (std::regex_search(text, box, std::regex(R"(/MediaBox\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+))"))) {
        facts.width = std::stod(box[3]) - std::stod(box[1]);
        facts.height = std::stod(box[4]) - std::stod(box[2]);
    }
    return facts;
}

// A4 is 297 × 210 mm: 841.9 × 595.3 points of 1/72 inch (297 / 25.4 × 72, 210 / 25.4 × 72).
constexpr double kA4Long = 297.0 / 25.4 * 72.0;
constexpr double kA4Short = 210.0 / 25.4 * 72.0;

class PlanPrintTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        // One file per test: ctest runs the tests of this fixture side by side.
        m_Printers.m_File = TestOutputDir() + "/plan-print-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf";
        std::remove(m_Printers.m_File.c_str());
        m_PreviousPrinters = InstallPrinterService(&m_Printers);
        PlanViewFixture::SetUp();
        View().OnInitialUpdate();
        m_Document->m_DrawingSize = CSize(3000, 2000);
        View().SetScrollSizes(m_Document->m_DrawingSize);
        g_PrintCurrentWindowOnly = 0;
        g_PrintAsRaster = 0;
    }
    void TearDown() override
    {
        if (g_ShapeList) g_ShapeList->DeleteAll(nullptr);
        PlanViewFixture::TearDown();
        InstallPrinterService(m_PreviousPrinters);
        g_PrintCurrentWindowOnly = 0;
        g_PrintAsRaster = 1;
        g_PrintScale = 1.0;
        g_MapScale = 1.0;
        g_MapOriginX = 0.0;
        g_MapOriginY = 0.0;
    }
    Node* PlaceNode(const std::string& name, double x, double y)
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_X = x;
        node->m_Y = y;
        g_ShapeList->AddShape(node);
        return node;
    }
    // The "Print" dialog answers with these choices (OK) and keeps what it was given.
    void AnswerPrintDialog(int extent, int image, float scale, int button = IDOK)
    {
        m_Scripted.Dialogs().RegisterDialog("CPrnFontDlg", [=, this](CDialogData& data) {
            auto& options = static_cast<CPrnFontData&>(data);
            m_Shown = options;
            options.m_Extent = extent;
            options.m_Image = image;
            options.m_FontScale = scale;
            return button;
        });
    }

    CPdfPrinterService m_Printers;
    CPrinterService* m_PreviousPrinters = nullptr;
    CPrnFontData m_Shown;
};

TEST_F(PlanPrintTest, EachKindOfPrintIsOneLandscapePage)
{
    PlaceNode("N1", 200, 150);
    PlaceNode("N2", 2500, 1800);
    m_Document->m_TitleLine1 = "Job 1";
    const struct {
        int extent;
        int image;
        const char* file;
    } cases[] = {{0, 0, "print-full-vector.pdf"},
                 {1, 0, "print-window-vector.pdf"},
                 {0, 1, "print-full-raster.pdf"},
                 {1, 1, "print-window-raster.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = TestOutputDir() + "/" + c.file;
        std::remove(path.c_str());
        m_Printers.m_File = path;
        View().TakeDefaultPrinter();
        AnswerPrintDialog(c.extent, c.image, 1.0f);
        Run(kIdFilePrint);
        EXPECT_EQ(m_Shown.m_Caption, "Printing to PDF on " + path);
        EXPECT_EQ(g_PrintCurrentWindowOnly, c.extent);
        EXPECT_EQ(g_PrintAsRaster, c.image);
        const PdfFacts pdf = ReadPdf(path);
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_NEAR(pdf.width, kA4Long, 1.0);
        EXPECT_NEAR(pdf.height, kA4Short, 1.0);
    }
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
}

TEST_F(PlanPrintTest, TheDialogChoicesBecomeThePrintOptions)
{
    // The dialog starts from the options in force and a scaling factor of 1.
    g_PrintCurrentWindowOnly = 1;
    g_PrintAsRaster = 0;
    AnswerPrintDialog(1, 0, 1.5f);
    Run(kIdFilePrint);
    EXPECT_EQ(m_Shown.m_Extent, 1);
    EXPECT_EQ(m_Shown.m_Image, 0);
    EXPECT_FLOAT_EQ(m_Shown.m_FontScale, 1.0f);
    // 1.5 × 14 = 21: the vector print's label height; the factor is the print scale also for the
    // window's part.
    EXPECT_EQ(g_PrintLabelHeight, 21);
    EXPECT_DOUBLE_EQ(g_PrintScale, 1.5);
    EXPECT_EQ(ReadPdf(m_Printers.m_File).pages, 1);
}

TEST_F(PlanPrintTest, CancelPrintsNothing)
{
    AnswerPrintDialog(0, 0, 2.0f, IDCANCEL);
    g_PrintScale = 1.0;
    Run(kIdFilePrint);
    EXPECT_FALSE(CanOpenForReading(m_Printers.m_File));
    EXPECT_DOUBLE_EQ(g_PrintScale, 1.0);
}

TEST_F(PlanPrintTest, WithoutADefaultPrinterThePersonIsAskedUntilNo)
{
    m_Printers.m_HasDefault = false;
    View().TakeDefaultPrinter();
    ASSERT_TRUE(View().m_PrinterDevice.empty());
    AnswerPrintDialog(0, 0, 1.0f);
    m_Scripted.Messages().QueueAnswer(IDYES);
    m_Scripted.Messages().QueueAnswer(IDNO);
    Run(kIdFilePrint);
    EXPECT_EQ(m_Scripted.Messages().CountOf("Please go to Windows Control Panel and select a default printer.  When you "
                                            "have done this please click Yes to continue, or you can click No to "
                                            "cancel now."),
              2);
    EXPECT_TRUE(m_Scripted.Dialogs().DialogsRun().empty());
    EXPECT_FALSE(CanOpenForReading(m_Printers.m_File));

    // Yes after a printer was set up goes on with it.
    m_Scripted.Messages().Clear();
    m_Scripted.Messages().QueueAnswer(IDYES);
    m_Printers.m_HasDefault = true;
    Run(kIdFilePrint);
    EXPECT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(ReadPdf(m_Printers.m_File).pages, 1);
}

TEST_F(PlanPrintTest, ARasterPrintOfTheWindowLeavesTheDrawingWhereItWas)
{
    // A node in the window, and one at (0.1, 0.3) with a map origin of (0.1, 0.3) at 3 drawing
    // units a metre: in binary (0.1 - 1001) + 1001 and 0.1 + 1001 / 3 - 1001 / 3 are not 0.1, so
    // moving the drawing by the scroll position and back would not bring them back bit for bit.
    Node* node = PlaceNode("N1", 1100, 650);
    Node* corner = PlaceNode("N0", 0.1, 0.3);
    g_MapScale = 3.0;
    g_MapOriginX = 0.1;
    g_MapOriginY = 0.3;
    View().ScrollToPosition(CPoint(1001, 603));
    const CRect visible = View().GetVisibleRect(&View());
    ASSERT_EQ(visible.left, 1001);
    ASSERT_EQ(visible.top, 603);

    // A "page" exactly the window's size, so that the picture prints at scale 1.
    CQtImageDC page(visible.Width(), visible.Height());
    page.FillSolidRect(0, 0, visible.Width(), visible.Height(), RGB(255, 255, 255));
    ASSERT_TRUE(PrintPlanAsRaster(&page, &View(), 1));
    EXPECT_EQ(node->m_X, 1100.0);
    EXPECT_EQ(node->m_Y, 650.0);
    EXPECT_EQ(corner->m_X, 0.1);
    EXPECT_EQ(corner->m_Y, 0.3);
    EXPECT_EQ(g_MapOriginX, 0.1);
    EXPECT_EQ(g_MapOriginY, 0.3);
    EXPECT_EQ(g_MapScale, 3.0);
    // The node's circle is drawn about (1100 - 1001, 650 - 603) = (99, 47) of the picture.
    int dark = 0;
    for (int x = 89; x <= 109; ++x)
        for (int y = 37; y <= 57; ++y)
            if (page.Image().pixelColor(x, y).lightness() < 128) ++dark;
    EXPECT_GT(dark, 0);
    page.Image().save(QString::fromStdString(TestOutputDir() + "/print-window-raster-page.png"));
}

TEST_F(PlanPrintTest, SetupChangesThePrinterAndAskedPortraitAnsweredNoPrintsLandscape)
{
    const std::string chosen = TestOutputDir() + "/print-setup-printer.pdf";
    std::remove(chosen.c_str());
    m_Printers.m_SetupChosenFile = chosen;
    m_Printers.m_SetupPortrait = true;
    View().TakeDefaultPrinter();

    CPrnFontDlg dialog;
    CPrnFontData data;
    data.m_Caption = "Printing to PDF on x";
    data.m_PrinterSettings = View().m_pPrinterMode;
    dialog.OnInitDialog(data);
    m_Scripted.Messages().QueueAnswer(IDNO);
    qobject_cast<QAbstractButton*>(dialog.findChild<QWidget*>("272"))->click();
    EXPECT_TRUE(m_Printers.m_SetupStartedLandscape);
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    const RecordedMessage asked = m_Scripted.Messages().Last();
    EXPECT_EQ(asked.text, "You have chosen to print in Portrait mode.  Network diagrams look better in landscape mode.  "
                          "Do you really want to print in Portrait mode?");
    EXPECT_EQ(asked.caption, "Warning");
    EXPECT_EQ(asked.style, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Printing to PDF on " + chosen);
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/CPrnFontDlg.png"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CPrnFontData& result = dialog.Data();
    ASSERT_TRUE(result.m_LockedSettings);
    EXPECT_EQ(result.m_LockedSettings->m_Printer.pageLayout().orientation(), QPageLayout::Landscape);
    // The view's own printer is untouched until the print starts.
    EXPECT_EQ(View().m_pPrinterMode->m_Printer.outputFileName().toStdString(), m_Printers.m_File);

    // Through the command: the printer chosen in the dialog prints, and stays the view's printer.
    m_Scripted.Dialogs().RegisterDialog("CPrnFontDlg", [&](CDialogData& d) {
        auto& options = static_cast<CPrnFontData&>(d);
        options = result;
        return IDOK;
    });
    Run(kIdFilePrint);
    EXPECT_EQ(View().m_PrinterPort, chosen);
    const PdfFacts pdf = ReadPdf(chosen);
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_NEAR(pdf.width, kA4Long, 1.0);
    EXPECT_FALSE(CanOpenForReading(m_Printers.m_File));
}

TEST_F(PlanPrintTest, PortraitAnsweredYesStaysPortrait)
{
    m_Printers.m_SetupChosenFile = TestOutputDir() + "/print-setup-portrait.pdf";
    m_Printers.m_SetupPortrait = true;
    View().TakeDefaultPrinter();
    CPrnFontDlg dialog;
    CPrnFontData data;
    data.m_PrinterSettings = View().m_pPrinterMode;
    dialog.OnInitDialog(data);
    m_Scripted.Messages().QueueAnswer(IDYES);
    qobject_cast<QAbstractButton*>(dialog.findChild<QWidget*>("272"))->click();
    dialog.accept();
    ASSERT_TRUE(dialog.Data().m_LockedSettings);
    EXPECT_EQ(dialog.Data().m_LockedSettings->m_Printer.pageLayout().orientation(), QPageLayout::Portrait);

    // Setup cancelled: no printer change goes back.
    CPrnFontDlg second;
    second.OnInitDialog(data);
    m_Printers.m_SetupChosenFile.reset();
    qobject_cast<QAbstractButton*>(second.findChild<QWidget*>("272"))->click();
    second.accept();
    EXPECT_FALSE(second.Data().m_LockedSettings);
}

TEST_F(PlanPrintTest, CurrentWindowOnlyDisablesTheScalingFactorWhichStillGoesBack)
{
    CPrnFontDlg dialog;
    CPrnFontData data;
    dialog.OnInitDialog(data);
    auto* scale = dialog.findChild<QLineEdit*>("102");
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(scale->isEnabled());
    qobject_cast<QRadioButton*>(dialog.findChild<QWidget*>("244"))->click();
    EXPECT_FALSE(scale->isEnabled());
    qobject_cast<QRadioButton*>(dialog.findChild<QWidget*>("1464"))->click();
    scale->setText("2.5");
    dialog.accept();
    EXPECT_EQ(dialog.Data().m_Extent, 1);
    EXPECT_EQ(dialog.Data().m_Image, 1);
    EXPECT_FLOAT_EQ(dialog.Data().m_FontScale, 2.5f);
    qobject_cast<QRadioButton*>(dialog.findChild<QWidget*>("243"))->click();
    EXPECT_TRUE(scale->isEnabled());
}

TEST_F(PlanPrintTest, TheScalingFactorMustLieBetween0_02And50)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0.02", true}, {"50", true}, {"0.019", false}, {"50.01", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_Scripted.Messages().Clear();
        CPrnFontDlg dialog;
        dialog.OnInitDialog(CPrnFontData());
        dialog.findChild<QLineEdit*>("102")->setText(c.text);
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(m_Scripted.Messages().Count(), c.accepted ? 0 : 1);
    }
}

TEST_F(PlanPrintTest, TheTextFilePrinterPrintsAFileOrReportsFailure)
{
    const std::string report = TestOutputDir() + "/text-report.txt";
    {
        std::ofstream out(report, std::ios::binary);
        out << "Quantities\r\nPipe\t12.5\r\n";
    }
    const std::string pdf = TestOutputDir() + "/text-report.pdf";
    std::remove(pdf.c_str());
    m_Printers.m_PrintDialogFile = pdf;
    CTextFilePrinter printer(nullptr);
    EXPECT_EQ(printer.PrintFile("PLUVIX", report.c_str()), 1);
    EXPECT_EQ(ReadPdf(pdf).pages, 1);

    // No file given: "~pipes.out" in the temporary folder.
    EXPECT_EQ(CTextFilePrinter::DefaultFilePath(), m_Data.Path() + "/~pipes.out");
    EXPECT_EQ(printer.PrintFile("PLUVIX", nullptr), 0);  // not there
    {
        std::ofstream out(CTextFilePrinter::DefaultFilePath(), std::ios::binary);
        out << "line\r\n";
    }
    EXPECT_EQ(printer.PrintFile("PLUVIX", nullptr), 1);

    // A file that cannot be read gives 0; a cancelled dialog gives 1 and prints nothing.
    EXPECT_EQ(printer.PrintFile("PLUVIX", (m_Data.Path() + "/missing.txt").c_str()), 0);
    m_Printers.m_PrintDialogFile.reset();
    std::remove(pdf.c_str());
    EXPECT_EQ(printer.PrintFile("PLUVIX", report.c_str()), 1);
    EXPECT_FALSE(CanOpenForReading(pdf));
}

} // namespace

namespace {

TEST_F(PlanPrintTest, TheFullDiagramBitmapShrinksUntilTheSystemCanMakeIt)
{
    // Drawing 3000 × 2000 on a page of 12000 × 8000: equal proportions, so (12000, 8000). That is
    // 96 million pixels, more than a bitmap may hold (64 Mi); 0.7 of it, 8400 × 5600, can be made;
    // then 0.7 once more: a = 0.7 × 0.7 = 0.48999999999999994 in binary, so 12000 a = 5879.99...
    // and 8000 a = 3919.99..., truncated to 5879 × 3919.
    CRecordingDC printer(CSize(12000, 8000), 600, true);
    ASSERT_TRUE(PrintPlanAsRaster(&printer, &View(), 0));
    const std::string text = printer.Text();
    EXPECT_NE(text.find("StretchBlt 0,0,12000,8000 from=mem1[bitmap2] 0,0,5879,3919 SRCCOPY"), std::string::npos)
        << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);

    // A page no bitmap of at least 0.04 of it fits: the message, and the job is still ended.
    CRecordingDC huge(CSize(1000000, 666666), 600, true);
    m_Document->m_DrawingSize = CSize(3000, 2000);
    EXPECT_FALSE(PrintPlanAsRaster(&huge, &View(), 0));
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().text.rfind(
                  "Unable to print - can't create bitmap.  Please contact Merelane. Error = ", 0),
              0u);
    ASSERT_GE(huge.Lines().size(), 2u);
    EXPECT_EQ(huge.Lines()[huge.Lines().size() - 2], "EndPage");
    EXPECT_EQ(huge.Lines().back(), "EndDoc");
}

} // namespace

namespace {

TEST_F(PlanPrintTest, TheVectorPrintMapsTheDrawingOrTheWindowOntoThePage)
{
    PlaceNode("N1", 1200, 700);
    g_PrintScale = 1.0;

    // Full diagram: the drawing's 3000 × 2000 units on a 3300 × 2500 page, isotropic: 1.1 pixels a
    // unit across (3300 / 3000) is less than 1.25 down (2500 / 2000), so the viewport is 3300 × 2200.
    g_PrintCurrentWindowOnly = 0;
    CRecordingDC full(CSize(3300, 2500), 300, true);
    ASSERT_TRUE(PrintPlanAsVector(&full, &View(), 1.5f));
    EXPECT_EQ(full.GetWindowOrg(), CPoint(0, 0));
    EXPECT_EQ(full.GetWindowExt(), CSize(3000, 2000));
    EXPECT_EQ(full.GetViewportExt(), CSize(3300, 2200));
    // Labels 1.5 × 14 = 21 units high.
    EXPECT_NE(full.Text().find("\"N1\" font=\"MS Sans Serif\",21,"), std::string::npos) << full.Text();

    // Current window only: the window's part of the drawing from the scroll position.
    View().ScrollToPosition(CPoint(500, 300));
    const CRect visible = View().GetVisibleRect(&View());
    g_PrintCurrentWindowOnly = 1;
    CRecordingDC window(CSize(3300, 2500), 300, true);
    ASSERT_TRUE(PrintPlanAsVector(&window, &View(), 1.0f));
    EXPECT_EQ(window.GetWindowOrg(), CPoint(500, 300));
    EXPECT_EQ(window.GetWindowExt(), CSize(visible.Width(), visible.Height()));
    // The node prints as a circle of radius int(4 × 1.0) = 4 about (1200, 700), where it is.
    EXPECT_NE(window.Text().find("Ellipse 1196,696,1204,704"), std::string::npos) << window.Text();
}

} // namespace
