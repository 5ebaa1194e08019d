#pragma once
// The rewards by identifier: the NAME values of "RewardStructure/Rewards.xml"
// in id order. Ids 0 to 55 are fixed (the user profile stores them and other
// code asks for some by number); the names are matched case-sensitively.
namespace RewardNames {

enum Id : int {
    kNone = -1,
    StadiumSchool1 = 0,
    StadiumSchool2,
    StadiumMunicipal,
    StadiumAmateur,
    StadiumEstadioSelvanoRunda,
    StadiumRoyalCastle,
    StadiumJungle,
    AllStars_World,
    AllStars_Northern,
    AllStars_Southern,
    AllStars_Eastern,
    AllStars_Western,
    AllStars_Islands,
    AllStars_ValdorianLeague,
    AllStars_LusandrianLeague,
    AllStars_KestovianLeague,
    AllStars_TarnwynLeague,
    AllStars_SumiyaranLeague,
    AllStars_ObranduLeague,
    AllStars_NordvallanLeague,
    AllStars_CastamarLeague,
    ZELDevTeams,
    TransferMoneyBoost,
    FarmSounds,
    ComedySounds,
    ToiletSounds,
    TimeWarpInternational_01,  // 26; _01 to _23 run on to 48
    TimeWarpInternational_23 = TimeWarpInternational_01 + 22,
    WeirdWipes,
    EverythingAvailable,
    UnlimitedZELTokens,
    AllTimeWarpInternationalTeams,
    AllZELDevTeams,
    UnlimitedTransferMoneyInSeasonMode,
    Credits,
    kCount
};
static_assert(WeirdWipes == 49 && EverythingAvailable == 50 && Credits == 55 && kCount == 56);

// The id of a name; -1 for a name outside the table (or null).
int FromName(const char* name);
// The name of an id; null outside 0-55.
const char* Name(int id);

}  // namespace RewardNames
