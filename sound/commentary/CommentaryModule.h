#pragma once
// The match commentary's voice: the sound module that holds the current
// language's commentary bank (every phrase one after the other in one
// bank) and speaks one phrase at a time, a byte range of the bank, on a
// stream channel it keeps for the match. Once a frame, when silent, it asks
// the speech director for the next phrase. It follows the match through the
// sound events: at the match's start (code 5) it fills the director's name
// phrases from the two squads and connects the commentary's triggers, at
// its end (code 7) it lets them and its channel go.
//
// "/sound/CommentaryConfig.xml": `FADER` (value: the fader's name) and one
// `COMMENTARY` element a language folder (Language, PakFile, Name, Pitch,
// Attack, Release, Volume). The folder is "english" in game version 2,
// "arabic" in 8, "b" + the language's label in 3, else the label. The
// director's tables come from "/sound/<folder>Commentary.xml".
//
// `--trace commentary` prints each phrase started: "commentary: list 301
// phrase 4012 at frame 2790 (sound frame 2795)" (list 0 for a name).
#include <cstdint>
#include <memory>

#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"

class CommentaryTriggers;
class StreamChannel;
struct CommentaryPhrase;

namespace Sound {
struct Event;
struct LostStreamChannel;
}  // namespace Sound

class CommentaryBank : public SoundSample {
public:
    static constexpr int kDefaultPitch = 2048;
    static constexpr int kDefaultAttack = 12;
    static constexpr int kDefaultRelease = 5;
    static constexpr int kDefaultVolume = 15000;

    // Holds no slot until Load: the base only peeked one.
    CommentaryBank() {
        m_Envelope = SampleEnvelope::Plain(kDefaultPitch, kDefaultAttack, kDefaultRelease, kDefaultVolume);
        m_SlotId = -1;
    }
    ~CommentaryBank() override;

    // Reads the element, takes a slot and loads the named bank into it
    // (commands 9 and 31); keeps the size the driver reports.
    void Load(const XmlNode* element);
    // Frees the bank's slot (command 32).
    void Unload();

    bool IsLooping() const override { return false; }

    uint32_t GetBankSize() const { return m_BankSize; }

private:
    uint32_t m_BankSize = 0;
    bool m_Loaded = false;
};

class CommentaryModule : public SoundModule {
public:
    static constexpr const char* kModuleName = "COMMENTARY_MODULE";
    static constexpr const char* kDocument = "/sound/CommentaryConfig.xml";
    static constexpr const char* kSoundDirectory = "/sound/";

    explicit CommentaryModule(const char* document = kDocument);
    ~CommentaryModule() override;

    static CommentaryModule* GetInstance() { return ms_instance; }

    // Connects the module's two handlers and configures it.
    void Init() override;
    // Reads the configuration, loads the bank and the director's tables.
    void Configure() override;

    void PlaySpeech(const CommentaryPhrase& phrase);
    bool IsSpeaking() const;
    void StopSpeech();
    void SetPan(float x, float y);

    // The language folder of a game version and language label.
    static void FolderName(int gameVersion, const char* label, char* out, int outBytes);

    CommentaryBank& GetBank() { return m_Bank; }
    StreamChannel* GetChannelRecord() const { return m_ChannelRecord; }
    int GetChannel() const { return m_Channel; }
    int GetFader() const { return m_Fader; }
    const Sound::Pan& GetLevels() const { return m_Levels; }
    CommentaryTriggers* GetTriggers() const { return m_Triggers.get(); }
    // Tests: the handlers, as the event manager calls them.
    void OnSoundEvent(const Sound::Event& event);
    void OnLostStreamChannel(const Sound::LostStreamChannel& lost);
    void Disconnect();

private:
    void RequestChannel();
    void StartMatch();
    void EndMatch();

    char m_Document[64] = {};
    CommentaryBank m_Bank;
    Sound::Pan m_Levels = {1.0f, 1.0f, 0.0f, 0.0f};
    StreamChannel* m_ChannelRecord = nullptr;
    int m_Channel = -1;
    int m_Fader = -1;
    int m_Pitch = -1;
    bool m_Connected = false;
    std::unique_ptr<CommentaryTriggers> m_Triggers;

    static inline CommentaryModule* ms_instance = nullptr;
};
