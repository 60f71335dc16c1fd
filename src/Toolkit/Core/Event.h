#pragma once
// A multicast event: subscribers are called in the order they subscribed, by whoever raises it
// (by convention the object that holds it). Subscribing returns a token that unsubscribes exactly
// that subscriber. A raise calls the subscribers present when it began, minus any removed
// during it. An error a subscriber throws ends the raise and reaches the raiser.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Olvarn {

template <class... Args>
class Event {
public:
    using Token = std::uint64_t;

    Token Subscribe(std::function<void(Args...)> subscriber) {
        _subscribers.push_back({++_lastToken, std::move(subscriber)});
        return _lastToken;
    }
    // False when the token is not (or no longer) subscribed.
    bool Unsubscribe(Token token) {
        for (Entry& entry : _subscribers) {
            if (entry.token != token || !entry.call) continue;
            entry.call = nullptr;
            if (_raising == 0) Compact();
            return true;
        }
        return false;
    }
    [[nodiscard]] bool empty() const noexcept {
        for (const Entry& entry : _subscribers) {
            if (entry.call) return false;
        }
        return true;
    }

    void Raise(Args... args) {
        struct Depth {
            Event& event;
            explicit Depth(Event& e) : event(e) { ++event._raising; }
            ~Depth() {
                if (--event._raising == 0) event.Compact();
            }
        } depth(*this);
        const std::size_t count = _subscribers.size();
        for (std::size_t i = 0; i < count; ++i) {
            // A copy: the subscriber may subscribe others, which can move the list.
            if (_subscribers[i].call) std::function<void(Args...)>(_subscribers[i].call)(args...);
        }
    }

private:
    struct Entry {
        Token token;
        std::function<void(Args...)> call;
    };

    void Compact() {
        std::erase_if(_subscribers, [](const Entry& entry) { return !entry.call; });
    }

    std::vector<Entry> _subscribers;
    Token _lastToken = 0;
    int _raising = 0;
};

}  // namespace Olvarn
