#pragma once

#include <string>
#include <string_view>

namespace ghost {

/// How a text read from outside (a configuration, the event store) is shown on a terminal:
/// printable UTF-8 as it is; control characters (C0, DEL, C1), which a terminal would obey
/// instead of showing, and bytes that are not UTF-8, as escapes. Free functions, any thread.
/// Only what reaches a terminal goes through here; files and stores keep the text as given.
enum class LineBreaks { Keep, Escape };

/// Each C0 control and DEL as "\x1b", each C1 control as "\u009b", each byte that is not part
/// of a well-formed UTF-8 sequence as "\xff". Tabs always stay; line breaks as asked.
std::string terminalSafe(std::string_view text, LineBreaks lineBreaks = LineBreaks::Keep);

} // namespace ghost
