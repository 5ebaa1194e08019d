#pragma once
// The command layer to the sound driver on the I/O processor: the frame's
// commands are collected into one 2,048-byte buffer of 16-bit words (word 0
// the command count, then each command's code, argument count and
// arguments), sent by one remote call, and the driver's reply is decoded
// into the 48-entry voice table and a few status values.
//
// The remote call goes through a SoundDriverLink, so the layer runs against
// the host driver in the game and against a scripted driver in tests. Calls
// complete before they return and the reply decoder runs on the calling
// thread, so nothing here needs a lock.
#include <cstdint>

#include "platform/Iop.h"

class SoundDriverLink {
public:
    virtual ~SoundDriverLink() = default;
    // Binds the client to the driver's server 0x12345; false when the bind
    // call fails.
    virtual bool Bind() = 0;
    // Whether the previous call is still running.
    virtual bool Busy() = 0;
    // One call of function 0: the 2,048-byte command buffer in, the 2,048-byte
    // reply out. False when the call could not be made.
    virtual bool Call(const uint8_t* send, uint8_t* receive, int mode) = 0;
};

// The link in the game: the SDK's remote calls to the host driver's server
// (platform/SoundDriverHost.h).
class IopSoundLink : public SoundDriverLink {
public:
    bool Bind() override;
    bool Busy() override;
    bool Call(const uint8_t* send, uint8_t* receive, int mode) override;

private:
    SifRpcClient m_Client;
};

class SoundDriver {
public:
    static constexpr int kBufferWords = 1024;
    static constexpr int kBufferBytes = 2048;
    static constexpr int kVoices = 48;
    static constexpr int kMaxStreamVoices = 47;

    struct Voice {
        int8_t state = 0;  // 0 free, 1 playing, 2 start asked, 3 stop asked, 4 stop asked and still reported
        uint8_t value8 = 0;
        uint8_t owner = 0;
        uint8_t hold = 0;
        uint8_t twoBit = 0;
        int8_t groupState = 0;
        uint16_t value16 = 0;
        uint32_t value32a = 0, value16b = 0, value32b = 0, value32c = 0, lastValue = 0, statusWord = 0;
        int8_t linked = -1;
        int16_t left = 0, right = 0;
        uint32_t bus = 0;  // high half: bus 1..4, 0 none
    };
    struct BankStatus {
        uint32_t word = 0;
        uint32_t lastBankSize = 0;
        uint8_t value8 = 0;
        uint32_t value24 = 0;
    };

    explicit SoundDriver(SoundDriverLink* link) : m_Link(link) {}

    // The game's one driver, over IopSoundLink.
    static SoundDriver& Instance();

    // Clears the voice table, sets the eight bus levels to 4096 and binds.
    // -1 when the bind call fails.
    int Bind();

    // Builder.
    void BeginCommand(int code);
    void EndCommand();
    void PushWord(int value);
    void PushLong(uint32_t value);
    void PushText(const char* text);

    // Sends the buffer (mode 0 waits for the reply, 1 does not; both complete
    // here). The words used, or -1 when the driver stayed busy.
    int SendCommands(int mode);

    // Commands; -5 for a voice out of range (-2 for a linked stop without a
    // link), else 0 (PlayStream: the voice).
    int PlayResident(int slot, int voice, int left, int right, int pitch, int attackRelease);
    int PlayStream(int source, int channel, int left, int right, int pitch, int mode, int attackRelease);
    int SetVoiceLevels(int voice, int left, int right);
    int SetVoicePitch(int voice, int pitch);
    int StopVoice(int voice);
    int StopStream(int voice);
    int SetStreamVoiceCount(int count);
    void EndFrame(int eventId);
    void Init();
    void LoadBank(int slot, int kind, uint32_t word, const char* fileName);
    void FreeBank(int slot);
    void SetupStreams(int first, int second, int third);
    void SetStreamBuffer(int voice, uint32_t address, uint32_t size);
    void SetUploadAddress(uint32_t address);
    void DefineSample(int slot, uint32_t address);
    void FreeSample(int slot);
    void SetStreamSource(int slot, uint32_t offset, uint32_t size);
    void BeginUpload();
    void AddToCode(int value, int count);
    void RequestCode();
    void ResetCode();

    // The reply decoder (the completion routine of every call).
    void DecodeReply(const uint8_t* reply);

    const Voice& GetVoice(int v) const { return m_Voices[v]; }
    BankStatus GetBankStatus() const { return m_Bank; }
    int32_t GetEventId() const { return m_EventId; }
    bool IsCodeReady() const { return m_CodeReady; }
    uint32_t GetCode() const { return m_CodeValue; }
    // The accumulator's value, clearing it and the ready flag.
    uint32_t TakeCode();
    int GetStreamVoiceCount() const { return m_StreamVoices; }
    int GetWritePosition() const { return m_Pos; }
    int GetCommandCount() const { return m_Count; }
    bool IsDropping() const { return m_Drop; }
    const uint8_t* GetSendBuffer() const { return m_Send; }
    // Tests: the bus levels that scale the voices on a bus (1..4).
    void SetBusLevels(int bus, int left, int right);

private:
    void Word(int index, int value);
    void TraceSend(int mode) const;
    void ScaleLevels(int voice, int left, int right, int* outLeft, int* outRight);
    int ScaleLevel(int bus, int side, int v) const;

    SoundDriverLink* m_Link;
    uint8_t m_Send[kBufferBytes] = {};
    uint8_t m_Receive[kBufferBytes] = {};
    uint16_t m_Stage[kBufferWords] = {};
    int m_Pos = 0;
    int m_Count = 0;
    int m_Code = -1;
    int m_Staged = 0;
    bool m_Drop = false;
    bool m_Ended = false;
    Voice m_Voices[kVoices];
    int16_t m_BusLeft[4] = {4096, 4096, 4096, 4096};
    int16_t m_BusRight[4] = {4096, 4096, 4096, 4096};
    bool m_HaveSequence = false;
    uint32_t m_Sequence = 0;
    int32_t m_EventId = -1;
    int32_t m_LastVoiceEvent = 0;
    BankStatus m_Bank;
    bool m_CodeReady = false;
    uint32_t m_CodeValue = 0;
    int m_StreamVoices = 0;
};
