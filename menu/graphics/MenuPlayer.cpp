/*
 * Draws animated figures and rigid meshes into off-screen targets and shows each target's texture
 * as a menu picture. UpdateModel initialises loaded models, advances the animation, builds the
 * placement and poses the skeleton and its extras. Draw requests a redraw of the target and draws
 * the picture; the target calls back into Render, which eases the camera and puts the models
 * through batches that the players share. The targets have to exist before a player or mesh
 * graphic is constructed, because the constructors hook their callbacks to them. A rigid mesh
 * takes the same path with its own target and a still camera.
 */
#include "menu/graphics/MenuPlayer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/ManualJoints.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/VuProgramManager.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphicList.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/RigidMesh.h"
#include "render/Rsm.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/SkinnedBatches.h"

// Entry i here and entry i of m_ZoomPosTo make up one zoom level. Level 0 is the view a player
// starts with and the one a fixed camera keeps.
const float MenuPlayer::m_ZoomFocalTo[kZoomLevels] = {3.5f, 18.0f, 5.5f, 8.3f, 10.0f, 11.0f, 14.0f, 22.0f, 5.0f};
const Vector3 MenuPlayer::m_ZoomPosTo[kZoomLevels] = {
    {0.0f, 0.0f, 0.0f, 1.0f},  {0.0f, 63.0f, 0.0f, 1.0f},  {0.0f, 58.0f, 0.0f, 1.0f},
    {0.0f, 33.0f, 0.0f, 1.0f}, {0.0f, -0.5f, 0.0f, 1.0f},  {0.0f, -55.0f, 0.0f, 1.0f},
    {0.0f, -80.0f, 0.0f, 1.0f}, {0.0f, 72.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
const float MenuPlayer::m_ZoomHeadFocalTo[kHeadZoomLevels] = {9.0f, 9.0f};
const Vector3 MenuPlayer::m_ZoomHeadPosTo[kHeadZoomLevels] = {{0.0f, 0.0f, 85.0f, 1.0f}, {0.0f, 3.25f, 0.0f, 1.0f}};

// Owned by the class and indexed by slot, like ms_slotUsed and kDummyLabels; a player only borrows
// its entry.
RenderedTexture* MenuPlayer::ms_targets[kSlots] = {};
bool MenuPlayer::ms_slotUsed[kSlots] = {};
int32_t MenuPlayer::ms_playersMade = 0;
// One pack serves all players. The first one made loads it, and it outlives them until
// ReleaseAnimationPack.
AnimPack* MenuPlayer::ms_pack = nullptr;
HardSkinnedBatch* MenuPlayer::ms_hard = nullptr;
SoftSkinnedBatch* MenuPlayer::ms_soft = nullptr;
Shader* MenuPlayer::ms_pDefaultShader = nullptr;
Shader* MenuPlayer::ms_pSemiTransShader = nullptr;
RenderedTexture* MenuRenderRigidMesh::ms_target = nullptr;

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// The display graphic's labels by slot: menu pictures the resources would
// hold, whose texture the target's replaces.
constexpr const char* kDummyLabels[MenuPlayer::kSlots] = {"menu_player_dummy1pim", "menu_player_dummy2pim"};

// The shape of the picture on the television: 4/3 (no wide-screen setting
// reaches the menus yet).
float DisplayAspect() { return 4.0f / 3.0f; }

// A shader for sets without the named ones: opaque, no texture of its own.
Shader& PlainShader() {
    // Being static, it can be handed out by address and kept by materials.
    static Shader plain;
    plain.translucency = 1;
    return plain;
}

Shader* DefaultShader() { return MenuPlayer::ms_pDefaultShader != nullptr ? MenuPlayer::ms_pDefaultShader : &PlainShader(); }

const LightSet* FindLightSet(const char* name) {
    // A null name picks the default light set.
    return static_cast<const LightSet*>(
        References::ResolveReference(name != nullptr ? name : MenuPlayer::kDefaultLightSet, References::REF_LIGHT_SET));
}

// The palettes hold joints 1 to n-1: the root carries no vertex.
int32_t PaletteJoints(const IAL0_AnimatedSkeleton& s) { return s.jointCount - 1; }

// Skips the root's matrix so that the entries line up with PaletteJoints: with 25 joints the
// palette has 24 entries, and the first belongs to joint 1.
const Matrix44* InverseBind(const IAL0_AnimatedSkeleton& s) {
    return s.hierarchy != nullptr && s.hierarchy->inverseBindMatrices != nullptr ? s.hierarchy->inverseBindMatrices + 1
                                                                                 : nullptr;
}

// The caller owns the skeleton. A null name picks the default hierarchy, and one that does not
// read stops the game with `who` in the message.
IAL0_AnimatedSkeleton* MakeSkeleton(const char* hierarchyName, const char* who) {
    const char* name = hierarchyName != nullptr ? hierarchyName : MenuPlayer::kDefaultSkeleton;
    SkeletonHierarchy* hierarchy = GetSkeletonHierarchy(name);
    if (hierarchy == nullptr) FatalErrorf("%s: the skeleton %s does not read", who, name);
    auto* skeleton = new IAL0_AnimatedSkeleton;
    skeleton->SetHierarchy(hierarchy);
    return skeleton;
}

Matrix44 BaseMatrix() {
    Matrix44 base;
    for (int i = 0; i < 3; ++i) base.m[i][i] = MenuPlayer::kBaseScale;
    return base;
}

// An angle kept within -360..360 by whole turns, its sign kept.
float WrapTurns(float degrees) { return degrees > 360.0f || degrees < -360.0f ? std::fmod(degrees, 360.0f) : degrees; }

// A difference of angles brought into -180..180.
float ShortWay(float degrees) {
    // The remainder lies between -360 and 360, so one turn at most brings it into range: from 10
    // to 350 degrees the difference is 340, which becomes -20, a short turn back.
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float& Axis(Vector3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
float Axis(const Vector3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }

// Covers a fixed fraction of the remaining gap, so the movement slows as it nears the target. The
// snap ends it, since dividing alone would only creep closer.
float EaseTowards(float value, float target) {
    const float d = target - value;
    return std::fabs(d) <= MenuPlayer::kFocalSnap ? target : value + d / MenuPlayer::kEaseDivisor;
}

// The screen a stop message names: stream 0's current menu by its title.
std::string ScreenName() {
    // Works without a menu or a title too, as it is called while a fatal message is being put
    // together.
    const Menu* menu = Menu::CurrentMenu[0];
    if (menu == nullptr) return "(no screen)";
    const UnicodeString& title = menu->GetTitleText();
    // One character more than the title gives room for the terminator, which the resize afterwards
    // cuts off again.
    std::string text(size_t(title.Length()) + 1, '\0');
    title.GetAsciiString(text.data());
    text.resize(title.Length());
    return text.empty() ? "(untitled screen)" : text;
}

// The display graphic over a target: its position and size, the target's
// texture through a store of its own; the camera's view from the picture's
// shape on the television.
void SetUpDisplay(MenuSoftBitmap& display, BitMapStore& store, const char* label, const char* texture,
                  NDCPoint position, float width, float height, CameraGraphics& camera) {
    display.SetBitmapLabel(label);
    display.SetXYZ(position.x, position.y, position.z);
    // The corners are relative to the position just set: the picture reaches from there by width
    // and height.
    display.m_corner0 = {0.0f, 0.0f, 0.5f, 1.0f};
    display.m_corner1 = {width, height, 0.5f, 1.0f};
    display.Setup();
    // Set after Setup, so that the target's texture takes the place of the one that goes with the
    // dummy label.
    display.m_texId = TexManager::GetTexId(texture);
    store.m_texture = TexManager::GetTexture(display.m_texId);
    display.SetStore(&store);
    const float displayWidth = float(MenuGraphic::ms_displayWidth);
    // Width and height are fractions of different display sides, so the width is multiplied by 4/3
    // to compare them. A picture 0.3 wide and 0.4 high gives 0.4 to 0.4, a square view; the common
    // factor displayWidth leaves that ratio alone.
    camera.DisableScreenAspectRatio(width * DisplayAspect() * displayWidth, height * displayWidth);
    camera.Update();
}

// The picture, then the menus' drawing state as the graphics after it
// expect: the renderer's parameters and the blending, which the picture's
// copies leave at their fixed-weight addition.
// The target learns where drawing goes back to and draws its content again
// (the figure moves) when the picture uses its texture.
void DrawDisplay(RenderedTexture* target, MenuSoftBitmap& display, MenuGraphic* parent, ViewPort* viewPort,
                 DrawList& list, TextureList* textures) {
    // The request has to come before display.Draw, because the use of the texture there is what
    // sets off the redraw.
    if (target != nullptr) {
        target->SetRestoreViewPort(viewPort);
        target->RequestRedraw();
    }
    // The display belongs to no list, so it is given its owner's current parent before each draw.
    display.SetParent(parent);
    display.Draw(viewPort, list, textures);
    if (viewPort != nullptr) MenuGraphicList::AddVu1MenuRendererParams(list, viewPort);
    MenuGraphic::AddRegisterPacket(list, MenuSoftBitmap::kMenuBlend, MenuSoftBitmap::kAlpha1Register);
}

// Dithering on or off, or the alpha and depth test back, as one register
// packet each.
void AddDithering(DrawList& list, bool on) {
    // The matrix is sent only when dithering goes on; with DTHE at 0 the chip does not use it.
    if (on) MenuGraphic::AddRegisterPacket(list, MenuDitherMatrix(), platform::kGsRegDimx);
    MenuGraphic::AddRegisterPacket(list, on ? 1 : 0, platform::kGsRegDthe);
}

// The caller owns the target. It clears to a standard menu colour with alpha 128, which is opaque.
RenderedTexture* MakeTarget(const char* name) {
    auto* target = new RenderedTexture(name, MenuPlayer::kTargetSize, MenuPlayer::kTargetSize, 2, 0, true);
    const RGBA32 c = MenuGraphic::m_StandardColours[MenuPlayer::kClearColourEntry];
    target->SetClearColour(c.r, c.g, c.b, 128);
    target->AddToTexManager();
    return target;
}

}  // namespace

// Packs the 4x4 table into the register's layout, four bits to an entry, with row 1, column 2 at
// bit 24. Entries are signed and keep their low three bits as two's complement, so -3 (0xFD) is
// stored as 5.
uint64_t MenuDitherMatrix() {
    uint64_t dimx = 0;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            dimx |= uint64_t(uint8_t(MenuPlayer::kDither[row][col]) & 7u) << (16 * row + 4 * col);
    return dimx;
}

// ---------------------------------------------------------------- class-wide

void MenuPlayer::CreateRenderedTextures() {
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        // Targets already made are kept, so a second call only fills empty slots. Slot 0 becomes
        // "menuplayer1".
        if (ms_targets[slot] != nullptr) continue;
        char name[16];
        std::snprintf(name, sizeof name, "menuplayer%d", int(slot + 1));
        ms_targets[slot] = MakeTarget(name);
    }
}

// Players keep a plain pointer to their target and use it in their destructor, so they have to be
// gone before this runs.
void MenuPlayer::DeleteRenderedTextures() {
    for (RenderedTexture*& target : ms_targets) {
        delete target;
        target = nullptr;
    }
}

// Null for a slot out of range as well as for a target not made yet.
RenderedTexture* MenuPlayer::GetRenderedTexture(int32_t slot) {
    return slot >= 0 && slot < kSlots ? ms_targets[slot] : nullptr;
}

// Run this before materials are set: a model is given the shader that DefaultShader returns at
// that moment and keeps it until it is dressed again.
void MenuPlayer::SetUpShaders() {
    ms_pDefaultShader = ShaderManager::ResolveShaderRef(kDefaultShaderName);
    ms_pSemiTransShader = ShaderManager::ResolveShaderRef(kSemiTransShaderName);
    if (ms_pDefaultShader == nullptr)
        platform::Printf("menus: no shader %s: menu players drawn with a plain opaque one\n", kDefaultShaderName);
}

// The batches stay the caller's. RenderModels draws nothing unless both are set.
void MenuPlayer::SetModelRenderers(HardSkinnedBatch* hard, SoftSkinnedBatch* soft) {
    ms_hard = hard;
    ms_soft = soft;
}

// The old pack goes first, even if the new one then fails. A failed pack stays in ms_pack, so the
// constructor's null test does not try the file again for each player.
bool MenuPlayer::LoadAnimationPack(const char* path) {
    ReleaseAnimationPack();
    ms_pack = new AnimPack;
    if (ms_pack->Load(path)) return true;
    platform::Printf("menus: the animation pack %s does not read\n", path);
    return false;
}

void MenuPlayer::ReleaseAnimationPack() {
    delete ms_pack;
    ms_pack = nullptr;
}

// ---------------------------------------------------------------- the player

MenuPlayer::MenuPlayer(NDCPoint position, float width, float height, const char* lightSet, const char* hierarchy,
                       bool fixedCamera)
    : m_cameraPosTarget(m_ZoomPosTo[0]), m_focalTarget(m_ZoomFocalTo[0]), m_fixedCamera(fixedCamera) {
    SetGraphicInfo(menu_graphic_id::kMenuPlayer);
    // 1. The first free target.
    for (int32_t slot = 0; slot < kSlots && m_slot < 0; ++slot)
        if (!ms_slotUsed[slot]) m_slot = slot;
    // Has to stop here, since m_slot is still negative and is used as an index next.
    if (m_slot < 0)
        FatalErrorf("Menu player: a third player while two are shown, on the screen \"%s\"", ScreenName().c_str());
    ms_slotUsed[m_slot] = true;
    ++ms_playersMade;
    m_target = ms_targets[m_slot];
    // The target now holds a plain pointer to this player, which the destructor takes back.
    if (m_target != nullptr) m_target->SetDrawCallback(&MenuPlayer::Render, this);

    // 2. The camera on the target.
    m_camera = std::make_unique<CameraGraphics>(nullptr, kTargetSize, kTargetSize, CameraGraphics::kDepth16);
    m_camera->SetNearFar(kNear, kFar);
    m_cameraPosition = m_ZoomPosTo[0];
    m_focal = m_ZoomFocalTo[0];
    m_camera->SetPosition(m_cameraPosition);
    m_camera->SetFocalLength(m_focal);
    m_camera->Update();

    // 3. Lights, skeleton, the menu pack once.
    m_lights = FindLightSet(lightSet);
    m_skeleton = MakeSkeleton(hierarchy, "Menu player");
    // Holds the addresses of the skeleton's fields, not their values, so the models follow a
    // change of matrix buffer. The skeleton must therefore outlive the models.
    m_joints = SkinJointStore{&m_skeleton->matrices, &m_skeleton->bufferIndex, &m_skeleton->jointCount};
    if (ms_pack == nullptr) LoadAnimationPack(kAnimationPack);

    // 4. The display graphic.
    char texture[32];
    // Slot 0 gives "menuplayer1.pim", the name of its target with the picture ending.
    std::snprintf(texture, sizeof texture, "menuplayer%d.pim", int(m_slot + 1));
    SetUpDisplay(m_display, m_store, kDummyLabels[m_slot], texture, position, width, height, *m_camera);
    // Fills the world and draw matrices, so that they are valid before the first draw.
    UpdateModel();
}

// Takes things down from user to used: extras hang on this skeleton, and models read it through
// m_joints, so both go before it. The callback is cleared so that the target cannot call a deleted
// player, and the slot is given free last.
MenuPlayer::~MenuPlayer() {
    for (MenuPlayerExtra* extra : m_extras) delete extra;
    m_extras.clear();
    RemoveAllMeshes();
    if (m_card != nullptr) m_card->Destroy();
    if (m_animation != nullptr) IAL0_Animation::Free(m_animation);
    if (m_skeleton != nullptr) m_skeleton->SetCard(nullptr);
    delete m_skeleton;
    if (m_target != nullptr) m_target->SetDrawCallback(nullptr, nullptr);
    ms_slotUsed[m_slot] = false;
}

void MenuPlayer::MakeSoftModel() {
    if (m_soft != nullptr) return;
    // The binding keeps the addresses of m_drawMatrix and m_joints, so the model sees each new
    // placement without being bound again. It also means that the player must not move in memory.
    m_softBinding = std::make_unique<SoftSkinBinding>(&m_drawMatrix, nullptr, m_lights, PaletteJoints(*m_skeleton),
                                                      &m_joints, InverseBind(*m_skeleton), 0);
    m_soft = std::make_unique<SoftSkinnedModel>(m_softBinding.get());
    DressModels();
}

void MenuPlayer::MakeHardModel() {
    // Made on first use; later meshes join the same model.
    if (m_hard != nullptr) return;
    m_hardBinding =
        std::make_unique<HardSkinBinding>(&m_drawMatrix, nullptr, m_lights, PaletteJoints(*m_skeleton), &m_joints);
    m_hard = std::make_unique<HardSkinnedModel>(m_hardBinding.get());
    DressModels();
}

// Applies the whole recorded list to whichever models exist. This lets materials be set before the
// first mesh, since each model is dressed when it is made.
void MenuPlayer::DressModels() {
    for (const auto& [type, texture] : m_materials) {
        if (m_hard != nullptr) m_hard->SetMaterial(type, DefaultShader(), texture, ModelManager::kFirst);
        if (m_soft != nullptr) m_soft->SetMaterial(type, DefaultShader(), texture, ModelManager::kFirst);
    }
}

void MenuPlayer::AddSoftMesh(const char* path) {
    MakeSoftModel();
    m_soft->AddMesh(path);
    // Sends the player back to waiting: Render skips the whole figure until UpdateModel finds no
    // file requests pending and initialises the models.
    m_initialised = 0;
}

void MenuPlayer::AddHardMesh(const char* path) {
    MakeHardModel();
    m_hard->AddMesh(path);
    m_initialised = 0;
}

// Each model points to its binding, so it is released first. The materials stay recorded and dress
// the models made for later meshes.
void MenuPlayer::RemoveAllMeshes() {
    m_hard.reset();
    m_hardBinding.reset();
    m_soft.reset();
    m_softBinding.reset();
}

// Keeps one entry per material type; setting a type again replaces its texture.
void MenuPlayer::SetMaterial(ModelManager::MaterialType type, Texture* texture) {
    bool found = false;
    for (auto& [t, tex] : m_materials)
        if (t == type) tex = texture, found = true;
    if (!found) m_materials.emplace_back(type, texture);
    DressModels();
}

// The player takes ownership and deletes the extra in its destructor. `bone` is a joint index of
// the player's skeleton.
void MenuPlayer::AddExtra(MenuPlayerExtra* extra, int32_t bone) {
    m_extras.push_back(extra);
    extra->m_lights = m_lights;
    // A model made earlier has the old lights in its binding; one made later reads m_lights.
    if (extra->m_binding != nullptr) extra->m_binding->lights = m_lights;
    extra->m_attachment->parent = m_skeleton;
    extra->m_attachment->parentJoint = bone;
    extra->m_skeleton->attachment = extra->m_attachment.get();
    extra->m_skeleton->attachedToJoint = 1;
}

// The old animation is let go first, so a false result leaves the figure without one. The order
// matters: the skeleton uses the card and the card plays the animation, so each is freed only
// after its user lets go.
bool MenuPlayer::SetUsingAnimation(eAnimations animation) {
    if (m_skeleton != nullptr) m_skeleton->SetCard(nullptr);
    if (m_card != nullptr) m_card->Destroy();
    m_card = nullptr;
    if (m_animation != nullptr) IAL0_Animation::Free(m_animation);
    m_animation = nullptr;
    // The range test guards the index into kAnimationNames; a value outside it serves to clear the
    // animation.
    if (animation < 0 || animation >= kAnimationCount || ms_pack == nullptr) return false;
    IAL0_Animation* clip = IAL0_Animation::Allocate();
    if (!AnimPack::LoadAnimationByName(*ms_pack, clip, kAnimationNames[animation])) {
        IAL0_Animation::Free(clip);
        return false;
    }
    m_animation = clip;
    m_card = AL0_QuatAnimationCard::Create(m_animation, 100.0f);
    m_skeleton->SetCard(m_card);
    return true;
}

// Adds degrees to the present rotation: 350 plus 20 is stored as 10, while exactly 360 is left as
// it is.
void MenuPlayer::RotateModel(Vector3 angles) {
    m_rotation.x = WrapTurns(m_rotation.x + angles.x);
    m_rotation.y = WrapTurns(m_rotation.y + angles.y);
    m_rotation.z = WrapTurns(m_rotation.z + angles.z);
}

void MenuPlayer::UpdateModel() {
    // 1. The models wait for every file request.
    m_justInitialised = false;
    if (m_initialised == 0 && FileSystem::RequestCount() == 0) {
        if (m_hard != nullptr) m_hard->Initialise();
        if (m_soft != nullptr) m_soft->Initialise();
        // Set even when there are no models, so a player that has only extras is drawn too.
        m_initialised = 1;
        m_justInitialised = true;
    }
    // 2. The animation a frame on.
    // Without the pose program (a build without the vector-unit library)
    // the figure keeps its bind pose.
    if (m_card != nullptr) {
        m_card->Advance(g_fAnimFrameTimeMs);
        m_skeleton->SetCard(gVu0SinglePrograms[0] != nullptr ? m_card : nullptr);
    }
    // 3. Placement: raised, turned about y then x, moved; drawn at a
    // hundredth of the skeleton's size.
    Matrix44 placement;
    // The height goes in before the turns and x and z after them, so a turn about x swings the
    // raised figure around the origin, while x and z shift the result unturned.
    placement.m[3][1] = m_modelPosition.y;
    placement = placement * Matrix44::RotY(m_rotation.y * kDegreesToRadians) *
                Matrix44::RotX(m_rotation.x * kDegreesToRadians);
    placement.m[3][0] += m_modelPosition.x;
    placement.m[3][2] += m_modelPosition.z;
    m_skeleton->worldMatrix = placement;
    // The scale is applied before the placement, so it shrinks the figure but not the distance it
    // is moved.
    m_drawMatrix = BaseMatrix() * placement;
    for (int c = 0; c < 3; ++c) {
        if (m_softBinding != nullptr) m_softBinding->position[c] = Axis(m_modelPosition, c);
        if (m_hardBinding != nullptr) m_hardBinding->position[c] = Axis(m_modelPosition, c);
    }
    // Needs the worldMatrix set above, and has to come before the extras, whose places are worked
    // out from these joints.
    if (IsAnimationLayerUp())
        m_skeleton->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, true);
    // 4. The extras on their bones.
    for (MenuPlayerExtra* extra : m_extras) extra->Update(m_justInitialised);
}

// Runs once per render of the target, not in UpdateModel. The turn it adds to m_rotation therefore
// reaches the drawn figure with the next UpdateModel.
void MenuPlayer::EaseCamera() {
    if (m_fixedCamera) {
        // A fixed camera is put back to level 0 on every render, whatever the zoom targets say;
        // the figure still turns.
        m_focal = m_ZoomFocalTo[0];
        m_cameraPosition = m_ZoomPosTo[0];
    } else {
        m_focal = EaseTowards(m_focal, m_focalTarget);
        for (int c = 0; c < 3; ++c) Axis(m_cameraPosition, c) = EaseTowards(Axis(m_cameraPosition, c), Axis(m_cameraPosTarget, c));
    }
    Vector3 step(0.0f, 0.0f, 0.0f, 0.0f);
    // Each axis takes the shorter way round, so a target across the 0/360 border does not cause
    // nearly a whole turn.
    for (int c = 0; c < 3; ++c) Axis(step, c) = ShortWay(Axis(m_targetRotation, c) - Axis(m_rotation, c)) / kEaseDivisor;
    // Only the turn about y counts, and once set the flag is not cleared here.
    if (std::fabs(step.y) <= kSettledStep && !m_settled) m_settled = true;
    RotateModel(step);
    m_camera->SetFocalLength(m_focal);
    m_camera->SetPosition(m_cameraPosition);
    m_camera->Update();
}

void MenuPlayer::Render(void* user, RenderedTexture& target, DrawList& list, int) {
    auto* player = static_cast<MenuPlayer*>(user);
    // Until the models are initialised nothing is queued, and the camera does not ease either.
    if (player->m_initialised == 0) return;
    player->RenderModels(target, list);
}

void MenuPlayer::RenderModels(RenderedTexture& target, DrawList& list) {
    MenuGraphic::mModelTexturesLoaded = true;
    EaseCamera();
    // Tested after EaseCamera, so the view goes on moving even when there are no batches to draw
    // with.
    if (ms_hard == nullptr || ms_soft == nullptr) return;
    ++m_renders;
    list.AddCameraMatrices(*m_camera);
    list.AddClipMatrices(*m_camera);
    AddFogParams(list);
    // The batches are shared, so they may still hold the models of the figure drawn before.
    ms_soft->Clear();
    ms_hard->Clear();
    if (m_soft != nullptr) ms_soft->AddModel(m_soft.get());
    if (m_hard != nullptr && m_hard->initialised) ms_hard->AddModel(m_hard.get());
    AddDithering(list, true);
    float position[4] = {m_modelPosition.x, m_modelPosition.y, m_modelPosition.z, 1.0f};
    // Extras join the hard batch before PrepareFrame, so that the batch prepares them together
    // with the body.
    for (MenuPlayerExtra* extra : m_extras) extra->AddTo(*ms_hard, position);
    ms_soft->PrepareFrame(*m_camera, list);
    ms_hard->PrepareFrame(*m_camera, list);
    // Saved before the passes below change the depth mode, because the same list goes on being
    // used after the figure.
    const uint32_t wasMasked = list.m_depthMasked;
    const uint64_t zbuf = list.m_zbuf, test = list.m_test;
    // Both batches are drawn with the depth buffer enabled first, and then both again with it
    // masked, so the second pass is tested against the complete figure.
    AddZBufferEnable(list, target.Target());
    ms_soft->Draw(*m_camera, list, nullptr, nullptr);
    ms_hard->Draw(*m_camera, list, nullptr, nullptr);
    AddZBufferMasked(list, target.Target());
    ms_soft->Draw(*m_camera, list, nullptr, nullptr);
    ms_hard->Draw(*m_camera, list, nullptr, nullptr);
    // The list's own depth mode and tests as they were.
    list.m_depthMasked = wasMasked;
    list.m_zbuf = zbuf;
    list.m_test = test;
    AddTest1Packet(list, test);
    AddDithering(list, false);
}

void MenuPlayer::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    // A hidden player asks for no redraw either.
    if (!HasFlag(kHidden)) DrawDisplay(m_target, m_display, m_parent, viewPort, list, textures);
}

// ---------------------------------------------------------------- extras

MenuPlayer::MenuPlayerExtra::MenuPlayerExtra(MenuPlayer* owner, const char* hierarchy)
    : m_owner(owner), m_attachment(std::make_unique<SkeletonAttachment>()) {
    m_skeleton = MakeSkeleton(hierarchy, "Menu player extra");
    m_joints = SkinJointStore{&m_skeleton->matrices, &m_skeleton->bufferIndex, &m_skeleton->jointCount};
    // These are provisional: AddExtra replaces them with the lights of the player it is added to.
    m_lights = owner != nullptr ? owner->m_lights : nullptr;
}

// The model goes before its binding, and the skeleton lets go of the attachment, which the extra
// owns separately, before it is deleted.
MenuPlayer::MenuPlayerExtra::~MenuPlayerExtra() {
    m_model.reset();
    m_binding.reset();
    if (m_skeleton != nullptr) m_skeleton->attachment = nullptr;
    delete m_skeleton;
}

void MenuPlayer::MenuPlayerExtra::MakeModel() {
    if (m_model != nullptr) return;
    m_binding = std::make_unique<HardSkinBinding>(&m_drawMatrix, nullptr, m_lights, PaletteJoints(*m_skeleton), &m_joints);
    m_model = std::make_unique<HardSkinnedModel>(m_binding.get());
}

void MenuPlayer::MenuPlayerExtra::AddHardMesh(const char* path) {
    MakeModel();
    m_model->AddMesh(path);
    // Makes the owner wait for the files again; its next initialisation then reaches this model
    // through Update.
    if (m_owner != nullptr) m_owner->m_initialised = 0;
}

void MenuPlayer::MenuPlayerExtra::SetMaterial(ModelManager::MaterialType type, Texture* texture) {
    // Extras keep no record of materials, so the model has to exist to receive one.
    MakeModel();
    m_model->SetMaterial(type, DefaultShader(), texture, ModelManager::kFirst);
}

void MenuPlayer::MenuPlayerExtra::Update(bool playerJustInitialised) {
    // Models that are already initialised are passed over, since the player initialises again
    // whenever a mesh is added.
    if (playerJustInitialised && m_model != nullptr && !m_model->initialised) m_model->Initialise();
    if (IsAnimationLayerUp()) {
        // With an identity root the extra has no offset of its own and sits exactly on the bone it
        // is attached to.
        m_skeleton->CurrentBuffer()[0].SetIdentity();
        m_skeleton->Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot | IAL0_AnimatedSkeleton::kWorldJoints, true);
    }
    // The bone's place comes out at the skeleton's size: pulled in towards
    // the player's position by the same hundredth as the body.
    Matrix44 world = m_skeleton->worldMatrix;
    // Read through the owner, so an extra that is updated must have one.
    const Vector3& p = m_owner->m_modelPosition;
    // With the player at height 10 and the bone at 160, the extra lands at 10 + 150 * 0.01 = 11.5.
    // Scaling the whole 160 would shrink the player's own position as well.
    for (int c = 0; c < 3; ++c) world.m[3][c] = Axis(p, c) + (world.m[3][c] - Axis(p, c)) * kBaseScale;
    m_drawMatrix = BaseMatrix() * world;
}

void MenuPlayer::MenuPlayerExtra::AddTo(HardSkinnedBatch& hard, const float position[4]) {
    // An extra still waiting for its model is left out, and the figure is drawn without it.
    if (m_model == nullptr || !m_model->initialised) return;
    for (int c = 0; c < 4; ++c) m_binding->position[c] = position[c];
    hard.AddModel(m_model.get());
}

// ---------------------------------------------------------------- rigid mesh

void MenuRenderRigidMesh::CreateRenderedTexture() {
    if (ms_target == nullptr) ms_target = MakeTarget(kTargetName);
}

void MenuRenderRigidMesh::DeleteRenderedTexture() {
    delete ms_target;
    ms_target = nullptr;
}

// The mesh and both matrices stay the caller's and are read at each render, so changing a matrix
// moves the mesh. They must stay valid as long as this graphic is drawn.
MenuRenderRigidMesh::MenuRenderRigidMesh(RigidMesh* mesh, NDCPoint position, float width, float height,
                                         const Matrix44* world, const Matrix44* local, const char* lightSet)
    : m_mesh(mesh), m_world(world), m_local(local) {
    SetGraphicInfo(menu_graphic_id::kMenuRenderRigidMesh);
    m_lights = FindLightSet(lightSet);
    // The class has a single target, and each new object takes over its callback.
    if (ms_target != nullptr) ms_target->SetDrawCallback(&MenuRenderRigidMesh::Render, this);
    m_camera = std::make_unique<CameraGraphics>(nullptr, MenuPlayer::kTargetSize, MenuPlayer::kTargetSize,
                                                CameraGraphics::kDepth16);
    m_camera->SetFocalLength(kFocal);
    m_camera->SetNearFar(kNear, kFar);
    m_camera->Update();
    SetUpDisplay(m_display, m_store, kDummyLabels[0], "MenuRigidMesh.pim", position, width, height, *m_camera);
}

MenuRenderRigidMesh::~MenuRenderRigidMesh() {
    if (ms_target != nullptr) ms_target->SetDrawCallback(nullptr, nullptr);
}

void MenuRenderRigidMesh::Render(void* user, RenderedTexture& target, DrawList& list, int) {
    auto* self = static_cast<MenuRenderRigidMesh*>(user);
    self->m_camera->Update();
    MenuGraphic::mModelTexturesLoaded = true;
    list.AddCameraMatrices(*self->m_camera);
    list.AddClipMatrices(*self->m_camera);
    AddFogParams(list);
    AddDithering(list, true);
    // Without a mesh only the camera, fog and dithering packets are added.
    if (self->m_mesh != nullptr) {
        MeshInstanceData data;
        data.owner = self;
        data.world = self->m_world;
        data.lightSpace = self->m_local;
        data.lights = self->m_lights;
        DrawRenderersTwoPass(*self->m_camera, list, nullptr, self->m_mesh->Renderers(), &data, target.Target());
    }
    AddDithering(list, false);
}

void MenuRenderRigidMesh::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    // Uses the class's target directly, and DrawDisplay copes with a null one by skipping the
    // redraw request.
    if (!HasFlag(kHidden)) DrawDisplay(ms_target, m_display, m_parent, viewPort, list, textures);
}
