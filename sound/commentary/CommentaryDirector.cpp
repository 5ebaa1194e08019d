/*
 * Turns the commentary's requests into recorded phrases to play, one at a time. Load builds the
 * phrase table, the numbered lists, the groups and the name indices, and SetNames then ties both
 * sides' teams and players to their recordings. The Say methods put requests on a ring queue;
 * NextSpeech takes them off, drops stale ones and picks a list's phrase only then, so the choice
 * sees the blocks as they stand at that moment. Book sets and counts down those blocks, which
 * keeps phrases from coming back too soon. Groups, names and queued requests hold raw pointers
 * into the tables, so these must not move afterwards.
 */
#include "sound/commentary/CommentaryDirector.h"

#include <algorithm>
#include <cstdio>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "sound/commentary/Commentary.h"
#include "sound/commentary/CommentaryModule.h"

namespace {

int IntAttribute(const XmlNode* node, const char* name, int fallback) {
    const XmlNode* a = node->GetAttribute(name);
    return a != nullptr ? a->AttributeIntValue() : fallback;
}

// Does not return, so the checks in Load can use the value straight after the call.
[[noreturn]] void BadDocument(const char* fileName, const char* what, int value) {
    char message[200];
    std::snprintf(message, sizeof message, "sound: %s: %s %d lies outside the phrase table", fileName, what, value);
    FatalErrorScreen(message);
}

}  // namespace

CommentaryDirector& CommentaryDirector::GetInstance() {
    static CommentaryDirector director;
    return director;
}

float CommentaryDirector::Now() const { return m_Clock != nullptr ? m_Clock() : Commentary::GetTime(); }

// Names, groups and queued requests point into the phrase and list tables, so they have to go
// together with them. The seed, the clock and the recorder stay as they are.
void CommentaryDirector::Clear() {
    m_Lists.clear();
    m_Phrases.clear();
    m_Groups.clear();
    m_TeamIndex.clear();
    m_PlayerIndex.clear();
    for (int side = 0; side < kSides; ++side) {
        for (CommentaryPhrase*& name : m_TeamNames[side]) name = nullptr;
        for (NameEntry& entry : m_PlayerNames[side]) entry = NameEntry();
        m_TeamNameIndex[side] = -1;
    }
    ResetQueue();
}

// The shuffle restarts at 1 whatever the seed is, so SayOneOf gives the same orders after each
// call here.
void CommentaryDirector::Seed(uint32_t seed) {
    m_Seed = seed;
    m_ShuffleState = 1;
}

// Sentence state 2 makes every request stand alone: Queue chains only in state 1, and moves to 1
// only from 0.
void CommentaryDirector::ResetQueue() {
    m_Queue.read = 0;
    m_Queue.count = 0;
    m_Queue.sentence = 2;
    m_Queue.expireMode = 0;
    m_Queue.delay = kDefaultDelay;
}

// Phrases come first because lists, group members and names are all checked against the size of
// their table. Load starts with Clear, which wipes the names, so SetNames has to be called after
// it.
void CommentaryDirector::Load(const XmlNode* root, const char* fileName) {
    Clear();
    XmlNodeList phrases, lists, groups, teams, players;
    root->SelectNodes("Phrase", phrases);
    root->SelectNodes("List", lists);
    root->SelectNodes("Group", groups);
    root->SelectNodes("Team", teams);
    root->SelectNodes("Player", players);
    // Pointers into the table are kept, so it is sized once.
    m_Phrases.resize(static_cast<size_t>(phrases.Count()));
    for (int i = 0; i < phrases.Count(); ++i) {
        CommentaryPhrase& p = m_Phrases[static_cast<size_t>(i)];
        p.id = static_cast<int16_t>(IntAttribute(phrases.Item(i), "Id", -1));
        p.offset = static_cast<uint32_t>(IntAttribute(phrases.Item(i), "Offset", 0));
        p.size = static_cast<uint32_t>(IntAttribute(phrases.Item(i), "Size", 0));
    }
    const int table = GetPhraseCount();
    for (int i = 0; i < lists.Count(); ++i) {
        const XmlNode* l = lists.Item(i);
        const int number = IntAttribute(l, "Number", 0), first = IntAttribute(l, "First", 0);
        const int count = IntAttribute(l, "Count", 0), kind = IntAttribute(l, "Kind", 0);
        // List numbers start at 1, so a missing Number reads as 0 and is fatal here.
        if (number < 1 || number > 4096) BadDocument(fileName, "list number", number);
        // Choose collects its candidates in an array of 255, so a longer list must not get past
        // this check.
        if (first < 0 || count < 0 || count > 255 || first + count > table) BadDocument(fileName, "list", number);
        if (static_cast<int>(m_Lists.size()) < number) m_Lists.resize(static_cast<size_t>(number));
        // The kind sits in the top four bits above the count: 20 phrases of kind 2 pack to 0x2014.
        m_Lists[static_cast<size_t>(number - 1)] =
            PhraseList{static_cast<uint16_t>(first), static_cast<uint16_t>(count | (kind & 0xF) << 12)};
    }
    for (int i = 0; i < groups.Count(); ++i) {
        XmlNodeList members;
        groups.Item(i)->SelectNodes("Member", members);
        PhraseGroup group;
        for (int m = 0; m < members.Count() && m < 255; ++m) {
            const int index = IntAttribute(members.Item(m), "Index", -1);
            if (index < 0 || index >= table) BadDocument(fileName, "group member", index);
            group.phrases.push_back(&m_Phrases[static_cast<size_t>(index)]);
        }
        m_Groups.push_back(std::move(group));
    }
    auto readNames = [&](XmlNodeList& nodes, const char* const* attributes, int forms, std::vector<NameIndex>* out) {
        for (int i = 0; i < nodes.Count(); ++i) {
            NameIndex n;
            n.id = IntAttribute(nodes.Item(i), "Id", -1);
            for (int f = 0; f < forms; ++f) {
                n.index[f] = IntAttribute(nodes.Item(i), attributes[f], -1);
                // Here -1 is allowed, unlike for group members: it means there is no recording for
                // that form, and SetNames turns it into a null pointer.
                if (n.index[f] < -1 || n.index[f] >= table) BadDocument(fileName, attributes[f], n.index[f]);
            }
            out->push_back(n);
        }
    };
    static const char* const kKinds[] = {"Kind0", "Kind1", "Kind2", "Kind3"};
    static const char* const kForms[] = {"Form0", "Form1"};
    readNames(teams, kKinds, 4, &m_TeamIndex);
    readNames(players, kForms, 2, &m_PlayerIndex);
}

// Only the lowest bit of the side counts. An id that appears twice in an index takes its last
// entry.
void CommentaryDirector::SetNames(int side, int teamId, const int16_t* players, int count) {
    side &= 1;
    auto phrase = [&](int index) { return index >= 0 ? &m_Phrases[static_cast<size_t>(index)] : nullptr; };
    for (CommentaryPhrase*& name : m_TeamNames[side]) name = nullptr;
    m_TeamNameIndex[side] = -1;
    for (size_t t = 0; t < m_TeamIndex.size(); ++t)
        if (m_TeamIndex[t].id == teamId) {
            for (int k = 0; k < 4; ++k) m_TeamNames[side][k] = phrase(m_TeamIndex[t].index[k]);
            m_TeamNameIndex[side] = static_cast<int>(t);
        }
    for (int i = 0; i < kNameEntries; ++i) {
        NameEntry& entry = m_PlayerNames[side][i];
        entry = NameEntry();
        // An id of -1 leaves an empty entry in its place, and entries past count are emptied too,
        // so no name of an earlier squad survives.
        if (i >= count || players[i] == -1) continue;
        entry.playerId = players[i];
        for (const NameIndex& n : m_PlayerIndex)
            if (n.id == players[i]) {
                entry.forms[0] = phrase(n.index[0]);
                entry.forms[1] = phrase(n.index[1]);
            }
    }
}

void CommentaryDirector::AddList(int number, int kind, const std::vector<int>& ids) {
    // Tests build tables before any pointer into them is taken.
    const size_t first = m_Phrases.size();
    for (int id : ids) {
        CommentaryPhrase p;
        p.id = static_cast<int16_t>(id);
        p.offset = static_cast<uint32_t>(m_Phrases.size() * 100);
        p.size = 100;
        m_Phrases.push_back(p);
    }
    if (static_cast<int>(m_Lists.size()) < number) m_Lists.resize(static_cast<size_t>(number));
    m_Lists[static_cast<size_t>(number - 1)] =
        PhraseList{static_cast<uint16_t>(first), static_cast<uint16_t>(ids.size() | (kind & 0xF) << 12)};
}

// Takes addresses of phrases, so the AddList calls must come before it: a later one can move the
// table.
void CommentaryDirector::AddGroup(const std::vector<int>& phraseIndices) {
    PhraseGroup group;
    for (int index : phraseIndices) group.phrases.push_back(&m_Phrases[static_cast<size_t>(index)]);
    m_Groups.push_back(std::move(group));
}

// Answers null for an empty list as well as for a number out of range, so callers need only one
// test.
PhraseList* CommentaryDirector::GetList(int number) {
    if (number <= 0 || number > GetListCount()) return nullptr;
    PhraseList* list = &m_Lists[static_cast<size_t>(number - 1)];
    return list->Count() == 0 ? nullptr : list;
}

// The reverse of GetList, by pointer distance; the list must therefore be an element of the list
// table. Null gives 0, which is no list's number.
int CommentaryDirector::NumberOf(const PhraseList* list) const {
    return list != nullptr ? static_cast<int>(list - m_Lists.data()) + 1 : 0;
}

// Returns the place in the whole phrase table, not the place within the list that SayIndexed and
// IsPhraseAvailable expect.
int CommentaryDirector::FindInList(int number, int id) {
    const PhraseList* list = GetList(number);
    if (list == nullptr) return -1;
    for (int i = 0; i < list->Count(); ++i) {
        const size_t at = static_cast<size_t>(list->first + i);
        if (at < m_Phrases.size() && m_Phrases[at].id == id) return static_cast<int>(at);
    }
    return -1;
}

// The delay is the greatest age of a request that does not expire; expiring ones use a fixed age
// instead. Say and the name methods put the delay back to its default, so it has to be set again
// for each of them.
void CommentaryDirector::SetMode(int expireMode, float delay) {
    m_Queue.expireMode = static_cast<uint8_t>(expireMode != 0);
    m_Queue.delay = delay;
}

void CommentaryDirector::Queue(CommentaryPhrase* phrase, PhraseList* list, PhraseList* alternative) {
    SpeechRequest r;
    r.phrase = phrase;
    r.list = list;
    r.alternative = alternative;
    r.expires = m_Queue.expireMode;
    r.maxAge = r.expires ? kExpiringAge : m_Queue.delay;
    // Read before the state moves from 0 to 1 below, so the first request of a sentence is its
    // unchained head and those after it are chained.
    r.chained = m_Queue.sentence == 1;
    r.stamp = Now();
    // Recorded before the test for a full queue, so the recorder also sees requests that are then
    // turned away.
    if (m_Recorder != nullptr)
        m_Recorder->push_back({NumberOf(list), phrase != nullptr ? phrase->id : NumberOf(alternative)});
    if (m_Queue.sentence == 0) m_Queue.sentence = 1;
    // When the queue is full, an expiring request is given up, while a waiting one pushes out what
    // is pending.
    if (m_Queue.count == SpeechQueue::kSize) {
        if (m_Queue.expireMode) return;
        SoftFlush();
    }
    m_Queue.ring[(m_Queue.read + m_Queue.count) % SpeechQueue::kSize] = r;
    ++m_Queue.count;
}

// Chained requests at the front belong to a sentence whose head has already been taken, so they
// stay and the rest goes. With chained, chained, head, chained in the queue, the first two are
// kept; with a head in front, nothing is.
void CommentaryDirector::SoftFlush() {
    if (m_Queue.count == 0 || !m_Queue.ring[m_Queue.read].chained) {
        m_Queue.count = 0;
        return;
    }
    int keep = 0;
    while (keep < m_Queue.count && m_Queue.ring[(m_Queue.read + keep) % SpeechQueue::kSize].chained) ++keep;
    m_Queue.count = keep;
}

// Called once a head has been dropped or has found no phrase, so that the rest of its sentence is
// not spoken without its beginning.
void CommentaryDirector::DropChainedBehind() {
    while (m_Queue.count > 0 && m_Queue.ring[m_Queue.read].chained) {
        m_Queue.read = (m_Queue.read + 1) % SpeechQueue::kSize;
        --m_Queue.count;
    }
}

// Mode 1 makes this request expire, mode 2 makes it wait, and any other value keeps the current
// setting, which is restored afterwards. An unknown or empty list returns early and leaves the
// delay untouched.
void CommentaryDirector::Say(int number, int alternative, int mode) {
    if (number == -1) return;
    PhraseList* list = GetList(number);
    if (list == nullptr) return;
    const uint8_t kept = m_Queue.expireMode;
    if (mode == 1) m_Queue.expireMode = 1;
    if (mode == 2) m_Queue.expireMode = 0;
    Queue(nullptr, list, GetList(alternative));
    m_Queue.expireMode = kept;
    m_Queue.delay = kDefaultDelay;
}

// The index counts from the start of the list. Without a fallback (-1) it is this phrase or
// nothing. With one, a draw can pass over even a free phrase in favour of the fallback list, whose
// phrase is chosen only when it is spoken.
void CommentaryDirector::SayIndexed(int number, int index, int fallback) {
    if (index < 0 || number == -1) return;
    PhraseList* list = GetList(number);
    if (fallback == -1) {
        if (list != nullptr && Available(list, index))
            Queue(&m_Phrases[static_cast<size_t>(list->first + index)], list, nullptr);
        return;
    }
    if (list != nullptr && Available(list, index) && Random(100) <= 80) {
        Queue(&m_Phrases[static_cast<size_t>(list->first + index)], list, nullptr);
        return;
    }
    if (PhraseList* other = GetList(fallback)) Queue(nullptr, other, nullptr);
}

// Keeps its own state, so shuffling does not shift the draws made from the main seed. From state 1
// the first value is 16838.
int CommentaryDirector::ShuffleRand() {
    m_ShuffleState = m_ShuffleState * 1103515245u + 12345u;
    return static_cast<int>((m_ShuffleState / 65536u) % 32768u);
}

// Shuffles a copy of the numbers and says the first list that has something to say; -1 entries are
// skipped. Right after Seed, two lists draw 16838 % 2 = 0, which swaps them, so the second is
// tried first.
void CommentaryDirector::SayOneOf(int count, const int* lists) {
    std::vector<int> order(lists, lists + std::max(count, 0));
    for (int i = 1; i < count; ++i) std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(ShuffleRand() % (i + 1))]);
    for (int number : order)
        if (number != -1 && IsListAvailable(number)) {
            Say(number, -1, 0);
            return;
        }
}

// Form 0 is queued as expiring, other forms as waiting, whatever the current mode. The search ends
// at the first entry with this id, even if it has no recording of the form.
void CommentaryDirector::SayPlayerName(int playerId, int form) {
    const uint8_t kept = m_Queue.expireMode;
    m_Queue.expireMode = form == 0;
    m_Queue.delay = kDefaultDelay;
    for (int side = 0; side < kSides; ++side)
        for (const NameEntry& entry : m_PlayerNames[side])
            if (entry.playerId != -1 && entry.playerId == playerId) {
                if (CommentaryPhrase* name = entry.forms[form & 1]) Queue(name, nullptr, nullptr);
                m_Queue.expireMode = kept;
                return;
            }
    m_Queue.expireMode = kept;
}

void CommentaryDirector::SayTeamName(int side, int kind) {
    if (side < 0 || side > 1 || kind < 0 || kind > 3) return;
    const uint8_t kept = m_Queue.expireMode;
    m_Queue.expireMode = 0;
    m_Queue.delay = kDefaultDelay;
    if (CommentaryPhrase* name = m_TeamNames[side][kind]) Queue(name, nullptr, nullptr);
    m_Queue.expireMode = kept;
}

// Cuts off the running speech and drops the rest of its sentence too, whereas ClearPending lets
// that sentence finish.
void CommentaryDirector::Silence() {
    m_Queue.count = 0;
    if (CommentaryModule* module = CommentaryModule::GetInstance()) module->StopSpeech();
}

void CommentaryDirector::ClearPending() { SoftFlush(); }

// Kind 3 ignores the blocks. Kind 2 also has to win a one-in-four draw, so asking twice can give
// two answers and each such call moves the seed.
bool CommentaryDirector::Available(PhraseList* list, int index) {
    if (list == nullptr || list->Count() == 0 || index < 0 || index >= list->Count()) return false;
    if (list->Kind() == 3) return true;
    const size_t at = static_cast<size_t>(list->first + index);
    if (at >= m_Phrases.size()) return false;
    const CommentaryPhrase& p = m_Phrases[at];
    if (p.repeatBlock != 0 || p.groupBlock != 0) return false;
    if (list->Kind() == 2) return IntRand(4) == 1;
    return true;
}

bool CommentaryDirector::IsPhraseAvailable(int number, int index) {
    return number != -1 && Available(GetList(number), index);
}

// A kind 2 list draws once for each free phrase until one wins, so it passes more readily the more
// free phrases it has.
bool CommentaryDirector::IsListAvailable(int number) {
    if (number == -1) return false;
    PhraseList* list = GetList(number);
    if (list == nullptr) return false;
    if (list->Kind() == 3) return true;
    for (int i = 0; i < list->Count(); ++i)
        if (Available(list, i)) return true;
    return false;
}

// Swaps the halves of the seed before the remainder, so the upper bits decide small ranges:
// 0x00010002 becomes 0x00020001, and % 4 gives 1. For n below 2 the seed does not advance.
unsigned CommentaryDirector::IntRand(unsigned n) {
    if (n < 2) return 0;
    uint32_t& seed = GetInstance().m_Seed;
    seed = MathUtil::NextSeed(seed);
    return ((seed >> 16) | (seed << 16)) % n;
}

int CommentaryDirector::Random(int n) {
    uint32_t& seed = GetInstance().m_Seed;
    seed = MathUtil::NextSeed(seed);
    return static_cast<int>(MathUtil::UniformFromSeed(seed) * static_cast<float>(n) - 1.0f);
}

// Draws evenly among the phrases without a block. If there are none, it counts every block of the
// list down by one, so repeated attempts free the list in the end; this try yields null, except
// for kind 4, which repeats a blocked phrase rather than stay silent.
CommentaryPhrase* CommentaryDirector::Choose(PhraseList* list) {
    if (list == nullptr || list->Count() == 0) return nullptr;
    if (static_cast<size_t>(list->first) + static_cast<size_t>(list->Count()) > m_Phrases.size()) return nullptr;
    CommentaryPhrase* candidates[255];
    int found = 0;
    for (int i = 0; i < list->Count(); ++i) {
        CommentaryPhrase& p = m_Phrases[static_cast<size_t>(list->first + i)];
        if (p.repeatBlock == 0 && p.groupBlock == 0) candidates[found++] = &p;
    }
    if (found > 0) return candidates[IntRand(static_cast<unsigned>(found))];
    for (int i = 0; i < list->Count(); ++i) {
        CommentaryPhrase& p = m_Phrases[static_cast<size_t>(list->first + i)];
        if (p.repeatBlock > 0) --p.repeatBlock;
        if (p.groupBlock > 0) --p.groupBlock;
    }
    if (list->Kind() != 4) return nullptr;
    return &m_Phrases[static_cast<size_t>(list->first + Random(list->Count()))];
}

// Names come without a list and kind 3 is exempt, so neither changes any block. Otherwise the
// list's blocks are counted down first and the spoken phrase is blocked after that, so its new
// block starts at full length.
void CommentaryDirector::Book(CommentaryPhrase* spoken, PhraseList* list) {
    if (list == nullptr || list->Count() == 0 || list->Kind() == 3) return;
    const int n = list->Count();
    for (int i = 0; i < n; ++i) {
        CommentaryPhrase& p = m_Phrases[static_cast<size_t>(list->first + i)];
        if (p.groupBlock > 0) --p.groupBlock;
        // Kind 2 blocks do not run down here, only in Choose once the whole list is blocked.
        if (list->Kind() != 2 && p.repeatBlock > 0) --p.repeatBlock;
    }
    const int kind = list->Kind();
    // The block outlasts the list's length: 8 phrases give 8 + 2 = 10, 20 give 20 + 5 = 25. Kind 0
    // sets none, so its phrases may repeat at once.
    if (kind == 1 || kind == 2 || kind == 4) spoken->repeatBlock = static_cast<uint16_t>(n + std::max(n / 4, 2));
    for (PhraseGroup& group : m_Groups) {
        const bool member = std::find(group.phrases.begin(), group.phrases.end(), spoken) != group.phrases.end();
        for (CommentaryPhrase* p : group.phrases) {
            // Speaking one member blocks its whole group, itself included; groups without the
            // phrase come one step closer to release.
            if (member)
                p->groupBlock = 5;
            else if (p->groupBlock > 0)
                --p->groupBlock;
        }
    }
}

// Null does not prove that the queue is empty: a request that finds no phrase also ends the call,
// and the ones behind it wait for the next.
const CommentaryPhrase* CommentaryDirector::NextSpeech() {
    while (m_Queue.count > 0) {
        const SpeechRequest r = m_Queue.ring[m_Queue.read];
        m_Queue.read = (m_Queue.read + 1) % SpeechQueue::kSize;
        --m_Queue.count;
        // The count is already lowered, so it tells whether anything waits behind. An expiring
        // request gives way to whatever does; a waiting one goes only by its age. Chained parts
        // are never stale, as their head has been spoken.
        const bool stale = !r.chained && ((r.expires && m_Queue.count > 0) || Now() - r.stamp > r.maxAge);
        if (stale) {
            DropChainedBehind();
            continue;
        }
        if (r.phrase != nullptr) {
            Book(r.phrase, r.list);
            m_LastList = NumberOf(r.list);
            return r.phrase;
        }
        CommentaryPhrase* phrase = Choose(r.list);
        PhraseList* from = r.list;
        // The values 81 to 99, 19 in 100, turn to the alternative even though the first list had a
        // phrase. If the alternative has none, the first choice stands.
        if (phrase == nullptr || IntRand(100) >= 81) {
            if (CommentaryPhrase* other = Choose(r.alternative)) {
                phrase = other;
                from = r.alternative;
            }
        }
        if (phrase != nullptr) {
            // Books against the list the phrase really came from, since the blocks are counted
            // over that list's range.
            Book(phrase, from);
            m_LastList = NumberOf(from);
            return phrase;
        }
        DropChainedBehind();
        return nullptr;
    }
    return nullptr;
}
