// Q7400, the main window: menu, toolbar, LEDs, memory buttons, mode list, the two device status bars, the
// terminal view and the bottom status bar, placed by the designed twips table. It implements the small
// interfaces through which the core draws (panels, shell, mode list, link and log controls, file chooser)
// and reports every user command to WindowCommands; it decides nothing itself.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ports/LinkControls.h"
#include "core/ports/LogUi.h"
#include "core/ports/ModeList.h"
#include "core/ports/Panels.h"
#include "core/ports/Shell.h"
#include "core/printer/Printer.h"
#include "core/window/Geometry.h"
#include "core/window/ViewInteractions.h"
#include "gui/window/AlarmBar.h"
#include "gui/window/FindBar.h"
#include "gui/window/PanelBar.h"
#include "gui/window/TermView.h"

namespace q7400 {

// The commands of the menu and the toolbar.
enum class Command {
    Properties,        // "&Properties...", toolbar "Properties"
    Memories,          // "&Memories...", toolbar "Memories"
    Messages,          // "Messa&ges..." (Ctrl+M): the Messages window
    OpenLog,           // "&Open Log File...", toolbar "CreateLogFile"
    CloseLog,          // "&Close Log File", toolbar "CloseLogFile"
    EditLog,           // toolbar "Edit"
    Synop,             // toolbar "Synop"
    Serial,            // "&Serial..."
    AcknowledgeAlarm,  // the alarm bar's "Acknowledge"
    Connect,           // "Co&nnect" / "Disco&nnect" (Ctrl+K): what a click on the LED does
    Keywords,          // "&Keyword highlighting" (Ctrl+Shift+K): what a click on "Keywords (enabled)" does
    Find,              // "&Find..." (Ctrl+F): the find bar
    FindNext,          // "Find &Next" (F3)
    FindPrevious,      // "Find &Previous" (Shift+F3)
    ClearView,         // "C&lear View"
    SaveView,          // "&Save View As..."
};

// The user's commands, as the window reports them.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;
    virtual void panelMouseDown(Bar bar, int button) = 0;
    virtual void panelClick(Bar bar, const std::string& key) = 0;
    virtual void ledClicked(bool green) = 0;
    virtual void memoryClicked(int n) = 0;
    virtual void modeChosen(int data) = 0;
    virtual void command(Command command) = 0;
    virtual void forwardClipboard() = 0;
    // The window is closing (close box, "E&xit", start-up's own end): shut-down runs; it cannot be refused.
    virtual void closing() = 0;
};

// A round LED drawn by the program; a click on it is reported.
class Led : public QWidget {
    Q_OBJECT
public:
    Led(bool green, QWidget* parent);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool green_;
};

class MainWindow : public QMainWindow,
                   public StatusPanels,
                   public WindowShell,
                   public ModeList,
                   public LinkControls,
                   public LogControls,
                   public FileChooser,
                   public ViewSurface,
                   public PrintPanel {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setCommands(WindowCommands* commands) { commands_ = commands; }
    void setInteractions(ViewInteractions* interactions) {
        term_->setInteractions(interactions);
        findBar_->setInteractions(interactions);
    }

    // StatusPanels
    void setText(Bar bar, std::string_view key, std::string_view text) override;
    void setBarEnabled(Bar bar, bool enabled) override;
    void setBarVisible(Bar bar, bool visible) override;
    int textPanelWidth() const override;

    // WindowShell
    void setCaption(std::string_view caption) override;
    void setBusyPointer(bool busy) override;
    void beep() override;
    MsgResult messageBox(std::string_view text, std::string_view title, MsgIcon icon, MsgButtons buttons) override;
    void showNotice(std::string_view text, std::string_view title, MsgIcon icon, std::function<void()> closed) override;

    // ModeList
    void clear() override;
    void addItem(int position, std::string_view text, int data) override;

    // LinkControls
    void setMemoryButtonsEnabled(bool enabled) override;
    void showLed(bool green) override;
    void showModeList(std::string_view text) override;
    void hideModeList() override;
    void setPortToolTip(std::string_view text) override;

    // LogControls
    void setLogOpen(bool open) override;
    void setEditEnabled(bool enabled) override;
    std::string openInEditor(const std::string& path) override;

    // FileChooser
    std::optional<std::string> chooseFile(const FileChooserRequest& request) override;

    // ViewSurface
    void moveCaretToEnd() override;
    std::string selectedText() const override;
    void setStatusPanel(const std::string& text) override;
    std::string clipboardText() const override;
    void setClipboardText(const std::string& text) override;
    void forwardClipboard() override;
    void closeFind() override;

    // Empties the view now, paused or not; what waits for the end of a pause is shown when it ends.
    void clearView();

    // Window geometry in twips.
    const TwipScale& scale() const { return scale_; }
    TwipRect windowRectTwips() const;
    int screenWidthTwips() const;
    int screenHeightTwips() const;
    // The usable area of every screen, in twips.
    std::vector<TwipRect> screensTwips() const;
    void moveToTwips(int left, int top);
    // The Print panel (and the menu's "Pr&int received text") is shown while a printer is chosen.
    void setPrintPanelShown(bool visible);
    // The menu's "&Keyword highlighting" shows whether keywords are highlighted.
    void setKeywordsShown(bool on);

    // PrintPanel
    void setPrintText(const std::string& text) override;
    void setPrintToolTip(const std::string& text) override;
    void setToolbarButtonEnabled(const QString& key, bool enabled);
    // Longer tooltips than this are wrapped.
    static constexpr qsizetype kPlainToolTipChars = 100;
    void setMemoryToolTip(int n, const std::string& text);

    // Replace the modal boxes and the file dialog (tests, and a log named on the command line; the file dialog of
    // "Save View As..." too).
    using MessageHook =
        std::function<MsgResult(const std::string& text, const std::string& title, MsgIcon, MsgButtons)>;
    void setMessageHook(MessageHook hook) { messageHook_ = std::move(hook); }
    using FileHook = std::function<std::optional<std::string>(const FileChooserRequest&)>;
    void setFileHook(FileHook hook) { fileHook_ = std::move(hook); }

    // The alarm bar above the terminal view, with text; it stands, ringing, until "Acknowledge" is pressed (which
    // the window reports as Command::AcknowledgeAlarm) or it is cleared.
    void showAlarm(const std::string& text);
    void clearAlarm();

    // Controls, for the composition root and the tests.
    TermView* term() const { return term_; }
    AlarmBar* alarmBar() const { return alarm_; }
    FindBar* findBar() const { return findBar_; }
    PanelBar* bar(Bar which) const;
    QComboBox* modeList() const { return modSel_; }
    QPushButton* memoryButton(int n) const { return mem_.at(static_cast<std::size_t>(n)); }
    QPushButton* initButton() const { return init_; }
    Led* led(bool green) const { return green ? ledOk_ : ledKo_; }
    bool greenLedInFront() const { return greenInFront_; }
    QAction* toolbarAction(const QString& key) const;
    QAction* menuAction(const QString& text) const;
    QMenu* decoderMenu() const { return decoderMenu_; }
    QToolBar* toolBar() const { return toolBar_; }
    int beepCount() const { return beeps_; }
    bool busyPointer() const { return busy_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildViewMenu();
    void buildDecoderMenu();
    void buildToolBar(QWidget* canvas);
    void buildDeviceBars(QWidget* canvas);
    void layoutCanvas();
    void keepMinimumSize();
    QRect px(const TwipRect& r) const;
    static QString latin1(std::string_view text);
    static std::string toLatin1(const QString& text);
    static QString shownPanelText(std::string_view text);

    WindowCommands* commands_ = nullptr;
    TwipScale scale_;
    QWidget* canvas_ = nullptr;
    TermView* term_ = nullptr;
    AlarmBar* alarm_ = nullptr;
    FindBar* findBar_ = nullptr;
    QFrame* frame_ = nullptr;
    PanelBar* bar0_ = nullptr;
    PanelBar* bar1_ = nullptr;
    PanelBar* statusBar_ = nullptr;
    QComboBox* modSel_ = nullptr;
    std::array<QPushButton*, 16> mem_{};
    QPushButton* init_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QWidget* ledFrame_ = nullptr;
    Led* ledOk_ = nullptr;
    Led* ledKo_ = nullptr;
    bool greenInFront_ = false;
    int statusWidth_ = 0;  // the Status panel's designed width, its least
    // The "Text" panel changes with every received chunk; it is redrawn on the view's pace, about ten times a second.
    SpacedUpdate textPanelUpdate_{TermView::kFlushMs, [this] { textPanel_->setText(shownPanelText(textPanelText_)); }};
    std::string textPanelText_;
    QLabel* textPanel_ = nullptr;
    QMenu* actionsMenu_ = nullptr;
    QMenu* decoderMenu_ = nullptr;
    QAction* connect_ = nullptr;   // its text follows the LED
    QAction* print_ = nullptr;     // enabled while the Print panel is shown
    QAction* keywords_ = nullptr;  // checked while keywords are highlighted
    QMenu* viewMenu_ = nullptr;
    int beeps_ = 0;
    bool busy_ = false;
    MessageHook messageHook_;
    FileHook fileHook_;
};

}  // namespace q7400
