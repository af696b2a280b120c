// The widget tests' one application object, on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace q7400::test {

inline QApplication& OffscreenApp() {
    static int argc = 1;
    static char name[] = "q7400-widget-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace q7400::test
