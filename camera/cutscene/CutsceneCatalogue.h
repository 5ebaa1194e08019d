#pragma once
// The cut-scene catalogue: which clips exist ("/cutscene/scenes.xml") and
// the scripts of every cut-scene type that choose among them
// ("/cutscene/scripts.xml"). A request chooses one script of the type, a
// number of its scene groups and one playable clip of each, preferring what
// this match has played least, and queues every part file of the chosen
// clips. Read once per match; the play counts last as long as it does.
#include <cstdint>
#include <memory>
#include <vector>

class CutsceneWorld;
class XmlNode;

// One node of the choice tree: a type, a script, a scene group or a clip.
class CutsceneChoiceNode {
public:
    virtual ~CutsceneChoiceNode() = default;
    virtual void UpdateAvailability() { available = 1; }

    // Selects up to n children: the available "always" ones, and a draw
    // among the rest weighted to those played least.
    void ChooseChildren(int32_t n);
    // The first (next) selected child, counted as played; null after the last.
    CutsceneChoiceNode* FirstSelected();
    CutsceneChoiceNode* NextSelected();

    uint16_t playCount = 0;
    uint16_t weight = 0;
    uint8_t selected = 0;
    uint8_t always = 0;
    uint8_t available = 0;
    uint8_t exclusionGroup = 0;
    std::vector<CutsceneChoiceNode*> children;

private:
    size_t m_cursor = 0;
};

// The situation a scene group's choice mode describes for its clips.
struct CutsceneSituation {
    uint8_t subsA = 0;
    uint8_t subsB = 0;
    uint8_t special = 0;
    uint8_t benchPosition = 0;
    uint8_t zone = 15;
};

class CutsceneClip : public CutsceneChoiceNode {
public:
    static constexpr int32_t kRoles = 10;
    static constexpr uint8_t kNoRole = 255;
    static constexpr uint32_t kAnyZone = 15;

    void UpdateAvailability() override { available = always || playable; }
    // Whether the clip may play in the situation: its people loaded, its
    // bench side, zone and substitutions matching.
    void Evaluate(const CutsceneWorld& world, const CutsceneSituation& situation, int32_t mode, int32_t choice);
    int32_t Zone() const { return int32_t(flags & 0xF); }
    int32_t Anthem() const { return int32_t((flags >> 8) & 3); }
    bool HidesCornerFlags() const { return (flags >> 10) & 1; }
    int32_t DepthOfField() const { return int32_t((flags >> 12) & 7); }

    uint8_t subsA = 0;
    uint8_t subsB = 0;
    uint8_t special = 0;
    uint8_t benchPosition = 0;
    uint32_t flags = 0;
    std::unique_ptr<char[]> name;
    int8_t set = 0;
    int8_t partCount = 0;
    uint8_t playable = 0;
    uint8_t roles[kRoles] = {kNoRole, kNoRole, kNoRole, kNoRole, kNoRole, kNoRole, kNoRole, kNoRole, kNoRole, kNoRole};
};

class CutsceneSceneGroup : public CutsceneChoiceNode {
public:
    enum Mode : int32_t { kTrackedRandom = 0, kSubstitution = 1, kBench = 2, kZone = 3 };
    void UpdateAvailability() override { available = always || anyClipPlayable; }
    void Evaluate(const CutsceneWorld& world, int32_t featuredSide, int32_t goalZone);

    int32_t mode = kTrackedRandom;
    int32_t bench = -1;
    int32_t featuredChoice = -1;
    uint8_t anyClipPlayable = 0;
};

class CutsceneScript : public CutsceneChoiceNode {
public:
    static constexpr uint8_t kUnset = 255;
    uint8_t numToPlay = 0;
    uint8_t leastToPlay = kUnset;
    uint8_t mostToPlay = kUnset;
};

class CutsceneTypeEntry : public CutsceneChoiceNode {
public:
    std::vector<std::unique_ptr<CutsceneScript>> scripts;
    int32_t type = 0;
};

// Where a chosen clip's parts go (the cut-scene manager).
class CutscenePartSink {
public:
    virtual ~CutscenePartSink() = default;
    virtual void QueueClipPart(const char* path, int32_t part, CutsceneClip* clip, int32_t choice) = 0;
};

class CutsceneCatalogue {
public:
    static constexpr int32_t kTypeCount = 43;
    // Part file paths are built in 128 bytes and kept by the part in 72.
    static constexpr int32_t kPathBytes = 128;
    static constexpr int32_t kKeptPathBytes = 72;

    explicit CutsceneCatalogue(const CutsceneWorld& world);
    ~CutsceneCatalogue();
    CutsceneCatalogue(const CutsceneCatalogue&) = delete;
    CutsceneCatalogue& operator=(const CutsceneCatalogue&) = delete;

    // Reads both documents, the clips first (a missing file stops the
    // program naming it).
    void Load(const char* scriptsPath, const char* scenesPath);
    void LoadDocuments(const XmlNode* scriptsRoot, const XmlNode* scenesRoot);

    // Chooses the clips of a type and queues their parts; the number of
    // clips queued.
    int32_t QueueType(int32_t type, CutscenePartSink& sink, int32_t featuredSide, int32_t goalZone);
    // The first clip of that name (without regard to case) and set, or null.
    CutsceneClip* FindClip(const char* name, int32_t set) const;

    // The part file of a clip: "resources/cutscenes/DIR/NAME_SET_PART.pcl".
    // False when it does not fit.
    static bool PartPath(const char* directory, const CutsceneClip& clip, int32_t part, char* out, size_t size);
    // The video-mode directory by the frame-rate setting: "PAL" (2),
    // "NTSC" (3), else none.
    static const char* VideoModeDirectory(int32_t frameRateSetting);
    void SetVideoModeDirectory(const char* directory) { m_directory = directory; }

    static const char* TypeName(int32_t type);
    // -1 for a name outside the table.
    static int32_t FindType(const char* name);

    CutsceneTypeEntry& Entry(int32_t type) { return m_entries[size_t(type)]; }
    int32_t ClipCount() const { return int32_t(m_clips.size()); }
    CutsceneClip& Clip(int32_t i) { return *m_clips[size_t(i)]; }
    // Clips a scripts' "SCENE" named that were not found.
    int32_t MissingScenes() const { return m_missingScenes; }

private:
    bool IsAvailable(const XmlNode& element) const;
    void ReadClips(const XmlNode* root);
    void ReadScripts(const XmlNode* root);

    const CutsceneWorld& m_world;
    CutsceneTypeEntry m_entries[kTypeCount];
    std::vector<std::unique_ptr<CutsceneClip>> m_clips;
    std::vector<std::unique_ptr<CutsceneSceneGroup>> m_groups;
    const char* m_directory = "PAL";
    int32_t m_missingScenes = 0;
};
