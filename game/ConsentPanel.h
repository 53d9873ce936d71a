#pragma once

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace ghost::game {

/// Builds the consent panel (Tarn::TarnConsent) on the menu's canvas, above the about panel.
/// It is open from the start when the player has still to answer, else hidden until the
/// about panel's "Privacy options" opens it. privacyUrl: the privacy policy's address.
GameObject& buildConsentPanel(Engine& engine, GameObject& canvas, const std::string& privacyUrl);

} // namespace ghost::game
