#pragma once
// 3D objects in menus: a footballer the screens dress, pose, animate, turn
// and zoom (MenuPlayer), and one rigid mesh (MenuRenderRigidMesh). Each is
// drawn by its own camera into an off-screen render target while the frame
// is drawn, and the menu shows the target's texture through a soft bitmap
// placed like any other graphic. At most two players exist at a time, one
// for each of the two player targets; the front-end program makes the
// targets when it starts and deletes them when it ends.
//
// Units: the model is drawn at a hundredth of its skeleton's size (skeleton
// units of 1/10000 m become centimetres) while its placement keeps
// centimetres; the camera stands at the origin looking along -z.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "core/Vector3.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuGraphic.h"
#include "menu/graphics/MenuSoftBitmap.h"
#include "render/HardSkinned.h"
#include "render/SkinnedMaterials.h"
#include "render/SoftSkinned.h"

class AnimPack;
class CameraGraphics;
class HardSkinnedBatch;
class IAL0_AnimatedSkeleton;
class IAL0_Animation;
class IAL0_FrameCard;
class LightSet;
class RenderedTexture;
class RigidMesh;
class Shader;
class SoftSkinnedBatch;
class Texture;
struct SkeletonAttachment;

class MenuPlayer : public MenuGraphic {
public:
    enum eAnimations : int32_t { kIdle = 0, kPose = 1, kAnimationCount = 2 };
    static constexpr const char* kAnimationNames[kAnimationCount] = {"0012", "0500"};
    static constexpr const char* kAnimationPack = "animation/menu.taf";
    static constexpr const char* kDefaultSkeleton = "animation/PLAYER01_SKEL.hir";
    static constexpr const char* kDefaultLightSet = "DefaultLightSet";
    static constexpr const char* kDefaultShaderName = "MenuPlayerShader";
    static constexpr const char* kSemiTransShaderName = "MenuPlayerSemiTrans";
    static constexpr int32_t kSlots = 2;
    static constexpr uint32_t kTargetSize = 256;
    static constexpr int32_t kClearColourEntry = 9;
    static constexpr float kNear = 30.0f, kFar = 600.0f;
    static constexpr float kBaseScale = 0.01f;
    // One sixth of the remaining distance a frame; a turn step this small
    // (degrees) about y counts as settled.
    static constexpr float kEaseDivisor = 6.0f;
    static constexpr float kSettledStep = 1e-5f;
    static constexpr float kFocalSnap = 0.001f;
    static constexpr int32_t kZoomLevels = 9, kHeadZoomLevels = 2;
    static const float m_ZoomFocalTo[kZoomLevels];
    static const Vector3 m_ZoomPosTo[kZoomLevels];
    static const float m_ZoomHeadFocalTo[kHeadZoomLevels];
    static const Vector3 m_ZoomHeadPosTo[kHeadZoomLevels];
    // The 4 x 4 dither matrix rows the figure is drawn with.
    static constexpr int8_t kDither[4][4] = {{-4, 2, -3, 3}, {0, -2, 1, -1}, {-3, 3, -4, 2}, {1, -1, 0, -2}};

    // An extra skinned part drawn with the player (a held object, a second
    // garment), on its own skeleton tied to a bone of the player's.
    class MenuPlayerExtra {
    public:
        MenuPlayerExtra(MenuPlayer* owner, const char* hierarchy);
        ~MenuPlayerExtra();
        MenuPlayerExtra(const MenuPlayerExtra&) = delete;
        MenuPlayerExtra& operator=(const MenuPlayerExtra&) = delete;

        void AddHardMesh(const char* path);
        void SetMaterial(ModelManager::MaterialType type, Texture* texture);

        HardSkinnedModel* Model() const { return m_model.get(); }
        IAL0_AnimatedSkeleton* Skeleton() const { return m_skeleton; }

    private:
        friend class MenuPlayer;
        void MakeModel();
        void Update(bool playerJustInitialised);
        void AddTo(HardSkinnedBatch& hard, const float position[4]);

        MenuPlayer* m_owner;
        IAL0_AnimatedSkeleton* m_skeleton = nullptr;
        std::unique_ptr<SkeletonAttachment> m_attachment;
        SkinJointStore m_joints{};
        Matrix44 m_drawMatrix;
        std::unique_ptr<HardSkinBinding> m_binding;
        std::unique_ptr<HardSkinnedModel> m_model;
        const LightSet* m_lights = nullptr;
    };

    // The two player targets "menuplayer1" and "menuplayer2", 256 x 256,
    // 16-bit with depth, cleared in standard colour 9, registered with the
    // texture manager; and their deletion.
    static void CreateRenderedTextures();
    static void DeleteRenderedTextures();
    static RenderedTexture* GetRenderedTexture(int32_t slot);
    // The two shaders by name; a set without them draws with a plain opaque
    // shader (said once).
    static void SetUpShaders();
    // The front end's model renderers, which every player's render fills
    // and draws; null: nothing is drawn.
    static void SetModelRenderers(HardSkinnedBatch* hard, SoftSkinnedBatch* soft);
    static int32_t PlayersMade() { return ms_playersMade; }
    static bool SlotInUse(int32_t slot) { return slot >= 0 && slot < kSlots && ms_slotUsed[slot]; }
    // The animation pack players take their animations from, loaded by the
    // first player when none is (the menu pack); false when it does not
    // read. Freed with ReleaseAnimationPack (the front end's end).
    static bool LoadAnimationPack(const char* path);
    static void ReleaseAnimationPack();
    // The targets' render callback: nothing until the player's models are
    // initialised.
    static void Render(void* user, RenderedTexture& target, DrawList& list, int path);

    // Null names mean the defaults. A third player while two exist has no
    // target: the program stops naming the screen.
    MenuPlayer(NDCPoint position, float width, float height, const char* lightSet, const char* hierarchy,
               bool fixedCamera);
    ~MenuPlayer() override;

    void AddSoftMesh(const char* path);
    void AddHardMesh(const char* path);
    void RemoveAllMeshes();
    // The texture the meshes' parts of a material type are drawn in (with
    // the player shader); types without one are not drawn.
    void SetMaterial(ModelManager::MaterialType type, Texture* texture);
    void AddExtra(MenuPlayerExtra* extra, int32_t bone);
    bool SetUsingAnimation(eAnimations animation);
    // Adds the angles (degrees); each is kept within -360..360 by whole
    // turns, its sign kept.
    void RotateModel(Vector3 angles);
    void UpdateModel();
    // The camera's easing towards its targets and the turn towards the
    // target rotation: one step, run at the start of every render.
    void EaseCamera();

    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;

    int32_t Slot() const { return m_slot; }
    bool IsInitialised() const { return m_initialised != 0; }
    bool IsSettled() const { return m_settled; }
    // Renders of the figure into its target so far.
    uint32_t RenderCount() const { return m_renders; }
    void ClearSettled() { m_settled = false; }
    bool HasAnimation() const { return m_animation != nullptr; }
    IAL0_FrameCard* Card() const { return m_card; }
    IAL0_AnimatedSkeleton* Skeleton() const { return m_skeleton; }
    const CameraGraphics& Camera() const { return *m_camera; }
    MenuSoftBitmap& Display() { return m_display; }
    HardSkinnedModel* HardModel() const { return m_hard.get(); }
    SoftSkinnedModel* SoftModel() const { return m_soft.get(); }
    const Matrix44& DrawMatrix() const { return m_drawMatrix; }

    Vector3 m_modelPosition{0.0f, -87.0f, -280.0f, 1.0f};
    Vector3 m_rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_targetRotation{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_cameraPosTarget;
    float m_focalTarget;

private:
    void RenderModels(RenderedTexture& target, DrawList& list);
    void MakeHardModel();
    void MakeSoftModel();
    void DressModels();

    std::vector<MenuPlayerExtra*> m_extras;
    const LightSet* m_lights = nullptr;
    IAL0_AnimatedSkeleton* m_skeleton = nullptr;
    SkinJointStore m_joints{};
    Matrix44 m_drawMatrix;
    std::unique_ptr<SoftSkinBinding> m_softBinding;
    std::unique_ptr<SoftSkinnedModel> m_soft;
    std::unique_ptr<HardSkinBinding> m_hardBinding;
    std::unique_ptr<HardSkinnedModel> m_hard;
    std::vector<std::pair<ModelManager::MaterialType, Texture*>> m_materials;
    std::unique_ptr<CameraGraphics> m_camera;
    float m_focal = 3.5f;
    Vector3 m_cameraPosition;
    int32_t m_initialised = 1;
    bool m_fixedCamera;
    bool m_settled = true;
    bool m_justInitialised = false;
    IAL0_Animation* m_animation = nullptr;
    IAL0_FrameCard* m_card = nullptr;
    int32_t m_slot = -1;
    uint32_t m_renders = 0;
    RenderedTexture* m_target = nullptr;
    MenuSoftBitmap m_display;
    BitMapStore m_store;

    static RenderedTexture* ms_targets[kSlots];
    static bool ms_slotUsed[kSlots];
    static int32_t ms_playersMade;
    static AnimPack* ms_pack;
    static HardSkinnedBatch* ms_hard;
    static SoftSkinnedBatch* ms_soft;

public:
    static Shader* ms_pDefaultShader;
    static Shader* ms_pSemiTransShader;
};

// One rigid mesh drawn by its own camera into the target "MenuRigidMesh".
class MenuRenderRigidMesh : public MenuGraphic {
public:
    static constexpr const char* kTargetName = "MenuRigidMesh";
    static constexpr float kFocal = 3.5f, kNear = 1.0f, kFar = 65330.0f;

    static void CreateRenderedTexture();
    static void DeleteRenderedTexture();
    static RenderedTexture* GetRenderedTexture() { return ms_target; }

    // The matrices are kept by pointer: the caller keeps them alive and may
    // change them between frames. A null light set name means the default.
    MenuRenderRigidMesh(RigidMesh* mesh, NDCPoint position, float width, float height, const Matrix44* world,
                        const Matrix44* local, const char* lightSet);
    ~MenuRenderRigidMesh() override;

    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;

    const CameraGraphics& Camera() const { return *m_camera; }
    MenuSoftBitmap& Display() { return m_display; }

private:
    static void Render(void* user, RenderedTexture& target, DrawList& list, int path);

    RigidMesh* m_mesh;
    const Matrix44* m_world;
    const Matrix44* m_local;
    const LightSet* m_lights = nullptr;
    std::unique_ptr<CameraGraphics> m_camera;
    MenuSoftBitmap m_display;
    BitMapStore m_store;

    static RenderedTexture* ms_target;
};

// The register values of the figures' dithering: DIMX from the matrix rows
// (three-bit entries, a row to each 16 bits) and DTHE on or off.
uint64_t MenuDitherMatrix();
