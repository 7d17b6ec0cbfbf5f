// How record constructors treat what they are given: no text becomes the empty text, no list the empty
// list. Lists are held behind a shared pointer so that the copies each bus handler receives share them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo_game_logic::Infrastructure::Events {

template <class T>
using EventList = std::shared_ptr<const std::vector<T>>;

namespace detail {

inline std::string HoldText(std::optional<std::string>&& text) {
    return text ? std::move(*text) : std::string();
}

template <class T>
EventList<T> HoldList(std::optional<std::vector<T>>&& items) {
    if (!items || items->empty()) {
        // One shared empty list per item type: absent and empty lists cost no allocation.
        static const EventList<T> empty = std::make_shared<const std::vector<T>>();
        return empty;
    }
    return std::make_shared<const std::vector<T>>(std::move(*items));
}

}  // namespace detail
}  // namespace kelvo_game_logic::Infrastructure::Events
