#pragma once
// Which way a marker shows his attacker: he stands a little to one side of
// the straight line to goal so that the attacker is shown the other way. The
// side follows where the attacker is across the pitch, against a central dead
// zone that his favoured side shifts while he is in midfield or attacking;
// the offset grows with his distance from the goal he attacks.
#include <cstdint>

#include "core/Vector3.h"

class XmlNode;

namespace Ai {

class Player;

// The "ShowASide" tuning and the constants derived from it for the pitch.
struct ShowASideTuning {
    float widthFactorOfDeadZone = 0.2f;
    float lengthFactorOfMidfieldZone = 0.3f;
    float maxDeadZoneMoveFactor = 0.5f;
    // Derived by Derive(): dead-zone half-width, how far it may move, the
    // midfield zone's half-length and the reciprocal of the distance from a
    // goal centre to the far corner.
    float deadZoneHalfWidth = 0.0f;
    float deadZoneMove = 0.0f;
    float midfieldHalfLength = 0.0f;
    float inverseMidfieldLength = 0.0f;
    float inverseCornerDistance = 0.0f;
    void Derive(float pitchLength, float pitchWidth);
};

// The tuning read from "ShowASide" (defaults until it is read).
ShowASideTuning& GetShowASideTuning();
void ReadShowASide(XmlNode* section, const char* name, const char* file = nullptr);

class ShowASide {
public:
    // Side states.
    enum : int32_t { kSideLeft = 0, kUndecided = 1, kSideRight = 2 };

    // A new helper forgets the attacker that every helper shares.
    explicit ShowASide(Player* owner);

    // The sideways offset to add to the marking point against the attacker
    // (zero without one): wide in marking mode 1, narrow in mode 0.
    Vector3 GetOffset(const Player* attacker, bool wide);

    // The side shown and the attacker it was decided for, shared by every
    // helper of both teams.
    static void ClearSharedAttacker();
    static const Player* GetSharedAttacker();
    static int32_t GetSharedSide();

    // The pure decision, for an attacker at (x, z) in his own attacking sense
    // (x towards the goal he attacks, z to his own left), with preference p
    // (-1..1) and preference flag: the new side from the old.
    static int32_t DecideSide(const ShowASideTuning& tuning, float x, float z, float preference, bool flag,
                              int32_t side);
    // lo + (hi - lo) × distance / far-corner distance.
    static float Magnitude(const ShowASideTuning& tuning, float goalDistance, bool wide);

private:
    Player* m_pOwner;
};

}  // namespace Ai
