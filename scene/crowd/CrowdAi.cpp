/*
 * Keeps excitement, happiness and anger for the supporters of the two sides and turns match events
 * into crowd sounds and stand animations. The constructors load thresholds and a trigger table
 * from XML. After Start the event handlers run: they play reactions at once, and they feed the
 * mood through triggers and small direct additions. Update then runs once a frame and combines
 * slow accumulators, timed envelopes and the ball's position into the three mood values. Pass,
 * tackle and passage counters are shared by both sides, so many handlers pass through
 * CheckGoodPassage, which ends a run of play. Animations are skipped when there is no
 * CrowdManager, while sounds still play.
 */
#include "scene/crowd/CrowdAi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/MatchEvents.h"
#include "ai/teamplay/TackleEvent.h"
#include "ball/BallEnvironment.h"
#include "camera/CutsceneManager.h"
#include "core/Clock.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "manage/match/MatchAdmin.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/stadium/FlashEntity.h"
#include "sound/SoundInterface.h"
#include "sound/modules/GameSfxModule.h"

// Names looked up in the Triggers section of the XML. The position of a name is its row in
// m_triggers, so the order has to follow the trigger constants that the handlers pass; moving one
// entry alone would give two events each other's moods.
const char* const CrowdAi::kTriggerNames[kTriggers] = {
    "GOALOVERTWOAHEAD", "GOALTWOAHEAD", "GOALONEAHEAD", "GOALDRAW", "GOALONEBEHIND", "GOALTWOBEHIND",
    "GOALOVERTWOBEHIND", "MISSEDEASYGOAL", "DELIBERATEFOUL", "DELIBERATEDIVE", "REDCARD", "PENALTYMISSEDWINNING",
    "PENALTYMISSEDDRAW", "PENALTYMISSEDDOWNONE", "PENALTYMISSEDDOWNOVERONE", "CONSEQPASSES", "BADPASSES", "SAVED",
    "CORNER", "PRESSURE", "YELLOWCARD", "PLAYERDODGE", "WALKOUT", "KICKOFF", "FOUL"};

namespace {

// Attribute names for one trigger row, in column order. The six Away names must repeat the order
// of the six Home names, because ApplyTriggerToSide reads the second half of a row with the kHome
// offsets.
const char* const kValueNames[CrowdAi::kTriggerValues] = {"HomeHappy", "HomeExcite", "HomeAnger", "HomeAttack",
                                                          "HomeHold",  "HomeRelease", "AwayHappy", "AwayExcite",
                                                          "AwayAnger", "AwayAttack", "AwayHold",  "AwayRelease"};

// Reactions of the crowd-reaction module, by the number the handlers pass.
enum Reaction : int32_t {
    // These values go unchanged to the sound function, so the gaps in the numbering matter and
    // entries can't be renumbered to close them.
    kOle = 0, kCheer = 1, kBigCheer = 2, kGoalCheer = 3, kPenaltyCheer = 4, kOoh = 5, kFoulOutrage = 6,
    kGroan = 7, kGasp = 9, kPressure = 10, kWhistling = 11, kSidesApplaud = 12, kApplause = 13, kPenaltyAwarded = 15,
    kSlowClap = 18, kLosersGroan = 19, kSendingOff = 22, kBooking = 23, kRedCardBoo = 25
};
// Passed to Reaction in place of a side. It must not reach the per-side arrays, which are indexed
// with 0 and 1 only.
constexpr int kNeutralStands = 2;

// Any side other than 0 reads the away score, so callers check the side first.
int Goals(int side) { return side == 0 ? gMatchAdmin.m_homeGoals : gMatchAdmin.m_awayGoals; }

// Can be null, so callers test the result before asking for an animation.
CrowdManager* Crowd() { return CrowdManager::m_pInstance; }

// Reads the Value child of the named element. A missing root, element or Value gives 0, and that 0
// then acts as a real threshold: passesToCheer at 0 is never matched, since the pass counter is at
// least 1 when it is compared.
int ReadInt(const XmlNode* root, const char* name) {
    const XmlNode* element = root ? root->SelectSingleNode(name) : nullptr;
    const XmlNode* value = element ? element->SelectSingleNode("Value") : nullptr;
    return value ? value->NodeIntValue() : 0;
}

float ReadFloat(const XmlNode* root, const char* name) {
    const XmlNode* element = root ? root->SelectSingleNode(name) : nullptr;
    const XmlNode* value = element ? element->SelectSingleNode("Value") : nullptr;
    return value ? value->NodeFloatValue() : 0.0f;
}

// A missing node or attribute gives 0, which ApplyTriggerToSide takes as "this mood is not
// affected".
int IntAttribute(const XmlNode* node, const char* name) {
    const XmlNode* attribute = node ? node->GetAttribute(name) : nullptr;
    return attribute ? attribute->AttributeIntValue() : 0;
}

}  // namespace

// ReadWalla has to come before ResetAi, because it allocates the mood channels that ResetAi
// clears.
CrowdAi::CrowdAi() : m_playReaction(&Sound::PlayCrowdReaction) {
    XmlFile variables(kVariablesDocument);
    XmlFile walla(kWallaDocument);
    ReadVariables(variables.RootNode());
    ReadWalla(walla.RootNode());
    ResetAi();
}

// Takes nodes that are already parsed instead of opening the two documents. Null nodes are
// accepted and leave every setting at 0.
CrowdAi::CrowdAi(const XmlNode* variables, const XmlNode* walla) : m_playReaction(&Sound::PlayCrowdReaction) {
    ReadVariables(variables);
    ReadWalla(walla);
    ResetAi();
}

// Disconnects before deleting the channels, so that no event can reach a handler whose channels
// are gone. The instance pointer is cleared only if it still refers to this object.
CrowdAi::~CrowdAi() {
    Connect(false);
    for (int side = 0; side < 2; ++side) {
        delete m_happy[side];
        delete m_angerChannel[side];
        delete m_excite[side];
    }
    if (m_instance == this) m_instance = nullptr;
}

// Copies plain numbers out of the document, so the nodes are not needed afterwards.
void CrowdAi::ReadVariables(const XmlNode* root) {
    Variables& v = m_vars;
    v.passesToCheer = ReadInt(root, "NUM_CONSECUTIVE_PASSES_TO_CHEER");
    v.passesToOle = ReadInt(root, "NUM_CONSECUTIVE_PASSES_TO_OLE");
    v.defensivePassesToSlowClap = ReadInt(root, "NUM_CONSECUTIVE_DEFENSIVE_PASSES_TO_SLOW_CLAP");
    v.secondsAngryAtPlayer = ReadInt(root, "NUM_SECONDS_TO_STAY_ANGRY_AT_PLAYER");
    v.goalsUpBigCheer = ReadInt(root, "GOALS_UP_BIG_GOAL_CHEER_THRESHOLD");
    v.goalsDownBigCheer = ReadInt(root, "GOALS_DOWN_BIG_GOAL_CHEER_THRESHOLD");
    v.shotNearMiss = ReadInt(root, "SHOT_NEAR_MISS_FACTOR");
    v.shotQuiteNearMiss = ReadInt(root, "SHOT_QUITE_NEAR_MISS_FACTOR");
    v.keeperSaveHigh = ReadFloat(root, "KEEPER_SAVE_HIGH_QUALITY");
    v.keeperSaveGood = ReadFloat(root, "KEEPER_SAVE_GOOD_QUALITY");
    v.keeperSaveOk = ReadFloat(root, "KEEPER_SAVE_OK_QUALITY");
    v.passFailAnnoy = ReadInt(root, "PASS_FAIL_ANNOY_THRESHOLD");
    v.goodTacklesLevel = ReadInt(root, "GOOD_TACKLES_LEVEL");
    v.failedTacklesAnnoy = ReadInt(root, "FAILED_TACKLES_ANNOY_LEVEL");
    v.booedPlayerTime = ReadInt(root, "BOOED_PLAYER_TIME");
    v.passagePassPoints = ReadInt(root, "PASSAGE_OF_PLAY_PASS_POINTS");
    v.passageCrossPoints = ReadInt(root, "PASSAGE_OF_PLAY_CROSS_POINTS");
    v.passageLongPassPoints = ReadInt(root, "PASSAGE_OF_PLAY_LONG_PASS_POINTS");
    v.passageFailedTackle = ReadInt(root, "PASSAGE_OF_PLAY_FAILED_TACKLE");
    v.goodPassageThreshold = ReadInt(root, "GOOD_PASSAGE_OF_PLAY_THRESHOLD");
    v.clapShimmyDistance = ReadFloat(root, "DIST_FROM_PLAYER_TO_CLAP_SHIMMY");
}

// Accepts either the Walla node itself or a parent that contains it. The channels are created even
// when the XML is absent, since ResetAi, Update and the destructor use them without a null check.
// Called once per object, as each call allocates new channels.
void CrowdAi::ReadWalla(const XmlNode* root) {
    const XmlNode* walla = root == nullptr                              ? nullptr
                           : std::strcmp(root->NodeName(), "Walla") == 0 ? root
                                                                         : root->SelectSingleNode("Walla");
    const XmlNode* envelopes = walla ? walla->SelectSingleNode("Envelopes") : nullptr;
    const int excite = IntAttribute(envelopes, "Excite");
    const int happy = IntAttribute(envelopes, "Happy");
    const int angry = IntAttribute(envelopes, "Angry");
    for (int side = 0; side < 2; ++side) {
        // The limits 40, 50 and 10 equal the upper bounds to which Update clamps excitement,
        // happiness and anger.
        m_excite[side] = new CrowdMoodChannel(excite, 40, -40);
        m_happy[side] = new CrowdMoodChannel(happy, 50, -50);
        m_angerChannel[side] = new CrowdMoodChannel(angry, 10, -10);
    }
    const XmlNode* triggers = walla ? walla->SelectSingleNode("Triggers") : nullptr;
    for (int t = 0; t < kTriggers; ++t) {
        // A trigger without a row in the XML gets twelve zeros, and applying it then changes
        // nothing.
        const XmlNode* row = triggers ? triggers->SelectNodeByAttribute("Trigger", "Name", kTriggerNames[t]) : nullptr;
        for (int v = 0; v < kTriggerValues; ++v) m_triggers[t][v] = static_cast<int16_t>(IntAttribute(row, kValueNames[v]));
    }
}

// Does nothing if the state already matches, so repeated calls can't register a handler twice. The
// two lists must stay in step: a handler added to the first only would stay registered after End
// and after destruction.
void CrowdAi::Connect(bool on) {
    if (on == m_started) return;
    m_started = on;
    EventManager& events = EventManager::ms_instance;
    if (on) {
        events.Connect(this, &CrowdAi::OnRefereeIncident);
        events.Connect(this, &CrowdAi::OnTackle);
        events.Connect(this, &CrowdAi::OnPlayerStrike);
        events.Connect(this, &CrowdAi::OnMatchPhase);
        events.Connect(this, &CrowdAi::OnCutscene);
        events.Connect(this, &CrowdAi::OnWhistle);
        events.Connect(this, &CrowdAi::OnKeeperAction);
        events.Connect(this, &CrowdAi::OnSubstitution);
        events.Connect(this, &CrowdAi::OnBallContact);
        events.Connect(this, &CrowdAi::OnShot);
        events.Connect(this, &CrowdAi::OnBallKicked);
        events.Connect(this, &CrowdAi::OnSpecialMove);
    } else {
        events.Disconnect(this, &CrowdAi::OnRefereeIncident);
        events.Disconnect(this, &CrowdAi::OnTackle);
        events.Disconnect(this, &CrowdAi::OnPlayerStrike);
        events.Disconnect(this, &CrowdAi::OnMatchPhase);
        events.Disconnect(this, &CrowdAi::OnCutscene);
        events.Disconnect(this, &CrowdAi::OnWhistle);
        events.Disconnect(this, &CrowdAi::OnKeeperAction);
        events.Disconnect(this, &CrowdAi::OnSubstitution);
        events.Disconnect(this, &CrowdAi::OnBallContact);
        events.Disconnect(this, &CrowdAi::OnShot);
        events.Disconnect(this, &CrowdAi::OnBallKicked);
        events.Disconnect(this, &CrowdAi::OnSpecialMove);
    }
}

// Resets first, so that the first event meets starting values and not those of an earlier match.
void CrowdAi::Start() {
    ResetAi();
    Connect(true);
}

void CrowdAi::End() {
    ResetAi();
    Connect(false);
}

// Sets the resting mood. The gain works out as 50 * 0.04 = 2, cut to 1, which is also its ceiling;
// the decay is 0.13 / 50 = 0.0026 per Update. The accumulators and the published values start
// equal, so the mood doesn't jump on the first frame.
void CrowdAi::ResetSide(int side) {
    m_exciteAccumulator[side] = 10.0f;
    m_exciteGain[side] = std::min(50.0f * 0.04f, 1.0f);
    m_exciteDecay[side] = 0.13f / 50.0f;
    m_happyAccumulator[side] = 25.0f;
    m_excitement[side] = 10.0f;
    m_happiness[side] = 25.0f;
    m_anger[side] = 0.0f;
}

// Runs on Start and End and again at the match phases that OnMatchPhase picks out, so pass, tackle
// and booing records don't carry over. An incident kind of -1 means no card is waiting for its
// cutscene.
void CrowdAi::ResetAi() {
    for (int side = 0; side < 2; ++side) {
        m_happy[side]->Clear();
        m_angerChannel[side]->Clear();
        m_excite[side]->Clear();
        m_booedPlayer[side] = -1;
        m_booedTime[side] = 0;
        m_badPasses[side] = 0;
        ResetSide(side);
    }
    m_pressureCoolDown = 0;
    m_attackPressure = 0.0f;
    m_lastIncidentKind = -1;
    m_consecutivePasses = m_defensivePasses = m_passagePoints = 0;
    m_goodTackles = m_failedTackles = 0;
    m_clap = false;
}

// The accumulator stops at 30, below the limit of 40 for published excitement, which leaves
// headroom for the envelope and attack pressure.
void CrowdAi::AddExcite(int side, float amount) {
    m_exciteAccumulator[side] = std::clamp(m_exciteAccumulator[side] + amount, 0.0f, 30.0f);
}

void CrowdAi::AddHappy(int side, float amount) {
    m_happyAccumulator[side] = std::clamp(m_happyAccumulator[side] + amount, 0.0f, 50.0f);
}

// Applies one table row to both crowds. Despite their names, the Home columns go to the side
// passed in and the Away columns to its opponent: for side 1, the first six values act on side 1
// and the last six on side 0. An unknown trigger or side is ignored.
void CrowdAi::ApplyTriggerToSide(int trigger, int side) {
    if (trigger < 0 || trigger >= kTriggers || (side != 0 && side != 1)) return;
    // The envelopes are started on the same frame counter that Update later passes to Value, so
    // the two must keep using one clock.
    const uint32_t frame = Clock::m_Instance.GetFrameCount();
    const int16_t* row = m_triggers[trigger];
    for (int half = 0; half < 2; ++half) {
        const int s = half == 0 ? side : 1 - side;
        const int16_t* v = row + half * 6;
        const int happy = v[kHomeHappy], excite = v[kHomeExcite], anger = v[kHomeAnger];
        // The table holds times in hundreds: an attack of 5 becomes 500.
        const int attack = v[kHomeAttack] * 100, hold = v[kHomeHold] * 100, release = v[kHomeRelease] * 100;
        if (excite != 0) {
            m_excite[s]->Start(excite, attack, hold, release, frame);
            if (excite > 0) {
                // The gain is doubled before it is used, so repeated good events count for more,
                // up to 1. With a gain of 0.25 and an excite of 20, the gain becomes 0.5 and the
                // accumulator rises by 0.5 * 20 * 0.4 = 4. Decay is cut by a tenth, so the
                // excitement also lasts longer.
                m_exciteGain[s] = std::min(m_exciteGain[s] * 2.0f, 1.0f);
                AddExcite(s, m_exciteGain[s] * static_cast<float>(excite) * 0.4f);
                m_exciteDecay[s] = std::clamp(m_exciteDecay[s] * 0.9f, 0.0f, 1.0f);
            } else {
                // A negative value leaves the accumulator alone. It halves the gain and speeds up
                // the decay, so the crowd cools faster and is harder to rouse next time, while the
                // envelope gives the immediate dip.
                m_exciteDecay[s] = std::clamp(m_exciteDecay[s] / 0.9f, 0.0f, 1.0f);
                m_exciteGain[s] = std::clamp(m_exciteGain[s] * 0.5f, 0.0f, 1.0f);
            }
        }
        if (happy != 0) {
            m_happy[s]->Start(happy, attack, hold, release, frame);
            AddHappy(s, static_cast<float>(happy) * 0.4f);
        }
        // Anger has no accumulator; it lives only as long as its envelope, or while a booed player
        // holds the ball.
        if (anger != 0) m_angerChannel[s]->Start(anger, attack, hold, release, frame);
    }
}

// Each call also touches the opposite side, so both crowds receive the Home half of the row as
// well as the Away half.
void CrowdAi::ApplyTriggerBothSides(int trigger) {
    ApplyTriggerToSide(trigger, 0);
    ApplyTriggerToSide(trigger, 1);
}

// Expected once per frame, since decay, the pressure pause and the booing time are all counted in
// calls. Without an AI interface the controlling side is -1, so both sides take the decay branch
// and the interface is not dereferenced.
void CrowdAi::Update() {
    const uint32_t frame = Clock::m_Instance.GetFrameCount();
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    const int controlling = ai ? ai->GetLastControllingTeamId() : -1;
    // The player the crowd watches: whoever holds the ball.
    const int holder = ai ? ai->GetBallHolderId() : -1;
    for (int side = 0; side < 2; ++side) {
        if (controlling != side) {
            AddExcite(side, -m_exciteDecay[side]);
            // One field serves both sides. It is set and consumed within the same pass of the
            // loop, so the excitement below has to be computed before the next side overwrites it.
            m_attackPressure = 0.0f;
        } else {
            const Vector3 ball = ai->GetBallPosition();
            // In the attacking third, excitement comes from attack pressure and the accumulator
            // stays as it is. In the other thirds, the side in control gains a little each frame.
            if (ai->GetPitchThird(ball, side) == 2) {
                float width = 0.0f, length = 0.0f;
                ai->GetPitchDimensions(width, length);
                // The factor 0.005 halves the size and divides it by 100, so a length of 10000
                // gives a half length of 50 in the ball's units.
                const float halfLength = length * 0.005f, halfWidth = width * 0.005f;
                // The goal line the side attacks: the far end from its own.
                const float goalX = ai->GetTeamSide(side) == 1 ? -halfLength : halfLength;
                const float dx = ball.x - goalX, dz = ball.z;
                // Distance from the centre of the goal line, measured in half pitch widths and
                // capped at 1. With a half width of 34 and the ball 17 away, r is 0.5 and the
                // pressure is 12.5; on the goal line's centre it reaches 25.
                const float r = halfWidth > 0.0f ? std::min(std::sqrt(dx * dx + dz * dz) / halfWidth, 1.0f) : 1.0f;
                m_attackPressure = (1.0f - r) * 25.0f;
                // Below 0.6 the pressure is above 10. The pause keeps the sound from restarting
                // each frame while the ball stays near goal: 400 updates pass before it can play
                // again.
                if (m_pressureCoolDown == 0 && r < 0.6f) {
                    Reaction(side, kPressure);
                    m_pressureCoolDown = 400;
                }
            } else {
                m_attackPressure = 0.0f;
                AddExcite(side, m_exciteGain[side] * 0.001f);
            }
        }
        // The parts can add up to more than the range, for instance 25 of pressure on an
        // accumulator of 30, so the sum is clamped to 40.
        m_excitement[side] = std::clamp(
            m_attackPressure + m_exciteAccumulator[side] + static_cast<float>(m_excite[side]->Value(frame)), 0.0f, 40.0f);
        m_happiness[side] =
            std::clamp(m_happyAccumulator[side] + static_cast<float>(m_happy[side]->Value(frame)), 0.0f, 50.0f);
        m_anger[side] = std::clamp(static_cast<float>(m_angerChannel[side]->Value(frame)), 0.0f, 10.0f);
        // Overrides the envelope with full anger while the booed player has the ball. The test
        // against -1 is needed because the holder is also -1 when there is no interface.
        if (m_booedPlayer[side] != -1 && holder == m_booedPlayer[side]) m_anger[side] = 10.0f;
    }
    // A booed player stays booed for his whole time: counted once a frame.
    for (int side = 0; side < 2; ++side) {
        // Runs after the moods are computed, so the player is still booed in the update that
        // clears him.
        if (m_booedTime[side] == 0)
            m_booedPlayer[side] = -1;
        else
            --m_booedTime[side];
    }
    if (m_pressureCoolDown > 0) --m_pressureCoolDown;
    // The counter advances only while tracing is on, which gives about one line per second.
    if (platform::IsTracing(platform::kTraceCrowd) && ++m_traceFrames >= View::FramesPerSecond()) {
        m_traceFrames = 0;
        Trace();
    }
}

void CrowdAi::Trace() const {
    int32_t minutes = -1, seconds = -1;
    if (const Ai::Interface* ai = Ai::Interface::m_pInstance) ai->GetMatchTime(minutes, seconds);
    platform::Tracef(platform::kTraceCrowd,
                     "crowd: %02d:%02d at sound frame %llu: home excitement %.1f happiness %.1f anger %.1f, away "
                     "excitement %.1f happiness %.1f anger %.1f\n",
                     minutes, seconds, static_cast<unsigned long long>(platform::HostSoundFrames()), m_excitement[0],
                     m_happiness[0], m_anger[0], m_excitement[1], m_happiness[1], m_anger[1]);
}

// Sends the reaction straight to the sound function. The mood values are not changed here, so
// handlers that want both also apply a trigger.
void CrowdAi::Reaction(int side, int reaction) const {
    if (m_playReaction) m_playReaction(side, reaction);
}

// Ends the current run of passes. With force, or with too few points, the passage is dropped
// silently and false is returned; otherwise the side's supporters applaud and the result is true.
// Callers use false as the cue to groan instead, so the crowd doesn't clap and groan at the same
// event.
bool CrowdAi::CheckGoodPassage(int side, bool force) {
    m_consecutivePasses = 0;
    m_failedTackles = 0;
    if (force || m_passagePoints < m_vars.goodPassageThreshold) {
        m_passagePoints = 0;
        m_clap = false;
        return false;
    }
    Reaction(side, kApplause);
    if (CrowdManager* crowd = Crowd()) crowd->PlayLightClapping(side, 3);
    return true;
}

// ---- Handlers ----

void CrowdAi::OnMatchPhase(const MatchPhaseEvent& e) {
    // The reset has to precede the trigger, as it clears the envelopes that the trigger starts.
    if (e.kind == 0 || e.kind == 2 || e.kind == 4 || e.kind == 6 || e.kind == 12) {
        ResetAi();
        ApplyTriggerBothSides(kKickOff);
    }
}

// Reacts to a referee's decision. Penalties are handled first and return early, so the cause is
// not looked at for them. Fouls also store their outcome and side, which OnCutscene uses later to
// choose the yellow or red card reaction.
void CrowdAi::OnRefereeIncident(const RefereeIncidentEvent& e) {
    if (e.side != 0 && e.side != 1) return;
    const int s = e.side, o = 1 - s;
    CrowdManager* crowd = Crowd();
    // The flag marks a penalty given; on a goal it marks one scored, which
    // the shot's handler has cheered already.
    if (e.flag != 0 && e.outcome != 10) {
        Reaction(o, kPenaltyCheer);
        Reaction(o, kPenaltyAwarded);
        if (crowd) crowd->PlaySuddenAnger(s, 1), crowd->PlayCelebration(o, 0);
        CheckGoodPassage(s, true);
        m_lastIncidentKind = e.outcome;
        m_lastIncidentSide = s;
        return;
    }
    switch (e.cause) {
        case 1:
            // If the move was good enough to be applauded, the groan is left out.
            if (!CheckGoodPassage(s, false)) {
                Reaction(s, kGroan);
                if (crowd) crowd->PlayNearMiss(s, 1);
            }
            break;
        case 2:
        case 3:
            CheckGoodPassage(s, true);
            Reaction(s, kFoulOutrage);
            Reaction(s, kWhistling);
            if (crowd) crowd->PlaySuddenAnger(s, 6);
            ApplyTriggerToSide(kDeliberateDive, s);
            m_lastIncidentKind = e.outcome;
            m_lastIncidentSide = s;
            break;
        case 4:
        case 5:
        case 8:
            Reaction(s, kFoulOutrage);
            Reaction(s, kWhistling);
            if (crowd) crowd->PlaySuddenAnger(s, 4);
            ApplyTriggerToSide(kDeliberateFoul, o);
            ApplyTriggerToSide(kFoul, o);
            m_lastIncidentKind = e.outcome;
            m_lastIncidentSide = s;
            break;
        default:
            if (e.outcome == 6) {
                Reaction(s, kCheer);
                if (crowd) crowd->PlayLightClapping(s, 2);
                ApplyTriggerToSide(kCorner, o);
            }
            break;
    }
}

// Handles both results of a tackle. A won tackle ends the opponent's passage of play and builds
// towards applause; a failed one adds points to the passage and wipes the run of good tackles.
void CrowdAi::OnTackle(const TackleEvent& e) {
    if (e.side != 0 && e.side != 1) return;
    const int s = e.side, o = 1 - s;
    CrowdManager* crowd = Crowd();
    // A deliberate foul: the fouled side's crowd boos the tackler.
    if (e.kind == 4) {
        // Stored under the opponent's index, because Update raises the anger of the side in whose
        // slot the player is. Seconds are turned into frames: 10 seconds at 50 frames per second
        // is 500 updates.
        m_booedPlayer[o] = e.playerId;
        m_booedTime[o] = m_vars.booedPlayerTime * View::FramesPerSecond();
    }
    if (e.outcome == 2 || e.outcome == 4) {
        ++m_goodTackles;
        CheckGoodPassage(o, false);
        const float amount = e.kind == 1 ? 2.0f : 1.0f;
        // Both crowds are stirred by a won tackle, but only the winner's happiness rises. With a
        // gain of 1, kind 1 adds 2 to each side's excitement, and other kinds add 1.
        for (int side = 0; side < 2; ++side) AddExcite(side, m_exciteGain[side] * amount);
        AddHappy(s, amount);
        AddHappy(o, -1.0f);
        // An exact match followed by a reset, so the applause comes once per full run of good
        // tackles.
        if (m_goodTackles == m_vars.goodTacklesLevel) {
            m_goodTackles = 0;
            Reaction(s, kApplause);
            if (crowd) crowd->PlayLightClapping(s, 3);
        } else if (const Ai::Interface* ai = Ai::Interface::m_pInstance; ai && ai->IsBallInPenaltyArea(s)) {
            Reaction(s, kOoh);
            // Arms a single clap that OnBallKicked gives on a later kick. It has to be set after
            // CheckGoodPassage above, which clears the flag when the passage was short.
            m_clap = true;
        }
        return;
    }
    m_passagePoints += m_vars.passageFailedTackle;
    m_goodTackles = 0;
    // The equality test and the reset give one groan for each full set of failures.
    // CheckGoodPassage also zeroes this count.
    if (++m_failedTackles == m_vars.failedTacklesAnnoy) {
        m_failedTackles = 0;
        Reaction(s, kGroan);
        if (crowd) crowd->PlaySuddenAnger(s, 2);
    }
}

// Judges the previous strike, using its side and kind. Kinds 1 and 5 count as bad passes, kinds 0,
// 2 and 4 as completed ones, and the rest are ignored.
void CrowdAi::OnPlayerStrike(const PlayerStrikeEvent& e) {
    if (e.previousSide != 0 && e.previousSide != 1) return;
    const int s = e.previousSide, o = 1 - s;
    const int kind = e.previousKind;
    CrowdManager* crowd = Crowd();
    if (kind == 1 || kind == 5) {
        ++m_badPasses[s];
        // The defensive count is cleared here because CheckGoodPassage resets only the consecutive
        // one.
        m_consecutivePasses = m_defensivePasses = 0;
        CheckGoodPassage(s, false);
        // Once above the threshold, each further bad pass fires the trigger again, until good
        // passes bring the count back down.
        if (m_badPasses[s] > m_vars.passFailAnnoy) ApplyTriggerToSide(kBadPasses, s);
        return;
    }
    if (kind != 0 && kind != 2 && kind != 4) return;
    // A cross also counts as a long pass.
    if (kind == 4) {
        // The bonuses stack. With a gain of 1, a cross adds 3, then 2 as a long pass, then 1 at
        // the end if the ball is outside the side's own third: 6 in all, before the cap.
        AddExcite(s, m_exciteGain[s] * 3.0f);
        m_passagePoints += m_vars.passageCrossPoints;
    }
    if (kind == 2 || kind == 4) {
        AddExcite(s, m_exciteGain[s] * 2.0f);
        m_passagePoints += m_vars.passageLongPassPoints;
    }
    // One good pass cancels one bad pass, so only a poor balance annoys the crowd, not the total
    // over the match.
    if (m_badPasses[s] > 0) --m_badPasses[s];
    ++m_consecutivePasses;
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    const bool ownThird = ai && ai->GetPitchThird(ai->GetBallPosition(), s) == 0;
    if (ownThird) ++m_defensivePasses;
    m_passagePoints += m_vars.passagePassPoints;
    const int g = Goals(s), h = Goals(o);
    // Supporters of a side that is behind don't cheer plain passing. The cheer needs an exact
    // count and comes once per run, while the olé repeats on each pass from its threshold on,
    // provided the side leads and happiness is above a third of its range.
    if (g >= h) {
        if (m_consecutivePasses == m_vars.passesToCheer) {
            Reaction(s, kCheer);
            if (crowd) crowd->PlayLightClapping(s, 2);
        } else if (g > h && m_happiness[s] > 16.666666f && m_consecutivePasses >= m_vars.passesToOle) {
            ApplyTriggerToSide(kConseqPasses, s);
            Reaction(s, kOle);
            if (crowd) crowd->PlayChant(s, 2);
        }
    }
    // Passing in the side's own third for too long earns a slow clap, after which the count starts
    // again.
    if (m_defensivePasses == m_vars.defensivePassesToSlowClap) {
        m_defensivePasses = 0;
        Reaction(s, kSlowClap);
        if (crowd) crowd->PlaySuddenAnger(o, 1);
    }
    // Without an AI interface the ball counts as outside the own third, so the pass still raises
    // the mood.
    if (!ownThird) {
        AddExcite(s, m_exciteGain[s]);
        AddHappy(s, 1.0f);
        AddHappy(o, -2.0f);
    }
}

// Makes excitement last longer on one side and fade faster on the other. From the starting 0.0026,
// the favoured side goes to 0.00234 and the other to about 0.00289.
void CrowdAi::AdjustDecay(int favoured) {
    m_exciteDecay[favoured] = std::clamp(m_exciteDecay[favoured] * 0.9f, 0.0f, 1.0f);
    m_exciteDecay[1 - favoured] = std::clamp(m_exciteDecay[1 - favoured] / 0.9f, 0.0f, 1.0f);
}

// Picks the trigger for a shot from its outcome and the goal difference seen by the given side.
// The goals passed in must already include this shot: an equaliser has a difference of 0 and gives
// kGoalDraw, and a goal that makes it 3-0 gives kGoalOverTwoAhead. Outcomes without a branch apply
// nothing.
void CrowdAi::ShotScoreTrigger(int side, int outcome, int flag, int goals, int otherGoals) {
    const int d = goals - otherGoals;
    if (outcome == 3 || outcome == 10) {
        AdjustDecay(side);
        if (flag == 0)
            ApplyTriggerToSide(kMissedEasyGoal, side);
        else
            ApplyTriggerToSide(d > 0 ? kPenaltyMissedWinning
                               : d == 0 ? kPenaltyMissedDraw
                               : d == -1 ? kPenaltyMissedDownOne
                                         : kPenaltyMissedDownOverOne,
                               side);
    } else if (outcome == 4) {
        ApplyTriggerToSide(kSaved, side);
    } else if (outcome == 1 || outcome == 2 || outcome == 8 || outcome == 9) {
        AdjustDecay(side);
        ApplyTriggerToSide(d >= 3    ? kGoalOverTwoAhead
                           : d == 2  ? kGoalTwoAhead
                           : d == 1  ? kGoalOneAhead
                           : d == 0  ? kGoalDraw
                           : d == -1 ? kGoalOneBehind
                           : d == -2 ? kGoalTwoBehind
                                     : kGoalOverTwoBehind,
                           side);
    }
}

void CrowdAi::OnShot(const ShotEvent& e) {
    if (e.side != 0 && e.side != 1) return;
    const int s = e.side, o = 1 - s, r = e.outcome;
    CrowdManager* crowd = Crowd();
    // The shot is reported before the match administration counts its goal.
    const bool goal = r == 2 || r == 8 || r == 9;
    // Adds the goal that is not yet in the match score. Outcome 1 counts for the opponent, so at
    // 0-0 it gives g = 0 and h = 1.
    const int g = Goals(s) + (goal ? 1 : 0), h = Goals(o) + (r == 1 ? 1 : 0);
    // For outcome 1 the sides and scores are swapped, so the opponent's crowd gets the trigger for
    // scoring.
    if (r == 1)
        ShotScoreTrigger(o, r, e.flag, h, g);
    else
        ShotScoreTrigger(s, r, e.flag, g, h);
    switch (r) {
        case 1:
            // Forced, so the passage ends without applause for the side that has just conceded.
            CheckGoodPassage(s, true);
            Reaction(s, kGroan);
            Reaction(o, kGoalCheer);
            if (crowd) crowd->PlayCelebration(o, 0), crowd->PlaySuddenAnger(s, 7);
            break;
        case 3:
        case 10: {
            const float wide = std::fabs(e.wideBy), over = std::fabs(e.overBy);
            // Both the sideways and the upward miss must be under the factor; a shot just over the
            // bar but far wide is no near miss.
            const auto below = [&](int factor) { return wide < float(factor) && over < float(factor); };
            // The closer of the two limits gives a gasp, the other an "ooh". A near miss skips
            // CheckGoodPassage, so the passing counters carry on.
            if (below(m_vars.shotNearMiss) || below(m_vars.shotQuiteNearMiss)) {
                Reaction(s, below(m_vars.shotNearMiss) ? kGasp : kOoh);
                Reaction(kNeutralStands, kApplause);
                if (crowd) crowd->PlayNearMiss(s, 6);
            } else if (!CheckGoodPassage(s, false)) {
                Reaction(s, kGroan);
                if (crowd) crowd->PlaySuddenAnger(s, 2);
            }
            break;
        }
        case 4:
            // The flag marks a penalty, so its save also sets off the keeper's supporters.
            if (e.flag != 0) {
                Reaction(s, kGasp);
                if (crowd) crowd->PlaySuddenAnger(s, 4);
                Reaction(o, kBigCheer);
                if (crowd) crowd->PlayCelebration(o, 1);
            }
            Reaction(kNeutralStands, kApplause);
            break;
        case 5:
        case 6:
            Reaction(s, kGroan);
            if (crowd) crowd->PlayNearMiss(s, 2);
            break;
        case 2:
        case 8:
        case 9: {
            CheckGoodPassage(s, true);
            const int d = g - h;
            // The big cheer is for goals that matter to the match. With both thresholds at 2,
            // differences from -1 to 2 qualify, while going 4-0 up or scoring at 0-3 behind gets
            // the plain goal cheer. Outcome 2 gets the big one whatever the score.
            if ((-m_vars.goalsDownBigCheer < d && d <= m_vars.goalsUpBigCheer) || r == 2) {
                Reaction(s, kBigCheer);
                if (crowd) crowd->PlayCelebration(s, 1), crowd->PlaySuddenAnger(o, 3);
            } else {
                Reaction(s, kGoalCheer);
                if (crowd) crowd->PlayCelebration(s, 0);
            }
            break;
        }
        default:
            break;
    }
}

void CrowdAi::OnKeeperAction(const KeeperActionEvent& e) {
    // Saves only (kinds 2 and 9); the shooting side is the keeper's opponent.
    if ((e.kind != 2 && e.kind != 9) || (e.team != 0 && e.team != 1)) return;
    const int o = e.team, s = 1 - o;
    const float quality = static_cast<float>(e.value);
    CrowdManager* crowd = Crowd();
    // The bands are tested from the highest down and the first match wins, so the thresholds need
    // to be in descending order. A save exactly on a limit falls into the band below, and the
    // lowest band reacts only on a random draw.
    if (quality > m_vars.keeperSaveHigh) {
        Reaction(s, kGasp);
        Reaction(s, kApplause);
        Reaction(o, kApplause);
        if (crowd) crowd->PlayNearMiss(s, 4), crowd->PlayLightClapping(o, 6);
    } else if (quality > m_vars.keeperSaveGood) {
        Reaction(s, kOoh);
        Reaction(s, kApplause);
        if (crowd) crowd->PlayNearMiss(s, 2), crowd->PlayLightClapping(o, 3);
    } else if (quality > m_vars.keeperSaveOk && MathUtil::IntFastRand(2) == 0) {
        Reaction(s, kApplause);
        if (crowd) crowd->PlayLightClapping(s, 3);
    }
}

void CrowdAi::OnCutscene(const CutsceneEvent& e) {
    CrowdManager* crowd = Crowd();
    switch (e.kind) {
        case 2:
        case 4:
            // The thrown objects of kind 4 come with the stadium's props.
            ApplyTriggerBothSides(kWalkOut);
            break;
        case 0: {
            const Ai::Interface* ai = Ai::Interface::m_pInstance;
            // Falls back to side 0 when there is no interface or the index is anything but 1.
            const int s = ai && ai->GetGoalScoringTeamIndex() == 1 ? 1 : 0;
            ApplyTriggerToSide(kGoalOneAhead, s);
            Reaction(s, kBigCheer);
            if (crowd) crowd->PlayCelebration(s, 1);
            break;
        }
        case 3: {
            // Uses the side saved with the last incident. Kind 3 plays the booking and kinds 4 and
            // 5 the sending-off; with another kind the side is not used and nothing plays.
            const int s = m_lastIncidentSide, o = 1 - s;
            if (m_lastIncidentKind == 3) {
                Reaction(s, kBooking);
                ApplyTriggerToSide(kYellowCard, s);
                if (crowd) crowd->PlaySuddenAnger(s, 2), crowd->PlayLightClapping(o, 4);
            } else if (m_lastIncidentKind == 4 || m_lastIncidentKind == 5) {
                Reaction(s, kRedCardBoo);
                Reaction(s, kSendingOff);
                ApplyTriggerToSide(kRedCard, s);
                if (crowd) crowd->PlaySuddenAnger(s, 6), crowd->PlayLightClapping(o, 6);
            } else {
                break;
            }
            Reaction(o, kSidesApplaud);
            // Marks the card as handled, so another cutscene of this kind doesn't repeat the
            // reaction.
            m_lastIncidentKind = -1;
            break;
        }
        default:
            break;
    }
}

// Reacts to the score at whistles of kind 1 and 2. Kind 1 plays sounds and animations only, while
// kind 2 also applies the score triggers and so moves the mood.
void CrowdAi::OnWhistle(const WhistleEvent& e) {
    if (e.kind != 1 && e.kind != 2) return;
    CrowdManager* crowd = Crowd();
    const int home = Goals(0), away = Goals(1);
    if (home == away) {
        for (int side = 0; side < 2; ++side) {
            Reaction(side, e.kind == 1 ? kApplause : kPenaltyCheer);
            if (crowd) crowd->PlayCelebration(side, 0);
        }
        if (e.kind == 2) ApplyTriggerBothSides(kGoalDraw);
        return;
    }
    const int w = home > away ? 0 : 1, l = 1 - w;
    if (e.kind == 1) {
        Reaction(w, kCheer);
        Reaction(l, kApplause);
        if (crowd) crowd->PlayCelebration(w, 0), crowd->PlayLightClapping(w, 3);
        return;
    }
    Reaction(w, kBigCheer);
    if (crowd) crowd->PlayCelebration(w, 1);
    Reaction(l, kLosersGroan);
    // At 4-1 the margin is 3, which takes the last branch: the losing crowd is reset instead of
    // clapping. Smaller margins get clapping, longer for a one-goal defeat.
    const int margin = std::abs(home - away);
    if (margin == 1) {
        ApplyTriggerToSide(kGoalOneBehind, l);
        ApplyTriggerToSide(kGoalOneAhead, w);
        if (crowd) crowd->PlayLightClapping(l, 8);
    } else if (margin == 2) {
        ApplyTriggerToSide(kGoalTwoBehind, l);
        ApplyTriggerToSide(kGoalTwoAhead, w);
        if (crowd) crowd->PlayLightClapping(l, 5);
    } else {
        ApplyTriggerToSide(kGoalOverTwoBehind, l);
        ApplyTriggerToSide(kGoalOverTwoAhead, w);
        if (crowd) crowd->ResetCrowd(l);
    }
}

void CrowdAi::OnSubstitution(const SubstitutionEvent& e) {
    if (e.side == 0 || e.side == 1) Reaction(e.side, kApplause);
}

void CrowdAi::OnBallContact(const BallContactEvent& e) {
    if (e.kind == BallContactEvent::kGoalPost || e.kind == BallContactEvent::kCrossbar) Reaction(0, kGasp);
}

void CrowdAi::OnBallKicked(const BallKickedEvent& e) {
    // The kick-off (kind 9) sets the crowd's cameras flashing.
    if (e.kickKind == 9)
        if (FlashEntity* flash = FlashEntity::m_pInstance) flash->SetEvent(FlashEntity::kEventFrames, 1.0f);
    // Kind 13 releases the clap that OnTackle armed. Clearing the flag afterwards makes it play
    // once.
    if (e.kickKind != 13 || !m_clap || (e.team != 0 && e.team != 1)) return;
    Reaction(e.team, kApplause);
    if (CrowdManager* crowd = Crowd()) crowd->PlayLightClapping(e.team, 2);
    m_clap = false;
}

// Responds to kinds 0 to 4. A stumble gets at most a groan, decided by a random draw, and returns
// before the distance check.
void CrowdAi::OnSpecialMove(const SpecialMoveEvent& e) {
    if (e.kind < 0 || e.kind > 4 || (e.side != 0 && e.side != 1)) return;
    const int s = e.side, o = 1 - s;
    if (e.stumble != 0) {
        if (MathUtil::IntFastRand(2) == 0) Reaction(s, kGroan);
        return;
    }
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    if (e.playerId == -1 || ai == nullptr) return;
    // A move counts only with an opponent closer than the configured distance. If that setting is
    // missing it reads as 0, and no distance is then short enough for applause.
    if (ai->GetNearestOpponentDistance(e.playerId, s) < m_vars.clapShimmyDistance) {
        Reaction(s, MathUtil::IntFastRand(2) == 0 ? kApplause : kCheer);
        if (MathUtil::IntFastRand(3) == 0) Reaction(o, kGroan);
    }
}
