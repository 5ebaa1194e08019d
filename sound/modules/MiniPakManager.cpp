/*
 * Loads banks of samples into the sound driver as a document lists them: packs that stay for all
 * modes, and one exchangeable set for the front end or the match. Configure reads the first group
 * and then the front end's set; EnterMatch and LeaveMatch later swap the set. ReadPack takes a
 * slot for each bank, checks its size and, for a resident pack, waits in Upload until the data is
 * across. After a load, sound event 12 tells listeners such as the menu music to read their
 * samples again, since the slots may have changed.
 */
#include "sound/modules/MiniPakManager.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/EventManager.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "manage/rewards/RewardHandler.h"
#include "render/View.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "sound/StreamPolicies.h"
#include "sound/modules/MenuMusicModule.h"

// Registers the object under both statics, so callers can reach it as the manager or through
// SamplePacks.
MiniPakManager::MiniPakManager() : SoundModule("PACMAN") {
    ms_instance = this;
    SamplePacks::ms_instance = this;
}

// Each static is cleared only if it still names this object, so destroying an older manager
// doesn't unregister a newer one.
MiniPakManager::~MiniPakManager() {
    if (ms_instance == this) ms_instance = nullptr;
    if (SamplePacks::ms_instance == this) SamplePacks::ms_instance = nullptr;
}

// The names are the keys looked up among the document's GameMode elements, so their spelling has
// to match it. kMenus follows the order of the music tracks: track index 3 gives "Menus7", beside
// the category "MenuMusic07" in MenuMusicModule.cpp. kSets is indexed by the set's number.
const char* MiniPakManager::SetName(int set) {
    static const char* const kMenus[] = {"Menus3", "Menus5", "Menus6", "Menus7", "Menus08"};
    static const char* const kSets[] = {"None", "", "Normal", "School", "Municiple", "Jungle", "Circus", "Farm", "Toilet"};
    if (set == kFrontEnd) return kMenus[MenuMusicModule::GetTrackIndex() % 5];
    return set >= 0 && set <= kToilet ? kSets[set] : "None";
}

void MiniPakManager::Configure() {
    SoundDriver& driver = SoundDriver::Instance();
    driver.EndFrame(driver.GetEventId());
    driver.SendCommands(0);
    {
        XmlFile document(kDocument);
        const XmlNode* all = document.RootNode()->SelectSingleNode("AllModes");
        XmlNodeList packs;
        const int count = all ? all->SelectNodes("MiniPak", packs) : 0;
        // Checked before the loop because m_Always has a fixed size.
        if (count > kMaxAlways) {
            char message[160];
            std::snprintf(message, sizeof message, "%s: %d always-loaded packs, at most %d", kDocument, count,
                          kMaxAlways);
            FatalErrorScreen(message);
        }
        m_AlwaysCount = 0;
        for (int i = 0; i < count; ++i) {
            // Counted as it is read, so Find sees the packs before it.
            ReadPack(m_Always[i], packs.Item(i));
            m_AlwaysCount = i + 1;
        }
    }
    driver.EndFrame(driver.GetEventId());
    driver.SendCommands(0);
    // With no set marked as held, the load that follows skips the freeing of earlier packs.
    m_Set = kNone;
    LoadFrontEndBanks();
}

// Only counted packs are searched, the always-loaded ones first, so they win if a set repeats one
// of their ids.
const MiniPak* MiniPakManager::Find(int packId) const {
    for (int i = 0; i < m_AlwaysCount; ++i)
        if (m_Always[i].id == packId) return &m_Always[i];
    for (int i = 0; i < m_SetCount; ++i)
        if (m_SetPacks[i].id == packId) return &m_SetPacks[i];
    return nullptr;
}

int MiniPakManager::SlotOf(int packId) const {
    const MiniPak* pack = Find(packId);
    return pack ? pack->slot : -1;
}

// Loads one bank, and stops the program if its size differs from the document's. The id is kept in
// 8 bits, so ids have to lie in 0..255: 260 would be stored as 4.
void MiniPakManager::ReadPack(MiniPak& pack, const XmlNode* element) {
    const XmlNode* nameNode = element->GetAttribute("Name");
    const char* name = nameNode && nameNode->AttributeValue() ? nameNode->AttributeValue() : "";
    char bankName[64];
    std::snprintf(bankName, sizeof bankName, "%s", name);
    pack.id = static_cast<uint8_t>(SoundSample::ReadIntAttribute(element, "ID", 0));
    const XmlNode* size = element->GetAttribute("Size");
    pack.size = size ? static_cast<uint32_t>(size->AttributeIntValue()) : 0;
    SoundDriver& driver = SoundDriver::Instance();
    // Peeking doesn't reserve the slot; TakeSlotId does so once the load has been queued.
    pack.slot = SoundSample::PeekFreeSlotId();
    driver.LoadBank(pack.slot, 0, 0, bankName);
    SoundSample::TakeSlotId(pack.slot);
    driver.SendCommands(0);
    driver.EndFrame(driver.GetEventId());
    driver.SendCommands(0);
    // Read only after the load has been sent and the driver's frame closed, so that the status
    // speaks of this bank. A missing Size counts as 0 and fails against a bank of any other size.
    const uint32_t reported = driver.GetBankStatus().lastBankSize;
    if (reported != pack.size) {
        Sound::Interface::SetFailed();
        Sound::Interface::NotifyFailure();
        char message[200];
        std::snprintf(message, sizeof message, "sound: the bank %s is %u bytes, %s says %u", bankName, reported,
                      kDocument, pack.size);
        FatalErrorScreen(message);
    }
    const XmlNode* resident = element->GetAttribute("Resident");
    if (resident != nullptr && resident->AttributeIntValue() != 0) {
        const XmlNode* address = element->GetAttribute("Address");
        pack.address = address ? static_cast<uint32_t>(address->AttributeIntValue()) : 0;
        pack.resident = 1;
        Upload(pack, bankName);
    } else {
        // A pack that isn't resident keeps its slot and bank but has no upload and no address.
        pack.address = 0;
        pack.resident = 0;
    }
}

// A slot of -1 marks a pack already freed, so a second call does nothing to the driver. The slot
// id is given back last, after the driver has let go of the bank and the sample.
void MiniPakManager::FreePack(MiniPak& pack) {
    if (pack.slot >= 0) {
        SoundDriver& driver = SoundDriver::Instance();
        driver.FreeBank(pack.slot);
        driver.FreeSample(pack.slot);
        SoundSample::FreeSlotId(pack.slot);
    }
    pack.address = 0;
    pack.slot = -1;
}

// Blocks until the pack is across. OnLostChannel ends the wait by clearing both m_Busy and
// m_Channel, so it is connected before the channel is asked for.
void MiniPakManager::Upload(MiniPak& pack, const char* name) {
    SoundDriver& driver = SoundDriver::Instance();
    m_Busy = 1;
    driver.SetUploadAddress(pack.address);
    EventManager::ms_instance.Connect(this, &MiniPakManager::OnLostChannel);
    m_Channel = nullptr;
    StreamPolicies* policies = StreamPolicies::Instance();
    // A refusal leaves m_Channel null with m_Busy still 1, so the loop below is entered and stops
    // the program on its first pass.
    if (policies == nullptr || policies->RequestChannel(GetName(), &m_Channel, 0) < 0) m_Channel = nullptr;
    if (m_Channel != nullptr) m_Channel->Upload(pack.slot);
    driver.BeginUpload();
    driver.SendCommands(0);
    // An upload that no channel carries would never end: after the wait it
    // stops the program naming the pack.
    for (int frames = 0; m_Busy != 0 || m_Channel != nullptr; ++frames) {
        if (frames >= kUploadFrames || m_Channel == nullptr) {
            char message[200];
            std::snprintf(message, sizeof message, "sound: the upload of the pack %s %s", name,
                          m_Channel == nullptr ? "found no stream channel" : "did not end within 600 frames");
            FatalErrorScreen(message);
        }
        // The wait sends event 13 itself once per frame, so its listeners keep running during the
        // upload; the menu music can change state here.
        EventManager::ms_instance.Emit(Sound::Event{13});
        View::VBlankSync();
    }
    EventManager::ms_instance.Disconnect(this, &MiniPakManager::OnLostChannel);
}

void MiniPakManager::OnLostChannel(const Sound::LostStreamChannel& lost) {
    // Losses of channels held under other names are ignored; the loss of our own is what Upload
    // takes as the end.
    if (std::strcmp(lost.holder, GetName()) != 0) return;
    m_Channel = nullptr;
    m_Busy = 0;
}

// Choosing kNone only frees packs, so the document isn't opened for it.
void MiniPakManager::SelectBankSet(int set) {
    if (set == kNone) {
        SelectBankSetFrom(nullptr, set);
        return;
    }
    XmlFile document(kDocument);
    SelectBankSetFrom(document.RootNode(), set);
}

// The old packs are freed before new ones are read, so two sets are never held together; choosing
// the present set again reloads it. m_Set changes even when the document has no such mode, which
// leaves a set of no packs.
void MiniPakManager::SelectBankSetFrom(const XmlNode* root, int set) {
    const char* name = SetName(set);
    if (m_Set != kNone)
        for (int i = 0; i < m_SetCount; ++i) FreePack(m_SetPacks[i]);
    m_Set = static_cast<uint8_t>(set);
    m_SetCount = 0;
    if (set == kNone || root == nullptr) return;
    {
        const XmlNode* mode = root->SelectNodeByAttribute("GameMode", "Name", name);
        if (mode == nullptr) return;
        XmlNodeList packs;
        const int count = mode->SelectNodes("MiniPak", packs);
        // The count is kept only once it fits: Find and the next free walk
        // over it.
        if (count > kMaxSetPacks) {
            // Too many packs mark the sound as failed but let the program run on with an empty
            // set, where Configure stops it.
            Sound::Interface::SetFailed();
            return;
        }
        for (int i = 0; i < count; ++i) {
            ReadPack(m_SetPacks[i], packs.Item(i));
            // Counted before the failure check, so a pack read just before a break is still freed
            // at the next change of set.
            m_SetCount = i + 1;
            if (Sound::Interface::HasFailed()) break;
        }
    }
    SoundDriver& driver = SoundDriver::Instance();
    driver.EndFrame(driver.GetEventId());
    driver.SendCommands(0);
}

// The bank set is chosen by the track index at this moment, so a new track has to be drawn before
// the call. Event 12 follows the load so the music reads samples from the new slots, and
// permission comes last.
void MiniPakManager::LoadFrontEndBanks() {
    SelectBankSet(kFrontEnd);
    EventManager::ms_instance.Emit(Sound::Event{12});
    MenuMusicModule::AllowMusic(true);
}

void MiniPakManager::FreeFrontEndBanks() {
    EventManager::ms_instance.Emit(Sound::Event{11});
    SelectBankSet(kNone);
    MenuMusicModule::AllowMusic(false);
}

// The stadium decides first, kind 0 ahead of the municipal flag. In game type 1 a reward then
// replaces that choice, even for a school: kind 0 with farm and toilet on goes from kSchool to
// kFarm, as comedy, farm and toilet are tried in that order.
int MiniPakManager::ChooseMatchSet(int stadiumKind, bool municipal, int gameType, bool comedy, bool farm,
                                   bool toilet) {
    int set = stadiumKind == 0                    ? kSchool
              : municipal || stadiumKind == 1     ? kMuniciple
              : stadiumKind == 2                  ? kJungle
                                                  : kNormal;
    if (gameType == 1) {
        if (comedy) set = kCircus;
        else if (farm) set = kFarm;
        else if (toilet) set = kToilet;
    }
    return set;
}

// Reads the picked stadium, the match type and the rewards as they stand now, so they have to be
// settled before EnterMatch.
void MiniPakManager::LoadMatchBanks() {
    const PickedStadium& stadium = Stadiums::m_PickedStadium;
    const int set = ChooseMatchSet(stadium.region, stadium.municipal != 0, gMatchData.matchType,
                                   gRewardHandler.IsEnabled(RewardNames::ComedySounds),
                                   gRewardHandler.IsEnabled(RewardNames::FarmSounds),
                                   gRewardHandler.IsEnabled(RewardNames::ToiletSounds));
    SelectBankSet(set);
    EventManager::ms_instance.Emit(Sound::Event{12});
}

void MiniPakManager::FreeMatchBanks() {
    EventManager::ms_instance.Emit(Sound::Event{11});
    SelectBankSet(kNone);
}

// The front end goes first, which also withdraws the music's permission. The event 12 sent by
// LoadMatchBanks asks for music again, and without permission that request just waits.
void MiniPakManager::EnterMatch() {
    FreeFrontEndBanks();
    LoadMatchBanks();
}

// The match's packs are freed first, so their slots are free for the front end's.
void MiniPakManager::LeaveMatch() {
    FreeMatchBanks();
    LoadFrontEndBanks();
}
