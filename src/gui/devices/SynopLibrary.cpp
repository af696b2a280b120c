#include "gui/devices/SynopLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <string>

namespace q7400 {

SynopLibrary::SynopLibrary(QStringList candidates) : candidates_(std::move(candidates)) {
    if (candidates_.isEmpty()) {
        candidates_ = DefaultCandidates();
    }
}

SynopLibrary::~SynopLibrary() {
    if (library_.isLoaded()) {
        library_.unload();
    }
}

QStringList SynopLibrary::DefaultCandidates() {
    // The installed library folder first, reached from the executable's folder by the relative path the build
    // computed from the install folders (so a tree installed or unpacked under any prefix finds its own
    // component, and a copy left beside the executable by an older install does not shadow it); then beside the
    // executable (a hand-made folder), the build tree (the executable in src/app, the component in src/gui/synop)
    // and the loader's path.
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QStringLiteral("/" Q7400_COMPONENT_RELDIR "/libnimbrelctl.so"),
            dir + QStringLiteral("/libnimbrelctl.so"), dir + QStringLiteral("/../gui/synop/libnimbrelctl.so"),
            QStringLiteral("nimbrelctl")};
}

template <typename F>
F SynopLibrary::resolve(const char* name) {
    // QLibrary hands back a plain function address; the component exports C functions of these types.
    return reinterpret_cast<F>(library_.resolve(name));
}

bool SynopLibrary::open() {
    usable_ = false;
    for (const QString& c : candidates_) {
        const bool bare = !c.contains(QLatin1Char('/'));
        if (!bare && !QFileInfo::exists(c)) {
            continue;
        }
        library_.setFileName(bare ? c : QFileInfo(c).canonicalFilePath());
        if (library_.load()) {
            break;
        }
    }
    if (!library_.isLoaded()) {
        return false;
    }
    const auto openSynop = resolve<IntIn>("OpenSynop");
    if (openSynop == nullptr || openSynop(0) == 0) {
        return false;
    }
    usable_ = true;
    return true;
}

void SynopLibrary::close() {
    if (!usable_) {
        return;
    }
    if (const auto f = resolve<IntIn>("CloseSynop")) {
        f(0);
    }
    usable_ = false;
}

void SynopLibrary::forceDecode() {
    if (!usable_) {
        return;
    }
    if (const auto f = resolve<IntIn>("ForceDecode")) {
        f(-1);
    }
}

void SynopLibrary::setHostName(std::string_view name) {
    if (!usable_) {
        return;
    }
    if (const auto f = resolve<Text>("SetHostName")) {
        std::string copy(name);
        f(copy.data());
    }
}

void SynopLibrary::set(const char* name, std::int32_t value) {
    if (!usable_) {
        return;
    }
    if (const auto f = resolve<IntIn>(name)) {
        f(value);
    }
}

int SynopLibrary::get(const char* name) {
    if (!usable_) {
        return 0;
    }
    const auto f = resolve<IntOut>(name);
    return f != nullptr ? f() : 0;
}

void SynopLibrary::setOptionA(int value) {
    set("SetOptionA", value);
}
void SynopLibrary::setOptionB(int value) {
    set("SetOptionB", value);
}
int SynopLibrary::left() {
    return get("GetLeft");
}
int SynopLibrary::top() {
    return get("GetTop");
}
int SynopLibrary::width() {
    return get("GetWidth");
}
int SynopLibrary::height() {
    return get("GetHeight");
}
void SynopLibrary::setLeft(int twips) {
    set("SetLeft", twips);
}
void SynopLibrary::setTop(int twips) {
    set("SetTop", twips);
}
void SynopLibrary::setWidth(int twips) {
    set("SetWidth", twips);
}
void SynopLibrary::setHeight(int twips) {
    set("SetHeight", twips);
}

bool SynopLibrary::feedText(std::string_view text) {
    if (!usable_) {
        return false;
    }
    if (const auto f = resolve<Text>("FeedText")) {
        // The component may change the text it is given: hand it a NUL-terminated copy.
        std::string copy(text);
        f(copy.data());
    }
    return true;
}

}  // namespace q7400
