#pragma once

#include "engine/Component.h"
#include "engine/ui/Button.h"

namespace ghost {

/// Marks a panel whose buttons keys and pads can reach: while it is the top-most active
/// scope (a panel that blocks the pointer counts as one too), the arrow keys move a visible
/// focus among its active buttons, the main action clicks the focused one and going back
/// clicks its cancel button (close, back, resume), when it has one. Lives on the panel's
/// object; UiSystem reads it.
class FocusScope : public Component {
public:
    /// Clicked when the player goes back while this scope is on top; none: going back does
    /// nothing here.
    ComponentRef<Button> cancelButton;
    /// Focused first when the scope comes on top; none: its main action, else its first
    /// button.
    ComponentRef<Button> firstFocus;
};

} // namespace ghost
