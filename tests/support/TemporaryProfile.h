#pragma once
// A settings store of its own for a core test, in a throw-away folder named after the
// running test and the process (parameterised names hold "/": one folder per test, not one
// inside another); the folder and everything in it go with the object.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/ProfileStore.h"

namespace quorvel::test {

class TemporaryProfile {
public:
    explicit TemporaryProfile(const std::string& prefix) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + "-" + std::to_string(::getpid());
        if (info)
            name += std::string("-") + info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder);
        std::string error;
        store = ProfileStore::open((folder / "registry.db").string(), &error);
        if (!store) {
            ADD_FAILURE() << "no settings store: " << error;
            return;
        }
        profile = std::make_unique<Profile>(*store);
    }
    ~TemporaryProfile() {
        profile.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    TemporaryProfile(const TemporaryProfile&) = delete;
    TemporaryProfile& operator=(const TemporaryProfile&) = delete;

    std::filesystem::path folder;
    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<Profile> profile;
};

}  // namespace quorvel::test
