// The Options dialog's widget on the offscreen platform: its captions, tooltips and access keys, the
// three-state boxes in our order (not Qt's), a keyword box checked when it loses the focus, the keyword
// frame, Enter and Escape; and, through the wiring, "&Properties..." with what follows the dialog's closing (the
// keyword list rebuilt from the store after Cancel, options applied after OK) and the Print panel printing to a
// printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "core/link/PortDevices.h"
#include "core/settings/Settings.h"
#include "gui/dialogs/OptionsDialog.h"
#include "support/Doubles.h"
#include "support/FakeSynopComponent.h"
#include "support/FrameBuilder.h"
#include "support/OffscreenApp.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

// Test double for the dialog's host that records what the logic reports instead of acting on it;
// printerStatus gives back an empty string and leaves printerId as it was.
class Host final : public OptionsHost {
public:
    // Text of each message the logic asks to show, in order; tests compare the whole vector, so a
    // single refused keyword must yield exactly one entry.
    std::vector<std::string> boxes;
    // The slots from the last keywordsChanged call; value-initialised until the logic reports a
    // change.
    KeywordSlots keywords{};
    // Starts true so the frame-click test can see a first click turn highlighting off and a second
    // turn it back on.
    bool lookWords = true;
    void lookWordsChanged(bool on) override { lookWords = on; }
    void printerChosen(int) override {}
    std::string printerStatus(int, int& printerId) override {
        (void)printerId;
        return {};
    }
    void keywordsChanged(const KeywordSlots& k) override { keywords = k; }
    void message(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
};

// Fields set before open() become the dialog's starting values, because open() loads the logic
// from them.
class OptionsDialogTest : public ::testing::Test {
protected:
    // Order matters here: the application must exist before any widget; Load runs before the
    // dialog is built so its widgets show the loaded values; waiting for exposure and activating
    // the window lets focus changes and key clicks reach the controls. Calling open() again
    // replaces both the logic and the dialog.
    void open() {
        test::OffscreenApp();
        logic = std::make_unique<OptionsLogic>(options, "Q7400", host);
        logic->Load();
        dialog = std::make_unique<OptionsDialog>(*logic);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
    }
    // Looks a control up by its object name; EXPECT rather than ASSERT reports the missing name
    // but still returns nullptr, so callers that dereference at once must check first, as the
    // caption loop does.
    template <typename T>
    T* child(const char* name) {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Clicks 5 pixels in from the left edge at mid-height, which stays inside the button however
    // short its caption is.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2)); }

    OptionRecord options;
    Host host;
    std::unique_ptr<OptionsLogic> logic;
    std::unique_ptr<OptionsDialog> dialog;
};

TEST_F(OptionsDialogTest, ControlsCarryTheirCaptionsAndTooltips) {
    // MesgBlocs {1, 0} leaves the log box unchecked; the three-state test shows the log box's
    // tooltip reading differently in another state, so this start fixes the "must start a line"
    // text expected for both boxes below.
    options.MesgBlocs = {1, 0};
    open();
    EXPECT_EQ(dialog->windowTitle(), "Options");
    struct Row {
        const char* name;
        const char* caption;
        const char* tip;
    };
    // Each row gives an object name, the caption with '&' before its access key, and the expected
    // tooltip, where "" means the control has none.
    const Row rows[] = {
        {"Timestamp0", "Line &Timestamp", "Put Time in front of each line"},
        {"Timestamp1", "Line T&imestamp", "Put Time in front of each line"},
        {"MesgBlocs0", "&Messages separators", "Separate ZCZC/NNNN messages, ZCZC must start a line"},
        {"MesgBlocs1", "Messa&ges separators", "Separate ZCZC/NNNN messages, ZCZC must start a line"},
        {"AutoCwLin", "Autoline in C&W", "Add a return on CW markers"},
        {"MesgBeeps", "&Beep on messages", "Beep when receiving new message indicator (ZCZC)"},
        {"AutoLogst", "Autostart &log file", "Automatically open log file on start"},
        {"AutoSynop", "Autostart &SYNOP", "Automatically start synop decoding on AAXX / BBXX receive"},
        {"ConvertEOL", "Con&vert ending ';' in '='", ""},
        {"WaitTimO", "No sig. timeout", "Time (s) to wait before 'no signal' condition"},
        {"BellBeeps", "Beep on B&ELL", "Beep when bell char. received"},
        {"Device1", "LPT&1", ""},
        {"Device2", "LPT&2", ""},
        {"Device0", "None", ""},
        {"Version0", "V5", "Q7400 - V5.1"},
        {"Version1", "V7", "Q7400 - V7 (disable auto status option)"},
        {"Version2", "V7.5", "Q7400 - V7.5 (disable auto status option)"},
        {"Mods0", "P", "Pattern"},
        {"OK", "&OK", ""},
        {"Cancel", "&Cancel", ""},
    };
    // ASSERT_NE ends the test on a missing control before text() is called on a null pointer.
    for (const Row& r : rows) {
        auto* b = child<QAbstractButton>(r.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), r.caption) << r.name;
        EXPECT_EQ(b->toolTip(), r.tip) << r.name;
    }
    const std::pair<const char*, const char*> frames[] = {{"fraScreen", "Screen"},
                                                          {"fraLog", "Log"},
                                                          {"fraSignal", "Signal"},
                                                          {"fraPrinter", "&Printer"},
                                                          {"fraMisc", "Misc."},
                                                          {"fraVersion", "Version"},
                                                          {"fraKeywords", "&Keywords (enabled)"}};
    for (const auto& [name, title] : frames) {
        EXPECT_EQ(child<QGroupBox>(name)->title(), title);
    }
    EXPECT_EQ(child<QGroupBox>("fraKeywords")->toolTip(), "Toogle Keyword decoding");
    EXPECT_EQ(child<QLineEdit>("Keys9")->toolTip(), "Enter AlphaNum Keyword with spaces if needed");
    EXPECT_EQ(child<QLineEdit>("Keys9")->maxLength(), 14);
    EXPECT_EQ(child<QLineEdit>("ApplNames")->maxLength(), 28);
    EXPECT_EQ(child<QLineEdit>("ApplNames")->toolTip(),
              "Set the application caption name that will receive right mouse 'copy data' messages");
    // Looks through every label for one whose text is "Target" and whose buddy is the ApplNames
    // box.
    bool target = false;
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        target = target || (l->text() == "Target" && l->buddy() == child<QLineEdit>("ApplNames"));
    }
    EXPECT_TRUE(target);
    // Being the default button is what makes Enter in a line edit accept the dialog in the later
    // tests.
    EXPECT_TRUE(child<QPushButton>("OK")->isDefault());
    // A default-constructed record ticks Device0 and shows 10 in WaitTimV.
    EXPECT_TRUE(child<QRadioButton>("Device0")->isChecked());
    EXPECT_EQ(child<QSpinBox>("WaitTimV")->text(), "10");
}

TEST_F(OptionsDialogTest, ThreeStateBoxesFollowOurOrder) {
    // MesgBlocs1 is loaded as 2, which shows as the grey (partially checked) state.
    options.MesgBlocs = {0, 2};
    open();
    auto* mods = child<QCheckBox>("Mods3");
    std::vector<std::pair<QString, Qt::CheckState>> seen;
    // Qt's own three-state cycle runs Unchecked, PartiallyChecked, Checked; this box must go
    // Unchecked, Checked, PartiallyChecked and back, with its caption following as S, W, P.
    for (int i = 0; i < 3; ++i) {
        click(mods);
        seen.emplace_back(mods->text(), mods->checkState());
    }
    const std::vector<std::pair<QString, Qt::CheckState>> expected{
        {"S", Qt::Checked}, {"W", Qt::PartiallyChecked}, {"P", Qt::Unchecked}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(mods->toolTip(), "Pattern");

    auto* log = child<QCheckBox>("MesgBlocs1");
    EXPECT_EQ(log->checkState(), Qt::PartiallyChecked);  // grey only as loaded
    // From the loaded grey state, clicks go to unchecked and then checked.
    click(log);
    EXPECT_EQ(log->checkState(), Qt::Unchecked);
    click(log);
    EXPECT_EQ(log->checkState(), Qt::Checked);

    auto* screen = child<QCheckBox>("MesgBlocs0");
    // The screen box starts unchecked and reaches grey after two clicks: checked, then partially
    // checked.
    click(screen);
    click(screen);
    EXPECT_EQ(screen->checkState(), Qt::PartiallyChecked);
    // This tooltip differs from the one the same box shows in the caption test, so the tooltip
    // text follows the boxes' states.
    EXPECT_EQ(log->toolTip(), "Separate ZCZC/NNNN messages, ZCZC can be anywhere");
}

TEST_F(OptionsDialogTest, KeywordBoxIsCheckedWhenItLosesTheFocus) {
    open();
    auto* key = child<QLineEdit>("Keys0");
    key->setFocus();
    // "zc" is part of ZCZC: on losing the focus it is refused with one message and the box is
    // cleared.
    QTest::keyClicks(key, "zc");
    QTest::keyClick(key, Qt::Key_Tab);
    EXPECT_EQ(key->text(), "");
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Part of the basic keyword \"ZCZC\""});

    key->setFocus();
    // A keyword the logic accepts comes back uppercased and reaches the host through
    // keywordsChanged straight away, while edited() stays empty because the dialog has not been
    // accepted.
    QTest::keyClicks(key, "wind");
    QTest::keyClick(key, Qt::Key_Tab);
    EXPECT_EQ(key->text(), "WIND");
    EXPECT_EQ(host.keywords[0].text, "WIND");  // in use at once
    EXPECT_FALSE(dialog->edited().has_value());
}

TEST_F(OptionsDialogTest, KeywordsFrameClickTogglesHighlightingAndTheBoxes) {
    open();
    auto* frame = child<QGroupBox>("fraKeywords");
    // y = 3 lands on the title row of the group box, where the click toggles it.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 3));
    EXPECT_FALSE(host.lookWords);
    EXPECT_EQ(frame->title(), "&Keywords (disabled)");
    EXPECT_FALSE(child<QLineEdit>("Keys4")->isEnabled());
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 3));
    EXPECT_TRUE(host.lookWords);
    EXPECT_TRUE(child<QLineEdit>("Keys4")->isEnabled());
}

TEST_F(OptionsDialogTest, EveryAccessKeyIsUsedOnce) {
    open();
    // Each access key names one control: with two, Alt+key would only move between them.
    std::map<QString, QString> owners;
    // QKeySequence::mnemonic gives an empty sequence for captions without '&', and those are
    // skipped. emplace returns false for an access key already taken, and the message names both
    // captions.
    auto take = [&](const QString& caption) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty()) {
            EXPECT_TRUE(owners.emplace(key.toString(), caption).second)
                << caption.toStdString() << " and " << owners[key.toString()].toStdString() << " share "
                << key.toString().toStdString();
        }
    };
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        take(b->text());
    }
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>()) {
        take(g->title());
    }
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        take(l->text());
    }
    // The lower bound makes sure controls were actually found; an empty search would pass the
    // uniqueness check with nothing checked.
    EXPECT_GE(owners.size(), 14u);
}

// Tab enters a group of choices at the ticked one, whichever it is.
TEST_F(OptionsDialogTest, TabEntersTheChoicesAtTheTickedOne) {
    // Each pass reopens the dialog with a different ticked printer; dialog.reset() at the end
    // destroys it before the next open().
    for (const int device : {0, 2, 1}) {
        options.PrinterId = device;
        open();
        auto* ticked = child<QRadioButton>(("Device" + std::to_string(device)).c_str());
        ASSERT_TRUE(ticked->isChecked());
        QWidget* w = child<QCheckBox>("Timestamp0");
        w->setFocus();
        // Tabs until the focus reaches any widget sharing the ticked button's parent; the 40-step
        // cap ends the loop if the tab chain never reaches the group.
        for (int i = 0; i < 40 && QApplication::focusWidget()->parentWidget() != ticked->parentWidget(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(QApplication::focusWidget(), ticked) << "printer " << device;
        dialog.reset();
    }
}

TEST_F(OptionsDialogTest, TheLogFolderIsShownTypedAndReturnedOnOk) {
    options.LogFolder = "~/old";
    open();
    auto* folder = child<QLineEdit>("LogFolder");
    EXPECT_EQ(folder->text(), "~/old");
    folder->clear();
    folder->setFocus();
    QTest::keyClicks(folder, "/srv/q7400");
    // Return in the folder box accepts the dialog through the default OK button, and edited() then
    // carries the typed path.
    QTest::keyClick(folder, Qt::Key_Return);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(dialog->edited().has_value());
    EXPECT_EQ(dialog->edited()->LogFolder, "/srv/q7400");
}

TEST_F(OptionsDialogTest, EnterInAKeywordBoxIsOkAndEscapeIsCancel) {
    open();
    auto* key = child<QLineEdit>("Keys2");
    key->setFocus();
    QTest::keyClicks(key, "nn");
    // Return still runs the focus-out check before accepting: "nn" is refused as part of NNNN, so
    // slot 0 is empty in both the edited record and the host.
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(dialog->edited().has_value());  // the edited options
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Part of the basic keyword \"NNNN\""});
    EXPECT_EQ(dialog->edited()->Keywords[0].text, "");
    EXPECT_EQ(host.keywords[0].text, "");

    // The second open() replaces the dialog; Escape rejects it, and a rejected dialog reports no
    // edited options.
    open();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->edited().has_value());
}

// The composition root with a recording port, a printer that takes everything, and no SYNOP component.
class PaperPrinter final : public PrinterDevice {
public:
    // Not owned; it points at the fixture's string, which is declared before the terminal and so
    // outlives it.
    std::string* paper;
    explicit PaperPrinter(std::string* p) : paper(p) {}
    // Every read reports a printer that is selected, has no error and is not busy.
    PrinterStatusRead readStatus(int) override {
        return {PrinterStatusRead::Kind::Status, kStatusSelected | kStatusNoError | kStatusNotBusy, {}};
    }
    // Appends everything it is given and reports the full size as written.
    long write(int, std::string_view data, std::string&) override {
        paper->append(data);
        return static_cast<long>(data.size());
    }
};

class PropertiesTest : public ::testing::Test {
protected:
    // The serial settings are stored before the Terminal is built, so it starts from 4800,n,8,1.
    // The raw port pointer is kept after Devices takes ownership so tests can feed it frames. The
    // message hook records each text and answers Ok, so no modal box blocks the test.
    void start() {
        test::OffscreenApp();
        store.enter();
        settings.set(Key::Settings, "4800,n,8,1");
        Terminal::Devices d;
        d.settingsFolder = settings.folder();
        port = new test::FakePort(clock, &journal);
        d.port.reset(port);
        d.pacer = std::make_unique<test::FakePacer>(clock);
        d.synop = std::make_unique<test::MissingSynop>();
        d.printer = std::make_unique<PaperPrinter>(&paper);
        term = std::make_unique<Terminal>(RunOptions{}, std::move(d));
        term->window().setMessageHook([this](const std::string& text, const std::string&, MsgIcon, MsgButtons) {
            boxes.push_back(text);
            return MsgResult::Ok;
        });
        ASSERT_TRUE(term->start());
        term->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&term->window()));
        port->receive(test::Frame(test::Envelope::Long));  // the answer to the opening's request
    }
    // The window is closed before the terminal that owns it is destroyed.
    void TearDown() override {
        if (term) {
            term->window().close();
            term.reset();
        }
    }
    // Opens "&Properties..." and runs `inside` on the dialog once it is up.
    void properties(const std::function<void(OptionsDialog&)>& inside) {
        // The menu action runs the dialog modally, so trigger() returns only once the dialog has
        // closed. The zero-delay timer fires inside that modal loop, finds the dialog as the
        // active modal widget and runs `inside`. Checking `ran` afterwards fails the test if no
        // dialog came up; an ASSERT inside the lambda leaves only the lambda.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
            ran = true;
            inside(*d);
        });
        term->window().menuAction("&Properties...")->trigger();
        EXPECT_TRUE(ran);
    }
    // The text of the renderer's user keyword entry k, "<empty>" for none.
    std::string userEntry(int k) {
        // User keywords sit in the renderer's marker list from kFirstUserEntry on, so entry k is
        // at kFirstUserEntry + k.
        const auto& e = term->pipeline().renderer().Markers().Keywords[static_cast<std::size_t>(kFirstUserEntry + k)];
        return e ? e->EntryText : "<empty>";
    }

    // store comes before settings because settings is built from store.dir().
    test::TempStore store;
    const SettingsStore settings{store.dir() / "settings"};
    test::FakeClock clock;
    test::Journal journal;
    test::FakePort* port = nullptr;
    std::string paper;
    std::vector<std::string> boxes;
    std::unique_ptr<Terminal> term;
};

TEST_F(PropertiesTest, CancelRebuildsTheKeywordListFromTheStore) {
    settings.setKeyword(0, {"WIND", 0});
    start();
    ASSERT_EQ(userEntry(0), "WIND");
    properties([this](OptionsDialog& d) {
        auto* key = d.findChild<QLineEdit*>("Keys1");
        key->setFocus();
        QTest::keyClicks(key, "storm");
        QTest::keyClick(key, Qt::Key_Tab);
        // Keywords take effect while the dialog is open, before any OK.
        EXPECT_EQ(userEntry(1), "STORM");  // highlighted while the dialog is open
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // After Cancel the list is rebuilt from the store: WIND stays in slot 0, and STORM, never
    // stored, is gone.
    EXPECT_EQ(userEntry(0), "WIND");
    EXPECT_EQ(userEntry(1), "<empty>");  // the store does not hold it: no longer highlighted
    EXPECT_EQ(settings.keyword(1).text, "");
}

TEST_F(PropertiesTest, OkAppliesTheOptionsAndTheCaptionFollowsTheVersion) {
    start();
    properties([](OptionsDialog& d) {
        d.findChild<QCheckBox*>("Timestamp0")->setChecked(true);
        d.findChild<QRadioButton*>("Version2")->click();
        auto* key = d.findChild<QLineEdit*>("Keys0");
        key->setFocus();
        QTest::keyClicks(key, "gale");
        // Return here both checks the keyword in the focused box and accepts the dialog.
        QTest::keyClick(key, Qt::Key_Return);  // OK, the box still holding the focus
    });
    EXPECT_TRUE(term->options().TimeStamp[0]);
    EXPECT_EQ(term->options().PromVers, 2);
    EXPECT_EQ(settings.number(Key::STimeStamp), 1);
    EXPECT_EQ(settings.keyword(0).text, "GALE");
    EXPECT_EQ(userEntry(0), "GALE");
    // Version2 sets PromVers to 2, and the window caption then starts with "Q7400 V7.5".
    EXPECT_EQ(term->window().windowTitle().toStdString().find("Q7400 V7.5"), 0u);
}

TEST_F(PropertiesTest, ChoosingAPrinterShowsThePrintPanelWhichPrintsReceivedLines) {
    start();
    // The Print panel stays hidden until a printer is chosen and OK is pressed.
    EXPECT_FALSE(term->window().bar(Bar::Main)->panelVisible("Print"));
    properties([](OptionsDialog& d) {
        d.findChild<QRadioButton*>("Device1")->click();
        d.findChild<QPushButton*>("OK")->click();
    });
    EXPECT_TRUE(term->window().bar(Bar::Main)->panelVisible("Print"));
    EXPECT_EQ(settings.number(Key::PrinterId), 1);

    PanelBar* bar = term->window().bar(Bar::Main);
    const QPoint at = bar->panel("Print")->geometry().center();
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(bar->panelText("Print"), "P ON");
    // CR LF, the date and time, the title, CR LF.
    const std::string tail = " - " + term->title().applicationTitle() + "\r\n";
    // Starting to print writes a header: CR LF, then the date and time, " - ", the application
    // title and CR LF.
    ASSERT_GT(paper.size(), tail.size() + 2);
    EXPECT_EQ(paper.substr(0, 2), "\r\n");
    EXPECT_EQ(paper.substr(paper.size() - tail.size()), tail);
    // The only CR after the opening pair is the one at the very end, so the date and time part
    // holds no line break.
    EXPECT_EQ(paper.find('\r', 2), paper.size() - 2);
    port->receive("ZCZC EA41\r\nGALE WARNING\r\n");
    EXPECT_NE(paper.find("ZCZC EA41\r\nGALE WARNING\r\n"), std::string::npos) << paper;
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(bar->panelText("Print"), "P OFF");
}

// "LPTn to" is typed into and takes effect on OK only; a path that cannot be printed to keeps the dialog open.
TEST_F(PropertiesTest, PrinterPortsAreMappedOnOkOnly) {
    start();
    // Typing into "MapLPT2" and pressing OK makes the LPT2 entry in the ports folder a symbolic
    // link to the typed path.
    const std::filesystem::path link = std::filesystem::path(PortsFolder()) / "LPT2";
    const std::string file = (store.dir() / "printout.txt").string();  // made when printing starts
    // The error_code overload of read_symlink returns an empty path when there is no link, so ""
    // means nothing was written.
    auto linkOf = [&] {
        std::error_code ec;
        return std::filesystem::read_symlink(link, ec).string();
    };
    // Typed, then cancelled: nothing written.
    properties([&](OptionsDialog& d) {
        d.findChild<QComboBox*>("MapLPT2")->setEditText(QString::fromStdString(file));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(linkOf(), "");
    // A folder cannot be printed to: said, and the dialog stays until the path is mended.
    boxes.clear();
    bool refused = false;
    properties([&](OptionsDialog& d) {
        auto* field = d.findChild<QComboBox*>("MapLPT2");
        EXPECT_EQ(field->currentText(), "/dev/lp1");  // where it leads now
        field->setEditText(QString::fromStdString(store.dir().string()));
        // The refusal is shown in a modal QMessageBox that blocks the OK click, so this timer is
        // armed beforehand to read the box's text and close it.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refused = box->text().contains(QStringLiteral("LPT2 was not changed"));
                box->accept();
            }
        });
        d.findChild<QPushButton*>("OK")->click();
        EXPECT_TRUE(d.isVisible());
        // LPT2 chosen while its new path is typed: it is checked once OK has written its link.
        field->setEditText(QString::fromStdString(file));
        d.findChild<QRadioButton*>("Device2")->click();
        d.findChild<QPushButton*>("OK")->click();
    });
    // boxes holds only what went through the window's hook, and the refusal came from the dialog's
    // own message box. gtest evaluates the streamed boxes.front() only when the check fails, that
    // is, when boxes is not empty.
    EXPECT_TRUE(refused);
    EXPECT_EQ(linkOf(), file);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(settings.number(Key::PrinterId), 2);
    EXPECT_TRUE(term->window().bar(Bar::Main)->panelVisible("Print"));
}

}  // namespace
}  // namespace q7400
