/*
 * Checks that the coin count survives closing and reopening its preference file, and that bad
 * amounts or damaged stored values leave a usable count. The first test passes in a store opened
 * by path. The second calls the forms without a store, which work on the headless engine's own
 * preferences under COINS.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "engine/PreferenceStore.h"
#include "game/CoinWallet.h"
#include "testing/HeadlessEngine.h"

namespace ghost::game {
namespace {

struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

class CoinWalletTest : public ::testing::Test {
protected:
    // Stands before the engine because members are built in order: process state is reset first,
    // then the engine starts.
    FreshProcess fresh;
    testing::HeadlessEngine h;
};

TEST_F(CoinWalletTest, CountsAreKeptInThePreferenceStoreAcrossRuns) {
    std::filesystem::path file = h.dataDir() / "wallet.db";
    {
        PreferenceStore store(file);
        EXPECT_EQ(CoinWallet::count(store), 0);
        CoinWallet::add(store, 10);
        CoinWallet::add(store, 25);
        EXPECT_TRUE(CoinWallet::remove(store, 5));
        // Writes the file before the second store reads it; 10 + 25 - 5 leaves 30.
        store.flush();
    }
    PreferenceStore reopened(file);
    EXPECT_EQ(CoinWallet::count(reopened), 30);
    EXPECT_EQ(reopened.getInt("COINS", -1), 30);
}

TEST_F(CoinWalletTest, RefusesWhatWouldLeaveItWrong) {
    CoinWallet::add(40);
    EXPECT_FALSE(CoinWallet::remove(41)) << "not enough";
    EXPECT_EQ(CoinWallet::count(), 40);
    EXPECT_TRUE(CoinWallet::remove(40)) << "exactly enough";
    EXPECT_EQ(CoinWallet::count(), 0);

    CoinWallet::add(-5);
    EXPECT_FALSE(CoinWallet::remove(-5));
    EXPECT_EQ(CoinWallet::count(), 0);
    // One line from add(-5), one from remove(-5).
    EXPECT_EQ(h.log().count("negative"), 2u);

    CoinWallet::add(std::numeric_limits<int32_t>::max());
    CoinWallet::add(10);
    EXPECT_EQ(CoinWallet::count(), std::numeric_limits<int32_t>::max()) << "saturates instead of wrapping";

    h.engine().preferences().setInt("COINS", -7);
    EXPECT_EQ(CoinWallet::count(), 0) << "a broken stored count reads as empty";
    h.engine().preferences().setString("COINS", "lots");
    EXPECT_EQ(CoinWallet::count(), 0);
}

} // namespace
} // namespace ghost::game
