#pragma once
// The scene entity of a footballer: his animated entity, his kit slot (0
// home outfield, 1 home goalkeeper, 2 away outfield, 3 away goalkeeper), the
// modular meshes chosen for him at four levels (scene/PlayerModel.h), his
// captain's armband, his shirt name and numbers (textures "_name%d%d.pim",
// "_number%d%d.pim" and "_shortsno%d%d.pim" by side and player id, made when
// the wardrobe first dresses him and removed with him), and the flag that
// exempts him from the player switcher's set-piece adjustment.
//
// Player entities come from one pool for both squads (2 x 26: the players
// on the pitch and every substitute), allocated at the first entity and
// released when the last one is freed.
#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

#include "data/StatsRecords.h"
#include "scene/AiAnimEntity.h"
#include "scene/GenericHeadTables.h"
#include "scene/PlayerModel.h"

class BitMap;
class XmlNode;
struct StaticPlayerData;

class PlayerEntity : public AiAnimEntity {
public:
    static constexpr int32_t kPoolSize = 2 * kNumSquadSlots;
    static constexpr int32_t kKitSlots = 5;
    static constexpr int32_t kOfficialsKitSlot = 4;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);
    // Entities taken from the pool now; whether its block is allocated.
    static int32_t PoolInUse();
    static bool PoolAllocated();

    // The player of `index` in the side's team (-1: an official). The
    // skeleton is bound to the match's player hierarchy when the motion
    // database holds one. Index 0 of a side wears its goalkeeper's kit.
    PlayerEntity(int32_t side, int32_t index);
    ~PlayerEntity() override;

    bool IsSwitchExempt() const { return m_switchExempt; }
    void SetSwitchExempt(bool exempt) { m_switchExempt = exempt; }

    // The entity's end of the match: it leaves its character and waits on
    // the deferred list (AiAnimEntity::Shutdown).
    void Shutdown() {
        m_shutDown = true;
        AiAnimEntity::Shutdown();
    }
    bool IsShutDown() const { return m_shutDown; }

    int32_t GetSide() const { return m_side; }
    int32_t GetIndex() const { return m_index; }
    // A new place in the team; the place of the keeper (0) changes the kit.
    void SetIndex(int32_t index);

    // The squad record the entity shows (by player id in the side's squad
    // of the match data): his appearance, name, number and the armband are
    // chosen again.
    void SetPlayer(int16_t playerId);
    int16_t GetPlayerId() const { return m_playerId; }

    int32_t GetKitSlot() const { return m_kitSlot; }
    bool IsKeeper() const { return m_kitSlot == 1 || m_kitSlot == 3; }
    // The goalkeeper's kit on or off (slot 0 <-> 1, 2 <-> 3): collar,
    // sleeves, gloves and the sweat band follow; the shirt text is made
    // again on the new slot's colours.
    void SetKeeper(bool keeper);
    bool HasArmband() const { return m_choice.captain; }
    bool HasSweatBand() const { return m_choice.sweatBand; }
    const PlayerModel::Choice& GetChoice() const { return m_choice; }
    // The meshes of a level 0-3.
    const std::vector<std::string>& GetMeshes(int32_t level) const { return m_meshes[level]; }
    // Counts the changes of the chosen meshes (the keeper's kit, the
    // armband): the wardrobe dresses him again on a change.
    int32_t GetMeshChanges() const { return m_meshChanges; }

    // The generic head a squad record describes. The appearance bytes of
    // the likeness, as the invented world fills them: byte 1 bits 0-3 the
    // race (above 8: race 0), bits 4-7 the skin tone (modulo 3); byte 2 the
    // head shape, byte 3 bits 0-3 the hair style and bits 4-7 the hair
    // colour (the facial hair's too), byte 4 bits 0-4 the face, each modulo
    // the race's count; byte 5 bits 3-5 the facial hair (6 and 7 none).
    static GenericHeadInfo HeadInfoOf(const StaticPlayerData& record);
    // Every squad player's face texture, "%dg.pim" by player id, composed
    // from the generic heads' pictures while their chunk is loaded (once a
    // texture number: a name already registered is kept); the count made.
    static int32_t MakeFaceTextures();
    static void FreeFaceTextures();
    // His face texture's name, "" when it was not made.
    std::string GetFaceTexture() const;
    // His generic head, from his squad record (an official's from his
    // index); false for an entity of no squad player.
    bool GetHeadInfo(GenericHeadInfo* info) const;

    // The shirt's textures: made once (the match's fonts and the kit's
    // colours in), named by side and player id; empty names when none.
    void MakeShirtTextures();
    const std::string& GetNameTexture() const { return m_nameTexture; }
    const std::string& GetNumberTexture() const { return m_numberTexture; }
    const std::string& GetShortsNumberTexture() const { return m_shortsNumberTexture; }
    std::string GetNameText() const;

    // The armband to the side's captain (the squad's captain slot) and off
    // every other player of the side.
    static void ResetCaptain(int32_t side);
    static void ResetCaptain(int32_t side, int16_t captainId);
    // The entity of the incoming substitute (the `index`th of the side's
    // batch): built through the cut-scene entities' load queue, it waits on
    // their ready list for his cut-scene and for the team to take it
    // (`TakeSubstitute`, which builds it at once when still queued).
    static void RequestSub(int32_t side, int16_t playerId, bool keeper, int32_t index = 0);
    static PlayerEntity* TakeSubstitute(int32_t side, int16_t playerId);
    // The waiting substitutes are deleted (the match's end).
    static void ClearSubstitutes();

    // Long sleeves for a sleeve choice: 0 short, 1 long, 2 the match
    // settings' sleeves flag.
    static bool LongSleevesFor(int32_t choice);

    // The match's player resources (AiAnimEntity::LoadResources loads them,
    // Destroy frees them): the entities' description (the "ANIM_ENTITY" of
    // "resources/entity/player.xml", read once) and the kit records of the
    // four squad slots, filled in the order 1, 0, 3, 2: the name template
    // ("characters/NAME.pim") in the strip's name colour, the number and
    // shorts-number templates ("characters/NUMBER.pim") in its number and
    // shorts-number colours. A template the disc lacks leaves the record
    // without it (the shirt's text is then drawn at its default size in the
    // strip's colour). Returns the templates made.
    static int32_t LoadPlayerResources();
    static void FreePlayerResources();
    enum ShirtTemplate : int32_t { kNameTemplate, kNumberTemplate, kShortsNumberTemplate, kShirtTemplates };
    // A slot's template (slots 0-3), or null.
    static const BitMap* GetKitTemplate(int32_t slot, ShirtTemplate which);
    // The players' description, or null (the entities then take a
    // character's four levels).
    static const XmlNode* GetDescription();
    static constexpr const char* kDescriptionFile = "resources/entity/player.xml";
    static constexpr const char* kNameTemplateFile = "characters/NAME.pim";
    static constexpr const char* kNumberTemplateFile = "characters/NUMBER.pim";

protected:
    // The choice of an official (no side).
    void SetOfficialChoice(int32_t collarStyle);

private:
    void Choose();
    void RemoveShirtTextures();
    void TakeShirtNamesFromOthers();
    void ChooseMeshes();

    int32_t m_side;
    int32_t m_index;
    int32_t m_kitSlot;
    int16_t m_playerId = -1;
    PlayerModel::Choice m_choice;
    std::vector<std::string> m_meshes[PlayerModel::kLevels];
    int32_t m_meshChanges = 0;
    std::string m_nameTexture, m_numberTexture, m_shortsNumberTexture;
    bool m_switchExempt = false;
    bool m_shutDown = false;
    bool m_texturesMade = false;
};
