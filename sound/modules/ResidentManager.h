#pragma once
// Resident sounds: samples copied once into sound memory (a resident pack's
// upload) and played from there on the resident voices 9..47. A record
// (ResidentSample) reads its pitch, envelope and volume, with variations,
// from a `Sample` element; a set of records (ResidentSampleSet) is played as
// one sound, a random record each time; ResidentManager plays a set and
// stops every resident voice.
#include <cstdint>
#include <vector>

#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"

class XmlNode;

class ResidentSample : public SoundSample {
public:
    static constexpr int kDefaultPitch = 1881, kDefaultAttack = 4, kDefaultRelease = 16, kDefaultVolume = 12288;

    // Built-in defaults, no sample.
    ResidentSample();
    // Reads `element` over `defaults` (the DEFAULT record, or null for the
    // built-in ones). A record whose pack is loaded but too small for it
    // stops the program (code 14 first) naming the sample.
    ResidentSample(const XmlNode* element, const ResidentSample* defaults);
    ~ResidentSample() override;

    bool IsLooping() const override { return false; }
    // The driver no longer holds the sample (it was initialised again and
    // the slot map cleared): going, it frees nothing.
    void Forget() { m_Defined = false; }

private:
    bool m_Defined = false;  // command 28 sent: the destructor frees the slot
};

class ResidentSampleSet {
public:
    ResidentSampleSet() = default;
    virtual ~ResidentSampleSet();
    ResidentSampleSet(const ResidentSampleSet&) = delete;
    ResidentSampleSet& operator=(const ResidentSampleSet&) = delete;

    // One record a `Sample` child of `element` (the driver's buffer sent,
    // blocking, before and after).
    void Read(const XmlNode* element, const ResidentSample* defaults);
    void Clear();
    // Clear() for samples the driver no longer holds (ResidentSample::Forget).
    void Forget();
    // The first record of a set of fewer than two (no random number drawn),
    // else a uniformly random one.
    virtual ResidentSample* Pick();
    ResidentSample* Get(int i) const;
    int GetCount() const { return static_cast<int>(m_Samples.size()); }

protected:
    std::vector<ResidentSample*> m_Samples;
    int m_Last = -1;
};

class ResidentManager : public SoundModule {
public:
    static constexpr int kFirstVoice = 9, kLastVoice = 47;

    ResidentManager();
    ~ResidentManager() override;
    static ResidentManager* Instance() { return ms_instance; }

    void Init() override { Configure(); }
    void Configure() override {}

    // Plays a record of `set` on `voice`: levels = volume x pan x fader
    // level, the volume asked once a side. Nothing in output mode 0; -1 for
    // a record without a slot.
    int Play(ResidentSampleSet& set, int voice, const Sound::Pan& pan, int faderIndex);
    void StopAll();

private:
    static inline ResidentManager* ms_instance = nullptr;
};
