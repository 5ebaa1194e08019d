#pragma once
// The sound modules and their samples: the base of every module, the base of
// every sample record with the sample slot-id map, the one module list that
// starts the driver and sends its commands once a frame, and the start-up
// step that creates it all.
#include <cstddef>
#include <cstdint>
#include <vector>

class XmlNode;

namespace Sound {
struct Event;
}

// A self-contained player of one kind of sound; it learns what to do only
// from sound events. Modules live until the program ends.
class SoundModule {
public:
    static constexpr int kNameBytes = 32;

    // The name under which the stream policy knows the module ("" for none);
    // cut to 31 characters.
    explicit SoundModule(const char* name = "");
    virtual ~SoundModule() = default;
    // Connects the module's event handlers (most call Configure first).
    virtual void Init() = 0;
    // Reads the module's configuration document.
    virtual void Configure() = 0;

    const char* GetName() const { return m_Name; }

protected:
    char m_Name[kNameBytes] = {};
};

// A sample's pitch, envelope (attack and release) and volume, each with its
// random spread: a value as played is the value plus a uniform draw in
// [0, spread) when the spread is 1 or more.
struct SampleEnvelope {
    int32_t pitch = 0;
    int16_t pitchRand = 0;
    uint8_t attack = 0, attackRand = 0, release = 0, releaseRand = 0;
    int16_t volume = 0, volRand = 0;

    // Fixed values, no spreads.
    static constexpr SampleEnvelope Plain(int pitch, int attack, int release, int volume) {
        return SampleEnvelope{pitch, 0, static_cast<uint8_t>(attack), 0, static_cast<uint8_t>(release), 0,
                              static_cast<int16_t>(volume), 0};
    }
    // Reads `Pitch`, `PitchRand`, `Attack`, `AttackRand`, `Release`,
    // `ReleaseRand`, `Volume` and `VolRand` over the values held (an absent
    // attribute, or -1, keeps its value): a record copied from a DEFAULT
    // sample and then read is that sample overridden.
    void Read(const XmlNode* element);
};

// The base of every sample record. A record read from a `Sample` element
// takes its pack, size and offset from it and a peeked slot id when the
// pack is known (else -1: its player skips it). Construction only peeks:
// what loads something into the driver's slot takes the id itself.
class SoundSample {
public:
    static constexpr int kSlotIds = 65536;
    static constexpr int kNoSlotId = 65535;  // read as -1

    // Peeks a slot id, whatever the pack.
    SoundSample();
    // Reads `MiniPak`, `Size` and `Offset`.
    explicit SoundSample(const XmlNode* element);
    virtual ~SoundSample() = default;

    // Pitch, attack, release and volume, each asked once (so each with fresh
    // variation); answers the slot id.
    virtual int GetParameters(int* pitch, int* attack, int* release, int* volume);
    virtual float GetRate() const { return m_Rate; }
    // The envelope's values, each with a fresh draw of its spread.
    virtual int GetPitch() const { return Vary(m_Envelope.pitch, m_Envelope.pitchRand); }
    virtual int GetAttack() const { return Vary(m_Envelope.attack, m_Envelope.attackRand); }
    virtual int GetRelease() const { return Vary(m_Envelope.release, m_Envelope.releaseRand); }
    virtual int GetVolume() const { return Vary(m_Envelope.volume, m_Envelope.volRand); }
    virtual bool IsLooping() const = 0;
    // The sample's data rate in bytes a second: pitch x 6.15, truncated.
    virtual int GetDuration() const;
    virtual int GetLoopCount() const { return 1; }

    const SampleEnvelope& GetEnvelope() const { return m_Envelope; }
    int GetSlotId() const { return m_SlotId; }
    int GetPackId() const { return m_PackId; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetOffset() const { return m_Offset; }

    // The named attribute's integer, or `fallback` when it is absent or -1;
    // kept as 16 bits.
    static int ReadIntAttribute(const XmlNode* node, const char* name, int fallback);
    // The variation rule: `value` when `variation` is below 1, else value
    // plus a uniform integer in [0, variation).
    static int Vary(int value, int variation);

    // The slot-id map: from the mark upward the first free id in 0..65534,
    // which becomes the mark; kNoSlotId when none is free. Not taken.
    static int PeekFreeSlotId();
    static void TakeSlotId(int id);
    static void FreeSlotId(int id);
    static bool IsSlotIdTaken(int id);
    static int GetSlotIdMark() { return ms_mark; }
    static void ClearSlotIds();
    // Whether the sample-pack manager knows the pack.
    static bool KnowsPack(int packId);

protected:
    float m_Rate = 0.0f;
    int16_t m_SlotId = -1;
    uint8_t m_PackId = 0;
    SampleEnvelope m_Envelope;
    uint32_t m_Size = 0;
    uint32_t m_Offset = 0;

private:
    static inline uint8_t ms_taken[kSlotIds / 8] = {};
    static inline uint16_t ms_mark = 0;
};

// What the rest of sound asks of the sample-pack manager
// (sound/modules/MiniPakManager.h), which sets itself here when created.
class SamplePacks {
public:
    virtual ~SamplePacks() = default;
    // Null until the manager exists.
    static SamplePacks* Instance() { return ms_instance; }

    // The driver slot of a loaded pack, -1 when no loaded pack has the id.
    virtual int SlotOf(int packId) const = 0;
    // The front end's bank set out, the match's in (codes 11 and 12 on the
    // way), and back.
    virtual void EnterMatch() = 0;
    virtual void LeaveMatch() = 0;

protected:
    static inline SamplePacks* ms_instance = nullptr;
};

// The one list of modules; it owns the driver's start and the frame's send.
class SoundModuleList {
public:
    static constexpr const char* kRackDocument = "/sound/SoundRackConfig.xml";

    static SoundModuleList& Instance();

    const char* GetName() const { return kRackDocument; }
    // Appends the module and runs its Init.
    void Add(SoundModule* module);
    // Binds the driver, queues its initialisation (7), sends twice blocking,
    // creates the stream policy, reads the rack document into the fader set
    // and connects the list's handler.
    void Start();
    int GetCount() const { return static_cast<int>(m_Modules.size()); }
    SoundModule* At(int index) const { return m_Modules[static_cast<size_t>(index)]; }
    // The last frame send's result (-1 when the driver stayed busy).
    int GetLastSend() const { return m_LastSend; }
    bool IsStarted() const { return m_Started; }

    // Tests: no modules, not started, the handler disconnected.
    void ResetForTests();

private:
    void OnSoundEvent(const Sound::Event& event);

    std::vector<SoundModule*> m_Modules;
    int m_LastSend = 0;
    bool m_Started = false;
};

namespace Sound {

// The start-up step: the facade, output mode 2, a clear slot-id map, the
// modules and the module list's start.
void InitModules();

}  // namespace Sound
