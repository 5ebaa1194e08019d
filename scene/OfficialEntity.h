#pragma once
// The scene entity of an official (the referee 0 and the linesmen 1 and 2):
// a person entity in the officials' kit (slot 4), its collar style drawn
// once a match, shirt in, mid-height socks, no numbers or name, wearing the
// referee's watch prop for the length of every referee signal (mirrored for
// a signal given with the other arm). Until the prop's meshes exist the
// prop is a flag.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/PlayerEntity.h"

class IAL0_AnimatedSkeleton;
class IAL0_FrameCard;
class IAL0_EventStruct;

class OfficialEntity : public PlayerEntity {
public:
    // The officials' kit colours.
    enum Kit : int32_t { kBlack, kYellow, kRed, kGreen, kViolet, kKits };
    // The match's choice (set by the match's set-up).
    static Kit m_eOfficialKit;

    explicit OfficialEntity(int32_t index);
    ~OfficialEntity() override;

    // The whistle in an official's animation: frame event 129 on his
    // skeleton (registered for every official) plays the whistle sound the
    // match installs (none without) and is counted.
    static constexpr int32_t kWhistleEvent = 129;
    using WhistleSound = void (*)(const OfficialEntity& official);
    static void SetWhistleSound(WhistleSound sound) { ms_whistleSound = sound; }
    // The user pointer is the official's entity.
    static void WhistleHandler(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card, IAL0_EventStruct& event,
                               void* user);
    int32_t GetWhistleCount() const { return m_whistles; }

    // The officials are not the players' pool's.
    static void* operator new(size_t bytes) { return ::operator new(bytes); }
    static void operator delete(void* p) { ::operator delete(p); }

    // The match's officials' resources: their description (the "ANIM_ENTITY"
    // of "resources/entity/official.xml", read once when the disc has it)
    // and the collar style, 0 or 1 with equal chance (`random` is any draw
    // of the match's generator).
    static void LoadOfficialResources(uint32_t random);
    // The officials' description, or null; freed once every character is
    // made.
    static const XmlNode* GetDescription();
    static void FreeDescription();
    static constexpr const char* kDescriptionFile = "resources/entity/official.xml";
    static int32_t CollarStyle() { return ms_collarStyle; }
    // The kit's pictures of a colour ("resources/global/Kits/REF_SHIRT_SHORTS_BLACK.pim" and
    // "..._SLEEVE_SOCKS_..."); a colour outside the list takes black.
    static std::string KitPicture(Kit kit, bool socks);
    // Registers the kit pictures of the match's colour as "_kit4_shirt.pim"
    // and "_kit4_socks.pim" when the disc holds them and no officials' kit
    // is registered yet; the number registered.
    static int32_t LoadKitTextures();

    // The whistle in his hand for a signal (the left, the right when the
    // signal plays mirrored): "resources/entity/official/LWHISTLE_high.ssm"
    // or "RWHISTLE_high.ssm" on the level-0 hand part and the "_mid.hsm2"
    // ones on level 1's, where the disc has them; `DetachWatch` takes them
    // off. The models are dressed again.
    void AttachWatch(bool mirror);
    void DetachWatch();
    static constexpr const char* kWhistleMeshes[2][2] = {
        {"resources/entity/official/LWHISTLE_high.ssm", "resources/entity/official/LWHISTLE_mid.hsm2"},
        {"resources/entity/official/RWHISTLE_high.ssm", "resources/entity/official/RWHISTLE_mid.hsm2"}};
    bool IsWatchAttached() const { return m_watchAttached; }
    bool IsWatchMirrored() const { return m_watchMirrored; }
    int32_t GetWatchAttachCount() const { return m_watchAttaches; }

private:
    static int32_t ms_collarStyle;
    static inline WhistleSound ms_whistleSound = nullptr;
    int32_t m_whistles = 0;
    bool m_watchAttached = false;
    bool m_watchMirrored = false;
    int32_t m_watchAttaches = 0;
};
