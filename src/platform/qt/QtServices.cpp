/*
 * Answers the program's requests for messages, file choices, clipboard, help, reports, links and
 * dialogs with Qt, through one implementation object behind all the service pointers. Its Qt work
 * is passed to the user-interface thread by way of m_Context, and the caller waits for the result.
 * Methods that find no widgets or no application object return a fallback instead. The free
 * functions need none of that state: they turn filter strings, file names and rich text into what
 * Qt expects, and print a text file page by page.
 */
#include "platform/qt/QtServices.h"
#include "view/ui/ReportToScreen.h"
#include "view/ui/TextFilePrinter.h"

#include "platform/qt/GuiThread.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QFileInfo>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace {

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

// The pairs are replaced before the single returns, otherwise "\r\n" would become two line ends.
// "a\r\nb\rc" gives "a\nb\nc".
QString NormaliseLineEnds(const std::string& text)
{
    QString result = ToQ(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QChar('\r'), QChar('\n'));
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Free helpers

QString ConvertFileFilter(const std::string& filter)
{
    // The filter alternates descriptions and pattern lists between bars. "Text
    // (*.txt)|*.txt;*.log|All|*.*||" splits into four texts and an empty one, and comes out as
    // "Text (*.txt *.log);;All (*)".
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // A last piece without a closing bar still counts, while an empty rest adds nothing.
    if (!part.empty()) parts.push_back(part);

    auto trim = [](std::string s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
        size_t first = 0;
        while (first < s.size() && std::isspace(static_cast<unsigned char>(s[first]))) ++first;
        return s.substr(first);
    };

    QStringList entries;
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string description = trim(parts[i]);
        if (description.empty()) break; // the "||" that ends the list
        // A description without a pattern list after it gets an empty one, which ends up as "*"
        // below.
        std::string patternText = i + 1 < parts.size() ? parts[i + 1] : std::string();

        QStringList patterns;
        std::string pattern;
        auto addPattern = [&] {
            std::string p = trim(pattern);
            pattern.clear();
            if (p.empty()) return;
            // As a wildcard "*.*" asks for a dot in the name and would hide files without one. The
            // change comes before the duplicate test, so "*.*;*" yields a single "*".
            if (p == "*.*") p = "*";
            if (!patterns.contains(ToQ(p))) patterns << ToQ(p);
        };
        for (char c : patternText) {
            if (c == ';')
                addPattern();
            else
                pattern += c;
        }
        // The last pattern has no semicolon after it and is added here.
        addPattern();
        if (patterns.isEmpty()) patterns << QStringLiteral("*");

        // A pattern list in brackets at the end of the description is replaced by the Qt patterns.
        if (description.back() == ')') {
            size_t open = description.rfind('(');
            if (open != std::string::npos) {
                // The length leaves out both brackets: in "Text (*.txt)" the bracket opens at 5
                // and the size is 12, so 12 - 5 - 2 = 5 characters, "*.txt", are taken.
                std::string inner = description.substr(open + 1, description.size() - open - 2);
                // Brackets without a wildcard belong to the wording and stay: "Plans (old)" is
                // kept whole.
                if (inner.find_first_of("*?") != std::string::npos) description = trim(description.substr(0, open));
            }
        }
        entries << ToQ(description) + QStringLiteral(" (") + patterns.join(QChar(' ')) + QChar(')');
    }
    return entries.join(QStringLiteral(";;"));
}

// Adds the extension to a file name that has no dot. Leading dots of the extension are dropped, so
// "txt" and ".txt" both turn "/a/plan" into "/a/plan.txt". An empty path or extension, or a path
// ending in a slash, is returned unchanged.
std::string AddDefaultExtension(const std::string& path, const std::string& extension)
{
    std::string ext = extension;
    while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
    if (ext.empty() || path.empty()) return path;
    // The dot is looked for in the last part of the path alone, so "/a.b/plan" still gets its
    // extension while "/a/plan.old" keeps its own.
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + ext;
}

// Replaces the document's content with the text of a small subset of RTF, read in a single pass.
// Characters gather in a buffer that is written out with the current format before the format
// changes. Unknown control words are passed over. Text that does not begin with "{" is inserted as
// plain text.
void ReadRichTextInto(const std::string& richText, QTextDocument& document)
{
    document.clear();
    QTextCursor cursor(&document);
    if (richText.empty() || richText.front() != '{') {
        cursor.insertText(NormaliseLineEnds(richText));
        return;
    }

    enum class Destination { Text, ColourTable, Skip };
    struct State {
        int colour = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        Destination destination = Destination::Text;
    };
    State state;
    // An opening brace saves a copy of the whole state and the closing one restores it. This ends
    // bold or a colour with its group, and also ends a skipped group or the colour table. Inner
    // groups inherit the skipping through the copy.
    std::vector<State> groups;
    std::vector<QColor> colours;
    int red = 0, green = 0, blue = 0;
    bool colourGiven = false;
    int skipAfterUnicode = 0;
    std::string pending; // UTF-8 text written with the current state

    auto flush = [&] {
        if (pending.empty()) return;
        QTextCharFormat format;
        // Colour 0, an index outside the table and an entry without components all leave the text
        // in the document's default colour.
        if (state.colour > 0 && state.colour < static_cast<int>(colours.size()) && colours[state.colour].isValid())
            format.setForeground(colours[state.colour]);
        format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(state.italic);
        format.setFontUnderline(state.underline);
        cursor.insertText(QString::fromUtf8(pending), format);
        pending.clear();
    };
    auto put = [&](const std::string& text) {
        // The substitute is dropped before the destination is looked at, so it can reach neither
        // the text nor the colour table.
        if (skipAfterUnicode > 0) {
            --skipAfterUnicode;
            return;
        }
        if (state.destination == Destination::Skip) return;
        if (state.destination == Destination::ColourTable) {
            if (text == ";") {
                // Each semicolon closes one entry. "{\colortbl;\red255\green0\blue0;}" has an
                // empty entry 0 and red as entry 1, which makes \cf1 red. The empty entry has to
                // be stored too, or the later indices would shift.
                colours.push_back(colourGiven ? QColor(red, green, blue) : QColor());
                red = green = blue = 0;
                colourGiven = false;
            }
            return;
        }
        pending += text;
    };

    const size_t n = richText.size();
    size_t i = 0;
    while (i < n) {
        const char c = richText[i];
        if (c == '{') {
            // The buffered text belongs to the state before the brace, so it is written before the
            // state changes.
            flush();
            groups.push_back(state);
            ++i;
        } else if (c == '}') {
            flush();
            // A closing brace too many is ignored and leaves the state as it is.
            if (!groups.empty()) {
                state = groups.back();
                groups.pop_back();
            }
            ++i;
        } else if (c == '\r' || c == '\n') {
            // Line breaks in the source are mere layout; \par and \line make the real ones.
            ++i;
        } else if (c != '\\') {
            // Bytes are passed singly; those of one UTF-8 character meet again in the buffer and
            // are decoded together by flush.
            put(std::string(1, c));
            ++i;
        } else if (++i >= n) {
            // A lone backslash at the very end. The test has already moved past the backslash, so
            // the branches below start at the character after it.
            break;
        } else if (std::isalpha(static_cast<unsigned char>(richText[i]))) {
            size_t start = i;
            while (i < n && std::isalpha(static_cast<unsigned char>(richText[i]))) ++i;
            const std::string word = richText.substr(start, i - start);
            bool hasParameter = false;
            long parameter = 0;
            bool negative = false;
            if (i < n && richText[i] == '-') {
                negative = true;
                ++i;
            }
            while (i < n && std::isdigit(static_cast<unsigned char>(richText[i]))) {
                hasParameter = true;
                // Further digits are read but no longer counted, so the value stays below ten
                // million and cannot overflow however long the number is.
                if (parameter < 1000000) parameter = parameter * 10 + (richText[i] - '0');
                ++i;
            }
            if (negative) parameter = -parameter;
            // One space after a control word is its delimiter and not text; a second one is
            // printed.
            if (i < n && richText[i] == ' ') ++i;

            // \b and \b1 switch on, \b0 switches off.
            const bool on = !hasParameter || parameter != 0;
            if (word == "par" || word == "line") {
                put("\n");
            } else if (word == "tab") {
                put("\t");
            } else if (word == "cf") {
                flush();
                // The index is checked in flush, not here, so a colour may be chosen that the
                // table does not have.
                state.colour = static_cast<int>(parameter);
            } else if (word == "b") {
                flush();
                state.bold = on;
            } else if (word == "i") {
                flush();
                state.italic = on;
            } else if (word == "ul") {
                flush();
                state.underline = on;
            } else if (word == "ulnone") {
                flush();
                state.underline = false;
            } else if (word == "plain") {
                flush();
                state.bold = state.italic = state.underline = false;
            } else if (word == "colortbl") {
                flush();
                state.destination = Destination::ColourTable;
                // A new table replaces the earlier one; text already inserted keeps its colours.
                colours.clear();
            } else if (word == "red" || word == "green" || word == "blue") {
                int value = static_cast<int>(std::clamp(parameter, 0L, 255L));
                (word == "red" ? red : word == "green" ? green : blue) = value;
                colourGiven = true;
            } else if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict" ||
                       word == "header" || word == "footer" || word == "object" || word == "filetbl") {
                flush();
                // These groups hold data that is not body text. Skipping lasts until the closing
                // brace restores the outer state.
                state.destination = Destination::Skip;
            } else if (word == "u") {
                // RTF writes the code as a signed 16-bit number, so values above 32767 arrive
                // negative: -3913 stands for 65536 - 3913 = 61623.
                long code = parameter < 0 ? parameter + 65536 : parameter;
                put(QString(QChar(static_cast<char16_t>(code))).toStdString());
                skipAfterUnicode = 1;
            }
        } else {
            const char d = richText[i];
            if (d == '\'' && i + 2 < n) {
                // The two hexadecimal digits are taken directly as the character's code: \'e9
                // gives U+00E9, "é". Digits that cannot be read give 0.
                int byte = QByteArray(richText.data() + i + 1, 2).toInt(nullptr, 16);
                put(QString(QChar(static_cast<char16_t>(byte & 0xFF))).toStdString());
                // Passes the apostrophe and both digits.
                i += 3;
            } else {
                if (d == '\\' || d == '{' || d == '}')
                    put(std::string(1, d));
                else if (d == '~')
                    put("\xC2\xA0");
                else if (d == '*')
                    state.destination = Destination::Skip;
                // Any other symbol after a backslash is dropped. "\*" marks a group that a reader
                // may ignore, and its group is skipped as a whole.
                ++i;
            }
        }
    }
    // Writes the text that no brace or format change has written yet, for example when the last
    // group is not closed.
    flush();
}

// Prints the file in a fixed-width font and returns false if the file cannot be opened or the
// painter cannot begin or end. The file is opened first, so a missing one starts no print job.
bool PrintTextFileOn(QPrinter& printer, const std::string& documentName, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;

    // The name must be set before the painter begins, because that starts the job.
    printer.setDocName(ToQ(documentName));
    QPainter painter;
    if (!painter.begin(&printer)) return false;

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(10.0);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Taken from the painter after the font is set, so the sizes are in the printer's dots and not
    // the screen's.
    const QFontMetrics metrics = painter.fontMetrics();

    // Line height = character height + external leading; the first line of a page is left free, and
    // a page holds lines 1 to (page height / line height) - 1.
    const int lineHeight = std::max(1, metrics.height() + metrics.leading());
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    const int linesPerPage = std::max(2, pageHeight / lineHeight);
    const int leftMargin = static_cast<int>(0.6 * printer.resolution());
    // Counted in characters after the tabs are expanded: a line of 600 is printed as pieces of
    // 253, 253 and 94.
    constexpr int kPieceLength = 253;

    int n = 1;
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary, so the carriage return of a "\r\n" line end is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A fresh decoder for each line keeps a bad byte from affecting the next one. A line that
        // is not valid UTF-8 is read as Latin-1, by itself.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(QByteArray::fromStdString(line));
        if (utf8.hasError()) text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        // Tabs to the next multiple of eight columns.
        QString expanded;
        // The column is the length written so far: a tab at column 3 adds 5 spaces, one at column
        // 8 adds 8.
        for (QChar ch : text) {
            if (ch == QChar('\t'))
                expanded += QString(8 - expanded.size() % 8, QChar(' '));
            else
                expanded += ch;
        }
        // A long line goes on over as many printed lines as it needs.
        qsizetype from = 0;
        // The test stands at the end so that an empty line also takes up a printed line.
        do {
            // Checked before drawing, not after, so a text that just fills its last page does not
            // add an empty one.
            if (n >= linesPerPage) {
                printer.newPage();
                n = 1;
            }
            // drawText takes the baseline, hence the ascent added to the top of the line.
            painter.drawText(leftMargin, lineHeight * n + metrics.ascent(), expanded.mid(from, kPieceLength));
            ++n;
            from += kPieceLength;
        } while (from < expanded.size());
    }
    return painter.end();
}

// ---------------------------------------------------------------------------------------------
// The services

class QtServices::Impl final : public CMessageService,
                               public CFileDialogService,
                               public CClipboardService,
                               public CHelpService,
                               public CReportService,
                               public CShellService,
                               public CDialogService {
public:
    Impl() { MoveToGuiThread(); }

    // The context object needs the application object; a set made before it is moved later.
    void MoveToGuiThread()
    {
        // Null while there is no application object; the context then stays on the thread that
        // made it until SetMainWindow tries again. Qt lets an object be moved away only from the
        // thread it lives on, so that later call has to come from there.
        QCoreApplication* app = QCoreApplication::instance();
        // It lives on the user-interface thread, whichever thread made this set.
        if (app && m_Context.thread() != app->thread()) m_Context.moveToThread(app->thread());
    }

    QObject m_Context; // lives on the user-interface thread; calls from other threads are queued to it
    // Becomes null by itself when the window is destroyed, and Parent() then falls back to the
    // active window.
    QPointer<QMainWindow> m_Frame;
    // Guards m_ProgramFolder, which is read on the caller's own thread and not on the
    // user-interface thread.
    std::mutex m_FolderMutex;
    std::string m_ProgramFolder;

    QWidget* Parent() const
    {
        if (m_Frame) return m_Frame.data();
        return QApplication::activeWindow();
    }

    // --- messages
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    const std::function<void()>& onHelp) override
    {
        if (!HaveWidgets()) {
            // Without widgets nobody can answer, so the text goes to the error output and the
            // style's default button counts as pressed.
            std::fprintf(stderr, "%s: %s\n", caption.empty() ? kApplicationName : caption.c_str(), text.c_str());
            return DefaultButtonOfStyle(style);
        }
        // The captures by reference hold because the call comes back with the box's answer, after
        // the box has closed.
        return CallOnGuiThread(&m_Context, [&] { return ShowBox(text, caption, style, onHelp); });
    }

    int ShowBox(const std::string& text, const std::string& caption, unsigned style,
                const std::function<void()>& onHelp)
    {
        QMessageBox box(Parent());
        // Keeps Qt from reading a message with angle brackets as HTML.
        box.setTextFormat(Qt::PlainText);
        box.setText(ToQ(text));
        box.setWindowTitle(ToQ(caption.empty() ? std::string(kApplicationName) : caption));
        switch (style & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }

        struct Choice {
            QMessageBox::StandardButton button;
            int id;
        };
        std::vector<Choice> choices;
        switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: choices = {{QMessageBox::Ok, IDOK}}; break;
        }
        // Maps the clicked button back to the id the caller expects. The Help button is left out
        // of it, as it is no answer.
        std::map<QAbstractButton*, int> idOfButton;
        std::vector<QPushButton*> buttons;
        for (const Choice& choice : choices) {
            QPushButton* button = box.addButton(choice.button);
            idOfButton[button] = choice.id;
            buttons.push_back(button);
            // Escape stands for Cancel, or for OK where that is the single choice. Yes/No and
            // Abort/Retry/Ignore set no escape button here.
            if (choice.id == IDCANCEL || (choices.size() == 1 && choice.id == IDOK)) box.setEscapeButton(button);
        }
        // The style holds the default button's number in bits 8 to 11: MB_DEFBUTTON2 is 0x100,
        // which gives index 1. A number beyond the buttons falls back to the first.
        size_t defaultIndex = (style & MB_DEFMASK) >> 8;
        if (defaultIndex >= buttons.size()) defaultIndex = 0;
        box.setDefaultButton(buttons[defaultIndex]);

        if (style & MB_HELP) {
            // The Help button calls the help and leaves the box open: it is cut off from the
            // button box, which would close the box on any click.
            QPushButton* help = box.addButton(QMessageBox::Help);
            QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
            std::function<void()> callHelp = onHelp;
            QObject::connect(help, &QAbstractButton::clicked, &box, [callHelp] {
                if (callHelp) callHelp();
            });
        }

        box.exec();
        auto found = idOfButton.find(box.clickedButton());
        if (found != idOfButton.end()) return found->second;
        // Closed without a button: as Cancel, or as OK for a box with OK alone.
        return (style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }

    // --- files
    std::optional<std::string> ChooseFile(const FileChoice& choice) override
    {
        if (!HaveWidgets()) return std::nullopt;
        return CallOnGuiThread(&m_Context, [&]() -> std::optional<std::string> {
            QString title = ToQ(choice.title);
            if (title.isEmpty()) title = choice.open ? QStringLiteral("Open") : QStringLiteral("Save As");
            QFileDialog dialog(Parent(), title, ToQ(StartingPathOfChoice(choice)), ConvertFileFilter(choice.filter));
            dialog.setAcceptMode(choice.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
            dialog.setFileMode(choice.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
            if (!choice.defaultExtension.empty()) dialog.setDefaultSuffix(ToQ(choice.defaultExtension));
            // Cancelling returns before the default folder is changed.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
            std::string path = dialog.selectedFiles().first().toStdString();
            // A name to which the dialog has already added the suffix contains a dot and is left
            // alone, so the extension is not doubled.
            if (!choice.open) path = AddDefaultExtension(path, choice.defaultExtension);
            // The next dialog starts where this one ended.
            SetDefaultFileFolder(QFileInfo(ToQ(path)).absolutePath().toStdString());
            return path;
        });
    }

    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override
    {
        if (!HaveWidgets()) return std::nullopt;
        return CallOnGuiThread(&m_Context, [&]() -> std::optional<std::string> {
            const std::string start = initialFolder.empty() ? DefaultFileFolder() : initialFolder;
            QString folder = QFileDialog::getExistingDirectory(Parent(), ToQ(title), ToQ(start));
            if (folder.isEmpty()) return std::nullopt;
            return folder.toStdString();
        });
    }

    // --- clipboard
    std::optional<std::string> GetText() override
    {
        if (!QCoreApplication::instance()) return std::nullopt;
        return CallOnGuiThread(&m_Context, []() -> std::optional<std::string> {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            // Content without a text form, such as a picture, counts as no text, which differs
            // from an empty text.
            if (!data || !data->hasText()) return std::nullopt;
            return data->text().toStdString();
        });
    }

    bool SetText(const std::string& text) override
    {
        if (!QCoreApplication::instance()) return false;
        return CallOnGuiThread(&m_Context, [&] {
            QGuiApplication::clipboard()->setText(ToQ(text));
            return true;
        });
    }

    // --- help
    bool OpenHelpPage(const std::string& page) override
    {
        std::string folder;
        {
            // The lock covers just the copy, so it is not held while the message box below waits
            // for the user.
            std::lock_guard lock(m_FolderMutex);
            folder = m_ProgramFolder;
        }
        const std::string helpFolder = (folder.empty() ? std::string(".") : folder) + "/help";
        std::string file = page;
        std::string fragment;
        // "tools.html#undo" is split into the file "tools.html" and the fragment "undo". The file
        // test needs the bare name, and fromLocalFile would take the "#" as part of the name.
        if (size_t hash = page.find('#'); hash != std::string::npos) {
            file = page.substr(0, hash);
            fragment = page.substr(hash + 1);
        }
        const std::string path = helpFolder + "/" + file;
        std::error_code error;
        // The error code overload reports a bad path as false instead of throwing. A page such as
        // "#undo" has no file name and ends here too.
        if (file.empty() || !std::filesystem::is_regular_file(path, error)) {
            AfxMessageBox("The help page " + page + " could not be found in " + helpFolder + ".", MB_OK | MB_ICONERROR);
            return false;
        }
        QUrl url = QUrl::fromLocalFile(ToQ(path));
        if (!fragment.empty()) url.setFragment(ToQ(fragment));
        if (!QCoreApplication::instance()) return false;
        return CallOnGuiThread(&m_Context, [&] { return QDesktopServices::openUrl(url); });
    }

    // --- reports
    void ShowReport(const std::string& text, const std::string& title) override
    {
        if (!HaveWidgets()) return;
        CallOnGuiThread(&m_Context, [&] {
            CReportToScreen dialog(text, title, Parent());
            dialog.exec();
        });
    }

    void ShowRichReport(const std::string& richText, const std::string& title, const std::string& secondText) override
    {
        if (!HaveWidgets()) return;
        CallOnGuiThread(&m_Context, [&] {
            CRichReportToScreen dialog(richText, title, secondText, Parent());
            dialog.exec();
        });
    }

    bool PrintTextFile(const std::string& documentName, const std::string& path) override
    {
        if (!HaveWidgets()) return false;
        return CallOnGuiThread(&m_Context, [&] {
            CTextFilePrinter printer(Parent());
            // PrintFile answers 1 for success; any other value becomes false.
            return printer.PrintFile(documentName, path.c_str()) == 1;
        });
    }

    // --- shell
    bool OpenUrl(const std::string& address) override
    {
        if (!QCoreApplication::instance()) return false;
        QUrl url(ToQ(address));
        // A plain path has no scheme, and in "C:/notes.txt" the drive letter is taken for one.
        // Both have a scheme of at most one letter and are opened as local files, while "https"
        // has five and passes.
        if (url.scheme().size() <= 1) url = QUrl::fromLocalFile(ToQ(address));
        return CallOnGuiThread(&m_Context, [&] { return QDesktopServices::openUrl(url); });
    }

    // --- dialogs: the registered dialogs run on the user-interface thread
protected:
    int Invoke(const DialogFunction& run, CDialogData& data) override
    {
        // The data is passed by reference, so the dialog works on the caller's own object while
        // the caller waits.
        return CallOnGuiThread(&m_Context, [&] { return run(data); });
    }
};

QtServices::QtServices() : m_Impl(std::make_unique<Impl>()) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
QtServices::~QtServices() = default;

void QtServices::SetMainWindow(QMainWindow* frame)
{
    // The window is not owned. The move is repeated because the application object may not have
    // existed when this set was made.
    m_Impl->m_Frame = frame;
    m_Impl->MoveToGuiThread();
}

void QtServices::SetProgramFolder(std::string folder)
{
    std::lock_guard lock(m_Impl->m_FolderMutex);
    m_Impl->m_ProgramFolder = std::move(folder);
}

PlatformServices QtServices::Services()
{
    // The seven pointers lead to the same object, each as a different interface. QtServices keeps
    // the ownership, so they must not be used after it is destroyed.
    Impl* impl = m_Impl.get();
    PlatformServices services;
    services.messages = impl;
    services.files = impl;
    services.clipboard = impl;
    services.help = impl;
    services.reports = impl;
    services.shell = impl;
    services.dialogs = impl;
    return services;
}
