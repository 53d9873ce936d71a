/*
 * Answers a failed attempt to open an address: the listener set by install passes it to offer,
 * which copies what offerFor chose and shows the matching toast.
 */
#include "game/OpenFallback.h"
#include "engine/Http.h"

#include <string_view>

#include "engine/Engine.h"
#include "engine/ui/Clipboard.h"
#include "game/Toast.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

/// The value of name in a query "a=1&b=2"; empty when absent.
std::string queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        const size_t eq = pair.find('=');
        // Decoding comes after the split, so an encoded & inside a value does not cut it short.
        if (eq != std::string_view::npos && pair.substr(0, eq) == name)
            return HttpClient::percentDecode(pair.substr(eq + 1));
        // Must leave before the next line: npos + 1 wraps to 0, nothing would be removed and the
        // loop would never end.
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return {};
}

} // namespace

OpenFallback::Offer OpenFallback::offerFor(const std::string& url) {
    constexpr std::string_view MAILTO = "mailto:";
    std::string_view rest(url);
    if (rest.substr(0, MAILTO.size()) != MAILTO) return {url, "copied_link"};
    rest.remove_prefix(MAILTO.size());
    const size_t question = rest.find('?');
    const std::string recipient = HttpClient::percentDecode(rest.substr(0, question));
    if (!recipient.empty()) return {recipient, "copied_mail"};
    const std::string_view query = question == std::string_view::npos ? "" : rest.substr(question + 1);
    const std::string subject = queryValue(query, "subject"), body = queryValue(query, "body");
    std::string text = subject;
    // A line break only between two parts: subject "Hi" with body "Play" gives two lines, either
    // one alone gives just itself.
    if (!subject.empty() && !body.empty()) text += "\n";
    text += body;
    return {text, "copied_share"};
}

void OpenFallback::offer(Engine& engine, const std::string& url) {
    const Offer o = offerFor(url);
    Clipboard::setText(o.clipboard);
    Toast::show(engine, Tarn::TARNLocalization::getString(o.messageId));
}

void OpenFallback::install(Engine& engine) {
    // The listener keeps this bare pointer, so the engine must outlive every call of it.
    Engine* owner = &engine;
    engine.app().setOpenFailedListener([owner](const std::string& url) { offer(*owner, url); });
}

} // namespace ghost::game
