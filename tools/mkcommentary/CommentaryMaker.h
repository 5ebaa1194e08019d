#pragma once
// The commentary tool's work: a readable phrase list becomes the language's
// commentary bank (one sample block a phrase, in our bank format,
// platform/SoundBank.h) and the director's document (phrases with their ids
// and byte ranges, the lists, the groups and the name phrases).
//
// A phrase list, one statement a line ('#' starts a comment):
//   list NUMBER KIND            a phrase list (1..2000, kind 0..4); the
//                               "- TEXT" lines that follow are its phrases
//   - TEXT                      a phrase with the next free id
//   - @ID TEXT                  a phrase with its own id
//   numbers NUMBER KIND FIRST LAST TEMPLATE
//                               an indexed list: TEMPLATE with "{n}" replaced
//                               by FIRST, FIRST + 1, ... LAST in words
//   scores small | scores large the scoreline lists (draws 566 + n and 602 +
//                               12 n; list 572 holds h-a as id 2463 + 6h + a,
//                               list 603 as id 2521 + 11h + a; 583 is 3-1)
//   scores named                the goals said after a team's name: list 522
//                               (home, index the goals) and 523 (away:
//                               index the goals, at half time 80 - goals)
//   group LIST [LIST ...]       the phrases of those lists form a group
//   team ID NAME                the team's four name phrases (kinds 0..3)
//   player ID NAME              the player's two name phrases (forms 0, 1)
//   names TEAMS                 team ids and FIRST-LAST ranges whose names,
//                               and whose squads' surnames, the stats
//                               database gives (AddNamesFromStats)
//   teams NUMBER KIND TEMPLATE  a list naming every team of the name table
//                               in its order: TEMPLATE with "{team}"
//                               replaced by the team's name
// and how the language says what the tool writes itself, wherever these
// stand in the text (English when a text does not say):
//   voice NAME                  the synthesiser's voice for the language
//                               (one of its own, e.g. fr-fr; en-gb)
//   namevoice NAME              the voice that says the teams' and
//                               players' names, for a language whose voice
//                               cannot read them (none: the language's)
//   words W0 W1 ...             the numbers 0, 1, 2... in words ("_" a
//                               space); a number past them is written in
//                               digits, which the voice says in its language
//   say nil TEXT                no goals in a scoreline ("nil")
//   say score TEMPLATE          a scoreline, "{h}" and "{a}" the goals
//   say draw TEMPLATE           a level score, "{n}" the goals each
//   say nildraw TEXT            no goals each ("nil nil")
//   say against TEMPLATE        a team's fourth name form ("against {team}")
// Every phrase is spoken at the bank's pitch (2048, 12,595 samples a
// second), 8-bit. Phrases of the same text share one sample block, so a
// name said in two forms, or a surname two players share, is spoken and
// stored once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class StatsFileSource;

namespace mkcommentary {

constexpr int kBankPitch = 2048;
constexpr double kBankRate = kBankPitch * 6.15;
constexpr int kMaxList = 2000;
constexpr int kFirstFreeId = 4000;

struct Phrase {
    int id = 0;
    std::string text;
};

struct List {
    int number = 0;
    int kind = 0;
    std::vector<Phrase> phrases;
};

struct Team {
    int id = 0;
    std::string name;
};

struct TeamList {
    int number = 0;
    int kind = 0;
    std::string pattern;  // "{team}" marks the name
};

// How a language says the numbers, scorelines and name forms that the tool
// writes itself; English as made.
struct Sayings {
    std::string voice = "en-gb";
    std::string nameVoice;           // none: the voice
    std::vector<std::string> words;  // 0, 1, 2...; none: English words
    std::string nil = "nil";
    std::string score = "{h} {a}";
    std::string draw = "{n} all";
    std::string nilDraw = "nil nil";
    std::string against = "against {team}";
};

struct PhraseText {
    Sayings sayings;
    std::vector<List> lists;               // in the order they were given
    std::vector<std::vector<int>> groups;  // list numbers
    std::vector<Team> teams;               // the name table, in its order
    std::vector<Team> players;
    std::vector<TeamList> teamLists;       // filled from `teams` when made
    std::vector<int> namedTeams;           // the `names` statements' team ids
};

// False, with "LINE: reason", for a malformed statement, a list given twice,
// a phrase outside a list, an id used twice or a group naming a list that is
// not given.
bool ParsePhraseText(const std::string& text, PhraseText* out, std::string* error);

// Adds to the name table the teams of `names` statements, read from the
// stats files that `files` serves (stats/..., as the disc holds them): each
// team's name and the surname of each player of its squad (a player in two
// squads once). False, naming the team, for an id the database lacks.
bool AddNamesFromStats(StatsFileSource& files, PhraseText* text, std::string* error);

// The name table as text ("team ID NAME" and "player ID NAME" lines): what
// the names add to the stamp.
std::string NamesAsText(const PhraseText& text);

// What speaks a text: 8-bit samples at kBankRate, or false with the reason.
class Voice {
public:
    virtual ~Voice() = default;
    virtual bool Speak(const std::string& text, std::vector<int8_t>* out, std::string* error) = 0;
    // Speaks every text (out[i] for texts[i]); false with the first reason.
    virtual bool SpeakAll(const std::vector<std::string>& texts, std::vector<std::vector<int8_t>>* out,
                          std::string* error);
    // Names the voice and its version; keys the stamp.
    virtual std::string Version() = 0;
};

// The speech synthesiser run as its own program ("espeak-ng", one of its
// own formant voices, fixed speed and pitch); its 16-bit WAV resampled here.
class SynthesiserVoice : public Voice {
public:
    // `name` is the synthesiser's voice (a `voice` statement's NAME).
    explicit SynthesiserVoice(std::string name = "en-gb") : m_name(std::move(name)) {}
    // Up to this many synthesisers run at once, each speaking up to kBatch
    // phrases parted by breaks of kBreakMilliseconds (a quiet run of
    // kPartSeconds or more parts them again).
    static constexpr int kAtOnce = 4;
    static constexpr size_t kBatch = 40;
    static constexpr int kBreakMilliseconds = 2000;
    bool Speak(const std::string& text, std::vector<int8_t>* out, std::string* error) override;
    bool SpeakAll(const std::vector<std::string>& texts, std::vector<std::vector<int8_t>>* out,
                  std::string* error) override;
    std::string Version() override;

private:
    std::vector<std::string> Args(const std::string& text) const;
    std::vector<std::string> BatchArgs(const std::vector<std::string>& texts, size_t first, size_t last) const;
    std::string m_name;
};

// Tone patterns as long as the text would take to say, for a machine
// without the synthesiser.
class ToneVoice : public Voice {
public:
    bool Speak(const std::string& text, std::vector<int8_t>* out, std::string* error) override;
    std::string Version() override { return "tones 1"; }
};

// A mono 16-bit PCM WAV's samples and rate. A data size beyond the file (a
// synthesiser writing to a pipe leaves it unknown) reads to the end. False
// for anything else.
bool ReadWav(const std::vector<uint8_t>& bytes, std::vector<int16_t>* samples, int* rate, std::string* error);

// A batch's samples parted at its breaks (quiet runs of kPartSeconds or
// more): one part a stretch of sound, with half the quiet either side.
constexpr double kPartSeconds = 1.2;
std::vector<std::vector<int16_t>> PartAtBreaks(const std::vector<int16_t>& samples, int rate);

// Trims the silence at both ends, filters and resamples to kBankRate and
// scales to 8 bits (peak 110). The same bytes on every host.
std::vector<int8_t> ToBankSamples(const std::vector<int16_t>& samples, int rate);

struct Made {
    std::vector<uint8_t> bank;
    std::string document;  // the director's document (XML)
};

// Speaks every phrase and writes the bank `bankName` and its document. With
// `nameVoice`, the teams' and players' names are spoken by it, and a phrase
// that names a team is its words and the name one after the other.
bool MakeCommentary(const PhraseText& text, const std::string& language, const std::string& bankName, Voice& voice,
                    Made* out, std::string* error, Voice* nameVoice = nullptr);

// The stamp of a build: the phrase list, the bank's name and the voice.
std::string StampOf(const std::string& text, const std::string& bankName, const std::string& voiceVersion);

}  // namespace mkcommentary
