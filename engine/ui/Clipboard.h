#pragma once

#include <functional>
#include <string>

namespace ghost {

/// The system clipboard as the game sees it. The desktop front end puts text on its
/// window's clipboard; without a window the text goes to the log instead. Process-wide;
/// main thread only.
class Clipboard {
public:
    /// Returns false when the text could not be put anywhere but the log.
    using Writer = std::function<bool(const std::string& text)>;

    /// Puts text on the clipboard (through the writer, else one log line).
    static void setText(const std::string& text);
    /// The last text given to setText in this process; empty at start.
    static const std::string& lastText();
    /// Null: back to the log.
    static void setWriter(Writer writer);
};

} // namespace ghost
