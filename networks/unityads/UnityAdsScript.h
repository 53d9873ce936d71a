#pragma once

#include <functional>
#include <string>

#include "networks/unityads/Advertisement.h"

/// Raising Unity Ads notices and banner callbacks by hand while the script driver runs
/// (networks::useScript()). Each raise is queued for the next engine frame, as the client
/// delivers them.
namespace ghost::unityads::script {

/// What isReady answers for a unit (false until set). A delivered ready notice also makes its
/// unit ready, and show() uses readiness up, as with the sandbox.
void setReady(const std::string& unitId, bool ready);

/// The notice reaches every listener registered when it is delivered.
void raise(std::function<void(IUnityAdsListener&)> notice);
void raiseReady(const std::string& unitId);
void raiseError(const std::string& message);
void raiseStart(const std::string& unitId);
void raiseFinish(const std::string& unitId, ShowResult result);

/// The callbacks of the last banner load and show.
void bannerLoaded();
void bannerLoadFailed(const std::string& message);
void bannerShown();
void bannerHidden();
void bannerClicked();
void bannerPaid(const networks::AdValue& value);

} // namespace ghost::unityads::script
