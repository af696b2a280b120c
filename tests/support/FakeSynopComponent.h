// A SYNOP component for tests of the wiring: by default one that cannot be opened (the decoder left out); given
// a string, one that opens and keeps the text it is fed there.
#pragma once

#include <string>

#include "core/ports/SynopComponent.h"

namespace q7400::test {

class FakeSynopComponent final : public SynopComponent {
public:
    FakeSynopComponent() = default;
    explicit FakeSynopComponent(std::string* fed) : fed_(fed) {}

    bool open() override { return fed_ != nullptr; }
    void close() override {}
    void forceDecode() override {}
    void setHostName(std::string_view) override {}
    void setOptionA(int) override {}
    void setOptionB(int) override {}
    int left() override { return 0; }
    int top() override { return 0; }
    int width() override { return 3000; }
    int height() override { return 2000; }
    void setLeft(int) override {}
    void setTop(int) override {}
    void setWidth(int) override {}
    void setHeight(int) override {}
    bool feedText(std::string_view text) override {
        if (fed_ == nullptr) {
            return false;
        }
        fed_->append(text);
        return true;
    }

private:
    std::string* fed_ = nullptr;
};

// The decoder left out.
using MissingSynop = FakeSynopComponent;

}  // namespace q7400::test
