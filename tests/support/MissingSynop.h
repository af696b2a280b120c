// A SYNOP component that cannot be opened, for tests of the composition root that leave the decoder out.
#pragma once

#include "core/ports/SynopComponent.h"

namespace q7400::test {

class MissingSynop final : public SynopComponent {
public:
    bool open() override { return false; }
    void close() override {}
    void forceDecode() override {}
    void setHostName(std::string_view) override {}
    void setOptionA(int) override {}
    void setOptionB(int) override {}
    int left() override { return 0; }
    int top() override { return 0; }
    int width() override { return 0; }
    int height() override { return 0; }
    void setLeft(int) override {}
    void setTop(int) override {}
    void setWidth(int) override {}
    void setHeight(int) override {}
    void feedText(std::string_view) override {}
};

}  // namespace q7400::test
