#include "testing/RecordingBridge.h"

#include <cstdint>
#include <variant>

namespace ghost::testing {

namespace {

std::string textOf(const BridgeArg& arg) {
    if (std::holds_alternative<std::monostate>(arg)) return "<null>";
    if (const auto* s = std::get_if<std::string>(&arg)) return *s;
    return std::to_string(std::get<int32_t>(arg));
}

} // namespace

std::vector<std::string> RecordingBridge::Call::texts() const {
    std::vector<std::string> out;
    out.reserve(args.size());
    for (const auto& a : args)
        out.push_back(textOf(a));
    return out;
}

void RecordingBridge::callStatic(std::string_view method, const BridgeArgs& args) {
    calls.push_back({std::string(method), args});
}

std::vector<RecordingBridge::Call> RecordingBridge::callsOf(std::string_view method) const {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (c.method == method) out.push_back(c);
    return out;
}

std::vector<RecordingBridge::Event> RecordingBridge::events() const {
    std::vector<Event> out;
    for (const auto& c : callsOf("reportEvent")) {
        const auto texts = c.texts();
        out.push_back(
            {texts.size() > 2 ? texts[2] : std::string(), texts.size() > 3 ? texts[3] : std::string()});
    }
    return out;
}

std::vector<std::string> RecordingBridge::eventNames() const {
    std::vector<std::string> out;
    for (const auto& e : events())
        out.push_back(e.name);
    return out;
}

} // namespace ghost::testing
