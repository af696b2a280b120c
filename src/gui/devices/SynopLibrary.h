// The SYNOP decoder component loaded from its shared library (libnimbrelctl.so) with QLibrary: looked for
// in the installed library folder (lib/<multiarch>/q7400, relative to the executable's folder), beside the
// executable, in the build tree and on the loader's path. When it is missing or does not answer, open() fails
// and no other operation is called.
#pragma once

#include <QLibrary>
#include <QStringList>
#include <cstdint>

#include "core/ports/SynopComponent.h"
#include "gui/synop/NimbrelCtl.h"

namespace q7400 {

class SynopLibrary final : public SynopComponent {
public:
    // Candidate files tried in order; empty means the default places.
    explicit SynopLibrary(QStringList candidates = {});
    ~SynopLibrary() override;

    bool open() override;
    void close() override;
    void forceDecode() override;
    void setHostName(std::string_view name) override;
    void setOptionA(int value) override;
    void setOptionB(int value) override;
    int left() override;
    int top() override;
    int width() override;
    int height() override;
    void setLeft(int twips) override;
    void setTop(int twips) override;
    void setWidth(int twips) override;
    void setHeight(int twips) override;
    bool feedText(std::string_view text) override;

    // The default places of the library, for tests and the documentation.
    static QStringList DefaultCandidates();

private:
    using IntIn = nimbrel::IntInFn;
    using IntOut = nimbrel::IntOutFn;
    using Text = nimbrel::TextFn;
    template <typename F>
    F resolve(const char* name);
    int get(const char* name);
    void set(const char* name, std::int32_t value);

    QStringList candidates_;
    QLibrary library_;
    bool usable_ = false;
};

}  // namespace q7400
