// Every dialog of the program, opened the way the program opens it and looked at as a person sees
// it: each field wide enough for what it holds, Tab through the controls in the order the layout
// shows them with the OK / Cancel / Help row last, no group box left mostly empty, and a screenshot
// of each dialog (and each page of a property sheet) under dialogs/ for a person to look at.

#include "analysis/RunCommands.h"
#include "app/ui/AboutDlg.h"
#include "exchange/cad/DxfCommands.h"
#include "exchange/cad/LongSectionExport.h"
#include "exchange/gis/AliasData.h"
#include "exchange/gis/ExportCommands.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/RationalRainfallData.h"
#include "model/NodeDialogData.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "overflow/ui/DeviceDialogs.h"
#include "rainfall/StormDialogData.h"
#include "rainfall/SyntheticStorm.h"
#include "view/Animation.h"
#include "view/BkgShape.h"
#include "view/LongSection.h"
#include "view/TraceGraph.h"
#include "view/ui/CustomiseTextDlg.h"
#include "view/ui/FindDlg.h"
#include "view/ui/ZoomDlg.h"
#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/ProgramDialogs.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/DataBaseEditing.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "conveyance/PrismaticChannel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/CrossSectionDataBase.h"
#include "overflow/Globals.h"
#include "platform/Scripted.h"
#include "platform/Services.h"
#include "structures/Bridge.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/InletWizards.h"
#include "structures/Pit.h"
#include "structures/PitDataBaseEditing.h"
#include "structures/PitFamily.h"
#include "structures/ui/PitDialog.h"
#include "structures/ui/PitDlg.h"
#include "structures/ui/PitSheet.h"
#include "view/ProjectCommands.h"
#include "support/DialogLayoutChecks.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QDir>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <typeinfo>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The program's dialogs, each request remembered so that the dialog that opens can be named.
class CWalkedDialogs final : public CDialogService {
public:
    int RunDialog(const std::string& name, CDialogData& data) override
    {
        m_Pending = name;
        return CDialogService::RunDialog(name, data);
    }
    // The name of the dialog asked for last, once.
    std::string TakePending() { return std::exchange(m_Pending, std::string()); }

private:
    std::string m_Pending;
};

class DialogWalk : public ::testing::Test {
protected:
    DialogWalk()
    {
        StartFreshProject();
        PlatformServices services = m_Scripted.Services();
        services.dialogs = &m_Dialogs;
        m_Use = std::make_unique<ScopedServices>(services);
        RegisterProgramDialogs();
        // The shipped data base: its pit families, pipe types and overflow sections are what the
        // data-base fields show.
        g_DefaultDataBasePath = TestOutputDir() + "/no-default.db1";
        EXPECT_TRUE(g_PipeTypeList.LoadDataBase(PLUVIX_DEFAULT_DATABASE_FILE));
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        // The screenshots of this run only.
        QDir(QString::fromStdString(TestOutputDir() + "/dialogs")).removeRecursively();
        QDir().mkpath(QString::fromStdString(TestOutputDir() + "/dialogs"));
    }
    ~DialogWalk() override
    {
        m_List.DeleteAll(nullptr);
        g_ShapeList = m_PreviousList;
        g_PipeTypeList.RemoveAll();
        g_PitFamilyList.clear();
        g_OverflowCrossSectionList.clear();
        StartFreshProject();
    }

    // Runs the command; each modal dialog it opens is looked at, then the action given for its
    // name (which may open further dialogs) runs, and the dialog is closed with Cancel's result.
    void Walk(const std::function<void()>& command)
    {
        m_Walking = true;
        ++m_Round;
        Watch();
        command();
        m_Walking = false;
    }

    // Each dialog that opens from now on while the command runs is looked at.
    void Watch()
    {
        QTimer::singleShot(0, [this, round = m_Round] {
            if (!m_Walking || round != m_Round) return;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("walked").toBool()) {
                Watch();
                return;
            }
            dialog->setProperty("walked", true);
            std::string name = m_Dialogs.TakePending();
            if (name.empty()) name = ClassName(*dialog);
            LookAt(*dialog, name);
            // The dialogs that the action opens, and those the command opens after this one.
            Watch();
            if (auto action = m_Inside.find(name); action != m_Inside.end()) action->second(*dialog);
            dialog->done(QDialog::Rejected);
        });
    }

    void LookAt(QDialog& dialog, const std::string& name)
    {
        m_Seen.insert(name);
        dialog.activateWindow();
        // (A dialog opened over another counts as active with it; its own activation is awaited.)
        if (!QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; })) {
            m_Faults[name].push_back("never became the active window");
            return;
        }
        auto* tabs = dialog.findChild<QTabWidget*>();
        const int pages = tabs ? tabs->count() : 1;
        for (int page = 0; page < pages; ++page) {
            std::string shot = name;
            if (tabs) {
                tabs->setCurrentIndex(page);
                if (tabs->currentIndex() != page) {
                    // The page shown refused to be left with the values it opened with; the page
                    // asked for is shown without that check, only to be looked at.
                    QSignalBlocker unchecked(tabs);
                    tabs->setCurrentIndex(page);
                }
                // Each page by its own class name; the first also as the sheet.
                if (page > 0) shot = ClassName(*tabs->widget(page));
            }
            std::vector<std::string>& faults = m_Faults[shot];
            for (auto&& fault : dialogchecks::FieldsCutShort(&dialog)) faults.push_back(fault);
            for (auto&& fault : dialogchecks::FloatingGroups(&dialog)) faults.push_back(fault);
            for (auto&& fault : dialogchecks::TabOrderFaults(&dialog)) faults.push_back(fault);
            SaveShot(dialog, shot);
            if (tabs && page == 0) SaveShot(dialog, ClassName(*tabs->widget(page)));
        }
    }

    static std::string ClassName(QWidget& widget)
    {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status);
        std::string result = status == 0 && name ? name : typeid(widget).name();
        std::free(name);
        return result;
    }

    void SaveShot(QDialog& dialog, const std::string& name)
    {
        m_Shots.insert(name);
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString(TestOutputDir() + "/dialogs/" + name + ".png"))) << name;
    }

    // Every dialog the program registers was looked at (but the system's own colour dialog), and so
    // were the dialogs opened from other dialogs and the pages of the property sheets.
    void ExpectEveryDialogSeen()
    {
        for (const std::string& name : m_Dialogs.DialogNames())
            EXPECT_TRUE(m_Seen.count(name) || name == "CColorDialog") << name << " was not opened";
        for (const char* name :
             {"COkrimLossDlg", "CRatModelDlg", "CInitContinuingLossDlg", "CEmulationLossModelDlg", "COrificeWizard",
              "CAboutDlg", "CPitDlgNew", "CPitUnsteadyDlg", "CQudmDlg", "CDetentionBasinDlg", "CDetnBasinInitWLDlg",
              "CInfiltrationPage", "CBridgeDlg", "CUnsteadyBridgePage", "CCulvertDlg", "CPitProperties",
              "COnGradeCapacity", "CSagCapacity", "COflowMainPage", "COflowXSPage"})
            EXPECT_TRUE(m_Shots.count(name)) << name << " has no screenshot";
    }

    void ExpectNoFaults()
    {
        for (const auto& [name, faults] : m_Faults) {
            std::string all;
            for (const auto& fault : faults) all += "\n  " + fault;
            EXPECT_TRUE(faults.empty()) << name << ":" << all;
        }
    }

    template <class Element> Element* Add(Element* element, const char* name)
    {
        element->SetName(name);
        m_List.AddShape(element);
        return element;
    }

    CScriptedServices m_Scripted;
    CWalkedDialogs m_Dialogs;
    std::unique_ptr<ScopedServices> m_Use;
    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CVessaDoc m_Document;
    bool m_Walking = false;
    int m_Round = 0;
    std::set<std::string> m_Seen;
    std::set<std::string> m_Shots;
    std::map<std::string, std::vector<std::string>> m_Faults;
    std::map<std::string, std::function<void(QDialog&)>> m_Inside;
};

// Clicks the button of that identifier in the dialog (the dialogs it opens are looked at too).
std::function<void(QDialog&)> Clicks(std::vector<int> ids)
{
    return [ids](QDialog& dialog) {
        for (int id : ids) {
            auto* button = qobject_cast<QAbstractButton*>(DialogItem(&dialog, id));
            ASSERT_NE(button, nullptr) << id;
            button->click();
        }
    };
}

template <class Data> void RunWith(const char* name, Data&& data)
{
    DialogService().RunDialog(name, data);
}

template <class Data> void RunWith(const char* name)
{
    Data data;
    DialogService().RunDialog(name, data);
}

TEST_F(DialogWalk, EveryDialogShowsWhatItHoldsInLayoutOrder)
{
    // Project menu.
    Walk([this] { m_Document.OnProjectOptions(); });
    Walk([this] { m_Document.OnProjectDescription(); });
    m_Inside["CLossModelsDlg"] = Clicks({6, 4, 13, 103, 10});
    Walk([this] { m_Document.OnHydrologicalModels(); });
    Walk([this] { m_Document.OnDefaultDataBase(); });
    Walk([] { RunWith<CSaveResultsData>("CSaveResultsDlg"); });
    Walk([] { RunWith<CExportTemplateFileData>("CExportTemplateFileDlg"); });
    Walk([] { RunWith<CSensitivityData>("CSensitivityDlg"); });

    // Data bases.
    m_Inside["CPipeDataBaseDlg"] = [](QDialog& dialog) {
        auto* types = dialog.findChild<QListWidget*>();
        ASSERT_NE(types, nullptr);
        Clicks({286})(dialog);  // a new type
        // A circular and a rectangular type's sizes.
        for (const char* name : {"Reinforced concrete", "Box culvert"}) {
            auto found = types->findItems(name, Qt::MatchStartsWith);
            if (found.isEmpty()) continue;
            types->setCurrentItem(found.front());
            Clicks({291})(dialog);
        }
    };
    Walk([] { EditPipeDataBase(); });
    m_Inside["CPitDialog"] = [](QDialog& dialog) {
        auto lists = dialog.findChildren<QListWidget*>();
        ASSERT_EQ(lists.size(), 2);
        lists[0]->setCurrentRow(0);
        lists[1]->setCurrentRow(0);
        Clicks({CPitDialog::kIdFamilyAdd, CPitDialog::kIdSizeProperties})(dialog);
    };
    Walk([] { EditPitDataBase(); });
    Walk([] {
        std::vector<std::unique_ptr<CPitSize>> oldTypes;
        COldPitDataBaseData data;
        data.m_OldPitTypes = &oldTypes;
        DialogService().RunDialog("CPitDataBase", data);
    });
    Walk([] { EditOverflowCrossSectionDataBase(); });
    Walk([this] {
        m_Scripted.Files().QueuePath(PLUVIX_DEFAULT_DATABASE_FILE);
        ImportDataBaseFile();
    });
    Walk([] {
        std::vector<InletTableRow> rows;
        RunHec22Wizard(rows);
        RunSagTableWizard(rows);
    });
    Walk([] { RunWith<CInletInSwaleData>("CInletInSwaleDlg"); });

    // Elements.
    m_Inside["CPipeDlg"] = Clicks({145});
    Walk([this] { Add(new CPipe(), "Pipe1")->EditData(nullptr); });
    Walk([this] { Add(new CChannel(), "Chnl1")->EditData(nullptr); });
    Walk([this] { Add(new CCircularChannel(), "Circ1")->EditData(nullptr); });
    Walk([this] { Add(new CMultiChannel(), "MC1")->EditData(nullptr); });
    Walk([this] { Add(new CIrregularChannel(), "Crk2")->EditData(nullptr); });
    Walk([this] { Add(new CBridge(), "Br1")->EditData(nullptr); });
    Walk([this] { Add(new CCulvert(), "Cul1")->EditData(nullptr); });
    Walk([this] { Add(new CHeadwall(), "HW1")->EditData(nullptr); });
    Walk([this] { Add(new CDetentionBasin(), "Basin1")->EditData(nullptr); });
    Walk([this] { Add(new Node(), "N1")->EditData(nullptr); });
    m_Inside["CPitSheet"] = Clicks({CPitDlgNew::kIdBaseflow, CPitDlgNew::kIdHydrograph});
    for (int kind : {CPit::kOnGrade, CPit::kSag}) {
        Walk([this, kind] {
            auto* pit = Add(new CPit(), kind == CPit::kSag ? "Pit1" : "Pit2");
            pit->m_PitKind = kind;
            pit->EditData(nullptr);
        });
    }
    // The old pit data format's dialog, with its inlet wizard.
    m_Inside["CPitDlg"] = Clicks({CPitDlg::kIdBaseflow, CPitDlg::kIdHydrograph, CPitDlg::kIdWizard});
    Walk([this] {
        g_PitDataFormat = 0;
        auto* pit = Add(new CPit(), "Pit3");
        pit->m_PitKind = CPit::kSag;
        pit->EditData(nullptr);
    });
    // Sub-catchments: the dialog follows the hydrological model.
    m_Inside["CSubCatchDlg"] = Clicks({1048});
    for (CLossModel* model : {static_cast<CLossModel*>(new CLossModel()), static_cast<CLossModel*>(new CContinuingLossModel(2)),
                              static_cast<CLossModel*>(new CEmulationLossModel())}) {
        model->m_Name = "Model";
        g_HydrologicalModels.AddTail(model);
        g_DefaultHydrologicalModel = model;
        Walk([this, model] {
            auto* catchment = Add(new CCatchment(), "Cat1");
            catchment->m_Model = model;
            catchment->m_Area = 2.0f;
            catchment->EditData(nullptr);
        });
    }
    Walk([] { RunWith<CCatchmentStormChoiceData>("CCustomiseCatchmentStormDlg"); });

    // Outlets, overflow routes and devices.
    Walk([this] {
        COutletNodeDlgData data;
        data.m_Node = Add(new Node(), "Outlet");
        data.m_Name = "Outlet";
        data.m_Levels = {-999.0f, 12.5f};
        DialogService().RunDialog("COutletNodeDlg", data);
    });
    Walk([this] {
        auto* basin = Add(new CDetentionBasin(), "B2");
        auto* node = Add(new Node(), "J2");
        auto* route = Add(new COverflowRoute(), "OF1");
        route->m_UpstreamNode = basin;
        route->m_DownstreamNode = node;
        route->EditData(nullptr);
    });
    Walk([] { RunWith<CLineMeasuringData>("CLineMeasuringDlg"); });
    Walk([this] { Add(new CPump(), "Pump1")->EditData(nullptr); });
    Walk([this] {
        auto* weir = Add(new CWeir(), "Weir1");
        weir->m_UpstreamNode = Add(new Node(), "N3");
        weir->EditData(nullptr);
    });
    Walk([this] { Add(new COrifice(), "Or1")->EditData(nullptr); });
    Walk([this] { Add(new CHydroBrake(), "HB1")->EditData(nullptr); });
    Walk([] {
        COrificeWizard wizard(0, "0.5");
        wizard.exec();
    });
    Walk([] { RunWith<CPrintoutDetailData>("CPrintoutDetailDlg"); });
    Walk([] { RunWith<CHeadwallOverflowDefaults>("CHeadwallOverflowDefaultsDlg"); });

    // Rainfall.
    Walk([] { RunWith<CRatRainfallData>("CRatRainfallDlg"); });
    Walk([] { RunWith<CDialogData>("CRainDlg"); });
    Walk([] { RunWith<CDialogData>("CRainARR2016Dlg"); });
    Walk([] { RunWith<CArr87StormData>("CARRDlg"); });
    Walk([] { RunWith<CIfdData>("IFDdlg"); });
    Walk([] { RunWith<CAddStormsData>("CAddStorms"); });
    Walk([] { RunWith<CSyntheticStormData>("CAddSyntheticOzStormDlg"); });
    Walk([] { RunWith<CBomTableData>("CBOMdlg"); });
    Walk([] { RunWith<CSelect2016StormsData>("CSelect2016StormsDlg"); });
    Walk([] { RunWith<CSelectIndividualStormsData>("CSelectIndividualStorms"); });
    Walk([] { RunWith<CSelectStormsData>("CSelectStormsDialog"); });
    Walk([] { RunWith<CSelectMajorMinorRatData>("CSelectMajorMinorRat2016Dlg"); });

    // The plan view, graphs, exports and imports.
    Walk([] { RunWith<CFindData>("CFindDlg"); });
    Walk([] { RunWith<CZoomData>("CZoomDlg"); });
    Walk([] { RunWith<CDrawingAreaData>("CCropDrgDlg"); });
    Walk([] { RunWith<CDrawingAreaData>("CExtendDrgDlg"); });
    Walk([] { RunWith<CCustomiseTextData>("CCustomiseTextDlg"); });
    Walk([] { RunWith<CAddReplaceBkgData>("CAddReplaceBkgDlg"); });
    Walk([this] { RunWith<CAddLongSectionData>("CAddLongSection", CAddLongSectionData(&m_Document)); });
    Walk([] {
        CReportVolumeData data;
        data.m_Line1 = "Volume of water entering the pipe = 123.4 cu.m";
        data.m_Line2 = "Volume of water leaving the pipe = 120.1 cu.m";
        DialogService().RunDialog("CReportVolume", data);
    });
    Walk([] { RunWith<CPrnFontData>("CPrnFontDlg"); });
    Walk([] { RunWith<CCustomiseGISResultNamesData>("CCustomiseGISResultNames"); });
    Walk([] { RunWith<CMapProjectionData>("CMapProjectionDlg"); });
    Walk([] {
        CAliasData data;
        data.m_Title = "Pit family \"Side entry\" is not in the data base";
        DialogService().RunDialog("CAlias", data);
    });
    Walk([] { RunWith<CTuflowData>("CTuflowDlg"); });
    Walk([] {
        CReadDXFData data;
        data.m_FileName = "drawing.dxf";
        data.m_LayerNames = {"0", "PIPES", "PITS", "CADASTRE"};
        DialogService().RunDialog("CReadDXFDlg", data);
    });
    Walk([this] { RunWith<CLongSectionDlg1Data>("CLongSectionDlg1", CLongSectionDlg1Data(&m_Document)); });
    Walk([] { RunWith<CLongSectionDlg2aData>("CLongSectionDlg2a"); });
    Walk([this] {
        CDxfPreviewData data;
        data.m_Document = &m_Document;
        DialogService().RunDialog("CDxfPreview", data);
    });
    Walk([this] { RunWith<CAnimationData>("CAnimation", CAnimationData(&m_Document)); });
    Walk([] {
        CAboutDlg about;
        about.exec();
    });

    ExpectNoFaults();
    ExpectEveryDialogSeen();
}

} // namespace
