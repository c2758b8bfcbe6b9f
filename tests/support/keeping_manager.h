#pragma once
// A manager whose error handler keeps the HTML blocks it is handed (tag and text) instead of
// writing log pages. It is a deck manager, so a model given it reads no configuration and
// prints no run header.
#include <string>
#include <utility>
#include <vector>

#include "core/TKI_error_handler.h"
#include "core/TKI_manager.h"

namespace testsupport {

class KeepingHandler : public TKI_error_handler {
public:
    using TKI_error_handler::TKI_error_handler;
    bool writeHtmlLog(bool, double, const char* tag, const char* text) override
    {
        blocks.push_back({tag != nullptr ? tag : "", text});
        return true;
    }
    bool htmlLogTakes() const override { return true; }
    std::vector<std::pair<std::string, std::string>> blocks;
};

class KeepingManager : public TKI_manager {
public:
    KeepingManager() : TKI_manager(true, "plant", nullptr, nullptr)
    {
        delete m_errors;
        handler = new KeepingHandler(this, m_output);
        m_errors = handler;
    }
    KeepingHandler* handler;
};

}  // namespace testsupport
