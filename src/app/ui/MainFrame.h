#pragma once
// The main frame: the program's one top-level window with the menu bar, the tool bar, the status
// bar and the plan view in the middle.
//
// Every command is a QAction whose objectName is its command id ("57600") and whose property
// "commandId" holds the id, so that the commands can be found by id (FindCommand). The frame handles
// only the commands that concern the window itself (Exit, the panes, context help) and the
// document's Save and Save As; the application connects its own commands.

#include <QMainWindow>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CPluvixView;
class CVessaDoc;
class QAction;
class QIcon;
class QMenu;
class QStatusBar;
class QToolBar;

// The frame's tool bar and status bar; null while no frame exists.
extern QToolBar* g_ToolBar;
extern QStatusBar* g_StatusBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // The text of the status bar's message pane while nothing else is shown.
    static constexpr const char* kIdleMessage = "Ready";
    // The recent files shown in the File menu at most.
    static constexpr int kRecentFileCount = 8;

    explicit CMainFrame(CVessaDoc& document, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CVessaDoc& GetDocument() const { return m_Document; }
    CPluvixView* GetView() const { return m_View; }
    // The status bar, whose message pane shows the view's status texts and progress.
    QStatusBar* GetMessageBar() const;

    // The action of a command id; null when the frame has no such command.
    QAction* FindCommand(int id) const;
    // The action of a command id, made with the text when the frame has none yet.
    QAction* FindOrAddCommand(int id, const QString& text);
    // Every command of the frame.
    std::vector<QAction*> Commands() const;
    // Connects a handler to the command, which from then on counts as built: the command-enabling
    // rule keeps every command that has no handler disabled.
    void ConnectCommand(int id, std::function<void()> handler);
    bool IsCommandBuilt(int id) const;
    // The tool-bar picture of a command.
    static QIcon ToolIcon(int id);
    // Shows the recent files, newest first, as the numbered entries of the File menu.
    void SetRecentFiles(const std::vector<std::string>& paths);
    // Sets the window title from the document's title: "Untitled - PLUVIX".
    void UpdateFrameTitle();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddCommand(int id, const QString& text, const QString& statusTip, const QString& toolTip = QString());
    void CreateToolBar();
    void CreateStatusBar();
    void CreateAccelerators();

    CVessaDoc& m_Document;
    CPluvixView* m_View = nullptr;
    std::map<int, QAction*> m_Commands;
};
