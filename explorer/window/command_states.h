#pragma once
// What a group of commands keeps between its commands (the clip's folder, the find window, the
// encoder), held by the window without its header naming it: each group declares its own
// struct beside its commands and asks for it by type.
#include <memory>
#include <typeindex>
#include <unordered_map>

class TCommandStates {
public:
    // The group's state, made (value-initialised) on first use; it lives as long as the window.
    // Made on demand even through a const window: asking is not changing it.
    template <class T>
    T& Of() const
    {
        std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    mutable std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};
