#pragma once

#include <string>

namespace ghost {
class Engine;
}

namespace ghost::game {

/// What the player gets when the system could not open an address (no mail program or
/// browser installed): a toast saying so, and the address or the text on the clipboard.
/// Only text we made goes there; nothing is run.
class OpenFallback {
public:
    struct Offer {
        std::string clipboard; ///< the address, or the subject and body of a share
        std::string messageId; ///< localization identifier of the toast's line
    };

    /// Tells engine's application to call the fallback for every address it could not open.
    static void install(Engine& engine);
    /// What to offer for an address that could not be opened: a mail's recipient, a share's
    /// text (a mail without a recipient), or the address itself.
    static Offer offerFor(const std::string& url);
    static void offer(Engine& engine, const std::string& url);
};

} // namespace ghost::game
