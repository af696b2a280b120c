// The outside SYNOP decoder component as the main window drives it: created and opened at start-up, its
// window placed and read back in twips, received BAUDOT text fed to it, closed at shut-down. The Qt build
// loads it from a shared library when one is installed; tests use a recording fake.
#pragma once

#include <string_view>

#include "core/ports/TextConsumers.h"

namespace q7400 {

class SynopComponent : public SynopFeed {
public:
    // Creates the instance and calls OpenSynop(0); true when it answers non-zero.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual void forceDecode() = 0;
    virtual void setHostName(std::string_view name) = 0;
    virtual void setOptionA(int value) = 0;
    virtual void setOptionB(int value) = 0;
    virtual int left() = 0;
    virtual int top() = 0;
    virtual int width() = 0;
    virtual int height() = 0;
    virtual void setLeft(int twips) = 0;
    virtual void setTop(int twips) = 0;
    virtual void setWidth(int twips) = 0;
    virtual void setHeight(int twips) = 0;
};

}  // namespace q7400
