// The Messages window's figures on a database of 100,000 messages: opening the window until its newest rows are
// painted, a search or another filter until the list shows its result, and refresh() after the store committed a
// message (at the top of the list, deep in it, a repeat, with a search, in another order). A program that prints
// figures; it sets no pass mark.
//
// bench_messages_window [--db FILE] [--rows N] [--runs N]
// bench_messages_window --show SECONDS [--db FILE]   (the window on the database, for looking at it)
// The database is the one bench_messages uses (generated into the build folder when missing or old); the
// refresh() figures commit messages into a copy of it. The window runs on the offscreen platform unless
// QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/messages/MessageStore.h"
#include "gui/messages/MessageListModel.h"
#include "gui/messages/MessagesWindow.h"
#include "messages/Generate.h"

namespace {

using namespace q7400::messages;
using q7400::MessageListModel;
using q7400::MessagesWindow;
using Clock = std::chrono::steady_clock;

// Turns a steady-clock span into fractional milliseconds.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double max = 0;
};

// Takes the vector by value, so sorting leaves the caller's copy as it was. It needs at least one
// entry, which main ensures by raising --runs to at least 1; for an even count the upper middle
// value is used.
Figures Summary(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Flushes after each line so every figure appears as soon as it is measured, even while a long
// section is still running.
void Row(const std::string& what, const Figures& f, const std::string& note = "") {
    std::printf("  %-62s %8.2f ms  (slowest %8.2f)  %s\n", what.c_str(), f.median, f.max, note.c_str());
    std::fflush(stdout);
}

// Finds a child widget by object name and type. If none matches it ends the program with status 1,
// so callers never receive null.
template <typename T>
T* Child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (c == nullptr) {
        std::fprintf(stderr, "bench_messages_window: the window has no %s\n", name);
        std::exit(1);
    }
    return c;
}

// Paints the window as the screen would: every row in view is asked for.
void Paint(QWidget& w) {
    // Pending events are handled first so layout and model changes are in place; grab() then
    // renders the widget offscreen, and the pixmap is discarded.
    QApplication::processEvents();
    (void)w.grab();
}

// A baseline: the window is painted once before timing, so each timed grab repaints rows that are
// already loaded.
void Painting(const std::string& path, int runs) {
    MessagesWindow w(path, CatalogSettings{}, SystemNowMs);
    w.show();
    Paint(w);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        Paint(w);
        ms.push_back(Ms(Clock::now() - t0));
    }
    Row("painting the whole window again, nothing read (for comparison)", Summary(ms));
}

// Each run builds a new window, so the time covers construction as well as the first paint; the
// window is destroyed after its time is stored, so that does not count. The row count and newest
// received value come from the last run.
void Opening(const std::string& path, int runs) {
    std::printf("\nOpening the window: catalog, count, first page, painted (%d runs)\n", runs);
    std::vector<double> ms;
    int rows = 0;
    QString first;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        MessagesWindow w(path, CatalogSettings{}, SystemNowMs);
        w.show();
        Paint(w);
        ms.push_back(Ms(Clock::now() - t0));
        rows = w.model().rowCount();
        first = w.model().data(w.model().index(0, MessageListModel::Received), Qt::DisplayRole).toString();
    }
    Row("open and show the newest rows", Summary(ms),
        std::to_string(rows) + " rows, newest received " + first.toStdString());
}

// One window serves every filter. Each filter is timed from applying it until the list is painted;
// it is then undone outside the timing, so every run starts from the unfiltered list.
void Filters(const std::string& path, int runs) {
    std::printf("\nFilters: from Enter (or the click) until the list is painted (typing waits %d ms first)\n",
                MessagesWindow::kFilterDelayMs);
    MessagesWindow w(path, CatalogSettings{}, SystemNowMs);
    w.show();
    Paint(w);
    QLineEdit* search = Child<QLineEdit>(w, "search");
    QComboBox* age = Child<QComboBox>(w, "age");
    auto timed = [&](const std::string& what, const std::function<void()>& apply, const std::function<void()>& undo) {
        std::vector<double> ms;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            const auto t0 = Clock::now();
            apply();
            Paint(w);
            ms.push_back(Ms(Clock::now() - t0));
            rows = w.model().rowCount();
            undo();
        }
        Row(what, Summary(ms), std::to_string(rows) + " rows");
    };
    for (const char* words :
         {"GALE", "GALE WARNING", "LIGHTBUOY UNLIT", "MAYDAY RELAY", "VISIBILITY GOOD", "XYZZY", "NR"}) {
        timed(
            std::string("search \"") + words + "\"",
            [&] {
                search->setText(QString::fromLatin1(words));
                // Return applies the search at once, so the time does not include the delay that
                // typing alone would wait.
                QTest::keyClick(search, Qt::Key_Return);
            },
            [&] {
                search->clear();
                QTest::keyClick(search, Qt::Key_Return);
            });
    }
    for (int index : {3, 5}) {
        // The label is the combo's own item text; undoing goes back to the first entry.
        timed(
            "heard " + age->itemText(index).toStdString(), [&] { age->setCurrentIndex(index); },
            [&] { age->setCurrentIndex(0); });
    }
    timed(
        "vital subjects only", [&] { QTest::mouseClick(Child<QPushButton>(w, "vitalOnly"), Qt::LeftButton); },
        [&] { QTest::mouseClick(Child<QPushButton>(w, "allSubjects"), Qt::LeftButton); });
    timed(
        "sorted by station (a click on its header)",
        [&] { Child<QTableView>(w, "list")->sortByColumn(MessageListModel::Station, Qt::AscendingOrder); },
        [&] { Child<QTableView>(w, "list")->sortByColumn(MessageListModel::Received, Qt::DescendingOrder); });
}

// A store writing the copy of the database, and a way to wait for its commits.
class Writer {
public:
    explicit Writer(const std::string& path)
        : store_(StoreSettings{}, [this](const Commit&) {
              std::lock_guard lock(mutex_);
              ++commits_;
              done_.notify_all();
          }) {
        store_.open(path);
    }
    // Builds a complete message whose received and ended times are both at, then blocks until the
    // store reports one more commit. A timed refresh then always finds the message already
    // committed.
    void commit(const std::string& text, std::int64_t at) {
        FinishedMessage m;
        m.text = text;
        m.receivedMs = at;
        m.endedMs = at;
        m.complete = true;
        m.identity = ParseIdentity(text);
        const ErrorCount n = CountErrors(text);
        m.errorMarks = n.marks;
        m.printable = n.printable;
        std::unique_lock lock(mutex_);
        // The target is read under the lock before submitting, so a commit that lands during
        // submit() still satisfies the wait.
        const long want = commits_ + 1;
        // The lock is released around submit() because the commit callback takes the same mutex.
        lock.unlock();
        store_.submit(std::move(m));
        lock.lock();
        done_.wait(lock, [&] { return commits_ >= want; });
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    long commits_ = 0;
    // Declared last, so it is built after the mutex and condition variable its callback uses and
    // destroyed before them.
    MessageStore store_;
};

// Works on a copy so the shared database is not changed. Old copy files are removed first, because
// copy_file refuses to overwrite an existing file.
void Refresh(const std::string& original, const std::string& dir, int runs) {
    std::printf(
        "\nrefresh() after the store committed a message: the call, and until the window is painted (%d runs "
        "each)\n",
        runs);
    const std::string path = dir + "/bench-window.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    std::filesystem::copy_file(original, path);
    // The -wal file comes along when present, so commits not yet folded into the main file are in
    // the copy too.
    if (std::filesystem::exists(original + "-wal")) {
        std::filesystem::copy_file(original + "-wal", path + "-wal");
    }
    Writer writer(path);
    MessagesWindow w(path, CatalogSettings{}, SystemNowMs);
    w.show();
    Paint(w);
    QTableView* list = Child<QTableView>(w, "list");
    QLineEdit* search = Child<QLineEdit>(w, "search");
    int n = 0;
    // The counter makes each text different: the first call with "NAV WARN" gives "ZCZC\nNAV WARN
    // BENCH MESSAGE 1\nNNNN".
    auto fresh = [&](const char* words) {
        ++n;
        return "ZCZC\n" + std::string(words) + " BENCH MESSAGE " + std::to_string(n) + "\nNNNN";
    };
    // The commit, including its wait, happens before t0. The first figure is therefore refresh()
    // alone, and the painted figure runs from the same t0 until the grab ends.
    auto timed = [&](const std::string& what, const std::function<void()> commit) {
        std::vector<double> call;
        std::vector<double> painted;
        for (int i = 0; i < runs; ++i) {
            commit();
            const auto t0 = Clock::now();
            w.refresh();
            call.push_back(Ms(Clock::now() - t0));
            Paint(w);
            painted.push_back(Ms(Clock::now() - t0));
        }
        const Figures p = Summary(painted);
        char note[96];
        std::snprintf(note, sizeof note, "painted %.2f ms (slowest %.2f), %d rows", p.median, p.max,
                      w.model().rowCount());
        Row(what, Summary(call), note);
    };

    // The commit step does nothing here, so refresh() finds nothing new.
    timed("nothing committed since the last one", [] {});
    timed("a new message, the list at its top", [&] { writer.commit(fresh("NAV WARN"), SystemNowMs()); });
    // Half way down (row 50,000 of the 100,000).
    const int deep = w.model().rowCount() / 2;
    list->scrollTo(w.model().index(deep, 0), QAbstractItemView::PositionAtTop);
    // Row deep is scrolled to the top of the view and row deep + 5 is made current, so the next
    // refreshes can show whether the choice survives a new row above it.
    list->selectionModel()->setCurrentIndex(w.model().index(deep + 5, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Paint(w);
    auto currentId = [&] {
        // The id of the current row, or -1 when no row is current.
        const MessageRow* r = w.model().rowAt(list->currentIndex().row());
        return r != nullptr ? r->id : -1;
    };
    const std::int64_t chosen = currentId();
    timed("a new message, the list at row " + std::to_string(deep) + " with a row chosen",
          [&] { writer.commit(fresh("NAV WARN"), SystemNowMs()); });
    // True only if a row was chosen and the same id is still current after those refreshes.
    const bool kept = chosen >= 0 && currentId() == chosen;
    // Rows heard in the last 72 hours are near the top: their copies are repeats.
    list->scrollTo(w.model().index(100, 0), QAbstractItemView::PositionAtTop);
    Paint(w);
    timed("a repeat of a row in view (row 100 at the top of the view)", [&] {
        // The scrollbar value is used as a row number, three rows below it. A NAVTEX row gets a
        // message with the same identity; any other row gets a fresh message.
        const MessageRow* r = w.model().rowAt(list->verticalScrollBar()->value() + 3);
        const auto text = r != nullptr && r->kind == IdentityKind::Navtex
                              ? std::optional<std::string>("ZCZC " + r->identity + "\nREPEATED\nNNNN")
                              : std::nullopt;
        writer.commit(text ? *text : fresh("NAV WARN"), SystemNowMs());
    });
    std::printf("  (the chosen row %s through the refreshes)\n", kept ? "stayed chosen" : "WAS LOST");
    list->scrollToTop();
    search->setText(QStringLiteral("GALE"));
    // The search is applied before the timing, so each new "GALE WARNING" message matches the list
    // being shown.
    QTest::keyClick(search, Qt::Key_Return);
    Paint(w);
    timed("a new message found by the search \"GALE\"", [&] { writer.commit(fresh("GALE WARNING"), SystemNowMs()); });
    search->clear();
    QTest::keyClick(search, Qt::Key_Return);
    list->sortByColumn(MessageListModel::Station, Qt::AscendingOrder);
    // Computed from the earlier deep: with 100,000 rows, deep is 50,000 and the view starts at row
    // 40,000 of the station order.
    list->scrollTo(w.model().index(deep * 4 / 5, 0), QAbstractItemView::PositionAtTop);
    Paint(w);
    timed("a new NAVTEX message, sorted by station (the list read again)", [&] {
        char header[16];
        // Subjects F, G and H are not in the generated traffic: a new row each time.
        std::snprintf(header, sizeof header, "ZCZC A%c%02d", 'F' + n % 3, 1 + n % 99);
        ++n;
        writer.commit(std::string(header) + "\nBENCH\nNNNN", SystemNowMs());
    });
    // Shows how many rows the model keeps in memory after all the refreshes.
    std::printf("  rows held in memory at the end: %zu\n", w.model().cachedRowCount());
}

// Shows the window for a set number of seconds. Among the first 200 rows, the first NAVTEX row
// with error marks is made current; a single-shot timer ends the event loop, and its result
// becomes the exit status.
int Show(const std::string& path, int seconds) {
    MessagesWindow w(path, CatalogSettings{}, SystemNowMs);
    w.show();
    // A message with error marks, chosen, to see them picked out.
    QTableView* list = Child<QTableView>(w, "list");
    for (int r = 0; r < 200; ++r) {
        const MessageRow* row = w.model().rowAt(r);
        if (row != nullptr && row->errorShare > 0 && row->kind == IdentityKind::Navtex) {
            list->selectionModel()->setCurrentIndex(w.model().index(r, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
    }
    QTimer::singleShot(seconds * 1000, qApp, &QApplication::quit);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    std::string db = std::string(Q7400_BENCH_DIR) + "/messages-100k.sqlite";
    long rows = 100'000;
    int runs = 7;
    int show = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--db") {
            db = argv[i + 1];
        } else if (a == "--rows") {
            rows = std::atol(argv[i + 1]);
        } else if (a == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--show") {
            show = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    // Done before QApplication is built, since the platform is chosen then; the 0 leaves a
    // QT_QPA_PLATFORM already set untouched.
    if (show == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    std::printf("bench_messages_window: database %s, platform %s\n", db.c_str(),
                QApplication::platformName().toStdString().c_str());
    if (!q7400::bench::IsFreshMessageDatabase(db, rows, SystemNowMs())) {
        std::printf("Generating %ld messages...\n", rows);
        std::fflush(stdout);
        const auto g = q7400::bench::GenerateMessageDatabase(db, rows, SystemNowMs(), 7400);
        std::printf("  %ld rows from %ld messages, committed in %.1f s\n", g.rows, g.submitted, g.seconds);
    }
    if (show > 0) {
        return Show(db, show);
    }
    Opening(db, runs);
    Painting(db, runs);
    Filters(db, runs);
    // Refresh runs last and writes only its copy in the database's folder, so the sections before
    // it read the database unchanged.
    Refresh(db, std::filesystem::path(db).parent_path().string(), runs);
    return 0;
}
