#pragma once
// The sample packs ("PACMAN"): the banks the sound driver loads by name into
// its slots. Some are always loaded; one bank set at a time follows where
// the game is: the front end (by its music track) or the match (by the kind
// of stadium, and in game type 1 by the crowd rewards). Resident packs are
// uploaded into sound memory through a stream channel, the upload waiting on
// the vertical blank until the channel comes back.
#include <cstdint>

#include "sound/SoundModule.h"

class StreamChannel;
class XmlNode;

namespace Sound {
struct LostStreamChannel;
}

struct MiniPak {
    int32_t slot = -1;
    uint32_t address = 0;
    uint8_t id = 0;
    uint8_t resident = 0;
    uint32_t size = 0;
};

class MiniPakManager : public SoundModule, public SamplePacks {
public:
    static constexpr const char* kDocument = "/sound/MiniPaks.xml";
    static constexpr int kMaxAlways = 16;
    static constexpr int kMaxSetPacks = 10;
    // An upload not over after this many frames stops the program.
    static constexpr int kUploadFrames = 600;
    enum BankSet : uint8_t { kNone, kFrontEnd, kNormal, kSchool, kMuniciple, kJungle, kCircus, kFarm, kToilet };

    MiniPakManager();
    ~MiniPakManager() override;
    static MiniPakManager* Instance() { return ms_instance; }

    void Init() override { Configure(); }
    void Configure() override;

    const MiniPak* Find(int packId) const;
    void ReadPack(MiniPak& pack, const XmlNode* element);
    void FreePack(MiniPak& pack);
    void Upload(MiniPak& pack, const char* name);
    void SelectBankSet(int set);
    // The same with the pack document's root given.
    void SelectBankSetFrom(const XmlNode* root, int set);
    void LoadFrontEndBanks();
    void FreeFrontEndBanks();
    void LoadMatchBanks();
    void FreeMatchBanks();
    // The match's set: by the stadium's kind and municipal flag, and in game
    // type 1 the crowd rewards.
    static int ChooseMatchSet(int stadiumKind, bool municipal, int gameType, bool comedy, bool farm, bool toilet);
    static const char* SetName(int set);

    int SlotOf(int packId) const override;
    void EnterMatch() override;
    void LeaveMatch() override;

    int GetCurrentSet() const { return m_Set; }
    int GetSetCount() const { return m_SetCount; }
    const MiniPak& GetSetPack(int i) const { return m_SetPacks[i]; }
    int GetAlwaysCount() const { return m_AlwaysCount; }

private:
    void OnLostChannel(const Sound::LostStreamChannel& lost);

    StreamChannel* m_Channel = nullptr;
    uint8_t m_Set = kNone;
    uint8_t m_Busy = 0;
    MiniPak m_Always[kMaxAlways];
    int m_AlwaysCount = 0;
    MiniPak m_SetPacks[kMaxSetPacks];
    int m_SetCount = 0;

    static inline MiniPakManager* ms_instance = nullptr;
};
