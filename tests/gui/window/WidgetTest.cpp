// The main window on the offscreen platform, wired by the composition root to a recording serial port, a
// pacer that does not wait and a SYNOP component that is missing: panel clicks send their commands, the
// LEDs write their banners and switch the port, the view's keys pause and resume, a double click copies a
// word, and start-up leaves the controls as designed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "core/link/PortDevices.h"
#include "core/settings/Settings.h"
#include "gui/devices/QtSerialPort.h"
#include "gui/dialogs/MemoriesDialog.h"
#include "gui/dialogs/SerialDialog.h"
#include "gui/messages/MessageListModel.h"
#include "gui/messages/MessagesWindow.h"
#include "gui/window/AlarmBar.h"
#include "support/Doubles.h"
#include "support/FakeSynopComponent.h"
#include "support/FrameBuilder.h"
#include "support/OffscreenApp.h"
#include "support/PtyFixture.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

class WindowTest : public ::testing::Test {
protected:
    // The terminal, not yet started, on a recording port that opens or fails to, with or without stored port
    // settings; its message boxes are noted in `messages`.
    void makeTerminal(bool withSettings, bool portOpens = true) {
        test::OffscreenApp();
        store.enter();
        if (withSettings) {
            settings.set(Key::Settings, "4800,n,8,1");
        }
        Terminal::Devices d;
        d.settingsFolder = settings.folder();
        port = new test::FakePort(clock, &journal);
        port->openSucceeds = portOpens;
        d.port.reset(port);
        d.pacer = std::make_unique<test::FakePacer>(clock);
        d.synop = std::make_unique<test::MissingSynop>();
        term = std::make_unique<Terminal>(RunOptions{}, std::move(d));
        w().setMessageHook([this](const std::string& text, const std::string&, MsgIcon, MsgButtons) {
            messages.push_back(text);
            return MsgResult::Ok;
        });
        // Dialogs are noted and worked by dialogWork, if set; otherwise they close as by Cancel.
        term->setDialogHook([this](QDialog& d) {
            dialogs.push_back(d.objectName().toStdString());
            if (dialogWork) {
                d.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
                dialogWork(d);
            }
        });
    }
    void start(bool withSettings) {
        makeTerminal(withSettings);
        running = term->start();
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    }
    void TearDown() override {
        if (term) {
            w().close();
            term.reset();
        }
    }
    MainWindow& w() { return term->window(); }
    QString panel(Bar b, const char* key) { return w().bar(b)->panelText(QString::fromLatin1(key)); }
    void clickPanel(Bar b, const char* key, Qt::MouseButton button) {
        PanelBar* bar = w().bar(b);
        const QPoint at = bar->panel(QString::fromLatin1(key))->geometry().center();
        QTest::mousePress(bar, button, {}, at);
        QTest::mouseRelease(bar, button, {}, at);
    }
    void enableBars() {
        for (Bar b : {Bar::Device0, Bar::Device1}) {
            w().setBarVisible(b, true);
            w().setBarEnabled(b, true);
        }
    }
    std::string viewText() { return w().term()->plainTextNow().toLatin1().toStdString(); }

    // Commands written to the port, one string a write.
    std::vector<std::string> written() const {
        std::vector<std::string> out;
        for (const auto& w : port->writes) {
            out.push_back(w.bytes);
        }
        return out;
    }

    test::TempStore store;
    const SettingsStore settings{store.dir() / "settings"};
    test::FakeClock clock;
    test::Journal journal;
    test::FakePort* port = nullptr;
    std::unique_ptr<Terminal> term;
    std::vector<std::string> messages;
    std::vector<std::string> dialogs;
    std::function<void(QDialog&)> dialogWork;
    bool running = false;
};

TEST_F(WindowTest, FirstStartShowsTheDesignedControls) {
    start(false);
    EXPECT_TRUE(running);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"ComOpt"}));  // no line settings stored
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Nimbrel Control (NimbrelCtl.dll) not found\r\nSynop decoder will not be available");
    EXPECT_FALSE(w().toolbarAction("Synop")->isEnabled());
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(w().greenLedInFront());
    EXPECT_EQ(panel(Bar::Main, "Port"), "COM1");
    EXPECT_EQ(panel(Bar::Main, "Status"), "DISCONNECTED");  // before any connection, as afterwards
    EXPECT_FALSE(w().bar(Bar::Main)->panelVisible("Print"));
    EXPECT_EQ(panel(Bar::Main, "Print"), "P OFF");
    EXPECT_TRUE(w().bar(Bar::Device0)->isHidden());
    EXPECT_TRUE(w().bar(Bar::Device1)->isHidden());
    EXPECT_TRUE(w().modeList()->isHidden());
    EXPECT_TRUE(w().initButton()->isHidden());
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(w().memoryButton(i)->isEnabled());
        EXPECT_EQ(w().memoryButton(i)->toolTip(), "UNDEF (BAUDOT/50/100)");  // V5 tables, empty store
    }
    // Alt+A opens "&Actions": memory A shows no access key it does not have.
    EXPECT_EQ(w().memoryButton(10)->text(), "A");
    EXPECT_TRUE(w().memoryButton(10)->shortcut().isEmpty());
    EXPECT_EQ(w().memoryButton(11)->text(), "&B");
    EXPECT_EQ(w().windowTitle(), "Q7400 V5 Terminal 1.4.3");

    QStringList menu;
    auto* actions = qobject_cast<QMenu*>(w().menuAction("&Properties...")->parent());
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->title(), "&Actions");
    for (QAction* a : actions->actions()) {
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(menu, (QStringList{"&Properties...", "&Memories...", "Messa&ges...", "-", "Co&nnect",
                                 "Pr&int received text", "&Keyword highlighting", "-", "&Open Log File...",
                                 "&Close Log File", "-", "&Serial...", "-", "E&xit"}));
    EXPECT_FALSE(w().menuAction("Pr&int received text")->isEnabled());  // no printer chosen
    EXPECT_FALSE(w().menuAction("&Close Log File")->isEnabled());

    const std::pair<const char*, const char*> tips[] = {
        {"Properties", "Properties..."},    {"Memories", "Memory settings..."}, {"CreateLogFile", "Create Log File..."},
        {"CloseLogFile", "Close Log File"}, {"Edit", "Edit current log file"},  {"Synop", "Force synop decode"}};
    for (const auto& [key, tip] : tips) {
        ASSERT_NE(w().toolbarAction(key), nullptr) << key;
        EXPECT_EQ(w().toolbarAction(key)->toolTip(), tip);
    }
    EXPECT_EQ(w().led(true)->toolTip(), "Disconnects Serial port");
    EXPECT_EQ(w().led(false)->toolTip(), "Connects Serial port");
    const std::pair<const char*, const char*> initial[] = {{"DIV", "Unk"}, {"MKF", "MK=_____"}, {"UOS", "Unk"}};
    for (const auto& [key, text] : initial) {
        EXPECT_EQ(panel(Bar::Device0, key), text);
    }
    EXPECT_EQ(panel(Bar::Device1, "MOD"), "Unknown");
    EXPECT_EQ(panel(Bar::Device1, "SPF"), "SP=____");
    EXPECT_EQ(w().bar(Bar::Device0)->panel("MKF")->toolTip(), "Mark Frequencie");
    EXPECT_EQ(w().bar(Bar::Device1)->panel("INV")->toolTip(), "Erect");
    EXPECT_EQ(w().bar(Bar::Main)->panel("Time")->toolTip(), "Elapsed from first connection");
    EXPECT_GT(w().textPanelWidth(), 10);
}

TEST_F(WindowTest, OpeningAtStartSendsTheOpeningCommandAndAsksForStatus) {
    start(true);
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(written(), (std::vector<std::string>{"e", "h"}));
    EXPECT_TRUE(w().greenLedInFront());
    EXPECT_EQ(panel(Bar::Main, "Status"), "Waiting");
}

TEST_F(WindowTest, FailedOpeningAtStartIsReportedAndTheSerialSettingsOpen) {
    makeTerminal(true, false);
    EXPECT_TRUE(term->start());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Error: COM1 (/dev/ttyUSB0): No such file or directory");
    EXPECT_EQ(dialogs, (std::vector<std::string>{"ComOpt"}));
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(w().greenLedInFront());
    // The device is back: the red lamp connects.
    port->openSucceeds = true;
    w().show();
    QTest::mouseClick(w().led(false), Qt::LeftButton);
    EXPECT_TRUE(port->isOpen());
    EXPECT_TRUE(w().greenLedInFront());
}

TEST_F(WindowTest, PanelClicksSendTheirCommands) {
    start(true);
    struct Case {
        Bar bar;
        const char* key;
        Qt::MouseButton button;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {Bar::Device0, "DIV", Qt::LeftButton, {"^F", "h"}},  {Bar::Device0, "INP", Qt::LeftButton, {"F", "h"}},
        {Bar::Device0, "AGC", Qt::LeftButton, {"G", "h"}},   {Bar::Device0, "REF", Qt::LeftButton, {"H", "h"}},
        {Bar::Device0, "FLT", Qt::LeftButton, {"I", "h"}},   {Bar::Device0, "DEC", Qt::LeftButton, {"S", "h"}},
        {Bar::Device0, "UOS", Qt::LeftButton, {"R", "h"}},   {Bar::Device1, "SPD", Qt::RightButton, {"B", "h"}},
        {Bar::Device1, "SHT", Qt::LeftButton, {"C", "h"}},   {Bar::Device1, "INV", Qt::MiddleButton, {"D", "h"}},
        {Bar::Device1, "ATC", Qt::LeftButton, {"L", "h"}},   {Bar::Device1, "ALP", Qt::LeftButton, {"\\", "h"}},
        {Bar::Device1, "PRN", Qt::LeftButton, {"X", "h"}},   {Bar::Device1, "MOD", Qt::LeftButton, {"A", "h"}},
        {Bar::Device1, "MOD", Qt::MiddleButton, {"A", "h"}},
    };
    for (const Case& c : cases) {
        enableBars();
        port->writes.clear();
        clickPanel(c.bar, c.key, c.button);
        EXPECT_EQ(written(), c.writes) << c.key;
        EXPECT_EQ(term->link().PanelButton(), 0) << c.key;
        // The status request holds both bars until the answer is shown.
        EXPECT_FALSE(w().bar(Bar::Device0)->isEnabled()) << c.key;
        EXPECT_TRUE(w().busyPointer()) << c.key;
    }
}

// The "Dec&oder" menu does from the keyboard what the clicks on the status panels do.
TEST_F(WindowTest, DecoderMenuItemsSendWhatTheirPanelClicksSend) {
    start(true);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"&Diversity mode", {"^F", "h"}},
        {"&Input", {"F", "h"}},
        {"&Automatic Gain Control", {"G", "h"}},
        {"Mark &reference", {"H", "h"}},
        {"&Filter size", {"I", "h"}},
        {"D&ecode on", {"S", "h"}},
        {"&Unshift on space", {"R", "h"}},
        {"&Mode (next)", {"A", "h"}},
        {"&Speed", {"B", "h"}},
        {"S&hift", {"C", "h"}},
        {"Erec&t", {"D", "h"}},
        {"Automatic Trac&king", {"L", "h"}},
        {"Alpha&bet", {"\\", "h"}},
        {"&Printer (PRN)", {"X", "h"}},
    };
    QMenu* menu = w().decoderMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Dec&oder");
    for (const auto& [text, writes] : cases) {
        QAction* item = nullptr;
        for (QAction* a : menu->actions()) {
            item = a->text() == text ? a : item;
        }
        ASSERT_NE(item, nullptr) << text;
        enableBars();
        port->writes.clear();
        item->trigger();
        EXPECT_EQ(written(), writes) << text;
        EXPECT_EQ(term->link().PanelButton(), 0) << text;
    }

    // "Mode &list..." opens the mode list with the focus in it, as a right click on MOD shows it.
    enableBars();
    port->writes.clear();
    QAction* list = menu->findChild<QAction*>(QStringLiteral("mnuPanelMODList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(), "Mode &list...");
    list->trigger();
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(w().modeList()->isVisible());
    EXPECT_EQ(w().focusWidget(), w().modeList());
    w().modeList()->hidePopup();
    // Escape puts it away without a choice.
    QTest::keyClick(w().modeList(), Qt::Key_Escape);
    EXPECT_TRUE(w().modeList()->isHidden());
    EXPECT_TRUE(written().empty());
}

TEST_F(WindowTest, ConnectPrintAndKeywordsFromTheMenu) {
    start(false);
    QAction* connect = w().menuAction("Co&nnect");
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    connect->trigger();
    EXPECT_TRUE(port->isOpen());
    EXPECT_TRUE(w().greenLedInFront());
    EXPECT_EQ(connect->text(), "Disco&nnect");
    port->receive(test::Frame(test::Envelope::Long));
    connect->trigger();
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(w().greenLedInFront());
    EXPECT_EQ(connect->text(), "Co&nnect");
    EXPECT_NE(viewText().find("STOP"), std::string::npos) << viewText();

    QAction* keywords = w().menuAction("&Keyword highlighting");
    ASSERT_NE(keywords, nullptr);
    const bool on = term->options().LookWords;
    EXPECT_EQ(keywords->isChecked(), on);
    keywords->trigger();
    EXPECT_EQ(term->options().LookWords, !on);
    EXPECT_EQ(keywords->isChecked(), !on);
    EXPECT_FALSE(w().findBar()->isOpen()) << "the toggle does only what it says";
    keywords->trigger();
    EXPECT_EQ(term->options().LookWords, on);
}

TEST_F(WindowTest, FrequencyPanelsOnlyBeepAndModRightClickOpensTheModeList) {
    start(true);
    enableBars();
    port->writes.clear();
    const int beeps = w().beepCount();
    clickPanel(Bar::Device0, "MKF", Qt::LeftButton);
    clickPanel(Bar::Device1, "SPF", Qt::RightButton);
    EXPECT_EQ(w().beepCount(), beeps + 2);
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(w().bar(Bar::Device1)->isEnabled());

    // The decoder reports SITOR-B (mode 6).
    test::FrameFields sitor;
    sitor.MOD = "SITOR-B";
    port->receive(test::Frame(test::Envelope::Long, sitor));
    ASSERT_EQ(panel(Bar::Device1, "MOD"), "SITOR-B");
    clickPanel(Bar::Device1, "MOD", Qt::RightButton);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(term->link().PanelButton(), 0);
    EXPECT_TRUE(w().bar(Bar::Device1)->isEnabled());
    ASSERT_TRUE(w().modeList()->isVisible());
    EXPECT_EQ(w().modeList()->currentText().isEmpty() ? w().modeList()->placeholderText() : QString(), "SITOR-B");
    ASSERT_EQ(w().modeList()->count(), 24);  // V5 offers 24 modes

    // A choice steps the decoder to that mode and asks for the status.
    const int target = w().modeList()->findText("FEC-A");
    emit w().modeList()->activated(target);
    EXPECT_TRUE(w().modeList()->isHidden());
    std::vector<std::string> expected(2, "A");  // from SITOR-B (6) to FEC-A (8)
    expected.push_back("h");
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(term->link().DeviceMode(), 8);
}

TEST_F(WindowTest, LedClicksWriteBannersAndSwitchThePort) {
    start(false);
    QTest::mouseClick(w().led(false), Qt::LeftButton);
    EXPECT_TRUE(port->isOpen());
    EXPECT_TRUE(w().greenLedInFront());
    EXPECT_EQ(panel(Bar::Main, "Status"), "Waiting");
    EXPECT_EQ(written(), std::vector<std::string>{"h"});
    // The decoder's mode is not known before its first status frame: that frame writes the START banner, the
    // only one of the connection.
    EXPECT_EQ(viewText().find("START"), std::string::npos) << viewText();
    port->receive(test::Frame(test::Envelope::Long));
    std::string text = viewText();
    EXPECT_NE(text.find(" ===================== START (BAUDOT 50)"), std::string::npos) << text;
    EXPECT_EQ(text.find("START"), text.rfind("START")) << text;

    QTest::mouseClick(w().led(true), Qt::LeftButton);
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(w().greenLedInFront());
    EXPECT_EQ(panel(Bar::Main, "Status"), "DISCONNECTED");
    EXPECT_EQ(panel(Bar::Main, "Time"), "");
    text = viewText();
    EXPECT_NE(text.find(" ===================== STOP  (BAUDOT 50)"), std::string::npos) << text;
    EXPECT_LT(text.find("START"), text.find("STOP"));
    // Connected again, the START banner comes at the click, with the mode last shown.
    QTest::mouseClick(w().led(false), Qt::LeftButton);
    text = viewText();
    EXPECT_NE(text.find(" ===================== START (BAUDOT 50)", text.find("STOP")), std::string::npos) << text;
}

TEST_F(WindowTest, ReceivedTextReachesTheViewOnceTheAwaitedFrameIsGivenUp) {
    start(true);
    port->receive("CQ CQ DE TEST\r\nSECOND");
    // The status frame asked for at the opening never came: the text waits in the frame collection.
    EXPECT_EQ(viewText().find("CQ CQ"), std::string::npos);
    term->pipeline().AbandonFrame();
    const std::string text = viewText();
    EXPECT_NE(text.find("CQ CQ DE TEST"), std::string::npos) << text;
    EXPECT_NE(text.find("SECOND"), std::string::npos) << text;
}

TEST_F(WindowTest, ViewKeysPauseAndResume) {
    start(true);
    TermView* v = w().term();
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Pause);
    EXPECT_TRUE(term->heldView().paused());
    EXPECT_EQ(panel(Bar::Main, "Status"), "PAUSE");
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_FALSE(term->heldView().paused());
    EXPECT_EQ(panel(Bar::Main, "Status"), "Waiting");
    QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(term->heldView().paused());
    EXPECT_EQ(panel(Bar::Main, "Status"), "PAUSE");
    QTest::keyPress(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(term->heldView().paused());  // the copy happens on the key going down; the pause lasts
    QTest::keyRelease(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(term->heldView().paused());
    EXPECT_EQ(panel(Bar::Main, "Status"), "Waiting");
    // Typing sends nothing to the decoder and changes nothing in the view.
    port->writes.clear();
    const std::string before = viewText();
    QTest::keyClicks(v, "hello");
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(viewText(), before);
}

TEST_F(WindowTest, DoubleClickCopiesTheWordAndTheCaretReturnsToTheEnd) {
    start(false);
    TermView* v = w().term();
    v->append("HELLO WORLD AGAIN", kYellow, false);
    v->flush();
    QGuiApplication::clipboard()->setText("before");
    QTextCursor c(v->document());
    c.setPosition(8);
    const QPoint at = v->cursorRect(c).center();
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WORLD");
    EXPECT_EQ(term->interactions().SelectedText(), "WORLD");
    EXPECT_FALSE(v->textCursor().hasSelection());
    EXPECT_EQ(v->textCursor().position(), v->document()->characterCount() - 1);
}

// The pause keys, a double click and the copy key on a view holding text and a real selection, while text
// keeps arriving: every sequence ends with the display running, nothing selected, the caret at the end and the
// view showing the end. (Resuming with a selection once made the caret move report its own selection change,
// which moved the caret again, without end.)
TEST_F(WindowTest, PauseKeysWithASelectionWhileTextFlowsEndFollowingTheEnd) {
    start(false);
    TermView* v = w().term();
    QScrollBar* bar = v->verticalScrollBar();
    int lines = 0;
    auto flow = [&] {
        for (int i = 0; i < 30; ++i, ++lines) {
            v->append("LINE " + std::to_string(lines) + " WIND GALE FORCE 8\n", kYellow, false);
        }
        v->flush();
        QCoreApplication::processEvents();
    };
    auto doubleClickWord = [&] {
        QTextCursor c(v->document());
        c.setPosition(v->document()->firstBlock().position() + 2);
        bar->setValue(0);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->cursorRect(c).center());
    };
    enum Step { CtrlA, Pause, Escape, CtrlC, DoubleClick, ScrollUp };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"Ctrl+A, Escape", {CtrlA, Escape}},
        {"Ctrl+A, Ctrl+C", {CtrlA, CtrlC}},
        {"Ctrl+A scrolled up, Escape", {CtrlA, ScrollUp, Escape}},
        {"Pause, double click, Escape", {Pause, DoubleClick, Escape}},
        {"Ctrl+A, double click, Ctrl+C", {CtrlA, DoubleClick, CtrlC}},
        {"double click, Ctrl+A, Ctrl+A, Escape, Escape", {DoubleClick, CtrlA, CtrlA, Escape, Escape}},
        {"Ctrl+C, Escape while running", {CtrlC, Escape}},
    };
    v->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Step s : c.steps) {
            flow();
            switch (s) {
                case CtrlA:
                    QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier);
                    EXPECT_TRUE(term->heldView().paused());
                    EXPECT_EQ(v->textCursor().selectedText().size(), v->document()->characterCount() - 1);
                    break;
                case Pause:
                    QTest::keyClick(v, Qt::Key_Pause);
                    break;
                case Escape:
                    QTest::keyClick(v, Qt::Key_Escape);
                    break;
                case CtrlC:
                    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
                    break;
                case DoubleClick:
                    doubleClickWord();
                    EXPECT_EQ(QGuiApplication::clipboard()->text(), "LINE");
                    break;
                case ScrollUp:
                    bar->setValue(0);
                    break;
            }
        }
        EXPECT_FALSE(term->heldView().paused());
        EXPECT_FALSE(v->textCursor().hasSelection());
        EXPECT_EQ(v->textCursor().position(), v->document()->characterCount() - 1);
        EXPECT_EQ(bar->value(), bar->maximum());
        flow();
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(v->plainTextNow().endsWith(QStringLiteral("LINE %1 WIND GALE FORCE 8\n").arg(lines - 1)));
    }
}

// Alt+A is the Actions menu's access key and the caption "&A" of memory 10's button. The menu has it: every
// press opens the menu and none recalls memory 10 or moves the focus; the other memory buttons keep theirs.
TEST_F(WindowTest, AltAOpensTheActionsMenuEveryTimeAndRecallsNoMemory) {
    start(false);
    w().setMemoryButtonsEnabled(true);
    QMenu* actions = qobject_cast<QMenu*>(w().menuAction("&Properties...")->parent());
    ASSERT_NE(actions, nullptr);
    std::vector<int> clicks(16, 0);
    for (int i = 0; i < 16; ++i) {
        QObject::connect(w().memoryButton(i), &QPushButton::clicked, [&clicks, i] { ++clicks[i]; });
    }
    TermView* v = w().term();
    v->setFocus();
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(v, Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), actions) << "press " << press;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        v->setFocus();
    }
    // Alt+A opens "&Actions": memory A shows no access key it does not have.
    EXPECT_EQ(w().memoryButton(10)->text(), "A");
    EXPECT_TRUE(w().memoryButton(10)->shortcut().isEmpty());
    EXPECT_EQ(w().memoryButton(11)->text(), "&B");
    QTest::qWait(300);
    EXPECT_EQ(clicks, std::vector<int>(16, 0));
    // No memory caption shares its access key with a menu's title.
    for (QAction* menu : w().menuBar()->actions()) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_NE(w().memoryButton(i)->shortcut(), QKeySequence::mnemonic(menu->text())) << i;
        }
    }
    // A memory whose letter no menu uses is still recalled by its key.
    QTest::keyClick(v, Qt::Key_B, Qt::AltModifier);
    QTest::keyClick(v, Qt::Key_3, Qt::AltModifier);
    // (A button's access key clicks it after a short show of the press.)
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks[11] == 1 && clicks[3] == 1; }, 2000));
    EXPECT_EQ(clicks[10], 0);
}

TEST_F(WindowTest, RightClickOffX11SaysForwardingNeedsX11) {
    start(false);
    messages.clear();
    QGuiApplication::clipboard()->setText("WORD");
    OptionRecord options = term->options();
    options.ApplNames = "Notepad";
    term->applyOptions(options);
    QTest::mouseClick(w().term()->viewport(), Qt::RightButton);
    EXPECT_EQ(messages, (std::vector<std::string>{"Forwarding to another application needs an X11 session"}));
}

TEST_F(WindowTest, ViewBatchesAppendsAndEmptiesOnClear) {
    start(false);
    TermView* v = w().term();
    v->append("AB", kRed, false);
    v->append("CD", kRed, false);
    v->append("EF", kCyan, true);
    v->appendKeepAttributes("GH");
    v->flush();
    const QTextBlock block = v->document()->firstBlock();
    int fragments = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QColor col = f.charFormat().foreground().color();
        if (f.text() == "ABCD") {
            EXPECT_EQ(col, QColor(255, 0, 0));
            EXPECT_NE(f.charFormat().fontWeight(), QFont::Bold);
        } else {
            EXPECT_EQ(f.text(), "EFGH");
            EXPECT_EQ(col, QColor(0, 255, 255));
            EXPECT_EQ(f.charFormat().fontWeight(), QFont::Bold);
        }
        ++fragments;
    }
    EXPECT_EQ(fragments, 2);
    v->append("lost", kYellow, false);
    v->clear();
    v->append("\nkept", kYellow, false);
    EXPECT_EQ(v->plainTextNow(), "\nkept");
}

// At line rate each read is followed at once by its writes: text given when the last write is a spacing ago is in
// the view and the "Text" panel at the end of the same turn of the event loop; text given sooner waits for the rest
// of the spacing, so that writes stay that far apart.
TEST_F(WindowTest, TextAfterAQuietSpellIsShownInTheSameTurnAndWritesStaySpacedApart) {
    start(false);
    TermView* v = w().term();
    const auto shown = [&] { return v->document()->toPlainText().toStdString(); };
    QTest::qWait(TermView::kFlushMs + 20);
    v->append("ONE", kYellow, false);
    w().setText(Bar::Main, "Text", "ONE");
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), "ONE");
    EXPECT_EQ(panel(Bar::Main, "Text"), "ONE");

    v->append(" TWO", kYellow, false);
    w().setText(Bar::Main, "Text", "ONE TWO");
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), "ONE") << "written again before the spacing was over";
    EXPECT_EQ(panel(Bar::Main, "Text"), "ONE");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == "ONE TWO"; }, 2000));
    EXPECT_GE(sinceWrite.elapsed(), TermView::kFlushMs - 2);
    EXPECT_EQ(panel(Bar::Main, "Text"), "ONE TWO");
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(WindowTest, ScrollBarFollowsTheEndAndIsRedrawnOnlyWhenItLooksDifferent) {
    start(false);
    TermView* v = w().term();
    QScrollBar* bar = v->verticalScrollBar();
    PaintCounter counter(bar);
    const std::string line = "0123456789 WIND GALE\r\n";
    auto addLines = [&](int n) {
        for (int i = 0; i < n; ++i) {
            v->append(line, kYellow, false);
        }
        v->flush();
        QCoreApplication::processEvents();
    };
    addLines(1);
    struct Step {
        int lines;
        bool redrawn;  // the slider moves or shrinks visibly
    };
    // A screen's worth from an almost empty view changes the slider; once the document is thousands of lines
    // long, a line more moves it by less than a pixel.
    for (const Step& s : {Step{40, true}, Step{40, true}, Step{5000, true}, Step{1, false}, Step{1, false}}) {
        const int paintsBefore = counter.paints;
        addLines(s.lines);
        EXPECT_EQ(bar->value(), bar->maximum()) << s.lines;
        EXPECT_EQ(counter.paints > paintsBefore, s.redrawn) << s.lines;
    }
    // Scrolled back by the user, the bar is redrawn at once, and new text leaves the place alone.
    const int paintsBefore = counter.paints;
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, paintsBefore);
    term->heldView().pause();
    const int place = bar->value();
    addLines(3);
    EXPECT_EQ(bar->value(), place);
}

TEST_F(WindowTest, StatusBarPanelsKeepTheirPlacesWhateverTheText) {
    start(false);
    PanelBar* bar = w().bar(Bar::Main);
    QCoreApplication::processEvents();
    auto places = [&] {
        std::vector<QRect> out;
        for (const char* key : {"Port", "Status", "Text", "Time"}) {
            out.push_back(bar->panel(QString::fromLatin1(key))->geometry());
        }
        return out;
    };
    const std::vector<QRect> before = places();
    const QRect text = before[2];
    EXPECT_EQ(text.left(), before[1].right() + 1 + bar->layout()->spacing());
    EXPECT_EQ(text.right() + 1 + bar->layout()->spacing(), before[3].left()) << "Print is hidden";
    EXPECT_EQ(before[3].right(), bar->width() - 1);
    for (const QRect& r : before) {
        EXPECT_EQ(r.height(), bar->height());
    }
    for (const char* shown : {"X", "", "A LONG LINE OF RECEIVED TEXT THAT IS MUCH WIDER THAN THE PANEL ITSELF"}) {
        bar->setPanelText("Text", QString::fromLatin1(shown));
        bar->setPanelText("Status", QString::fromLatin1(shown));
        QCoreApplication::processEvents();
        EXPECT_EQ(places(), before) << shown;
    }
}

TEST_F(WindowTest, TerminalViewFollowsTheWindowSize) {
    start(false);
    TermView* v = w().term();
    const int top = v->geometry().top();
    w().resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->geometry().top(), top);
    EXPECT_EQ(v->width(), w().centralWidget()->width());
    const int statusH = w().bar(Bar::Main)->height();
    EXPECT_NEAR(v->geometry().bottom() + 1, w().centralWidget()->height() - statusH, 2);
    const QRect before = v->geometry();
    w().resize(300, 60);  // too small: the view keeps its place and size
    QCoreApplication::processEvents();
    if (w().centralWidget()->height() < top + statusH) {
        EXPECT_EQ(v->geometry(), before);
    }
}

// Both rows of memory buttons are whole: what shows at each button's corners is the button itself, not the
// terminal view or the other row, before and after a resize.
TEST_F(WindowTest, MemoryButtonsAreWholeAboveTheTerminalView) {
    start(false);
    QWidget* canvas = w().centralWidget();
    for (const QSize size : {QSize(), QSize(900, 700)}) {
        if (size.isValid()) {
            w().resize(size);
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 16; ++i) {
            const QRect r = w().memoryButton(i)->geometry();
            for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
                EXPECT_EQ(canvas->childAt(corner), w().memoryButton(i))
                    << i << " at " << corner.x() << "," << corner.y();
            }
            EXPECT_LT(r.bottom(), w().term()->geometry().top()) << i;
        }
    }
}

// A long Status text is shown whole (the panel widens, up to half the bar) and in the tooltip; however small
// the window is made, the bottom panels do not overlap.
TEST_F(WindowTest, StatusPanelShowsItsWholeTextAndTheBottomPanelsNeverOverlap) {
    start(true);
    term->link().portLost("the device hung up or was removed");
    QCoreApplication::processEvents();
    QLabel* status = w().bar(Bar::Main)->panel("Status");
    EXPECT_EQ(status->text(), "DISCONNECTED: the device hung up or was removed");
    EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(status->text()));
    EXPECT_EQ(status->toolTip(), "Communication status: DISCONNECTED: the device hung up or was removed");

    w().resize(40, 40);
    QCoreApplication::processEvents();
    QLabel* last = nullptr;
    for (const char* key : {"Port", "Status", "Text", "Time"}) {
        QLabel* p = w().bar(Bar::Main)->panel(key);
        if (last != nullptr) {
            EXPECT_LE(last->geometry().right(), p->geometry().left()) << key;
        }
        last = p;
    }
    EXPECT_LE(last->geometry().right(), w().bar(Bar::Main)->width());
}

TEST_F(WindowTest, ClosingStoresTheWindowPlaceAndClosesThePortWithABanner) {
    start(true);
    port->receive(test::Frame(test::Envelope::Long));
    port->receive("LAST LINE WITHOUT ITS END");
    w().moveToTwips(1500, 900);
    QCoreApplication::processEvents();
    const TwipRect r = w().windowRectTwips();
    w().close();
    EXPECT_FALSE(port->isOpen());
    // The line in progress is ended and a STOP banner follows, as a click on the green LED gives.
    const std::string text = viewText();
    const std::size_t last = text.find("LAST LINE WITHOUT ITS END");
    ASSERT_NE(last, std::string::npos) << text;
    const std::size_t stop = text.find("STOP", last);
    ASSERT_NE(stop, std::string::npos) << text;
    EXPECT_NE(text.substr(last, stop - last).find('\n'), std::string::npos) << text;
    EXPECT_EQ(settings.number(Key::X), r.left);
    EXPECT_EQ(settings.number(Key::Y), r.top);
    EXPECT_EQ(settings.number(Key::H), r.height);
}

TEST_F(WindowTest, SerialDialogPortChangeThatFailsLeavesTheLinkShownClosed) {
    start(true);
    ASSERT_TRUE(w().greenLedInFront());
    dialogWork = [this](QDialog& d) {
        auto& serial = dynamic_cast<SerialDialog&>(d);
        ASSERT_EQ(serial.portList()->itemText(2), "COM3");
        serial.portList()->setCurrentIndex(2);
        port->openSucceeds = false;
        QTest::mouseClick(serial.okButton(), Qt::LeftButton);
        EXPECT_TRUE(serial.result() != QDialog::Accepted) << "the dialog stays open";
    };
    w().menuAction("&Serial...")->trigger();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"ComOpt"}));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "COM3 (/dev/ttyUSB0): No such file or directory");
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(port->portNumber(), 1);
    EXPECT_FALSE(w().greenLedInFront());
    EXPECT_EQ(panel(Bar::Main, "Status"), "DISCONNECTED");
    EXPECT_FALSE(w().memoryButton(0)->isEnabled());
    EXPECT_FALSE(settings.storedNumber(Key::CommPort).has_value()) << "nothing stored";
}

// "Map COMn to:" is typed into, takes effect on OK only, and asks before the open port is led elsewhere; Tab
// follows the rows (Port, Map, Speed, ...).
TEST_F(WindowTest, SerialDialogMapsOnOkOnlyAndAsksForTheOpenPort) {
    start(true);
    const std::filesystem::path folder = PortsFolder();
    auto linkOf = [&](const char* name) {
        std::error_code ec;
        return std::filesystem::read_symlink(folder / name, ec).string();
    };
    auto edit = [](SerialDialog& s, const char* port, const char* device) {
        const int at = s.portList()->findText(QString::fromLatin1(port));
        ASSERT_GE(at, 0) << port;
        s.portList()->setCurrentIndex(at);
        s.mapField()->setEditText(QString::fromLatin1(device));
    };
    // Typed, then cancelled: nothing written.
    dialogWork = [&](QDialog& d) {
        auto& s = dynamic_cast<SerialDialog&>(d);
        s.portList()->setFocus();
        QTest::keyClick(s.portList(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), s.mapField());
        QTest::keyClick(s.mapField(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), s.speedList());
        edit(s, "COM2", "/dev/null");
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    w().menuAction("&Serial...")->trigger();
    EXPECT_EQ(linkOf("COM2"), "");
    // Typed, then OK with COM1 chosen again: the link is written; the open COM1 is left alone.
    dialogWork = [&](QDialog& d) {
        auto& s = dynamic_cast<SerialDialog&>(d);
        edit(s, "COM2", "/dev/null");
        s.portList()->setCurrentIndex(0);
        EXPECT_EQ(s.mapField()->currentText(), "/dev/ttyS0");
        s.portList()->setCurrentIndex(1);
        EXPECT_EQ(s.mapField()->currentText(), "/dev/null") << "the edit is kept while another port is looked at";
        s.portList()->setCurrentIndex(0);
        QTest::mouseClick(s.okButton(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    };
    w().menuAction("&Serial...")->trigger();
    EXPECT_EQ(linkOf("COM2"), "/dev/null");
    EXPECT_TRUE(port->isOpen());
    // The open port: a question first; not answered yes, nothing changes and the dialog stays.
    messages.clear();
    dialogWork = [&](QDialog& d) {
        auto& s = dynamic_cast<SerialDialog&>(d);
        ASSERT_EQ(s.portList()->currentText(), "COM1=");
        EXPECT_EQ(s.mapField()->currentText(), "/dev/ttyS0");  // where it leads now
        edit(s, "COM1=", "/dev/zero");
        QTest::mouseClick(s.okButton(), Qt::LeftButton);
        EXPECT_NE(d.result(), QDialog::Accepted);
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    w().menuAction("&Serial...")->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{"COM1 is open. Close it and open it again on /dev/zero?"});
    EXPECT_EQ(linkOf("COM1"), "");
    EXPECT_TRUE(port->isOpen());
}

TEST_F(WindowTest, MemoriesDialogStoresOnOkAndTheTooltipsFollow) {
    start(false);
    dialogWork = [this](QDialog& d) {
        auto& mem = dynamic_cast<MemoriesDialog&>(d);
        EXPECT_EQ(mem.windowTitle(), "Memories");
        EXPECT_EQ(mem.list(5, 0)->entryText(), "BAUDOT");
        EXPECT_EQ(mem.numButton(15)->text(), "F");
        EXPECT_EQ(mem.numButton(15)->toolTip(), "Store current values in memory");
        EXPECT_EQ(mem.comment(5)->maxLength(), 1024);
        const int beeps = w().beepCount();
        QTest::mouseClick(mem.numButton(5), Qt::LeftButton);  // no status frame yet
        EXPECT_EQ(w().beepCount(), beeps + 1);
        mem.list(5, 0)->stepBy(-1);
        mem.comment(5)->setText(QStringLiteral("Coast"));
        QTest::keyClick(&mem, Qt::Key_Return);  // OK is the default button
        EXPECT_EQ(mem.result(), QDialog::Accepted);
    };
    QTest::mouseClick(w().toolBar()->widgetForAction(w().toolbarAction("Memories")), Qt::LeftButton);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"ComOpt", "MemOpt"}));
    EXPECT_EQ(settings.memory(5).mode, 0);
    EXPECT_EQ(w().memoryButton(5)->toolTip(), "Coast (MORSE)");
    EXPECT_EQ(term->memories().MemMode[5], 0);

    // Annuler stores nothing.
    dialogWork = [](QDialog& d) {
        dynamic_cast<MemoriesDialog&>(d).comment(6)->setText(QStringLiteral("x"));
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    w().menuAction("&Memories...")->trigger();
    EXPECT_EQ(settings.key().read("Mem6_Cmt", "none"), "UNDEF");  // as the first OK stored it

    // A comment shows as typed: markup escaped, a long one wrapped; a character the store cannot keep is
    // pointed out as it is typed.
    const QString longComment(1000, QLatin1Char('W'));
    dialogWork = [&](QDialog& d) {
        auto& mem = dynamic_cast<MemoriesDialog&>(d);
        EXPECT_TRUE(mem.commentNote()->isHidden());
        mem.comment(7)->clear();
        mem.comment(7)->setFocus();
        QTest::keyClicks(mem.comment(7), "A");
        QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u20ac"));
        QApplication::sendEvent(mem.comment(7), &euro);
        EXPECT_FALSE(mem.commentNote()->isHidden());
        EXPECT_EQ(mem.commentNote()->text().toStdString(),
                  "Comment 7: \"\u20ac\" cannot be stored and will be kept as \"?\".");
        QTest::keyClick(mem.comment(7), Qt::Key_Backspace);
        EXPECT_TRUE(mem.commentNote()->isHidden());
        mem.comment(8)->setText(QStringLiteral("<b>bold</b>"));
        mem.comment(9)->setText(longComment);
        QTest::keyClick(&mem, Qt::Key_Return);
    };
    w().menuAction("&Memories...")->trigger();
    EXPECT_EQ(w().memoryButton(8)->toolTip().toStdString(), "<p>&lt;b&gt;bold&lt;/b&gt; (BAUDOT/50/100)</p>");
    EXPECT_EQ(w().memoryButton(9)->toolTip().toStdString(), "<p>" + longComment.toStdString() + " (BAUDOT/50/100)</p>");
    EXPECT_EQ(w().memoryButton(7)->toolTip().toStdString(), "A (BAUDOT/50/100)");
}

TEST_F(WindowTest, PortNamedOnTheCommandLineGivesWayWhenTheDialogChangesThePort) {
    test::OffscreenApp();
    store.enter();
    test::Pty named;
    test::Pty com2;
    ASSERT_TRUE(named.ok() && com2.ok());
    std::filesystem::create_directories(PortsFolder());
    std::filesystem::create_symlink(com2.slavePath(), PortsFolder() + "/COM2");
    settings.set(Key::Settings, "4800,n,8,1");
    Terminal::Devices d;  // the real serial port
    d.settingsFolder = settings.folder();
    d.pacer = std::make_unique<test::FakePacer>(clock);
    d.synop = std::make_unique<test::MissingSynop>();
    term = std::make_unique<Terminal>(RunOptions{"", named.slavePath(), std::nullopt}, std::move(d));
    w().setMessageHook([this](const std::string& text, const std::string&, MsgIcon, MsgButtons) {
        messages.push_back(text);
        return MsgResult::Ok;
    });
    ASSERT_TRUE(term->start());
    ASSERT_NE(term->serialPort(), nullptr);
    QtSerialPort& serial = *term->serialPort();
    EXPECT_EQ(serial.openDevice(), std::filesystem::canonical(named.slavePath()).string());

    term->setDialogHook([](QDialog& dialog) {
        auto& s = dynamic_cast<SerialDialog&>(dialog);
        const int com2 = s.portList()->findText(QStringLiteral("COM2"));
        ASSERT_GE(com2, 0);
        s.portList()->setCurrentIndex(com2);
        QTest::mouseClick(s.okButton(), Qt::LeftButton);
    });
    w().menuAction("&Serial...")->trigger();
    EXPECT_TRUE(serial.isOpen());
    EXPECT_EQ(serial.openDevice(), std::filesystem::canonical(com2.slavePath()).string());
    EXPECT_EQ(settings.number(Key::CommPort), 2);
    EXPECT_EQ(panel(Bar::Main, "Port"), "COM2");
    EXPECT_EQ(panel(Bar::Main, "Status"), "Waiting");  // reconnected: a status request is pending
    EXPECT_TRUE(w().greenLedInFront());
}

// A new search-and-rescue message raises the red bar above the view, which rings until it is acknowledged;
// reception goes on under it, and a repeat of the same message raises nothing.
TEST_F(WindowTest, ASearchAndRescueMessageRaisesTheAlarmUntilAcknowledged) {
    start(true);
    port->receive(test::Frame(test::Envelope::Long));  // the answer to the opening's request
    messages.clear();
    AlarmBar* bar = w().alarmBar();
    EXPECT_FALSE(bar->standing());
    const int viewTop = w().term()->geometry().top();
    const int beeps = w().beepCount();
    const std::string sar = "ZCZC OD12\r\nMAYDAY RELAY FISHING VESSEL ALBATROS\r\nNNNN\r\n";
    port->receive(sar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->standing(); }, 10000));
    EXPECT_EQ(bar->text().toStdString().rfind("SEARCH AND RESCUE message OD12 from station O, received ", 0), 0u)
        << bar->text().toStdString();
    EXPECT_GT(w().beepCount(), beeps) << "it rings at once";
    EXPECT_GT(w().term()->geometry().top(), viewTop) << "the bar takes the top of the view's place";
    EXPECT_TRUE(messages.empty()) << "no box";

    port->receive("GALE WARNING FOLLOWS\r\n");
    EXPECT_NE(viewText().find("GALE WARNING FOLLOWS"), std::string::npos) << "reception goes on";

    QTest::mouseClick(bar->acknowledgeButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->standing());
    EXPECT_EQ(w().term()->geometry().top(), viewTop);
    // The same message heard again is a repeat: no alarm. A new one is; its commit comes after the repeat's.
    port->receive(sar);
    port->receive("ZCZC OD13\r\nPIRACY ATTACK REPORTED\r\nNNNN\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->standing(); }, 10000));
    EXPECT_NE(bar->text().toStdString().find("OD13"), std::string::npos) << bar->text().toStdString();

    // Ctrl+M opens the Messages window on the same database: the two messages, the repeat counted, not listed.
    w().activateWindow();
    QTest::keyClick(&w(), Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(term->messagesWindow(), nullptr);
    EXPECT_TRUE(term->messagesWindow()->isVisible());
    MessageListModel& list = term->messagesWindow()->model();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowAt(0)->identity, "OD13");  // newest first
    EXPECT_EQ(list.rowAt(1)->repeats, 1);
    // A message committed while it is open joins the list.
    port->receive("ZCZC OA14\r\nBUOY OFF STATION\r\nNNNN\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.rowCount() == 3; }, 10000));
}

}  // namespace
}  // namespace q7400
