/*
 * Reads which cut-scene clips and scripts exist and picks what to play for a given type of event.
 * Loading builds a tree of choices: a type holds scripts, a script scene groups, a group clips.
 * QueueType walks it downwards, choosing one script, then some of its groups, then one clip per
 * group, and sends that clip's parts to a sink. The levels share one chooser, which favours
 * children played less often, so the play counts carry over from one call to the next. Clips must
 * be read before scripts, because groups refer to them by name and set.
 */
#include "camera/cutscene/CutsceneCatalogue.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camera/cutscene/CutsceneRoles.h"
#include "camera/cutscene/CutsceneWorld.h"
#include "core/MathUtil.h"
#include "core/Xml.h"

namespace {

// The position of a name is its type number, as used by TypeName, FindType and the entries, so
// names can't be reordered on their own.
constexpr const char* kTypeNames[CutsceneCatalogue::kTypeCount] = {
    "StartOfMatchSchoolStadium", "StartOfMatchAmateurStadium", "StartOfMatchCheatStadium",
    "StartOfMatchProfessionalFriendly", "StartOfMatchProfessionalCompetitive", "StartOfMatchProfessionalFinal",
    "StartOfMatchInternationalFriendly", "StartOfMatchInternationalCompetitive", "StartOfMatchInternationalFinal",
    "HalfTime", "FullTimeTie", "FullTimeDefinitiveScore", "FullTimeDefinitiveScoreSignificantResult",
    "FullTimePenaltyShootout", "FullTimeToExtraTime", "HalfTimeOfExtraTime", "FullTimeToPenalties", "AbandonMatch",
    "WinCompetition", "RedCard", "YellowCard", "YellowThenRedCard", "YellowCardForDive", "YellowCardForDiveOnFloor",
    "YellowThenRedCardForDive", "YellowThenRedCardForDiveOnFloor", "RedCardFromDive", "YellowCardFromDive",
    "YellowThenRedCardFromDive", "YellowCardNoVictim", "YellowThenRedCardNoVictim", "Substitution",
    "GoalCelebration", "ShootoutScore", "ShootoutSave", "OwnGoal", "KeeperOwnGoal", "FastGoalCelebration",
    "CelebMeaningless", "GoldenGoalCeleb", "StretcherOff", "InjuryOff", "Penalty"};

const char* Text(const XmlNode& element, const char* attribute) {
    const XmlNode* a = element.GetAttribute(attribute);
    return a ? a->AttributeValue() : nullptr;
}

// Missing text matches nothing, so a chain of these tests falls through to its default when the
// attribute is absent.
bool Is(const char* text, const char* value) { return text && strcasecmp(text, value) == 0; }

int32_t Int(const XmlNode& element, const char* attribute, int32_t absent) {
    const XmlNode* a = element.GetAttribute(attribute);
    return a ? a->AttributeIntValue() : absent;
}

// Clamps rather than wraps: 300 becomes 254 and -3 becomes 0. The value 255 never comes out.
uint8_t Byte(int32_t value) { return uint8_t(value < 0 ? 0 : value > 254 ? 254 : value); }

}  // namespace

// ---------------------------------------------------------------------------
// Choosing.

void CutsceneChoiceNode::ChooseChildren(int32_t n) {
    // Marks up to n children as selected and returns nothing; the caller then walks them with
    // FirstSelected and NextSelected. Earlier selections are cleared first, so a walk must be
    // finished before choosing again.
    const int32_t count = int32_t(children.size());
    int32_t wanted = n < count ? n : count;
    int32_t candidates = 0;
    uint16_t most = 0;
    for (CutsceneChoiceNode* child : children) {
        child->selected = 0;
        child->UpdateAvailability();
        if (!child->available) continue;
        // An "always" child is taken outright but uses up one of the n: asking for 3 with one such
        // child leaves 2 to draw. It is neither a candidate nor counted in the highest play count.
        if (child->always) {
            child->selected = 1;
            --wanted;
            continue;
        }
        ++candidates;
        if (child->playCount > most) most = child->playCount;
    }
    if (wanted > candidates) wanted = candidates;
    // More "always" children than asked for leave a negative count, which
    // does not stop the single candidate below.
    if (wanted == 0) return;
    // Exclusion works by clearing the availability of the others in the group, which isCandidate
    // then rejects. Group 0 means no exclusion. The next ChooseChildren updates availability
    // again.
    auto exclude = [this](const CutsceneChoiceNode* chosen) {
        if (chosen->exclusionGroup == 0) return;
        for (CutsceneChoiceNode* other : children)
            if (other != chosen && other->exclusionGroup == chosen->exclusionGroup) other->available = 0;
    };
    auto isCandidate = [](const CutsceneChoiceNode* c) { return c->available && !c->always && !c->selected; };
    // With a single candidate there is nothing to draw, so no random number is used up.
    if (candidates == 1) {
        for (CutsceneChoiceNode* child : children)
            if (isCandidate(child)) {
                child->selected = 1;
                exclude(child);
                break;
            }
        return;
    }
    // No candidate has been played yet, so the draw is even: k counts down over the remaining
    // candidates, and k = 2 picks the third of them. Selected and excluded children do not count.
    if (most == 0) {
        for (int32_t i = 0; i < wanted; ++i) {
            int32_t k = int32_t(MathUtil::IntFastRand(unsigned(candidates - i)));
            CutsceneChoiceNode* pick = nullptr;
            for (CutsceneChoiceNode* child : children)
                if (isCandidate(child) && k-- == 0) {
                    pick = child;
                    break;
                }
            // Exclusion can remove more candidates than the one picked, while the draw's range
            // shrinks by just one per round. When k runs past those left, choosing ends with fewer
            // than wanted.
            if (pick == nullptr) return;
            pick->selected = 1;
            exclude(pick);
        }
        return;
    }
    for (int32_t i = 0; i < wanted; ++i) {
        uint32_t total = 0;
        for (CutsceneChoiceNode* child : children) {
            // Weights are worked out anew each round, since picked and excluded children must drop
            // to 0. Play counts of 0, 1 and 3 give weights 3, 2 and 0, a total of 5.
            child->weight = isCandidate(child) ? uint16_t(most - child->playCount) : 0;
            total += child->weight;
        }
        MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
        const float u = MathUtil::UniformFromSeed(MathUtil::gLastSeed);
        int32_t d = int32_t(u * float(total));
        // A candidate of weight 0 at the front still wins when the draw is 0:
        // the walk selects the first candidate after which fewer than one
        // remains.
        CutsceneChoiceNode* pick = nullptr;
        for (CutsceneChoiceNode* child : children) {
            if (!isCandidate(child)) continue;
            // With those weights a draw of 3 leaves 0 after the first child, which wins; a draw of
            // 4 leaves 1 there and -1 after the second, which wins. If the weights are all 0 the
            // first candidate is taken.
            d -= child->weight;
            if (d < 1) {
                pick = child;
                break;
            }
        }
        if (pick == nullptr) return;
        pick->selected = 1;
        exclude(pick);
    }
}

// Starts the walk over the selected children. The cursor is kept in the node, so a node supports
// one walk at a time; walking a child's own children meanwhile is fine.
CutsceneChoiceNode* CutsceneChoiceNode::FirstSelected() {
    m_cursor = 0;
    return NextSelected();
}

CutsceneChoiceNode* CutsceneChoiceNode::NextSelected() {
    while (m_cursor < children.size()) {
        CutsceneChoiceNode* child = children[m_cursor++];
        if (child->selected) {
            // The play count goes up when a child is handed out, not when it is selected, so
            // walking the same selection twice would count it twice. A clip used by several groups
            // has one count common to them.
            ++child->playCount;
            return child;
        }
    }
    return nullptr;
}

void CutsceneClip::Evaluate(const CutsceneWorld& world, const CutsceneSituation& situation, int32_t mode,
                            int32_t choice) {
    // Cleared first, so that each early return below leaves the clip unplayable.
    playable = 0;
    // Fresh counters for each clip, so that casting its roles here does not depend on the clips
    // tried before it.
    CutsceneRoles::CastCounters counters;
    for (uint8_t role : roles) {
        if (role == kNoRole) break;
        int32_t team = 0;
        const int32_t type = CutsceneRoles::GetCutsceneEntityType(world, role, choice, counters, team);
        // A role without an entity type does not hold the clip back; one with a type needs that
        // character loaded.
        if (type >= 0 && !world.IsCutsceneEntityLoaded(type, team)) return;
    }
    // A bench position of 0 in the situation asks for nothing. Otherwise the clip must be made for
    // the same bench, and a clip that names none is turned down.
    if (situation.benchPosition != 0 && situation.benchPosition != benchPosition) return;
    if ((situation.zone & 0xF) != kAnyZone && (situation.zone & 0xF) != Zone()) return;
    if (mode == CutsceneSceneGroup::kSubstitution) {
        // A special substitution is matched by its kind alone and the numbers are ignored.
        // Otherwise both teams' numbers must agree exactly: one ready for team 0 and two for team
        // 1 needs a clip with 1 and 2.
        if (situation.special != 0) {
            if (situation.special != special) return;
        } else if (subsA != situation.subsA || subsB != situation.subsB) {
            return;
        }
    }
    playable = 1;
}

void CutsceneSceneGroup::Evaluate(const CutsceneWorld& world, int32_t featuredSide, int32_t goalZone) {
    // Only the bench mode sets a choice; in the other modes -1 goes on to the clips and the sink.
    featuredChoice = -1;
    CutsceneSituation s;
    switch (mode) {
        case kSubstitution: {
            auto capped = [&](int32_t team) {
                const int32_t n = world.ReadySubstitutions(team);
                // Three or more ready substitutions count as two, and a negative number as none.
                return uint8_t(n > 2 ? 2 : n < 0 ? 0 : n);
            };
            s.subsA = capped(0);
            s.subsB = capped(1);
            const int32_t kind0 = world.SubstitutionKind(0);
            // Team 0's kind takes precedence; team 1's is looked at only when team 0 has none.
            s.special = uint8_t(kind0 != 0 ? kind0 : world.SubstitutionKind(1));
            break;
        }
        case kBench: {
            int32_t index = 0;
            switch (bench) {
                case 0:
                case 1: index = world.GoalScoringTeamIndex(); break;
                case 2:
                case 3: index = world.CutsceneTeamIndex(); break;
                default: index = world.CutsceneFeaturedTeam() != 0 ? 1 : 0; break;
            }
            // Which team's bench the clip shows: (bench position, choice)
            // for index 0; index 1 takes the other pair.
            static constexpr int8_t kFirst[6][2] = {{1, 0}, {2, 1}, {2, 0}, {1, 0}, {2, 1}, {1, 0}};
            static constexpr int8_t kSecond[6][2] = {{2, 1}, {1, 0}, {1, 1}, {2, 1}, {1, 0}, {2, 1}};
            const int32_t row = bench >= 0 && bench < 6 ? bench : 0;
            // For example, bench 2 gives position 2 with choice 0 for index 0, and position 1 with
            // choice 1 for index 1. ReadClips stores "left" as 1 and "right" as 2, the same
            // numbering. A bench outside the table uses row 0.
            const int8_t* pair = index == 0 ? kFirst[row] : kSecond[row];
            s.benchPosition = uint8_t(pair[0]);
            featuredChoice = pair[1];
            break;
        }
        case kZone:
            // Side 1 sees the zones from the other end: zone 2 becomes 4, and 3 stays 3.
            s.zone = uint8_t((featuredSide == 1 ? 6 - goalZone : goalZone) & 0xF);
            break;
        default: break;
    }
    anyClipPlayable = 0;
    for (CutsceneChoiceNode* node : children) {
        // The cast holds because ReadScripts puts nothing but clips into a group's children.
        auto* clip = static_cast<CutsceneClip*>(node);
        // Evaluate sets playable from the situation before availability is updated, so the flag
        // tested next belongs to this situation and not to an earlier one.
        clip->Evaluate(world, s, mode, featuredChoice);
        clip->UpdateAvailability();
        if (clip->available) anyClipPlayable = 1;
    }
}

// ---------------------------------------------------------------------------
// Reading.

CutsceneCatalogue::CutsceneCatalogue(const CutsceneWorld& world) : m_world(world) {
    for (int32_t i = 0; i < kTypeCount; ++i) m_entries[i].type = i;
}

CutsceneCatalogue::~CutsceneCatalogue() = default;

const char* CutsceneCatalogue::TypeName(int32_t type) {
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "none";
}

int32_t CutsceneCatalogue::FindType(const char* name) {
    for (int32_t i = 0; name && i < kTypeCount; ++i)
        if (strcasecmp(kTypeNames[i], name) == 0) return i;
    return -1;
}

const char* CutsceneCatalogue::VideoModeDirectory(int32_t frameRateSetting) {
    return frameRateSetting == 2 ? "PAL" : frameRateSetting == 3 ? "NTSC" : "";
}

bool CutsceneCatalogue::PartPath(const char* directory, const CutsceneClip& clip, int32_t part, char* out,
                                 size_t size) {
    // Clip "kickoff" of set 1, part 2, in the PAL directory gives
    // resources/cutscenes/PAL/kickoff_1_2.pcl. snprintf returns the length it wanted to write, so
    // a result of size or more means that the path was cut short.
    const int n = std::snprintf(out, size, "resources/cutscenes/%s/%s_%d_%d.pcl", directory,
                                clip.name ? clip.name.get() : "", int(clip.set), int(part));
    return n >= 0 && size_t(n) < size;
}

// Attributes that are absent ask for nothing; those present must all hold. A word that isn't
// recognised becomes -1 and refuses the element. Both clips and the scenes of a group are filtered
// with this.
bool CutsceneCatalogue::IsAvailable(const XmlNode& e) const {
    if (const XmlNode* a = e.GetAttribute("trophytype"); a && a->AttributeIntValue() != m_world.TrophyType())
        return false;
    if (const XmlNode* a = e.GetAttribute("stadiumId"); a && a->AttributeIntValue() != m_world.StadiumCutsceneId())
        return false;
    if (const char* t = Text(e, "stadiumTunnelPos")) {
        const int32_t pos = Is(t, "corner") ? 0 : Is(t, "near") ? 1 : Is(t, "far") ? 2 : -1;
        if (pos < 0 || pos != m_world.TunnelPosition()) return false;
    }
    if (const char* t = Text(e, "stadiumBenchPos")) {
        const int32_t pos = Is(t, "near") ? 0 : Is(t, "far") ? 1 : -1;
        if (pos < 0 || pos != m_world.BenchPosition()) return false;
    }
    if (const XmlNode* a = e.GetAttribute("excludeBenchTypes")) {
        int32_t digits = a->AttributeIntValue();
        // The sign is dropped because the remainder of a negative number would be negative and
        // match no type.
        if (digits < 0) digits = -digits;
        do {
            // Each decimal digit is one excluded bench type: 205 excludes 5, 0 and 2. The loop
            // tests before it divides, so a plain 0 still excludes type 0.
            if (digits % 10 == m_world.BenchType()) return false;
            digits /= 10;
        } while (digits != 0);
    }
    if (const char* t = Text(e, "anthem")) {
        const int32_t side = Is(t, "a") ? 0 : Is(t, "b") ? 1 : -1;
        // An anthem clip needs the chant module as well as an anthem for the side it names.
        if (side < 0 || !m_world.HasChantModule() || !m_world.TeamHasAnthem(side)) return false;
    }
    return true;
}

void CutsceneCatalogue::ReadClips(const XmlNode* root) {
    if (root == nullptr) return;
    for (XmlNode* e = root->FirstChild(); e; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "CS") != 0 || !IsAvailable(*e)) continue;
        auto clip = std::make_unique<CutsceneClip>();
        // Substitution clips carry either a special kind or the two teams' numbers; with "special"
        // present the numbers are not read.
        if (e->GetAttribute("sub")) {
            if (const char* special = Text(*e, "special"))
                clip->special = Is(special, "injury") ? 1 : Is(special, "afterstretcher") ? 2 : 0;
            else {
                clip->subsA = Byte(Int(*e, "teamA", 0));
                clip->subsB = Byte(Int(*e, "teamB", 0));
            }
        }
        const char* benchPos = Text(*e, "benchPos");
        clip->benchPosition = Is(benchPos, "left") ? 1 : Is(benchPos, "right") ? 2 : 0;
        const uint32_t zone = uint32_t(Int(*e, "zone", 15)) & 0xF;
        const char* anthem = Text(*e, "anthem");
        const uint32_t anthemBits = Is(anthem, "a") ? 0 : Is(anthem, "b") ? 1 : 3;
        const uint32_t corner = e->GetAttribute("corner") ? 1 : 0;
        const uint32_t dof = uint32_t(Int(*e, "dof", 1)) & 7;
        // Packs the zone into bits 0 to 3, the anthem side into 8 and 9, the corner mark into 10
        // and dof into 12 to 14. Zone 4, anthem "b", a corner and dof 1 give 0x1504; with none of
        // these attributes the result is 0x130F. The corner counts by being present, whatever its
        // value.
        clip->flags = zone | anthemBits << 8 | corner << 10 | dof << 12;
        const char* name = Text(*e, "name");
        const size_t length = name ? std::strlen(name) : 0;
        // The clip needs its own copy because the document is gone once Load returns. make_unique
        // zeroes the array, so a missing name becomes an empty string.
        clip->name = std::make_unique<char[]>(length + 1);
        if (name) std::memcpy(clip->name.get(), name, length + 1);
        clip->set = int8_t(Int(*e, "set", 0));
        clip->partCount = int8_t(Int(*e, "numsu", 0));
        int32_t roles = 0;
        for (XmlNode* child = e->FirstChild(); child && roles < CutsceneClip::kRoles; child = child->NextSibling())
            if (const char* role = Text(*child, "role")) clip->roles[roles++] = uint8_t(CutsceneRoles::Find(role));
        // A part's path must fit the part's own buffer: a clip whose paths
        // would be cut short is refused here, naming it.
        char path[kPathBytes];
        // The longest case is tested: the highest part number, and NTSC, which is longer than PAL.
        // If that fits, the clip's other parts fit in either directory.
        if (!PartPath("NTSC", *clip, clip->partCount, path, sizeof path) || std::strlen(path) >= kKeptPathBytes) {
            char line[160];
            // The name is cut to 60 characters so that the whole message fits in the line.
            std::snprintf(line, sizeof line, "Cutscenes: clip \"%.60s\" refused: its part paths are too long",
                          clip->name.get());
            m_world.Note(line);
            continue;
        }
        m_clips.push_back(std::move(clip));
    }
}

// Names compare without regard to case, and of two clips with the same name and set the one read
// first is found. A null name finds nothing.
CutsceneClip* CutsceneCatalogue::FindClip(const char* name, int32_t set) const {
    for (const auto& clip : m_clips)
        if (clip->set == set && name && strcasecmp(clip->name.get(), name) == 0) return clip.get();
    return nullptr;
}

void CutsceneCatalogue::ReadScripts(const XmlNode* root) {
    if (root == nullptr) return;
    for (XmlNode* cutscene = root->FirstChild(); cutscene; cutscene = cutscene->NextSibling()) {
        if (std::strcmp(cutscene->NodeName(), "CUTSCENE") != 0) continue;
        const int32_t type = FindType(Text(*cutscene, "type"));
        if (type < 0) continue;
        CutsceneTypeEntry& entry = m_entries[type];
        // A second description of a type replaces the first.
        entry.children.clear();
        entry.scripts.clear();
        for (XmlNode* s = cutscene->FirstChild(); s; s = s->NextSibling()) {
            if (std::strcmp(s->NodeName(), "SCRIPT") != 0) continue;
            auto script = std::make_unique<CutsceneScript>();
            for (XmlNode* g = s->FirstChild(); g; g = g->NextSibling()) {
                if (std::strcmp(g->NodeName(), "SCENEGROUP") != 0) continue;
                // A group marked "nocorner" is left out at a stadium whose tunnel position is 0,
                // the value that IsAvailable gives to "corner".
                if (const char* a = Text(*g, "available"); a && std::strcmp(a, "nocorner") == 0 &&
                                                           m_world.TunnelPosition() == 0)
                    continue;
                auto group = std::make_unique<CutsceneSceneGroup>();
                group->exclusionGroup = Byte(Int(*g, "id", 0));
                const char* choice = Text(*g, "choice");
                group->mode = Is(choice, "Substitution") ? 1 : Is(choice, "Bench") ? 2 : Is(choice, "Zone") ? 3 : 0;
                if (const char* play = Text(*g, "play"); play && std::strcmp(play, "always") == 0) group->always = 1;
                if (const char* bench = Text(*g, "bench")) {
                    static constexpr const char* kBench[] = {"ScoringTeam", "ConcededTeam", "VictimTeam",
                                                             "ViolatorTeam", "LosingTeam", "WinningTeam"};
                    // A bench attribute overrides the mode from "choice". A word not in the list
                    // counts as the first, ScoringTeam.
                    group->bench = 0;
                    for (int32_t i = 0; i < 6; ++i)
                        if (Is(bench, kBench[i])) group->bench = i;
                    group->mode = CutsceneSceneGroup::kBench;
                }
                for (XmlNode* scene = g->FirstChild(); scene; scene = scene->NextSibling()) {
                    if (std::strcmp(scene->NodeName(), "SCENE") != 0 || !IsAvailable(*scene)) continue;
                    const char* name = Text(*scene, "name");
                    if (scene->GetAttribute("set")) {
                        if (CutsceneClip* clip = FindClip(name, Int(*scene, "set", 0)))
                            group->children.push_back(clip);
                        else
                            ++m_missingScenes;
                        continue;
                    }
                    int32_t found = 0;
                    // A scene without a set stands for the clip's sets from 1 upwards until a
                    // number is missing: with sets 1, 2 and 4 loaded, 1 and 2 are added and 4 is
                    // not reached.
                    for (int32_t set = 1; CutsceneClip* clip = FindClip(name, set); ++set, ++found)
                        group->children.push_back(clip);
                    if (found == 0) ++m_missingScenes;
                }
                // A group without clips is dropped here, so it takes no place in the default
                // number to play below.
                if (group->children.empty()) continue;
                // The script refers to the group by plain pointer while m_groups owns it. Moving
                // the unique_ptr does not move the group, so the pointer stays good.
                script->children.push_back(group.get());
                m_groups.push_back(std::move(group));
            }
            const int32_t groups = int32_t(script->children.size());
            // Without the attribute, as many groups are asked for as the script kept.
            script->numToPlay = Byte(Int(*s, "numToPlay", groups));
            // The range applies only when both ends are given; QueueType then uses it instead of
            // numToPlay.
            if (s->GetAttribute("minToPlay") && s->GetAttribute("maxToPlay")) {
                script->leastToPlay = Byte(Int(*s, "minToPlay", 0));
                script->mostToPlay = Byte(Int(*s, "maxToPlay", 0));
            }
            entry.children.push_back(script.get());
            entry.scripts.push_back(std::move(script));
        }
    }
}

void CutsceneCatalogue::LoadDocuments(const XmlNode* scriptsRoot, const XmlNode* scenesRoot) {
    // Clips first: ReadScripts looks them up with FindClip, and a scene whose clip isn't there yet
    // would only be counted as missing.
    ReadClips(scenesRoot);
    ReadScripts(scriptsRoot);
}

void CutsceneCatalogue::Load(const char* scriptsPath, const char* scenesPath) {
    // Both documents live only for this call. What is kept from them is numbers and copied names,
    // so nothing refers back to them.
    XmlFile scenes(scenesPath);
    XmlFile scripts(scriptsPath);
    LoadDocuments(scripts.RootNode(), scenes.RootNode());
}

// Returns how many clips were chosen, not how many parts were queued; 0 for a type out of range or
// one without a script to play.
int32_t CutsceneCatalogue::QueueType(int32_t type, CutscenePartSink& sink, int32_t featuredSide, int32_t goalZone) {
    if (type < 0 || type >= kTypeCount) return 0;
    CutsceneTypeEntry& entry = m_entries[type];
    entry.ChooseChildren(1);
    auto* script = static_cast<CutsceneScript*>(entry.FirstSelected());
    if (script == nullptr) return 0;
    int32_t n = script->numToPlay;
    if (script->leastToPlay != CutsceneScript::kUnset && script->mostToPlay != CutsceneScript::kUnset) {
        const int32_t spread = int32_t(script->mostToPlay) - int32_t(script->leastToPlay) + 1;
        // Least 2 and most 4 give a spread of 3, so 2 plus a draw over three values. Ends given
        // the wrong way round are treated as a spread of 1.
        n = script->leastToPlay + int32_t(MathUtil::IntFastRand(unsigned(spread > 0 ? spread : 1)));
    }
    // The groups have to be evaluated before the script chooses among them, since the choice
    // depends on which have a playable clip in the present situation.
    for (CutsceneChoiceNode* node : script->children)
        static_cast<CutsceneSceneGroup*>(node)->Evaluate(m_world, featuredSide, goalZone);
    script->ChooseChildren(n);
    int32_t queued = 0;
    for (CutsceneChoiceNode* node = script->FirstSelected(); node; node = script->NextSelected()) {
        auto* group = static_cast<CutsceneSceneGroup*>(node);
        // Choosing and fetching the clip directly after each other matters because groups can
        // share clips, and with them the selected mark.
        group->ChooseChildren(1);
        auto* clip = static_cast<CutsceneClip*>(group->FirstSelected());
        if (clip == nullptr) continue;
        ++queued;
        for (int32_t part = 1; part <= clip->partCount; ++part) {
            char path[kPathBytes];
            if (!PartPath(m_directory, *clip, part, path, sizeof path)) continue;
            // File names count parts from 1, while the sink gets them counted from 0. A part whose
            // path doesn't fit is passed over and the others keep their numbers.
            sink.QueueClipPart(path, part - 1, clip, group->featuredChoice);
        }
    }
    return queued;
}
