// The component library loaded as the terminal loads it (dlopen), driven through its C operations.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gui/synop/NimbrelCtl.h"

namespace q7400::nimbrel {
namespace {

struct Lib {
    void* handle = nullptr;
    template <typename F>
    F fn(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
};

const char* const kOperations[] = {"OpenSynop", "CloseSynop", "ForceDecode", "GetTop",      "SetTop",
                                   "GetLeft",   "SetLeft",    "GetWidth",    "SetWidth",    "GetHeight",
                                   "SetHeight", "FeedText",   "SetOptionA",  "SetHostName", "SetOptionB"};

QTableWidget* table(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("SynopWindow")) {
            return w->findChild<QTableWidget*>(QLatin1String(name));
        }
    }
    return nullptr;
}

void feed(const Lib& lib, std::string text) {
    lib.fn<TextFn>("FeedText")(text.data());
}

TEST(NimbrelCtl, LoadsAnswersAndDecodesFedText) {
    Lib lib;
    lib.handle = dlopen(Q7400_NIMBRELCTL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char* op : kOperations) {
        EXPECT_NE(dlsym(lib.handle, op), nullptr) << op;
    }
    // Without a widget application the component cannot make its window and says so.
    EXPECT_EQ(lib.fn<IntInFn>("OpenSynop")(0), 0);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    ASSERT_NE(lib.fn<IntInFn>("OpenSynop")(0), 0);
    char host[] = "Q7400";
    lib.fn<TextFn>("SetHostName")(host);
    lib.fn<IntInFn>("SetOptionB")(-1);
    lib.fn<IntInFn>("SetOptionA")(-1);

    // Geometry in twips comes back as set, to within one pixel.
    lib.fn<IntInFn>("SetLeft")(1500);
    lib.fn<IntInFn>("SetTop")(3000);
    lib.fn<IntInFn>("SetWidth")(14400);
    lib.fn<IntInFn>("SetHeight")(9000);
    EXPECT_NEAR(lib.fn<IntOutFn>("GetLeft")(), 1500, 15);
    EXPECT_NEAR(lib.fn<IntOutFn>("GetTop")(), 3000, 15);
    EXPECT_NEAR(lib.fn<IntOutFn>("GetWidth")(), 14400, 15);
    EXPECT_NEAR(lib.fn<IntOutFn>("GetHeight")(), 9000, 15);

    // Text arrives in pieces; a report without end sign waits for ForceDecode.
    feed(lib, "ZCZC 412\r\nSMVX41 EDZW 151800\r\nBBXX\r\nDGEN 20004 99547 10078 41/96 22215 10085 2001");
    feed(lib, "3 49950 54000 74100=\r\n");
    feed(lib, "AAXX 11184\r\n08495 12575 72512 QPQWQ 20098 30242 4#250 57005 60002 83502");
    QTableWidget* reports = table("reports");
    QTableWidget* groups = table("groups");
    ASSERT_NE(reports, nullptr);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(reports->rowCount(), 1);
    auto count = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* l = w->findChild<QLabel*>(QStringLiteral("count"))) {
                return l->text();
            }
        }
        return QString();
    };
    EXPECT_EQ(count(), "1 report");
    lib.fn<IntInFn>("ForceDecode")(-1);
    ASSERT_EQ(reports->rowCount(), 2);
    EXPECT_EQ(count(), "2 reports");
    // Until a report is picked, the newest one is selected and its groups shown, a moment after it came.
    QElapsedTimer waited;
    waited.start();
    while (!(groups->rowCount() > 1 && groups->item(1, 1)->text() == "08495") && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_GT(groups->rowCount(), 1);
    EXPECT_EQ(groups->item(1, 1)->text(), "08495");
    EXPECT_EQ(reports->currentRow(), 0);
    // Newest first, values in words and units.
    EXPECT_EQ(reports->item(0, 1)->text(), "08495");
    EXPECT_EQ(reports->item(0, 4)->text(), QString::fromUtf8("250° 12 KT"));
    EXPECT_EQ(reports->item(1, 1)->text(), "DGEN");
    EXPECT_EQ(reports->item(1, 3)->text(), "54.7N 7.8E");
    EXPECT_EQ(reports->item(1, 8)->text(), "fog patches");
    // The detail pane marks the repaired groups beside what was received.
    reports->setCurrentCell(0, 0);
    QStringList states;
    for (int r = 0; r < groups->rowCount(); ++r) {
        states << groups->item(r, 1)->text() + ":" + groups->item(r, 3)->text();
    }
    EXPECT_TRUE(states.contains("QPQWQ:repaired")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("4#250:repaired")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("30242:decoded"));

    if (const char* dir = std::getenv("Q7400_ARTIFACTS")) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("SynopWindow")) {
                w->grab().save(QString::fromLocal8Bit(dir) + "/synop-window.png");
            }
        }
    }
    lib.fn<IntInFn>("CloseSynop")(0);
    EXPECT_EQ(table("reports"), nullptr);
    feed(lib, "AAXX 11184 08495 12575 72512 10171=\n");  // after CloseSynop: ignored, no crash
    EXPECT_EQ(lib.fn<IntOutFn>("GetWidth")(), 0);
}

}  // namespace
}  // namespace q7400::nimbrel
