/*
 * Keeps one process-wide list of unowned observer pointers that registration, removal and
 * notification share, in registration order and without a lock.
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/ProcessState.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement {

namespace {

std::vector<AdvertObserver*>& observers() {
    static std::vector<AdvertObserver*> list;
    static std::once_flag once;
    std::call_once(once, [] { ghost::ProcessState::addResetHook("tarn.observers", [] { list.clear(); }); });
    return list;
}

} // namespace

void AdvertManager::addObserver(AdvertObserver* observer) {
    auto& list = observers();
    if (observer != nullptr && std::find(list.begin(), list.end(), observer) == list.end())
        list.push_back(observer);
}

void AdvertManager::removeObserver(AdvertObserver* observer) {
    auto& list = observers();
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void AdvertManager::notifyObservers(const std::function<void(AdvertObserver&)>& notice) {
    // A copy: an observer may remove itself from its own call.
    const auto list = observers();
    // Each pointer is looked up in the live list again, so an observer that an earlier one
    // removed, and perhaps destroyed, is skipped. One added during the round waits for the next
    // notice.
    for (auto* observer : list)
        if (std::find(observers().begin(), observers().end(), observer) != observers().end())
            notice(*observer);
}

} // namespace Tarn::advertisement
