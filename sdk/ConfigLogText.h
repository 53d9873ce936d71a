#pragma once

#include <string>
#include <string_view>

namespace Tarn {

/// How configuration texts and the secrets in them appear in log lines. TopOn's app key is a
/// secret: a line shows only its last four characters. Free functions, any thread.

/// "****" followed by the last four characters (only "****" for four or fewer).
std::string maskSecret(const std::string& secret);

/// Whether name stands for the TopOn network in any spelling ("TopOn", "topon", " Top-On "):
/// case, blanks, "-" and "_" aside. Only for masking: the network starts under "TopOn" alone.
bool isTopOnName(std::string_view name);

/// "id|key" (or "id|key|rest") with the key masked; a text without "|" may be the key alone,
/// so it is masked whole. Empty stays empty.
std::string maskTopOnAppId(const std::string& appId);

/// The configuration text for a log line: empty stays empty; a text that does not pass the
/// JSON door or does not parse is shown by its size alone; otherwise the text as written,
/// except that every string literal holding a TopOn app key (the whole app id when it has no
/// "|"), in whatever escaped spelling and under any spelling of the vendor's name, is
/// rewritten with the key masked.
std::string configLogText(std::string_view text);

} // namespace Tarn
