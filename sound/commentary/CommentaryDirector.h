#pragma once
// The speech director: what the commentary can say and what it says next.
// It holds the language's phrase table (each recorded phrase's byte range
// in the commentary bank), the numbered phrase lists the triggers ask for,
// the phrase groups (phrases that should not follow each other closely),
// the two teams' and their players' name phrases, and a ring of 16 speech
// requests. The triggers queue requests; the commentary module takes one
// phrase at a time when it is silent. The director picks the phrase of a
// list, keeps a phrase just said from coming back soon, lets a request go
// stale when play has moved on, and keeps the parts of a sentence together.
//
// Its tables come from "/sound/<folder>Commentary.xml" (tools/mkcommentary
// writes it with the bank): `Phrase` (Id, Offset, Size) in table order,
// `List` (Number, Kind, First, Count), `Group` with `Member` (Index),
// `Team` (Id, Kind0..Kind3) and `Player` (Id, Form0, Form1), the last two
// phrase indices.
#include <cstddef>
#include <cstdint>
#include <vector>

class XmlNode;

struct CommentaryPhrase {
    uint32_t size = 0;
    uint32_t offset = 0;
    int16_t id = -1;
    uint16_t repeatBlock = 0;  // choices from its list before it may come again
    uint16_t groupBlock = 0;   // the same, set through its groups
};

// Kinds: 0 any unblocked phrase, choosing does not block; 1 a chosen phrase
// is blocked a while; 2 as 1, but available one try in four and its choices
// do not count the repeat blocks down; 3 always available, never blocked;
// 4 as 1, but with every phrase blocked one is taken all the same.
struct PhraseList {
    uint16_t first = 0;
    uint16_t word = 0;  // low 8 bits the count, top 4 the kind
    int Count() const { return word & 0xFF; }
    int Kind() const { return word >> 12; }
};

struct PhraseGroup {
    std::vector<CommentaryPhrase*> phrases;
};

struct SpeechRequest {
    CommentaryPhrase* phrase = nullptr;  // a particular phrase (a name), else null
    PhraseList* list = nullptr;
    PhraseList* alternative = nullptr;
    uint8_t chained = 0;  // continues the sentence of the request before
    uint8_t expires = 0;  // dropped as soon as another request waits behind
    float maxAge = 0.0f;
    float stamp = 0.0f;
};

struct SpeechQueue {
    static constexpr int kSize = 16;
    SpeechRequest ring[kSize];
    int read = 0;
    int count = 0;
    uint8_t expireMode = 0;
    float delay = 100.0f;
    int sentence = 2;  // 0 a sentence starts with the next request, 1 one is built, 2 no chaining
};

class CommentaryDirector {
public:
    static constexpr int kSides = 2;
    static constexpr int kNameEntries = 18;
    static constexpr float kExpiringAge = 0.5f;
    static constexpr float kDefaultDelay = 100.0f;

    struct NameEntry {
        CommentaryPhrase* forms[2] = {nullptr, nullptr};
        int16_t playerId = -1;
    };

    static CommentaryDirector& GetInstance();

    // The tables from the language's document (what was there before goes).
    // A phrase or list range outside the table, or a name index outside it,
    // stops the program naming `fileName`.
    void Load(const XmlNode* root, const char* fileName);
    void Clear();
    // The two sides' name phrases: each team's by its id, each player's by
    // his database id (up to 18 a side; -1 ends a side early).
    void SetNames(int side, int teamId, const int16_t* players, int count);

    PhraseList* GetList(int number);
    void Say(int list, int alternative, int mode);
    void SayIndexed(int list, int index, int fallback);
    void SayOneOf(int count, const int* lists);
    void SayPlayerName(int playerId, int form);
    void SayTeamName(int side, int kind);
    void SetMode(int expireMode, float delay);
    int GetExpireMode() const { return m_Queue.expireMode; }
    void StartSentence() { m_Queue.sentence = 0; }
    void EndSentences() { m_Queue.sentence = 2; }
    // Empties the ring and stops the phrase being spoken.
    void Silence();
    // Empties the ring but for the rest of a sentence under way.
    void ClearPending();
    // The phrase to speak now, or null.
    const CommentaryPhrase* NextSpeech();
    bool IsListAvailable(int list);
    bool IsPhraseAvailable(int list, int index);

    // The commentary draws from generators of its own, never the game's:
    // what is said must not change how the match is played (nor a language
    // without commentary play another match). Both restart with each match.
    void Seed(uint32_t seed);
    // The commentary's draw below n: 0 to n - 2, 0 twice as likely.
    static int Random(int n);
    // A whole number below n (the game's fast draw, on the commentary's
    // state).
    static unsigned IntRand(unsigned n);
    // Holds with (p + 1) percent.
    static bool Chance(int percent) { return Random(100) < percent; }

    // What was spoken last: its list's number (0 for a name) and phrase id.
    int GetLastListNumber() const { return m_LastList; }
    const SpeechQueue& GetQueue() const { return m_Queue; }
    int GetPhraseCount() const { return static_cast<int>(m_Phrases.size()); }
    int GetListCount() const { return static_cast<int>(m_Lists.size()); }
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }
    CommentaryPhrase& Phrase(int index) { return m_Phrases[static_cast<size_t>(index)]; }
    const PhraseGroup& Group(int index) const { return m_Groups[static_cast<size_t>(index)]; }
    CommentaryPhrase* TeamName(int side, int kind) const { return m_TeamNames[side & 1][kind & 3]; }
    // The side's team's place in the document's team-name table (the index
    // into the lists that name teams), -1 when the table lacks it.
    int GetTeamNameIndex(int side) const { return m_TeamNameIndex[side & 1]; }
    const NameEntry& PlayerName(int side, int index) const { return m_PlayerNames[side & 1][index]; }
    // A phrase table index by id within a list, -1 when the list lacks it.
    int FindInList(int list, int id);

    // Tests: the clock that stamps and ages requests (AI seconds), and the
    // tables built by hand.
    using Clock = float (*)();
    void SetClock(Clock clock) { m_Clock = clock; }
    void AddList(int number, int kind, const std::vector<int>& ids);
    void AddGroup(const std::vector<int>& phraseIndices);
    // A team at the end of the name table, without name phrases.
    void AddTeam(int teamId) { m_TeamIndex.push_back(NameIndex{teamId, {-1, -1, -1, -1}}); }
    void ResetQueue();
    // Tests: every request queued from now on, as its list's number and its
    // alternative's (0 for none), or for a particular phrase (an indexed one,
    // a name: list 0) its phrase id.
    struct Asked {
        int list;
        int alternative;
        bool operator==(const Asked& o) const { return list == o.list && alternative == o.alternative; }
    };
    void SetRecorder(std::vector<Asked>* recorder) { m_Recorder = recorder; }

private:
    void Queue(CommentaryPhrase* phrase, PhraseList* list, PhraseList* alternative);
    void SoftFlush();
    void DropChainedBehind();
    CommentaryPhrase* Choose(PhraseList* list);
    void Book(CommentaryPhrase* phrase, PhraseList* list);
    int NumberOf(const PhraseList* list) const;
    bool Available(PhraseList* list, int index);
    float Now() const;
    // The shuffle's draw: ISO C's sample generator, our own state, so every
    // library gives the same order.
    int ShuffleRand();

    SpeechQueue m_Queue;
    CommentaryPhrase* m_TeamNames[kSides][4] = {};
    int m_TeamNameIndex[kSides] = {-1, -1};
    NameEntry m_PlayerNames[kSides][kNameEntries];
    std::vector<PhraseList> m_Lists;
    std::vector<CommentaryPhrase> m_Phrases;
    std::vector<PhraseGroup> m_Groups;
    // The document's name tables: an id and its phrase indices (four kinds
    // of a team's name, two forms of a player's).
    struct NameIndex {
        int id = -1;
        int index[4] = {-1, -1, -1, -1};
    };
    std::vector<NameIndex> m_TeamIndex, m_PlayerIndex;
    int m_LastList = 0;
    uint32_t m_ShuffleState = 1;
    uint32_t m_Seed = 1;
    Clock m_Clock = nullptr;
    std::vector<Asked>* m_Recorder = nullptr;
};
