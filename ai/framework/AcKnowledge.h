#pragma once
// The two knowledge files of the action-chooser module, one per side: which
// file a team gets comes from the knowledge map, and the files are read
// asynchronously while the match is built, handed to the module when it
// starts and freed right after. The program never looks inside a file.
#include <cstdint>

namespace Ai {

class AcKnowledge {
public:
    static constexpr const char* kMapPath = "Ai/Ac/Knowledge/AcKnowledgeMap.bin";
    // A team the map does not list gets this file number.
    static constexpr uint16_t kNoKnowledge = 0xFFFF;
    static constexpr int kNameBytes = 64;

    // Becomes the knowledge the module's query answers from.
    AcKnowledge();
    // Waits for reads still under way into its buffers, then frees them.
    ~AcKnowledge();
    AcKnowledge(const AcKnowledge&) = delete;
    AcKnowledge& operator=(const AcKnowledge&) = delete;

    // "Ai/Ac/Knowledge/ackn" + the number as four upper-case hex digits + ".ack2".
    static void MakeKnowledgeFileName(uint16_t number, char (&name)[kNameBytes]);
    // Walks the map's little-endian words (a trailing partial word is
    // ignored): bits 16-31 a team id, bits 0-15 that team's file number. One
    // word sets both sides when both teams have its id; the walk stops after
    // two assignments. Sides the map does not name keep kNoKnowledge.
    static void FindKnowledgeNumbers(const uint8_t* map, int size, int16_t homeTeam, int16_t awayTeam,
                                     uint16_t numbers[2]);

    // Reads the map (a missing map stops the program, naming it), names both
    // sides' files and queues their reads. A missing or empty file queues
    // nothing and stays unloaded.
    void LoadKnowledgeMap(int16_t homeTeam, int16_t awayTeam);

    const char* FileName(int side) const { return ValidSide(side) ? m_names[side] : ""; }
    bool IsLoaded(int side) const { return ValidSide(side) && m_loaded[side] != 0; }
    // When the side's file has been read: its buffer and size, and 1;
    // otherwise 0 and both left untouched.
    int GetAcKnowledge(int side, void*& data, int& size) const;
    // Frees both buffers and clears their sizes and loaded flags.
    void FreeBuffers();

    // The module's query (exported): answers from the knowledge made last
    // and not yet destroyed, 0 when there is none.
    static int GetCurrentAcKnowledge(int side, void*& data, int& size);

private:
    static bool ValidSide(int side) { return side == 0 || side == 1; }
    // Credits the read to the side whose buffer it filled: the file layer
    // serves reads in pack order, not in the order they were queued.
    static void OnReadComplete(void* buffer, const char* path, int size);

    char m_names[2][kNameBytes] = {};
    void* m_buffers[2] = {nullptr, nullptr};
    int m_sizes[2] = {0, 0};
    int m_loaded[2] = {0, 0};

    static AcKnowledge* ms_pCurrent;
};

}  // namespace Ai
