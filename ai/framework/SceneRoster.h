#pragma once
// The AI's line-ups as the scene reads them to make, bind and rebind the
// characters' entities (scene/character/AiAnimEntity.h): the two teams'
// players in their order, then the officials' members (absent in a match
// without officials).
#include <cstdint>

#include "scene/AiAnimEntity.h"

namespace Ai {

class Character;
class Game;

class SceneRoster final : public AiAnimEntity::Roster {
public:
    explicit SceneRoster(Game& game) : m_game(game) {}

    int32_t GetCount(int32_t group) const override;
    bool HasMember(int32_t group, int32_t index) const override { return Member(group, index) != nullptr; }
    int32_t GetIdentity(int32_t group, int32_t index) const override;
    bool IsKeeper(int32_t group, int32_t index) const override;
    PlayerEntity* GetEntity(int32_t group, int32_t index) const override;
    void Bind(int32_t group, int32_t index, PlayerEntity* entity) override;

private:
    Character* Member(int32_t group, int32_t index) const;

    Game& m_game;
};

}  // namespace Ai
