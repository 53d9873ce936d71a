#include <CLI/CLI.hpp>
#include <fnmatch.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "engine/TerminalText.h"
#include "sdk/bridge/EventStore.h"

namespace ghost::app {

namespace {

struct EventsOptions {
    /// None: 20, or every event when --since is given.
    std::optional<int> last;
    bool json = false;
    bool stats = false;
    std::optional<std::string> since; ///< "YYYY-MM-DD[ HH:MM[:SS]]", local time
    std::optional<std::string> name;  ///< a name or a glob of names ("level*_success")
};

constexpr int DEFAULT_LAST = 20;

/// Whether text is "YYYY-MM-DD[ HH:MM[:SS]]" naming a day of the calendar and a time of day;
/// a shape alone would let 2000-13-45 pass and match nothing, or the wrong events.
bool isLocalTime(const std::string& text) {
    static const std::regex shape(R"(^(\d{4})-(\d{2})-(\d{2})(?: (\d{2}):(\d{2})(?::(\d{2}))?)?$)");
    std::smatch m;
    if (!std::regex_match(text, m, shape)) return false;
    const auto number = [&m](size_t i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
    const std::chrono::year_month_day day{std::chrono::year(number(1)),
                                          std::chrono::month(static_cast<unsigned>(number(2))),
                                          std::chrono::day(static_cast<unsigned>(number(3)))};
    return day.ok() && number(4) < 24 && number(5) < 60 && number(6) < 60;
}

/// The parameter string "key,value|key,value" as an object, in its order; a later copy of a
/// key wins, and a pair without a comma is a key with an empty value.
nlohmann::ordered_json parameterObject(const Tarn::OptString& params) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (!params) return object;
    std::string_view rest = *params;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        const std::string_view pair = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
        if (pair.empty()) continue;
        const size_t comma = pair.find(',');
        object[std::string(pair.substr(0, comma))] =
            comma == std::string_view::npos ? std::string() : std::string(pair.substr(comma + 1));
    }
    return object;
}

nlohmann::ordered_json eventJson(const Tarn::bridge::EventStore::Event& event) {
    const auto text = [](const Tarn::OptString& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    return {{"id", event.id},
            {"time", event.time},
            {"vendor", text(event.vendor)},
            {"name", text(event.name)},
            {"params", text(event.params)},
            {"parameters", parameterObject(event.params)}};
}

bool nameMatches(const Tarn::OptString& name, const std::string& pattern) {
    return fnmatch(pattern.c_str(), name.value_or("").c_str(), 0) == 0;
}

int printStats(const Tarn::bridge::EventStore::UploadCounts& counts, bool json) {
    if (json) {
        std::cout << nlohmann::ordered_json{{"sent", counts.sent},
                                            {"waiting", counts.waiting},
                                            {"kept_aside", counts.keptAside},
                                            {"pruned", counts.pruned}}
                         .dump()
                  << '\n';
    } else {
        std::cout << "sent " << counts.sent << "\nwaiting " << counts.waiting << "\nkept aside "
                  << counts.keptAside << "\npruned before sent " << counts.pruned << '\n';
    }
    return EXIT_OK;
}

int printEvents(AppContext& ctx, const EventsOptions& options) {
    std::error_code ec;
    if (!std::filesystem::is_directory(ctx.dataPath, ec)) {
        std::cerr << "ghost: no data folder " << ctx.dataPath.string() << "\n";
        return EXIT_FAILED;
    }
    const auto file = ctx.dataPath / Tarn::bridge::EventStore::FILE_NAME;
    if (!std::filesystem::is_regular_file(file, ec)) {
        std::cerr << "ghost: no events recorded yet\n";
        return options.stats ? printStats({}, options.json) : EXIT_OK;
    }
    // Read only: the game may be writing beside this, and a reader never repairs its store.
    Tarn::bridge::EventStore store(file, Tarn::bridge::EventStore::DEFAULT_KEEP,
                                   Tarn::bridge::EventStore::Access::Read);
    if (!store.isOpen()) {
        std::cerr << "ghost: the event store cannot be read\n";
        return EXIT_FAILED;
    }
    if (options.stats) return printStats(store.uploadCounts(), options.json);
    // The filters pick from everything kept; --last then counts what they let through.
    std::vector<Tarn::bridge::EventStore::Event> picked;
    for (auto& event : store.newest(Tarn::bridge::EventStore::DEFAULT_KEEP)) {
        // Times are fixed-width text, so text order is time order, and a date alone is its midnight.
        if (options.since && event.time < *options.since) continue;
        if (options.name && !nameMatches(event.name, *options.name)) continue;
        picked.push_back(std::move(event));
    }
    if (picked.empty()) {
        // On stderr, so that a script reading the lines still reads none.
        std::cerr << "0 events\n";
        return EXIT_OK;
    }
    const size_t last = options.last    ? static_cast<size_t>(*options.last)
                        : options.since ? picked.size()
                                        : DEFAULT_LAST;
    const size_t skip = picked.size() > last ? picked.size() - last : 0;
    for (size_t i = skip; i < picked.size(); ++i) {
        // The store takes any bytes: JSON gets U+FFFD for what is not UTF-8, and text shows
        // control characters as escapes, one event a line, so no event can steer the terminal.
        if (options.json)
            std::cout << eventJson(picked[i]).dump(-1, ' ', false,
                                                   nlohmann::ordered_json::error_handler_t::replace)
                      << '\n';
        else
            std::cout << ghost::terminalSafe(Tarn::bridge::EventStore::formatLine(picked[i]),
                                             ghost::LineBreaks::Escape)
                      << '\n';
    }
    return EXIT_OK;
}

} // namespace

void addEventsCommand(CLI::App& cli, AppContext& ctx) {
    auto* events =
        cli.add_subcommand("events", "Print the newest recorded analytics events, oldest of them first");
    auto options = std::make_shared<EventsOptions>();
    events
        ->add_option("--last", options->last,
                     "How many of the newest events to print (default 20; with --since, every one)")
        ->type_name("N")
        ->check(CLI::Range(0, 1'000'000));
    events->add_flag("--json", options->json, "One JSON object a line, for scripts");
    events->add_flag("--stats", options->stats,
                     "Print how many events were uploaded, are waiting, were kept aside after the collector "
                     "refused them, and were pruned before they were sent");
    events
        ->add_option("--since", options->since,
                     "Only events at or after this local time, YYYY-MM-DD[ HH:MM[:SS]]")
        ->type_name("TIME")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return isLocalTime(text)
                           ? std::string()
                           : std::string("expected a real date and time, YYYY-MM-DD[ HH:MM[:SS]]");
            },
            "TIME"));
    events
        ->add_option("--name", options->name,
                     "Only events of this name, or whose name matches this pattern: level0_success, "
                     "level1_* (a prefix), level*_success (* any text, ? one character, [abc] one of them)")
        ->type_name("PATTERN");
    // "ghost events --data-dir DIR" reads as naturally as "ghost --data-dir DIR events".
    events->fallthrough();
    events->callback([&ctx, options] {
        ctx.readOnlyCommand = true;
        ctx.command = [options](AppContext& context) { return printEvents(context, *options); };
    });
}

} // namespace ghost::app
