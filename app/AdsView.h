#pragma once

#include <string>
#include <vector>

#include "sdk/advertisement/AdvertOverview.h"

namespace ghost::app {

/// The mediation picture as text, shared by `ghost ads` and the window's F12 overlay: one
/// table of placements and their controllers, then the pacing lines.
std::vector<std::string> adsTable(const Tarn::advertisement::AdvertInspection& inspection);
/// The table for the overlay panel: the cells of a row split by tabs.
std::vector<std::string> adsPanelLines(const Tarn::advertisement::AdvertInspection& inspection);
/// The same data as JSON lines for scripts: each vendor, each placement with its
/// controllers, then the pacing and the consent, one object a line with a "kind".
std::vector<std::string> adsJsonLines(const Tarn::advertisement::AdvertInspection& inspection);

} // namespace ghost::app
