#pragma once

#include <string>
#include <vector>

#include "sdk/advertisement/AdvertOverview.h"

namespace Tarn::advertisement {

/// The mediation picture as text, shared by `ghost ads` and the window's F12 inspector (a
/// studio's too): one table of placements and their controllers, then the pacing lines,
/// then one line for each configured placement that is not in asked (the placements the
/// game requests; empty: no such lines). Main thread, like AdvertManager::inspect().
std::vector<std::string> adsTable(const AdvertInspection& inspection,
                                  const std::vector<std::string>& asked = {});
/// The table for the inspector panel (ghost::sdl::TextPanelOverlay): the cells of a row
/// split by tabs.
std::vector<std::string> adsPanelLines(const AdvertInspection& inspection,
                                       const std::vector<std::string>& asked = {});
/// The same data as JSON lines for scripts: each vendor, each placement with its
/// controllers and whether it is in asked ("asked"; true for all when asked is empty), then
/// the pacing, one object a line with a "kind".
std::vector<std::string> adsJsonLines(const AdvertInspection& inspection,
                                      const std::vector<std::string>& asked = {});

} // namespace Tarn::advertisement
