#pragma once
#include <memory>

#include "core/TKI_manager.h"

namespace gentest {

// A deck's own model class with a manager of its own, as a deck's start-up gives it one; it is its
// own main model.
template <class Model>
class Managed : public Model {
public:
    Managed() : m_manager(new TKI_manager(false, "deckTest", nullptr, nullptr))
    {
        this->setManager(m_manager.get());
        this->setMainModel(this);
    }

private:
    std::unique_ptr<TKI_manager> m_manager;
};

}  // namespace gentest
