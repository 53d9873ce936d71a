/*
 * Holds the process-wide choice between sandbox and script drivers, together with the sandbox
 * settings, the call record and the registered clients. Choosing a driver first shuts the clients
 * down and then stores the new kind. Sandbox settings come from the caller or from a JSON file,
 * which is read on first demand and checked value by value. The same file supplies the random
 * draws for latency, fill and price. The mutex is not recursive, so client resets, file loading
 * and script recording run with it released.
 */
#include "networks/common/Driver.h"

#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "networks/common/DriverState.h"
#include "networks/common/SandboxScheduler.h"
#include "networks/common/Script.h"

namespace ghost::networks {
namespace {

/// Mixed into the seed of the price stream so that it differs from the latency stream.
constexpr uint64_t PRICE_STREAM = 0x9e3779b97f4a7c15ULL;

constexpr const char* SETTINGS_FILE = "ad_sandbox.json";

// The name is kept as a pointer, so it must stay valid for the life of the process, as a string
// literal does.
struct Client {
    const char* network;
    void (*reset)();
};

/// An hour: longer than any sandbox wait worth having, and far from where frame time loses
/// precision.
constexpr double MAX_SANDBOX_SECONDS = 3600.0;

/// Far above any real eCPM; a typo of a few zeros is caught.
constexpr double MAX_ECPM = 1000.0;

// The mutex guards the clients, kind and settings; Script is used after it has been released.
struct DriverData {
    std::mutex mutex;
    std::vector<Client> clients;
    DriverKind kind = DriverKind::Sandbox;
    // False means that sandboxSettings() still has to read the file.
    bool settingsKnown = false;
    SandboxSettings settings;
    Script script;
};

DriverData& data() {
    // Never destroyed: a client may stop its thread, or be made, from a static destructor.
    static auto* d = new DriverData();
    return *d;
}

// Leaves out untouched on failure. A missing key is silent, while a value of the wrong type is
// logged.
bool readNumber(const nlohmann::ordered_json& node, const char* key, double& out, const std::string& where) {
    auto it = node.find(key);
    if (it == node.end()) return false;
    if (!it->is_number()) {
        Log::warning("networks: \"" + where + "." + key + "\" is not a number; the default is kept");
        return false;
    }
    out = it->get<double>();
    return true;
}

void readNetwork(const std::string& name, const nlohmann::ordered_json& node, NetworkSandboxSettings& out) {
    if (!node.is_object()) {
        Log::warning("networks: \"" + name + "\" is not an object; its defaults are kept");
        return;
    }
    // Values are read into a copy and checked at the end, so a number out of range can fall back
    // to its default without touching the others.
    const NetworkSandboxSettings defaults = out;
    NetworkSandboxSettings s = out;
    readNumber(node, "minLatency", s.minLatency, name);
    readNumber(node, "maxLatency", s.maxLatency, name);
    readNumber(node, "fillRate", s.fillRate, name);
    readNumber(node, "showDuration", s.showDuration, name);
    if (auto seed = node.find("seed"); seed != node.end()) {
        // Accepts 7 but neither -1 nor 1.5. A seed of 0 passes too, and makes SandboxDice seed
        // itself at random.
        if (seed->is_number_unsigned() || (seed->is_number_integer() && seed->get<int64_t>() >= 0))
            s.seed = seed->get<uint64_t>();
        else
            Log::warning("networks: \"" + name + ".seed\" is not a whole number >= 0; the default is kept");
    }
    if (auto units = node.find("units"); units != node.end()) {
        if (units->is_array()) {
            // Entries that are empty or not strings are skipped without a warning.
            for (const auto& unit : *units)
                if (unit.is_string() && !unit.get<std::string>().empty())
                    s.units.push_back(unit.get<std::string>());
        } else {
            Log::warning("networks: \"" + name + ".units\" is not a list; no unit is listed");
        }
    }
    if (auto ecpm = node.find("ecpm"); ecpm != node.end()) {
        if (ecpm->is_object()) {
            for (const auto& [unit, value] : ecpm->items()) {
                // Both ends are allowed: a price of 0 gives impressions that earn nothing, while
                // 1000.5 is turned down.
                if (value.is_number() && value.get<double>() >= 0.0 && value.get<double>() <= MAX_ECPM) {
                    s.ecpm[unit] = value.get<double>();
                } else {
                    std::string line = "networks: \"" + name + ".ecpm.";
                    line += unit;
                    line += "\" is not a number from 0 to 1000; the default price is used";
                    Log::warning(line);
                }
            }
        } else {
            Log::warning("networks: \"" + name + ".ecpm\" is not an object; default prices are used");
        }
    }
    // Written so that NaN and infinity fail too: a wait that never ends would stall the run.
    if (!(s.minLatency >= 0.0 && s.maxLatency >= s.minLatency && s.maxLatency <= MAX_SANDBOX_SECONDS)) {
        Log::warning("networks: the latency range of \"" + name + "\" is not within 0 to " +
                     std::to_string(static_cast<int>(MAX_SANDBOX_SECONDS)) + " seconds; the default is kept");
        // Both ends go back together, as they are only valid as a pair. A file that raises just
        // minLatency above the default maxLatency therefore loses its own value.
        s.minLatency = defaults.minLatency;
        s.maxLatency = defaults.maxLatency;
    }
    if (!(s.fillRate >= 0.0 && s.fillRate <= 1.0)) {
        Log::warning("networks: \"" + name + ".fillRate\" is outside 0 to 1; the default is kept");
        s.fillRate = defaults.fillRate;
    }
    if (!(s.showDuration >= 0.0 && s.showDuration <= MAX_SANDBOX_SECONDS)) {
        Log::warning("networks: \"" + name + ".showDuration\" is not within 0 to " +
                     std::to_string(static_cast<int>(MAX_SANDBOX_SECONDS)) + " seconds; the default is kept");
        s.showDuration = defaults.showDuration;
    }
    out = s;
}

void resetToStart();

// Called from select() and registerClient(), whichever comes first; the flag keeps the hook from
// being added twice.
void ensureResetHook() {
    static std::once_flag once;
    std::call_once(once, [] { ProcessState::addResetHook("ghost.networks", resetToStart); });
}

void resetToStart() {
    // Has to come before the lock, because shutdownClients() takes the same mutex. The clients
    // stay registered through a reset.
    shutdownClients();
    auto& d = data();
    std::lock_guard lock(d.mutex);
    d.kind = DriverKind::Sandbox;
    d.settingsKnown = false;
    d.settings = {};
}

// Null settings leave the stored ones as they are, which is how the script driver is chosen.
void select(DriverKind kind, const SandboxSettings* settings) {
    ensureResetHook();
    shutdownClients();
    auto& d = data();
    std::lock_guard lock(d.mutex);
    d.kind = kind;
    if (settings) {
        d.settings = *settings;
        d.settingsKnown = true;
    }
}

} // namespace

// The two failures differ: refused text is logged here and yields defaults, while text that is not
// a JSON object yields nullopt for the caller to report.
std::optional<SandboxSettings> SandboxSettings::parse(const std::string& text) {
    auto checked = parseJsonChecked(text);
    if (checked.refused()) {
        Log::error(std::string("networks: ") + SETTINGS_FILE + " refused: " + checked.refusal +
                   "; defaults are used");
        return SandboxSettings{};
    }
    auto& root = checked.value;
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    SandboxSettings s;
    for (const auto& [name, node] : root.items())
        readNetwork(name, node, s[name]);
    return s;
}

// A network that the file does not name gets the defaults.
NetworkSandboxSettings SandboxSettings::of(const std::string& network) const {
    auto it = networks.find(network);
    return it == networks.end() ? NetworkSandboxSettings{} : it->second;
}

// Has no failure result: a missing engine, a missing file and unusable text are each logged and
// answered with defaults.
SandboxSettings SandboxSettings::load() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) {
        Log::warning("networks: no engine to find the settings file; defaults are used");
        return {};
    }
    const auto file = engine->app().streamingAssetsPath() / SETTINGS_FILE;
    auto text = readTextFile(file);
    if (!text) {
        Log::warning(std::string("networks: ") + SETTINGS_FILE + " not found; defaults are used");
        return {};
    }
    auto settings = parse(*text);
    if (!settings) {
        Log::error(std::string("networks: ") + SETTINGS_FILE + " is not a JSON object; defaults are used");
        return {};
    }
    return *settings;
}

void useSandbox() {
    // Read before select() so that no file work or logging happens under the lock.
    auto settings = SandboxSettings::load();
    select(DriverKind::Sandbox, &settings);
}

void useSandbox(const SandboxSettings& settings) {
    select(DriverKind::Sandbox, &settings);
}

Script& useScript() {
    select(DriverKind::Script, nullptr);
    auto& d = data();
    // The script is one process-wide object, so a reference from an earlier call sees its contents
    // cleared here as well.
    d.script.clear();
    return d.script;
}

DriverKind currentDriver() {
    auto& d = data();
    std::lock_guard lock(d.mutex);
    return d.kind;
}

SandboxSettings sandboxSettings() {
    auto& d = data();
    {
        std::lock_guard lock(d.mutex);
        // Settings stored earlier are not shown while the script driver is chosen.
        if (d.kind == DriverKind::Script) return {};
        if (d.settingsKnown) return d.settings;
    }
    // Read outside the lock: loading logs, and a log sink may call back into a client.
    auto loaded = SandboxSettings::load();
    std::lock_guard lock(d.mutex);
    // Another thread may have stored settings during the load; those are kept, so all callers get
    // the same ones.
    if (!d.settingsKnown) {
        d.settings = loaded;
        d.settingsKnown = true;
    }
    return d.settings;
}

void shutdownClients() {
    std::vector<Client> clients;
    {
        auto& d = data();
        std::lock_guard lock(d.mutex);
        // Copied so that the resets run unlocked; a reset that calls back into this code would
        // otherwise deadlock.
        clients = d.clients;
    }
    for (const auto& client : clients)
        client.reset();
    // Cleared last, to cover work that a client scheduled while it was being reset.
    SandboxScheduler::instance().clear();
}

namespace driver {

// Calls are kept for the script driver only; under the sandbox this returns without storing
// anything.
void record(const char* network, const char* operation, std::vector<std::string> args) {
    auto& d = data();
    {
        std::lock_guard lock(d.mutex);
        if (d.kind != DriverKind::Script) return;
    }
    d.script.record(CallRecord{network, operation, std::move(args)});
}

NetworkSandboxSettings settingsFor(const std::string& network) {
    return sandboxSettings().of(network);
}

// Names are compared as text and the first registration wins, so a client may register repeatedly.
void registerClient(const char* network, void (*reset)()) {
    ensureResetHook();
    auto& d = data();
    std::lock_guard lock(d.mutex);
    for (const auto& client : d.clients)
        if (std::string_view(client.network) == network) return;
    d.clients.push_back(Client{network, reset});
}

} // namespace driver

// Names must match exactly. An admob banner gets 0.6, which is 600 micros an impression before the
// spread; an unlisted network's banner gets 0.5.
double defaultEcpm(const std::string& network, PricedKind kind) {
    struct Row {
        const char* network;
        double banner, interstitial, rewarded;
    };
    static constexpr Row ROWS[] = {
        {"admob", 0.6, 8.0, 12.0}, {"topon", 0.4, 6.0, 10.0}, {"unityads", 0.3, 7.0, 11.0}};
    for (const auto& row : ROWS)
        if (network == row.network)
            return kind == PricedKind::Banner         ? row.banner
                   : kind == PricedKind::Interstitial ? row.interstitial
                                                      : row.rewarded;
    return kind == PricedKind::Banner ? 0.5 : kind == PricedKind::Interstitial ? 5.0 : 8.0;
}

// Any seed but 0 makes both streams repeatable. Prices have an engine of their own, so drawing one
// does not shift the latencies and fills that follow.
SandboxDice::SandboxDice(const NetworkSandboxSettings& settings)
    : m_settings(settings), m_engine(settings.seed ? settings.seed : std::random_device{}()),
      m_priceEngine(settings.seed ? settings.seed ^ PRICE_STREAM : std::random_device{}()) {}

AdValue SandboxDice::paid(const std::string& network, const std::string& unitId, PricedKind kind) {
    auto it = m_settings.ecpm.find(unitId);
    const double ecpm = it != m_settings.ecpm.end() ? it->second : defaultEcpm(network, kind);
    // Varies the price by up to a fifth either way: an admob rewarded ad at 12.0 earns between
    // 9600 and 14400 micros.
    const double spread = std::uniform_real_distribution<double>(0.8, 1.2)(m_priceEngine);
    AdValue value;
    // eCPM is per thousand impressions: one impression is ecpm / 1000 units, ecpm * 1000 micros.
    value.valueMicros = static_cast<int64_t>(std::llround(ecpm * 1000.0 * spread));
    return value;
}

double SandboxDice::latency() {
    // A fixed latency uses up no random number, so equal bounds change which values the later
    // draws get.
    if (m_settings.maxLatency <= m_settings.minLatency) return m_settings.minLatency;
    return std::uniform_real_distribution<double>(m_settings.minLatency, m_settings.maxLatency)(m_engine);
}

bool SandboxDice::fills() {
    // The draw lies from 0 up to but not including 1, so a rate of 0 never fills. A rate of 1
    // skips the draw.
    if (m_settings.fillRate >= 1.0) return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine) < m_settings.fillRate;
}

const std::string& SandboxDice::pick(const std::vector<std::string>& texts) {
    // Static, so that the returned reference stays valid. Otherwise the result points into texts
    // and lives only as long as that list does.
    static const std::string none;
    if (texts.empty()) return none;
    return texts[index(texts.size())];
}

size_t SandboxDice::index(size_t count) {
    // Without this check count - 1 would wrap round to the largest size_t. The range includes both
    // ends, so a count of 3 gives 0, 1 or 2.
    if (count == 0) return 0;
    return std::uniform_int_distribution<size_t>(0, count - 1)(m_engine);
}

} // namespace ghost::networks
