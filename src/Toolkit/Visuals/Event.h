#pragma once
// A subscribable event: code subscribes handlers and gets a token to unsubscribe with; raising
// calls every handler in subscription order. Handlers may subscribe or unsubscribe while it is
// raised: new ones are called from the next raise on, removed ones are not called again.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Olvarn {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint32_t;

    Token Subscribe(Handler handler) {
        const Token token = ++_lastToken;
        _handlers.push_back({token, std::move(handler)});
        return token;
    }
    // Unknown tokens are ignored.
    void Unsubscribe(Token token) {
        for (auto& entry : _handlers) {
            if (entry.token == token) entry.token = 0;
        }
        if (_raising == 0) Compact();
    }
    [[nodiscard]] bool hasSubscribers() const noexcept {
        return std::any_of(_handlers.begin(), _handlers.end(), [](const Entry& e) { return e.token != 0; });
    }

    void Raise(Args... args) {
        ++_raising;
        const std::size_t count = _handlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (_handlers[i].token != 0) _handlers[i].handler(args...);
        }
        if (--_raising == 0) Compact();
    }

private:
    struct Entry {
        Token token;  // 0: unsubscribed
        Handler handler;
    };
    void Compact() {
        std::erase_if(_handlers, [](const Entry& e) { return e.token == 0; });
    }

    std::vector<Entry> _handlers;
    Token _lastToken = 0;
    int _raising = 0;
};

}  // namespace Olvarn
