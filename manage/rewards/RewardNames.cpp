/*
 * Turns reward names into ids and back through one table whose index is the id. Both lookups
 * answer bad input with a value, kNone or null, and not with an error, so a caller has to test the
 * result before using it.
 */
#include "manage/rewards/RewardNames.h"

#include <cstring>

namespace RewardNames {
namespace {

// Position is the id, so an entry moved here without the same move in the enum gives names the
// wrong numbers. One entry too few still compiles: the last slot becomes null, and FromName would
// hand that null to strcmp.
constexpr const char* kNames[kCount] = {
    "StadiumSchool1",
    "StadiumSchool2",
    "StadiumMunicipal",
    "StadiumAmateur",
    "StadiumEstadioSelvanoRunda",
    "StadiumRoyalCastle",
    "StadiumJungle",
    "AllStars_World",
    "AllStars_Northern",
    "AllStars_Southern",
    "AllStars_Eastern",
    "AllStars_Western",
    "AllStars_Islands",
    "AllStars_ValdorianLeague",
    "AllStars_LusandrianLeague",
    "AllStars_KestovianLeague",
    "AllStars_TarnwynLeague",
    "AllStars_SumiyaranLeague",
    "AllStars_ObranduLeague",
    "AllStars_NordvallanLeague",
    "AllStars_CastamarLeague",
    "ZELDevTeams",
    "TransferMoneyBoost",
    "FarmSounds",
    "ComedySounds",
    "ToiletSounds",
    "TimeWarpInternational_01",
    "TimeWarpInternational_02",
    "TimeWarpInternational_03",
    "TimeWarpInternational_04",
    "TimeWarpInternational_05",
    "TimeWarpInternational_06",
    "TimeWarpInternational_07",
    "TimeWarpInternational_08",
    "TimeWarpInternational_09",
    "TimeWarpInternational_10",
    "TimeWarpInternational_11",
    "TimeWarpInternational_12",
    "TimeWarpInternational_13",
    "TimeWarpInternational_14",
    "TimeWarpInternational_15",
    "TimeWarpInternational_16",
    "TimeWarpInternational_17",
    "TimeWarpInternational_18",
    "TimeWarpInternational_19",
    "TimeWarpInternational_20",
    "TimeWarpInternational_21",
    "TimeWarpInternational_22",
    "TimeWarpInternational_23",
    "WeirdWipes",
    "EverythingAvailable",
    "UnlimitedZELTokens",
    "AllTimeWarpInternationalTeams",
    "AllZELDevTeams",
    "UnlimitedTransferMoneyInSeasonMode",
    "Credits",
};

}  // namespace

int FromName(const char* name) {
    if (name == nullptr) return kNone;
    // A linear scan with exact comparison: "FarmSounds" gives 23, while "farmsounds" runs through
    // all 56 entries and gives kNone.
    for (int id = 0; id < kCount; ++id)
        if (std::strcmp(kNames[id], name) == 0) return id;
    return kNone;
}

const char* Name(int id) { return id >= 0 && id < kCount ? kNames[id] : nullptr; }

}  // namespace RewardNames
