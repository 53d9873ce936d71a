#pragma once

namespace Tarn {

/// The class name under which the platform bridge is called (static methods, no results).
inline constexpr const char* BRIDGE_CLASS_NAME = "com.moltrix.pendel.MTXInterfManager";

} // namespace Tarn
