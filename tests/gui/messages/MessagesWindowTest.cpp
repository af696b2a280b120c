// The Messages window on the offscreen platform, over databases a real MessageStore writes: the list newest first
// with its columns, the filters that never hide the vital subjects, the chosen message's text with its error marks,
// NEW and Keep, the exports against the catalog's own, printing, refresh() while messages arrive, paging, sorting
// and the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/messages/StoreFixture.h"
#include "gui/messages/MessageListModel.h"
#include "gui/messages/MessagesWindow.h"
#include "support/OffscreenApp.h"

namespace q7400 {
namespace {

using namespace messages;
using namespace messages::test;
using Col = MessageListModel::Column;

constexpr std::int64_t kMinute = 60'000;

// A small broadcast: vital and other subjects, two stations, garbled words and a garbled header, a bulletin, an
// incomplete message and a repeat heard late.
struct Sent {
    const char* name;
    const char* text;
    int minutes;  // after kT0
    bool complete = true;
};
const Sent kBroadcast[] = {
    {"OA41", "ZCZC OA41\nNAV WARN 41 ELBE APPROACH\nNNNN", 0},
    {"OB07", "ZCZC OB07\nG*LE WARNING GERMAN BIGHT\nNNNN", 60},
    {"OD12", "ZCZC OD12\nMAYDAY RELAY FISHING VESSEL\nNNNN", 120},
    {"OL05", "ZCZC OL05\nFEHMARN BELT BUOY OFF STATION\nNNNN", 180},
    {"OE03", "ZCZC OE03\nWEATHER FORECAST GALE EXPECTED\nNNNN", 240},
    {"PE04", "ZCZC PE04\nWEATHER FORECAST FISHER\nNNNN", 300},
    {"PC01", "ZCZC PC01\nICE REPORT NIL\nNNNN", 360},
    {"PA02", "ZCZC PA02\nNAV WARN 2 DREDGING\nNNNN", 420},
    {"*E05", "ZCZC *E05\nWEATHER FORECAST GA_E\nNNNN", 480},
    {"WMO", "ZCZC 12\nSMDL01 EDZW 131200\nAAXX 13121 10020=\nNNNN", 540},
    {"OJ09", "ZCZC OJ09\nGPS SATELLITE OUTAGE", 600, false},
    {"OE03", "ZCZC OE03\nWEATHER FORECAST GALE EXPECTED\nNNNN", 660},  // a repeat
    {"PK06", "ZCZC PK06\nLIGHT GOLE UNLIT\nNNNN", 720},
};

class MessagesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Half an hour off whole hours east of UTC: local time taken for UTC (or the other way) shows.
        ::setenv("TZ", "Asia/Kolkata", 1);
        ::tzset();
        q7400::test::OffscreenApp();
    }
    void TearDown() override {
        window.reset();
        ::unsetenv("TZ");
        ::tzset();
    }

    // The broadcast through a real store; ids by name.
    void storeBroadcast() {
        Harness h;
        h.open(path);
        for (const Sent& s : kBroadcast) {
            ids[s.name] = h.commit(Msg(s.text, kT0 + s.minutes * kMinute, s.complete)).id;
        }
    }
    // n messages a minute apart from kT0, each with an identity of its own (station A..Z, subject E).
    static FinishedMessage Numbered(int i, char subject = 'E', std::int64_t at = -1) {
        char header[16];
        std::snprintf(header, sizeof header, "ZCZC %c%c%02d", 'A' + i % 26, subject, 1 + i / 26);
        return Msg(std::string(header) + "\nMESSAGE NUMBER " + std::to_string(i) + "\nNNNN",
                   at >= 0 ? at : kT0 + i * kMinute);
    }
    static StoreSettings Quick() {
        StoreSettings s;
        s.syncEachCommit = false;
        return s;
    }
    void storeNumbered(int n) {
        Harness h(Quick());
        h.open(path);
        for (int i = 0; i < n; ++i) {
            h.submit(Numbered(i));
        }
        h.waitCommits(static_cast<std::size_t>(n));
    }

    void open(CatalogSettings settings = {}) {
        MessagesWindow::Hooks hooks;
        hooks.exportPath = [this](const QString& title, const QString& filter) {
            exportTitles.push_back(title);
            exportFilters.push_back(filter);
            return exportTo;
        };
        hooks.warn = [this](const QString& title, const QString& text) { warnings.push_back(title + ": " + text); };
        if (withPrinter) {
            hooks.print = [this](const std::string& text, std::string& error) {
                printed.push_back(text);
                error = printError;
                return printError.empty();
            };
        }
        window = std::make_unique<MessagesWindow>(
            path, settings, [this] { return now; }, hooks);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename T>
    T* child(const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableView* list() { return child<QTableView>("list"); }
    MessageListModel& model() { return window->model(); }
    QString cell(int row, int column, int role = Qt::DisplayRole) {
        return model().data(model().index(row, column), role).toString();
    }
    std::int64_t idAt(int row) { return model().data(model().index(row, 0), Qt::UserRole).toLongLong(); }
    // The listed rows' names (or ids as text for rows not named), in list order.
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (int r = 0; r < model().rowCount(); ++r) {
            const std::int64_t id = idAt(r);
            std::string name = std::to_string(id);
            for (const auto& [n, i] : ids) {
                if (i == id) {
                    name = n;
                }
            }
            out.push_back(name);
        }
        return out;
    }
    // Chooses rows as the operator does, the first one current.
    void choose(std::initializer_list<int> rows) {
        QItemSelectionModel* sel = list()->selectionModel();
        bool first = true;
        for (int r : rows) {
            if (first) {
                sel->setCurrentIndex(model().index(r, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else {
                sel->select(model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            first = false;
        }
    }
    QAction* action(const char* name) { return child<QAction>(name); }
    std::string file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::int64_t> catalogIds(const MessageFilter& f, const MessageSort& s = {}) {
        MessageCatalog c = Catalog(path, now);
        std::vector<std::int64_t> out;
        for (const MessageRow& r : c.rows(f, s, 0, 100000)) {
            out.push_back(r.id);
        }
        return out;
    }
    std::vector<std::int64_t> modelIds() {
        std::vector<std::int64_t> out;
        for (int r = 0; r < model().rowCount(); ++r) {
            out.push_back(idAt(r));
        }
        return out;
    }

    TempDir dir;
    std::string path = dir.file("messages.sqlite");
    std::int64_t now = kT0 + 750 * kMinute;  // 12.5 h after the first message: all NEW
    std::map<std::string, std::int64_t> ids;
    std::unique_ptr<MessagesWindow> window;
    std::optional<std::string> exportTo;
    std::vector<QString> exportTitles;
    std::vector<QString> exportFilters;
    std::vector<QString> warnings;
    bool withPrinter = true;
    std::string printError;
    std::vector<std::string> printed;
};

TEST_F(MessagesWindowTest, ListsNewestFirstWithItsColumns) {
    storeBroadcast();
    open();
    EXPECT_EQ(window->windowTitle(), "Messages");
    QStringList headers;
    for (int c = 0; c < model().columnCount(); ++c) {
        headers << model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(headers,
              (QStringList{"Flags", "Received", "Station", "Subject", "Number", "Errors", "Repeats", "First line"}));
    // The repeat of OE03 is counted on its row, which keeps its first time.
    EXPECT_EQ(listed(), (std::vector<std::string>{"PK06", "OJ09", "WMO", "*E05", "PA02", "PC01", "PE04", "OE03", "OL05",
                                                  "OD12", "OB07", "OA41"}));
    EXPECT_EQ(child<QLabel>("count")->text(), "12 messages shown");

    struct Row {
        int row;
        QStringList cells;  // Flags, Received (local: UTC+05:30), Station, Subject, Number, Errors, Repeats, First line
    };
    const Row rows[] = {
        {0, {"NEW", "2026-12-14 05:30", "P", "K other navigation aids", "06", "0.0 %", "0", "LIGHT GOLE UNLIT"}},
        {1,
         {"NEW incomplete", "2026-12-14 03:30", "O", "J satellite navigation", "09", "0.0 %", "0",
          "GPS SATELLITE OUTAGE"}},
        {2, {"NEW", "2026-12-14 02:30", "", "bulletin SMDL01 EDZW 131200", "", "0.0 %", "0", "AAXX 13121 10020="}},
        {3, {"NEW", "2026-12-14 01:30", "", "header garbled", "", "6.5 %", "0", "WEATHER FORECAST GA_E"}},
        {7,
         {"NEW", "2026-12-13 21:30", "O", "E meteorological forecast", "03", "0.0 %", "1",
          "WEATHER FORECAST GALE EXPECTED"}},
        {10,
         {"NEW", "2026-12-13 18:30", "O", "B meteorological warning", "07", "2.9 %", "0", "G*LE WARNING GERMAN BIGHT"}},
    };
    for (const Row& r : rows) {
        QStringList cells;
        for (int c = 0; c < Col::ColumnCount; ++c) {
            cells << cell(r.row, c);
        }
        EXPECT_EQ(cells, r.cells) << "row " << r.row;
    }
    // The tooltip gives the time in UTC, and the last copy's when it was heard again.
    EXPECT_EQ(cell(10, Col::Received, Qt::ToolTipRole), "Received 2026-12-13 13:00:00 UTC");
    EXPECT_EQ(cell(7, Col::Received, Qt::ToolTipRole),
              "Received 2026-12-13 16:00:00 UTC\nLast heard 2026-12-13 23:00:00 UTC");
    // NEW rows stand out.
    EXPECT_TRUE(model().data(model().index(0, Col::FirstLine), Qt::FontRole).value<QFont>().bold());
}

TEST_F(MessagesWindowTest, TheVitalSubjectsCannotBeHidden) {
    storeBroadcast();
    open();
    for (const char s : {'A', 'B', 'D', 'L'}) {
        QCheckBox* box = child<QCheckBox>((std::string("subject") + s).c_str());
        EXPECT_TRUE(box->isChecked()) << s;
        EXPECT_FALSE(box->isEnabled()) << s;
        EXPECT_TRUE(box->toolTip().contains("cannot be hidden")) << s;
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked()) << s;
    }
    for (const char s : {'C', 'E', 'J', 'K', 'Z'}) {
        EXPECT_TRUE(child<QCheckBox>((std::string("subject") + s).c_str())->isEnabled()) << s;
    }

    QTest::mouseClick(child<QPushButton>("vitalOnly"), Qt::LeftButton);
    // A, B, D and L of both stations, and the garbled header (it may be any subject).
    EXPECT_EQ(listed(), (std::vector<std::string>{"*E05", "PA02", "OL05", "OD12", "OB07", "OA41"}));
    EXPECT_EQ(child<QLabel>("count")->text(), "6 messages shown");

    child<QCheckBox>("subjectC")->setChecked(true);
    EXPECT_EQ(listed(), (std::vector<std::string>{"*E05", "PA02", "PC01", "OL05", "OD12", "OB07", "OA41"}));

    QTest::mouseClick(child<QPushButton>("allSubjects"), Qt::LeftButton);
    EXPECT_EQ(model().rowCount(), 12);
    // With one subject left out, messages without a NAVTEX subject leave too; the vital ones stay.
    child<QCheckBox>("subjectE")->setChecked(false);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"PK06", "OJ09", "*E05", "PA02", "PC01", "OL05", "OD12", "OB07", "OA41"}));
}

TEST_F(MessagesWindowTest, StationAgeAndSearchNarrowTheList) {
    storeBroadcast();
    open();
    QLineEdit* search = child<QLineEdit>("search");
    QLineEdit* stations = child<QLineEdit>("stations");
    QComboBox* age = child<QComboBox>("age");
    struct Case {
        const char* search;
        const char* stations;
        const char* age;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // Station P, and the vital subjects of O.
        {"", "p", "any time", {"PK06", "PA02", "PC01", "PE04", "OL05", "OD12", "OB07", "OA41"}},
        {"", "", "in the last hour", {"PK06"}},
        // Heard means the newest copy: OE03 was heard again at 11:00.
        {"", "", "in the last 6 hours", {"PK06", "OJ09", "WMO", "*E05", "PA02", "OE03"}},
        // "G*LE" and "GA_E" are GALE with one character garbled; "GOLE" is not.
        {"GALE", "", "any time", {"*E05", "OE03", "OB07"}},
        {"gale warning", "", "any time", {"OB07"}},
        {"GALE", "O", "in the last 6 hours", {"OE03"}},
        {"forecast", "P", "any time", {"PE04"}},
        {"XYZZY", "", "any time", {}},
    };
    for (const Case& c : cases) {
        age->setCurrentText(QString::fromLatin1(c.age));
        search->setText(QString::fromLatin1(c.search));
        stations->setText(QString::fromLatin1(c.stations));
        QTest::keyClick(stations, Qt::Key_Return);  // at once
        EXPECT_EQ(listed(), c.rows) << c.search << " / " << c.stations << " / " << c.age;
        EXPECT_EQ(child<QLabel>("count")->text(),
                  c.rows.size() == 1 ? QString("1 message shown") : QString("%1 messages shown").arg(c.rows.size()));
    }

    // Typing waits for a pause before the list is read again.
    age->setCurrentIndex(0);
    stations->clear();
    search->clear();
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(model().rowCount(), 12);
    search->setFocus();
    QTest::keyClicks(search, "GALE");
    EXPECT_EQ(model().rowCount(), 12);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().rowCount() == 3; }, 5000));
    EXPECT_EQ(listed(), (std::vector<std::string>{"*E05", "OE03", "OB07"}));
}

TEST_F(MessagesWindowTest, ChoosingARowShowsItsTextWithTheMarksAndTakesNewAway) {
    storeBroadcast();
    open();
    QPlainTextEdit* text = child<QPlainTextEdit>("text");
    // Opening the window and focusing the list chooses nothing.
    list()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(text->toPlainText().isEmpty());
    for (int r = 0; r < model().rowCount(); ++r) {
        EXPECT_TRUE(cell(r, Col::Flags).startsWith("NEW")) << r;
    }
    // The first key down chooses the newest message, the next ones the rows below.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(text->toPlainText(), "ZCZC PK06\nLIGHT GOLE UNLIT\nNNNN");
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(list(), Qt::Key_Down);
    }
    EXPECT_EQ(list()->currentIndex().row(), 3);
    EXPECT_EQ(text->toPlainText(), "ZCZC *E05\nWEATHER FORECAST GA_E\nNNNN");
    EXPECT_TRUE(child<QLabel>("details")->text().contains("header garbled"));

    // The chosen rows lost NEW, in the list and in the database; the others keep it.
    MessageCatalog c = Catalog(path, now);
    for (int r = 0; r < model().rowCount(); ++r) {
        const bool chosen = r <= 3;
        EXPECT_EQ(cell(r, Col::Flags).startsWith("NEW"), !chosen) << r;
        EXPECT_EQ(c.row(idAt(r))->isNew, !chosen) << r;
    }

    // Enter on a row goes to its text.
    list()->setFocus();
    list()->setCurrentIndex(model().index(10, 0));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(text->toPlainText(), "ZCZC OB07\nG*LE WARNING GERMAN BIGHT\nNNNN");
    EXPECT_TRUE(text->hasFocus());
}

// The positions in the text view that are picked out as error marks.
std::set<int> Highlighted(QPlainTextEdit* text) {
    std::set<int> at;
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& f : b.layout()->formats()) {
            if (f.format.hasProperty(QTextFormat::BackgroundBrush)) {
                for (int i = 0; i < f.length; ++i) {
                    at.insert(b.position() + f.start + i);
                }
            }
        }
    }
    return at;
}

TEST_F(MessagesWindowTest, TheErrorMarksOfTheSettingsArePickedOut) {
    {
        Harness h;
        h.open(path);
        ids["marks"] = h.commit(Msg("ZCZC OB07\nG*LE WARNING # GA_E\nNNNN", kT0)).id;
    }
    struct Case {
        const char* marks;
        std::set<int> at;  // positions in "ZCZC OB07\nG*LE WARNING # GA_E\nNNNN"
    };
    for (const Case& c : {Case{"*_", {11, 27}}, Case{"#", {23}}, Case{"*#_", {11, 23, 27}}}) {
        CatalogSettings settings;
        settings.marks = c.marks;
        open(settings);
        choose({0});
        EXPECT_EQ(Highlighted(child<QPlainTextEdit>("text")), c.at) << c.marks;
        // New marks from the options apply to the text shown.
        window->applySettings(CatalogSettings{});
        choose({0});
        EXPECT_EQ(Highlighted(child<QPlainTextEdit>("text")), (std::set<int>{11, 27})) << c.marks;
    }
}

TEST_F(MessagesWindowTest, KeepTogglesTheChosenRows) {
    storeBroadcast();
    open();
    EXPECT_FALSE(action("keep")->isEnabled());  // nothing chosen
    choose({1});
    ASSERT_TRUE(action("keep")->isEnabled());
    action("keep")->trigger();
    EXPECT_EQ(cell(1, Col::Flags), "Keep incomplete");
    EXPECT_TRUE(Catalog(path, now).row(idAt(1))->kept);
    action("keep")->trigger();
    EXPECT_EQ(cell(1, Col::Flags), "incomplete");
    EXPECT_FALSE(Catalog(path, now).row(idAt(1))->kept);

    // Several: kept unless all of them are, then none.
    choose({1});
    action("keep")->trigger();
    choose({0, 1, 2});
    action("keep")->trigger();
    for (int r : {0, 1, 2}) {
        EXPECT_TRUE(Catalog(path, now).row(idAt(r))->kept) << r;
    }
    action("keep")->trigger();
    for (int r : {0, 1, 2}) {
        EXPECT_FALSE(Catalog(path, now).row(idAt(r))->kept) << r;
        EXPECT_FALSE(cell(r, Col::Flags).contains("Keep")) << r;
    }
}

TEST_F(MessagesWindowTest, ExportsWriteWhatTheCatalogWrites) {
    storeBroadcast();
    open();
    child<QLineEdit>("search")->setText("FORECAST");
    QTest::keyClick(child<QLineEdit>("search"), Qt::Key_Return);
    ASSERT_EQ(model().rowCount(), 3);  // *E05, PE04, OE03
    MessageFilter forecast;
    forecast.search = "FORECAST";

    struct Case {
        bool csv;
        std::vector<int> chosen;
        const char* title;
    };
    const Case cases[] = {
        {false, {}, "Export the 3 listed messages as text"},
        {true, {}, "Export the 3 listed messages as CSV"},
        {false, {1}, "Export the 3 listed messages as text"},  // one chosen row is the list's cursor
        {false, {2, 0}, "Export the 2 selected messages as text"},
        {true, {0, 2}, "Export the 2 selected messages as CSV"},
    };
    int n = 0;
    for (const Case& c : cases) {
        list()->selectionModel()->clear();
        QItemSelectionModel* sel = list()->selectionModel();
        for (int r : c.chosen) {
            sel->select(model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        exportTo = dir.file("export" + std::to_string(n++));
        action(c.csv ? "exportCsv" : "exportText")->trigger();
        ASSERT_FALSE(exportTitles.empty());
        EXPECT_EQ(exportTitles.back(), c.title);
        EXPECT_EQ(exportFilters.back(), c.csv ? "CSV files (*.csv)" : "Text files (*.txt)");

        // What the catalog writes for the same rows: the selected ones in list order, or the filtered list.
        MessageCatalog catalog = Catalog(path, now);
        std::ostringstream expected;
        if (c.chosen.size() > 1) {
            const std::vector<std::int64_t> chosen{idAt(0), idAt(2)};
            c.csv ? catalog.exportCsv(chosen, expected) : catalog.exportText(chosen, expected);
        } else if (c.csv) {
            catalog.exportCsv(forecast, MessageSort{}, expected);
        } else {
            catalog.exportText(forecast, MessageSort{}, expected);
        }
        EXPECT_EQ(file(*exportTo), expected.str()) << c.title;
        EXPECT_FALSE(expected.str().empty());
    }
    EXPECT_TRUE(warnings.empty());

    // Cancelled: nothing written, nothing said.
    exportTo = std::nullopt;
    action("exportText")->trigger();
    EXPECT_TRUE(warnings.empty());
    // A file that cannot be written is said once, after the operator's action.
    exportTo = dir.file("no-such-folder/export.txt");
    action("exportCsv")->trigger();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains("no-such-folder/export.txt cannot be written")) << warnings[0].toStdString();
}

TEST_F(MessagesWindowTest, PrintSendsTheChosenTextsToThePrinter) {
    storeBroadcast();
    open();
    EXPECT_FALSE(action("print")->isEnabled());  // nothing chosen
    choose({0, 10});
    ASSERT_TRUE(action("print")->isEnabled());
    action("print")->trigger();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "ZCZC PK06\nLIGHT GOLE UNLIT\nNNNN\n\nZCZC OB07\nG*LE WARNING GERMAN BIGHT\nNNNN\n");
    EXPECT_TRUE(warnings.empty());

    printError = "the printer is off line";
    action("print")->trigger();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains("the printer is off line"));

    // No printer chosen: Print is off and says why, until one is.
    window->setPrintHook({});
    EXPECT_FALSE(action("print")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("printButton")->isEnabled());
    EXPECT_EQ(child<QPushButton>("printButton")->toolTip(), "No printer is chosen for the terminal");
    window->setPrintHook([this](const std::string& text, std::string&) {
        printed.push_back(text);
        return true;
    });
    EXPECT_TRUE(action("print")->isEnabled());
}

TEST_F(MessagesWindowTest, APrinterMissingFromTheStartLeavesPrintOff) {
    withPrinter = false;
    storeBroadcast();
    open();
    choose({0});
    EXPECT_FALSE(action("print")->isEnabled());
    EXPECT_EQ(action("print")->toolTip(), "No printer is chosen for the terminal");
}

TEST_F(MessagesWindowTest, RefreshKeepsTheChosenRowAndTheRowsInViewWhileMessagesArrive) {
    storeNumbered(600);
    Harness h(Quick());
    h.open(path);
    std::size_t committed = 600;
    auto commit = [&](const FinishedMessage& m) {
        h.submit(m);
        h.waitCommits(++committed - 600);
    };
    now = kT0 + 700 * kMinute;
    open();
    QScrollBar* bar = list()->verticalScrollBar();
    QPlainTextEdit* text = child<QPlainTextEdit>("text");
    ASSERT_EQ(model().rowCount(), 600);

    // At the top the newest come in at the top.
    commit(Numbered(0, 'C', kT0 + 650 * kMinute));
    commit(Numbered(1, 'C', kT0 + 651 * kMinute));
    window->refresh();
    EXPECT_EQ(model().rowCount(), 602);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(cell(0, Col::FirstLine), "MESSAGE NUMBER 1");
    EXPECT_EQ(child<QLabel>("count")->text(), "602 messages shown");

    // Further down the rows in view and the chosen row stay where the operator left them.
    list()->scrollTo(model().index(300, 0), QAbstractItemView::PositionAtTop);
    choose({310});
    const int top = bar->value();
    ASSERT_GT(top, 0);
    const std::int64_t topId = idAt(top);
    const std::int64_t chosenId = idAt(310);
    const QString shown = text->toPlainText();
    ASSERT_FALSE(shown.isEmpty());
    for (int i = 2; i < 5; ++i) {
        commit(Numbered(i, 'C', kT0 + (650 + i) * kMinute));
    }
    window->refresh();
    EXPECT_EQ(model().rowCount(), 605);
    EXPECT_EQ(idAt(bar->value()), topId);
    EXPECT_EQ(idAt(list()->currentIndex().row()), chosenId);
    EXPECT_EQ(list()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list()->selectionModel()->selectedRows()[0].row(), 313);
    EXPECT_EQ(text->toPlainText(), shown);

    // A repeat adds no row: its count changes where it is.
    const int repeatedRow = bar->value() + 2;
    const std::int64_t repeatedId = idAt(repeatedRow);
    const int i = static_cast<int>(std::stoi(cell(repeatedRow, Col::FirstLine).mid(15).toStdString()));
    commit(Numbered(i, 'E', kT0 + 660 * kMinute));
    window->refresh();
    EXPECT_EQ(model().rowCount(), 605);
    EXPECT_EQ(idAt(repeatedRow), repeatedId);
    EXPECT_EQ(cell(repeatedRow, Col::Repeats), "1");
    EXPECT_EQ(idAt(bar->value()), topId);
    EXPECT_EQ(idAt(list()->currentIndex().row()), chosenId);

    // Nothing committed: nothing is read again.
    QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
    window->refresh();
    EXPECT_EQ(resets.count() + inserts.count() + changes.count(), 0);

    // Sorted by station, new rows land among the others: the list is read again and the same rows found.
    list()->sortByColumn(Col::Station, Qt::AscendingOrder);
    list()->scrollTo(model().index(300, 0), QAbstractItemView::PositionAtTop);
    choose({310, 312});
    const int stationTop = bar->value();
    const std::int64_t stationTopId = idAt(stationTop);
    const std::int64_t first = idAt(310);
    const std::int64_t second = idAt(312);
    commit(Numbered(0, 'K', kT0 + 670 * kMinute));   // station A: above
    commit(Numbered(25, 'K', kT0 + 671 * kMinute));  // station Z: below
    window->refresh();
    EXPECT_EQ(model().rowCount(), 607);
    EXPECT_EQ(idAt(bar->value()), stationTopId);
    EXPECT_EQ(idAt(list()->currentIndex().row()), first);
    std::set<std::int64_t> chosen;
    for (const QModelIndex& index : list()->selectionModel()->selectedRows()) {
        chosen.insert(idAt(index.row()));
    }
    EXPECT_EQ(chosen, (std::set<std::int64_t>{first, second}));

    // Hidden, the window only notes it is behind; shown again it catches up.
    window->hide();
    commit(Numbered(7, 'K', kT0 + 680 * kMinute));
    window->refresh();
    EXPECT_EQ(child<QLabel>("count")->text(), "607 messages shown");
    window->show();
    EXPECT_EQ(child<QLabel>("count")->text(), "608 messages shown");
    EXPECT_EQ(catalogIds({}, {SortColumn::Station, false}), modelIds());
}

TEST_F(MessagesWindowTest, PagesPastTheFirstAreReadWhenShown) {
    storeNumbered(1000);
    now = kT0 + 1000 * kMinute;
    open();
    ASSERT_EQ(model().rowCount(), 1000);
    // Opening reads the first page of the list, not the list.
    EXPECT_LE(model().cachedRowCount(), static_cast<std::size_t>(MessageListModel::kPageRows));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_End);
    QApplication::processEvents();
    window->grab();  // paints the rows in view
    EXPECT_EQ(list()->currentIndex().row(), 999);
    EXPECT_EQ(cell(999, Col::FirstLine), "MESSAGE NUMBER 0");  // the oldest
    EXPECT_LT(model().cachedRowCount(), 1000u);
    // Every page gives the catalog's rows in the catalog's order.
    EXPECT_EQ(modelIds(), catalogIds({}));
    EXPECT_EQ(cell(700, Col::FirstLine), "MESSAGE NUMBER 299");
}

TEST_F(MessagesWindowTest, HeadersSortTheList) {
    storeBroadcast();
    open();
    QHeaderView* header = list()->horizontalHeader();
    auto click = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    EXPECT_EQ(modelIds(), catalogIds({}));
    struct Case {
        int column;
        SortColumn sort;
        bool descending;
    };
    const Case cases[] = {
        {Col::Station, SortColumn::Station, false},  {Col::Station, SortColumn::Station, true},
        {Col::Errors, SortColumn::ErrorShare, true}, {Col::Subject, SortColumn::Subject, false},
        {Col::Repeats, SortColumn::Repeats, true},   {Col::FirstLine, SortColumn::FirstLine, false},
        {Col::Number, SortColumn::Number, false},    {Col::Received, SortColumn::Received, true},
    };
    for (const Case& c : cases) {
        click(c.column);
        EXPECT_EQ(modelIds(), catalogIds({}, {c.sort, c.descending})) << c.column;
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
    }
    // The flags have no order: the list and its arrow stay.
    click(Col::Station);
    const std::vector<std::int64_t> before = modelIds();
    click(Col::Flags);
    EXPECT_EQ(modelIds(), before);
    EXPECT_EQ(header->sortIndicatorSection(), static_cast<int>(Col::Station));
}

TEST_F(MessagesWindowTest, TheKeyboardReachesEveryPart) {
    storeBroadcast();
    open();
    // Access keys: one each, none a shortcut; each reaches its control.
    std::set<QKeySequence> mnemonics;
    QStringList texts;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        texts << l->text();
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        texts << b->text();
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>()) {
        texts << g->title();
    }
    for (const QString& t : texts) {
        const QKeySequence m = QKeySequence::mnemonic(t);
        if (!m.isEmpty()) {
            EXPECT_TRUE(mnemonics.insert(m).second) << t.toStdString();
        }
    }
    EXPECT_GE(mnemonics.size(), 12u);
    std::set<QKeySequence> shortcuts;
    for (QAction* a : window->actions()) {
        EXPECT_TRUE(shortcuts.insert(a->shortcut()).second) << a->objectName().toStdString();
        EXPECT_EQ(mnemonics.count(a->shortcut()), 0u) << a->objectName().toStdString();
    }
    struct Access {
        Qt::Key key;
        const char* focus;
    };
    for (const Access& a : {Access{Qt::Key_S, "search"}, Access{Qt::Key_N, "stations"}, Access{Qt::Key_H, "age"},
                            Access{Qt::Key_M, "list"}, Access{Qt::Key_X, "text"}, Access{Qt::Key_B, "subjectC"}}) {
        list()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), a.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), a.focus);
    }

    // Tab: the list, the text, then the filters and the buttons.
    list()->setFocus();
    std::vector<std::string> order;
    for (int i = 0; i < 8; ++i) {
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"list", "text", "search", "stations", "age", "subjectC", "subjectE",
                                               "subjectF"}));

    // Every shortcut reaches its action from every control: no control takes the key for itself.
    choose({0});
    exportTo = std::nullopt;
    const char* targets[] = {"list", "text", "search", "stations", "age", "subjectC", "keepButton"};
    for (QAction* a : window->actions()) {
        QSignalSpy fired(a, &QAction::triggered);
        for (const char* t : targets) {
            if (!window->isVisible()) {
                window->show();
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            }
            QWidget* w = child<QWidget>(t);
            w->setFocus();
            const QKeyCombination keys = a->shortcut()[0];
            QTest::keyClick(w, keys.key(), keys.keyboardModifiers());
        }
        EXPECT_EQ(fired.count(), static_cast<int>(std::size(targets))) << a->objectName().toStdString();
    }
    // Ctrl+F goes to the search box, Escape closes the window.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(child<QLineEdit>("search")->hasFocus());
    QTest::keyClick(child<QLineEdit>("search"), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MessagesWindowTest, AMissingDatabaseIsSaidAndFoundLater) {
    open();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(child<QLabel>("status")->text().contains("cannot be read"))
        << child<QLabel>("status")->text().toStdString();
    EXPECT_FALSE(action("exportText")->isEnabled());
    window->refresh();
    EXPECT_EQ(model().rowCount(), 0);

    storeBroadcast();
    window->refresh();
    EXPECT_EQ(model().rowCount(), 12);
    EXPECT_TRUE(child<QLabel>("status")->text().isEmpty());
    EXPECT_TRUE(warnings.empty());  // said in the window, never in a box of its own
}

}  // namespace
}  // namespace q7400
