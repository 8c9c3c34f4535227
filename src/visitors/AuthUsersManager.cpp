#include "visitors/AuthUsersManager.h"

namespace quarn {

namespace {

constexpr std::string_view kUserFilePrefix = "authUserName_";
constexpr std::string_view kUserFileExtension = ".auth";

void AddTo(AuthUsersManager::UserMap& map, std::string_view user, std::int32_t number) {
    auto it = map.find(user);
    if (it == map.end()) {
        it = map.emplace(std::string(user), VisitNumbers{}).first;
    }
    it->second.insert(number);
}

} // namespace

AuthUsersManager::AuthUsersManager(std::string_view websiteName, std::filesystem::path dataFolder)
    : websiteName_(websiteName),
      userFile_(IdentityFilePath(dataFolder, kUserFilePrefix, websiteName, kUserFileExtension)) {
    loadedCleanly_ = ReadIdentityFile(userFile_, [this](std::string_view user, const VisitNumbers& numbers) {
        auto it = known_.find(user);
        if (it == known_.end()) {
            it = known_.emplace(std::string(user), VisitNumbers{}).first;
        }
        it->second.insert(numbers.begin(), numbers.end());
    });
}

void AuthUsersManager::AddKnownUser(std::string_view user, std::int32_t number) {
    AddTo(known_, user, number);
}

bool AuthUsersManager::MatchKnownUser(std::string_view user, std::int32_t number, std::string_view,
                                      bool& alreadyListed) {
    alreadyListed = false;
    auto it = known_.find(user);
    if (it == known_.end()) {
        return false;
    }
    const bool seenBefore = !it->second.empty() && *it->second.begin() <= number;
    alreadyListed = !it->second.insert(number).second;
    return seenBefore;
}

const VisitNumbers* AuthUsersManager::FindKnownUser(std::string_view user) const {
    auto it = known_.find(user);
    return it == known_.end() ? nullptr : &it->second;
}

void AuthUsersManager::AddScanUserVisitor(std::string_view user, std::int32_t visitorNumber) {
    if (user.empty() || user == "-") {
        return;
    }
    AddTo(scan_, user, visitorNumber);
}

bool AuthUsersManager::SaveUserFile(std::int32_t time) {
    lastSaveTime_ = time;
    return WriteIdentityFile(userFile_, [this](const auto& emit) {
        for (const auto& [user, numbers] : known_) {
            emit(user, numbers);
        }
    });
}

} // namespace quarn
