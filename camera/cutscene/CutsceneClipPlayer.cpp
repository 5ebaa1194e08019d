/*
 * Plays one part of a cut-scene clip from its parsed document: the camera, the actors with their
 * animation, the props and the timed events. The constructor reads the header, Build then does one
 * loading step per call until it returns true, Start puts the scene into the world, and StepFrame
 * advances it frame by frame. Faults in the data go through Refuse, which leaves the object alive
 * but makes Build skip casting and StepFrame report the end at once. The destructor gives back
 * what was borrowed from the world, undoing scene settings only if Start ran.
 */
#include "camera/cutscene/CutsceneClipPlayer.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "camera/CutsceneManager.h"
#include "camera/cutscene/CutsceneActor.h"
#include "camera/cutscene/CutsceneWorld.h"
#include "camera/cutscene/FileLoadRequest.h"
#include "core/EventManager.h"
#include "core/Xml.h"

namespace {

// Angle lists hold degrees and MoveProp hands radians to the world, so 90 becomes about 1.571.
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// A value block of floats: the count, then the items.
void ReadFloats(const XmlNode* element, std::vector<float>& out) {
    // A missing element or value leaves the vector as it was, which for a new prop means empty;
    // ReadProps accepts that as "no list".
    if (element == nullptr) return;
    const auto* block = static_cast<const uint8_t*>(element->NodeArrayValue());
    if (block == nullptr) return;
    uint32_t count = 0;
    // The count and items are copied rather than read through a cast pointer, so the block needs
    // no float alignment. A block for two frames of positions is a count of 6 and then 24 bytes.
    std::memcpy(&count, block, 4);
    out.resize(count);
    if (count) std::memcpy(out.data(), block + 4, size_t(count) * 4);
}

}  // namespace

// The index in the table is the type value itself, so the order of the names must follow the type
// constants. Case is ignored: "red card" gives 1. No name at all counts as a ball, while an
// unknown name becomes an imported object.
int32_t CutsceneProp::TypeOf(const char* name) {
    static constexpr const char* kNames[] = {"Ball",           "Red Card", "Yellow Card", "Sub Board",
                                             "Trophy",         "Bottle",   "ImportedObject", "Locator",
                                             "Stretcher",      "Bag",      "Corner Flag"};
    if (name == nullptr) return kBall;
    for (int32_t i = 0; i < int32_t(sizeof kNames / sizeof kNames[0]); ++i)
        if (strcasecmp(kNames[i], name) == 0) return i;
    return kImportedObject;
}

// Reads only what is needed to judge the part and make its camera; actors and props wait for
// Build. Problems found here do not throw, they mark the part refused.
CutsceneClipPlayer::CutsceneClipPlayer(CutsceneManager& manager, const XmlNode* root, const char* path,
                                       int32_t scratchRegion, int32_t choice, CutsceneClip* clip)
    : m_manager(manager), m_clip(clip), m_scratchRegion(scratchRegion), m_choice(choice) {
    // The path is stored, cut to fit, before Refuse is called, because Refuse prints it.
    if (path && std::strlen(path) >= sizeof m_path) {
        std::snprintf(m_path, sizeof m_path, "%.*s", int(sizeof m_path - 1), path);
        Refuse("its path is too long");
    } else {
        std::snprintf(m_path, sizeof m_path, "%s", path ? path : "");
    }
    // Everything below reads through the root, so a part without one keeps its default members and
    // stops here.
    if (root == nullptr) {
        Refuse("it is not a cut-scene part");
        return;
    }
    // The tag has to be known before the camera is made, since the camera is created under it and
    // the destructor may remove cameras by it.
    if (const XmlNode* tag = root->SelectSingleNode("CAMERATAG"))
        std::snprintf(m_cameraTag, sizeof m_cameraTag, "%s", tag->NodeValue());
    if (const XmlNode* type = root->SelectSingleNode("TYPE")) {
        static constexpr const char* kTypes[] = {"Normal", "Tunnel", "Crowd", "FlyIn", "Trophy"};
        // The position in the table is the type number; a name that matches nothing leaves the
        // member's initial value.
        for (int32_t i = 0; i < 5; ++i)
            if (strcasecmp(kTypes[i], type->NodeValue()) == 0) m_type = i;
    }
    if (const XmlNode* cameras = root->SelectSingleNode("CAMERAS"))
        if (const XmlNode* camera = cameras->SelectSingleNode("CAMERA"))
            m_camera = manager.GetWorld().CreateCamera(*camera, m_cameraTag);
    if (const XmlNode* frames = root->SelectSingleNode("NUMFRAMES")) m_frameCount = frames->NodeIntValue();
    // ReadProps turns the count into a size_t, where a negative number would become enormous and
    // refuse each prop list that is not empty.
    if (m_frameCount < 0) m_frameCount = 0;
    // More crowd people or paramedics than there are would run into the
    // next types: such a part is refused before anything is cast.
    int32_t crowd = 0, paramedics = 0;
    if (const XmlNode* actors = root->SelectSingleNode("ACTORS"))
        for (XmlNode* a = actors->FirstChild(); a; a = a->NextSibling()) {
            const XmlNode* type = a->SelectSingleNode("TYPE");
            // Fresh counters for each actor make this a dry run: it only finds which kind of
            // person the role asks for and uses up none of the counters of the real casting.
            CutsceneRoles::CastCounters counters;
            int32_t team = 0;
            const int32_t role = CutsceneRoles::Find(type ? type->NodeValue() : nullptr);
            const int32_t entity = CutsceneRoles::GetCutsceneEntityType(manager.GetWorld(), role, choice, counters, team);
            // Types 10 to 21 are the crowd people, twelve values, which is where the limit below
            // comes from.
            if (entity >= 10 && entity <= 21) ++crowd;
            if (role == CutsceneRoles::kParamedic) ++paramedics;
        }
    if (crowd > CutsceneRoles::kMaxCrowdActors) Refuse("more than 12 crowd people");
    if (paramedics > CutsceneRoles::kMaxParamedics) Refuse("more than 4 paramedics");
}

// Also runs for parts that were refused or never started, so each piece of clean-up must be
// harmless in that state.
CutsceneClipPlayer::~CutsceneClipPlayer() {
    CutsceneWorld& world = m_manager.GetWorld();
    FileLoadRequest::FreeScratchRegion(m_scratchRegion);
    // Only the camera this part made: the next part, often the same clip
    // cast again, is made before this one goes and has made its camera
    // under the same tag.
    if (m_camera != nullptr)
        world.RemoveCamera(m_camera);
    else if (m_cameraTag[0])
        world.RemoveCamerasNamed(m_cameraTag);
    // The level of detail and lighting are put back while the actors still exist; -1 lifts a
    // forced level, as the kUseNormalLod event does.
    for (auto& actor : m_actors) {
        actor->ForceLod(-1);
        actor->SetLightType(Actor::kDefaultLight);
    }
    m_actors.clear();
    m_masterEvents.clear();
    for (const CutsceneProp& prop : m_props)
        if (prop.object != CutsceneProp::kNoObject) world.ShowProp(prop.object, false);
    // Start is what changed these settings. Undoing them for a part that never started could bring
    // back the match characters while another part is still on screen.
    if (m_started) {
        if (m_type == kTunnel || m_type == kCrowd) world.SetSceneSectionType(0);
        if (m_type == kFlyIn) world.SetCameraFlashesOn(true);
        if (m_type == kTrophy) world.ShowProp(CutsceneProp::kPodiumObject, false);
        world.HideMatchCharacters(false);
    }
}

// The first reason is kept and logged; later ones are dropped, so a part is reported once however
// many things are wrong with it.
void CutsceneClipPlayer::Refuse(const char* why) {
    if (m_refused) return;
    m_refused = true;
    std::snprintf(m_refusal, sizeof m_refusal, "%s", why);
    char line[200];
    std::snprintf(line, sizeof line, "Cutscenes: part %s refused: %s", m_path, why);
    m_manager.GetWorld().Note(line);
}

// Creates one prop per child of OBJECTS and ties it to a world object by type. A refusal returns
// at once: earlier props stay in the list, the offending one is not added.
void CutsceneClipPlayer::ReadProps(const XmlNode* root) {
    const XmlNode* objects = root ? root->SelectSingleNode("OBJECTS") : nullptr;
    if (objects == nullptr) return;
    int32_t index = 0;
    for (XmlNode* o = objects->FirstChild(); o; o = o->NextSibling()) {
        CutsceneProp prop;
        prop.index = index++;
        const XmlNode* type = o->SelectSingleNode("TYPE");
        prop.type = CutsceneProp::TypeOf(type ? type->NodeValue() : nullptr);
        ReadFloats(o->SelectSingleNode("POSLIST"), prop.positions);
        ReadFloats(o->SelectSingleNode("ANGLIST"), prop.angles);
        CutsceneTimedEvent::Read(o->SelectSingleNode("SCRIPT"), prop.events);
        // Lists shorter than the part would be read past their end.
        const size_t needed = size_t(m_frameCount) * 3;
        // Three floats are used per frame, so a part of 50 frames needs 150 in each list. An empty
        // list is allowed: without positions the prop is not moved, without angles it is placed
        // unrotated.
        if ((!prop.positions.empty() && prop.positions.size() < needed) ||
            (!prop.angles.empty() && prop.angles.size() < needed)) {
            Refuse("a prop's position or angle list is shorter than its frames");
            return;
        }
        switch (prop.type) {
            case CutsceneProp::kBall: prop.object = CutsceneProp::kBallObject; break;
            case CutsceneProp::kRedCard: prop.object = CutsceneProp::kRedCardObject; break;
            case CutsceneProp::kYellowCard: prop.object = CutsceneProp::kYellowCardObject; break;
            case CutsceneProp::kSubBoard: prop.object = CutsceneProp::kSubBoardObject; break;
            case CutsceneProp::kTrophy: prop.object = CutsceneProp::kTrophyObject; break;
            case CutsceneProp::kBottle:
                // Bottles take consecutive world objects, the first kFirstBottleObject, the second
                // the one after it. The check comes before the increment so the number cannot run
                // on into other objects.
                if (m_bottlesUsed >= kBottles) {
                    Refuse("more than four bottles");
                    return;
                }
                prop.object = CutsceneProp::kFirstBottleObject + m_bottlesUsed++;
                break;
            case CutsceneProp::kStretcher: prop.object = CutsceneProp::kStretcherObject; break;
            case CutsceneProp::kBag: prop.object = CutsceneProp::kBagObject; break;
            case CutsceneProp::kCornerFlag: prop.object = CutsceneProp::kCornerFlagObject; break;
            // Locators and imported objects get no world object here and keep the value the prop
            // was created with.
            default: break;
        }
        CutsceneWorld& world = m_manager.GetWorld();
        if (prop.type == CutsceneProp::kRedCard || prop.type == CutsceneProp::kYellowCard ||
            prop.type == CutsceneProp::kStretcher) {
            // The card and the stretcher are where the booked player is.
            Vector3 booked = world.BookedPlayerPosition();
            // The position is scaled by 100 for the origin, so 12.5 becomes 1250. With several
            // such props the last one read sets the origin.
            m_manager.SetPendingOrigin(Vector3(booked.x * 100.0f, booked.y * 100.0f, booked.z * 100.0f, 1.0f));
        } else if (prop.type == CutsceneProp::kSubBoard) {
            world.PaintSubBoard();
        }
        m_props.push_back(std::move(prop));
    }
}

// Call it repeatedly with the same root until it returns true. Each call does one step, spreading
// the loading out: starting from step 1, five calls return false and the sixth returns true. A
// refused part still walks through the steps, so the caller's loop ends.
bool CutsceneClipPlayer::Build(const XmlNode* root) {
    switch (m_buildStep) {
        case 1:
            if (const XmlNode* animation = root ? root->SelectSingleNode("ANIMATION") : nullptr) {
                // The blob is a 4-byte size followed by the animation data. The pack is given a
                // pointer into the document's blob, just past the size.
                const auto* block = static_cast<const uint8_t*>(animation->NodeBlobValue());
                uint32_t size = 0;
                if (block) std::memcpy(&size, block, 4);
                if (block && size > 0) {
                    m_pack.SetBuffer(block + 4, size, m_path);
                    m_hasPack = true;
                }
            }
            m_buildStep = 2;
            return false;
        case 2:
            if (const XmlNode* actors = root ? root->SelectSingleNode("ACTORS") : nullptr; actors && !m_refused)
                for (XmlNode* a = actors->FirstChild(); a; a = a->NextSibling())
                    if (std::strcmp(a->NodeName(), "ACTOR") == 0) m_actors.push_back(std::make_unique<Actor>(*a, *this));
            m_buildStep = 3;
            return false;
        case 3:
            // Casting is a step of its own because it works on the whole player, after the
            // previous step has created all the actors.
            if (!m_refused) Actor::CastActors(*this);
            m_buildStep = 4;
            return false;
        case 4:
            if (const XmlNode* master = root ? root->SelectSingleNode("MASTERLOCATOR") : nullptr)
                CutsceneTimedEvent::Read(master->SelectSingleNode("SCRIPT"), m_masterEvents);
            m_buildStep = 5;
            return false;
        case 5:
            // The origin is cleared before the props are read, since a card or stretcher among
            // them replaces it with the booked player's position. The other way round that
            // position would be lost.
            m_manager.SetPendingOrigin(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
            if (!m_refused) ReadProps(root);
            m_buildStep = 6;
            return false;
        default:
            // Only clips tied to a pitch zone are mirrored: featured side 1 mirrors, side 0 does
            // not, and other values leave the setting alone. This must be settled before Start,
            // which passes it to the camera.
            if (m_clip && m_clip->Zone() != int32_t(CutsceneClip::kAnyZone)) {
                const int32_t side = m_manager.GetFeaturedSide();
                if (side == 0 || side == 1) m_mirrored = side;
            }
            m_ready = true;
            return true;
    }
}

// Runs the events whose frame equals the given one exactly; a skipped frame would lose its events.
// Match events go to the manager once, the others to every actor of the part.
void CutsceneClipPlayer::ApplyMasterEvents(int32_t frame) {
    for (const CutsceneTimedEvent& event : m_masterEvents) {
        if (event.frame != frame) continue;
        if (CutsceneTimedEvent::IsMatchEvent(event.code)) {
            m_manager.ApplyMatchEvent(event.code);
            continue;
        }
        for (auto& actor : m_actors) switch (event.code) {
                case CutsceneTimedEvent::kShow: actor->Show(); break;
                case CutsceneTimedEvent::kHide: actor->Hide(); break;
                case CutsceneTimedEvent::kForceMaxLod: actor->ForceLod(0); break;
                case CutsceneTimedEvent::kUseNormalLod: actor->ForceLod(-1); break;
                case CutsceneTimedEvent::kFlashLighting: actor->Flash(); break;
                default: break;
            }
    }
}

void CutsceneClipPlayer::ApplyPropEvents(CutsceneProp& prop, int32_t frame) {
    for (const CutsceneTimedEvent& event : prop.events) {
        if (event.frame != frame) continue;
        // Match events are handled before the object check, so a prop with no world object, such
        // as a locator, can still trigger them.
        if (CutsceneTimedEvent::IsMatchEvent(event.code)) m_manager.ApplyMatchEvent(event.code);
        if (prop.object == CutsceneProp::kNoObject) continue;
        if (event.code == CutsceneTimedEvent::kShow) m_manager.GetWorld().ShowProp(prop.object, true);
        if (event.code == CutsceneTimedEvent::kHide) m_manager.GetWorld().ShowProp(prop.object, false);
    }
}

// Expects Build to have returned true. Applies the settings of this part's type, and for part 0
// also those that hold for the whole clip.
void CutsceneClipPlayer::Start() {
    CutsceneWorld& world = m_manager.GetWorld();
    // Tells the destructor that there are scene settings to undo.
    m_started = true;
    world.SetLodTypeLimit(0, m_type == kCrowd ? 12 : 8);
    world.SetLodTypeLimit(1, 17);
    if (m_camera) world.MakeCameraCurrent(m_camera, m_mirrored != 0);
    world.HideMatchCharacters(true);
    ApplyMasterEvents(m_currentFrame);
    for (auto& actor : m_actors) {
        actor->Start();
        if (m_type == kTunnel) actor->SetLightType(Actor::kTunnelLight);
        if (m_type == kCrowd) actor->SetLightType(Actor::kCrowdLight);
    }
    for (CutsceneProp& prop : m_props) {
        // The prop is shown first and its events run after, so a hide event on the starting frame
        // wins.
        if (prop.object != CutsceneProp::kNoObject) world.ShowProp(prop.object, true);
        ApplyPropEvents(prop, m_currentFrame);
    }
    // These totals serve only the log line; actors that got no entity are left out of all but the
    // total number of actors.
    int32_t cast = 0, people = 0, scripts = 0, lookAts = 0;
    for (const auto& actor : m_actors)
        if (actor->GetEntity()) {
            ++cast;
            people += actor->GetCutsceneEntityType() >= 0 ? 1 : 0;
            for (int32_t slot = 0; slot < Actor::kSlots; ++slot) scripts += actor->HasCurveScript(slot) ? 1 : 0;
            lookAts += actor->HasLookAt() ? 1 : 0;
        }
    char line[240];
    std::snprintf(line, sizeof line,
                  "Cutscenes: part %s casts %d of %d actors (%d cut-scene people, %d curve scripts, %d look-ats), %d props",
                  m_path, int(cast), int(m_actors.size()), int(people), int(scripts), int(lookAts), int(m_props.size()));
    world.Note(line);
    // The section type, camera flashes and podium set here are put back in the destructor, so a
    // new case that changes the world needs its counterpart there.
    switch (m_type) {
        case kTunnel:
            world.SetSceneSectionType(1);
            EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kTunnel});
            break;
        case kCrowd: world.SetSceneSectionType(2); break;
        case kFlyIn:
            world.SetCameraFlashesOn(false);
            EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kFlyIn});
            break;
        case kTrophy:
            world.ShowProp(CutsceneProp::kPodiumObject, true);
            world.SetTrophyCeremony(true);
            break;
        default: break;
    }
    // Later parts of a clip continue what part 0 set up; repeating it would begin the clip again
    // and restart its anthem.
    if (m_partNumber != 0) return;
    m_manager.BeginClip();
    world.ReInitCornerFlagProp();
    bool benchPeople = false;
    // Cut-scene types 0 to 5 are the bench people; if one was cast, the regular bench is hidden so
    // they do not appear twice.
    for (auto& actor : m_actors)
        if (actor->GetEntity() && actor->GetCutsceneEntityType() >= 0 && actor->GetCutsceneEntityType() <= 5)
            benchPeople = true;
    if (benchPeople) m_manager.HideBench();
    if (m_clip) {
        if (world.HasChantModule()) {
            // The two-bit field selects anthem 0 or 1, 3 stops the anthem, and 2 leaves it as it
            // is. Flags of 0x100 give 1.
            if (m_clip->Anthem() == 0 || m_clip->Anthem() == 1) world.PlayAnthem(m_clip->Anthem());
            if (m_clip->Anthem() == 3) world.StopAnthem();
        }
        world.SetCornerFlagsHidden(m_clip->HidesCornerFlags());
        // The three-bit level is squared, so levels 0 to 7 become 0 to 49; level 3 gives 9.
        world.SetDepthOfField(m_clip->DepthOfField() * m_clip->DepthOfField());
    }
}

// Places the prop for the current frame at its authored position plus the current origin. Locators
// and props without positions stay where they are.
void CutsceneClipPlayer::MoveProp(const CutsceneProp& prop) {
    if (prop.type == CutsceneProp::kLocator || prop.positions.empty()) return;
    // Frame 10 starts at float 30; the check below covers all three values of the frame.
    const size_t at = size_t(m_currentFrame) * 3;
    if (at + 2 >= prop.positions.size()) return;
    const Vector3& origin = m_manager.GetCurrentOrigin();
    // A mirrored part turns its authored path about the pitch's centre line;
    // the origin it is played from stays where it is, as the actors' does.
    const float x = m_mirrored ? -prop.positions[at] : prop.positions[at];
    // With an origin x of 500 and an authored x of 120, the prop stands at 620, or at 380 when
    // mirrored.
    Vector3 position(x + origin.x, prop.positions[at + 1] + origin.y, prop.positions[at + 2] + origin.z, 1.0f);
    Vector3 angles(0.0f, 0.0f, 0.0f, 1.0f);
    if (at + 2 < prop.angles.size())
        angles = Vector3(prop.angles[at] * kDegreesToRadians, prop.angles[at + 1] * kDegreesToRadians,
                         prop.angles[at + 2] * kDegreesToRadians, 1.0f);
    // A mirror image across x reverses turns about the y and z axes but keeps those about x, so
    // only two angles change sign.
    if (m_mirrored) {
        angles.y = -angles.y;
        angles.z = -angles.z;
    }
    CutsceneWorld& world = m_manager.GetWorld();
    if (prop.object != CutsceneProp::kNoObject) world.MoveProp(prop.object, position, angles);
    // The match ball follows the ball prop's position, though not its angles.
    if (prop.type == CutsceneProp::kBall) world.MoveMatchBall(position);
}

// Returns true when there is nothing left to play. From frame 0, a part of 3 frames returns false
// three times and true on the fourth call; a refused or empty part returns true at once.
bool CutsceneClipPlayer::StepFrame() {
    if (m_refused || m_currentFrame >= m_frameCount) return true;
    // Master events come before the actors' update, so a show, hide or detail change already holds
    // for this frame.
    ApplyMasterEvents(m_currentFrame);
    for (auto& actor : m_actors) actor->Update();
    for (CutsceneProp& prop : m_props) {
        MoveProp(prop);
        ApplyPropEvents(prop, m_currentFrame);
    }
    ++m_currentFrame;
    // Set during the call that plays the final frame, one call before StepFrame returns true.
    m_lastFrame = m_frameCount == m_currentFrame ? 1 : 0;
    return false;
}
