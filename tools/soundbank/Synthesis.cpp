/*
 * Renders a recipe and its parameters into signed 8-bit samples. Synthesise sets up a Context with
 * the recipe, the rate, one noise stream and the error slot, then calls the function for the kind,
 * which appends doubles to a Signal; volume, rounding and clipping come last. The functions
 * combine small generators whose state moves one step per call, so the number of calls per sample
 * matters. Noise comes from one shared stream, so adding, dropping or reordering a draw changes
 * the noise that follows it in that sound. Parameters are range-checked through Context::Get
 * before rendering starts.
 */
#include "tools/soundbank/Synthesis.h"

#include <cmath>

namespace soundbank {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Checked after rendering. Music of 64 beats at 40 bpm lasts 96 seconds, which at 100755 samples a
// second is about 9.7 million samples and is refused.
constexpr size_t kMaxSamples = size_t{1} << 22;

// Seeded noise in [-1, 1).
class Noise {
public:
    // A zero state would stay zero through every shift and xor, so seed 0 is replaced by a fixed
    // non-zero value.
    explicit Noise(uint32_t seed) : m_State(seed != 0 ? seed : 0x9E3779B9u) {}
    double Next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        // Maps the 32-bit state to the range: 0x80000000 gives 0, and the smallest state, 1, gives
        // just above -1.
        return static_cast<double>(m_State) / 2147483648.0 - 1.0;
    }

private:
    uint32_t m_State;
};

// A phase accumulator in turns, kept in [0, 1).
class Oscillator {
public:
    double Sine(double hz, double rate) { return SineTurns(Advance(hz, rate)); }
    // A sawtooth of eight harmonics; `bright` weights the upper ones.
    double Buzz(double hz, double rate, double bright) {
        // The phase is advanced once and all eight harmonics are read from it, so they stay locked
        // together. Dropping whole turns from the phase is harmless because h is a whole number.
        const double p = Advance(hz, rate);
        double sum = 0.0, norm = 0.0;
        for (int h = 1; h <= 8; ++h) {
            // Harmonic h weighs 1/h, and the upper four are scaled by `bright`. Dividing by the
            // summed weights keeps the result within [-1, 1] whatever the brightness.
            const double w = (h <= 4 ? 1.0 : bright) / h;
            sum += w * SineTurns(p * h);
            norm += w;
        }
        return sum / norm;
    }

private:
    // Returns the phase before the step, so a new oscillator starts at 0. Since phase is
    // accumulated and not computed from time, the frequency may change on every call without a
    // jump in the wave. At 1000 Hz and 8000 samples a second, each step is 0.125 turn.
    double Advance(double hz, double rate) {
        const double p = m_Phase;
        m_Phase += hz / rate;
        m_Phase -= std::floor(m_Phase);
        return p;
    }
    double m_Phase = 0.0;
};

// A fall from 1 to about 1/1000 over `seconds` (a multiplicative step, so
// no library exponential is needed).
class Decay {
public:
    // Over N = seconds * rate steps, (1 - 6.9/N) to the power N is close to e^-6.9, about 0.001. N
    // must be above 6.9, or the factor is no longer positive.
    Decay(double seconds, double rate) : m_Step(1.0 - 6.9 / (seconds * rate)) {}
    double Next() {
        const double v = m_Value;
        m_Value *= m_Step;
        return v;
    }

private:
    double m_Step;
    double m_Value = 1.0;
};

// `t` is clamped to 0..1, so callers can let it run past 1 to hold the end value.
double Lerp(double a, double b, double t) { return a + (b - a) * (t < 0 ? 0 : t > 1 ? 1 : t); }

// A linear rise over `in` seconds and fall over the last `out` seconds of `length`.
double Fade(double t, double length, double in, double out) {
    // Where the two ramps overlap the lower one wins, and a zero `in` or `out` turns that ramp
    // off. With length 1, in 0.1 and out 0.2, the gain is 0.5 both at t = 0.05 and at t = 0.9.
    double g = 1.0;
    if (in > 0 && t < in) g = t / in;
    if (out > 0 && t > length - out) g = std::fmin(g, (length - t) / out);
    return g < 0 ? 0 : g;
}

// What a recipe function needs for one sound. It refers to the caller's recipe and error string,
// so it must not outlive them, and it is passed by reference because drawing noise changes it.
struct Context {
    const Recipe& recipe;
    double rate;
    Noise noise;
    std::string* error;

    // Takes the parameter, or `fallback` when it is absent, and range-checks either one. `ok` is
    // only ever cleared, so a recipe can read several parameters and test once. An out-of-range
    // value is still returned, so it must not be used before that test.
    double Get(const char* name, double fallback, double low, double high, bool* ok) const {
        const auto it = recipe.params.find(name);
        const double v = it == recipe.params.end() ? fallback : it->second;
        // Written as a negated "inside" test so that a NaN fails as well.
        if (!(v >= low && v <= high)) {
            *error = recipe.kind + ": " + name + " must lie in " + std::to_string(low) + ".." + std::to_string(high);
            *ok = false;
        }
        return v;
    }
    // Rounds to the nearest sample: 0.08 seconds at 6150 samples a second is 492.
    size_t Count(double seconds) const { return static_cast<size_t>(seconds * rate + 0.5); }
};

using Signal = std::vector<double>;

void Tone(Context& c, Signal& s, bool* ok) {
    const double f = c.Get("freq", 880, 20, 8000, ok), f2 = c.Get("freq2", 0, 0, 8000, ok);
    const double dur = c.Get("dur", 0.08, 0.005, 2, ok);
    if (!*ok) return;
    Oscillator o;
    const size_t n = c.Count(dur);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // One oscillator plays both pitches, so the wave carries on smoothly through the change.
        const double hz = f2 > 0 && t >= dur / 2 ? f2 : f;
        s.push_back(o.Sine(hz, c.rate) * Fade(t, dur, 0.003, dur * 0.6));
    }
}

void Whistle(Context& c, Signal& s, bool* ok) {
    // The cast drops the fraction, so 2.9 blows gives 2.
    const int blows = static_cast<int>(c.Get("blows", 1, 1, 3, ok));
    // `last` defaults to `blow`, whose range lies inside that of `last`, so a valid `blow` never
    // makes the default fail.
    const double blow = c.Get("blow", 0.3, 0.05, 2, ok), last = c.Get("last", blow, 0.05, 3, ok);
    const double gap = c.Get("gap", 0.12, 0.02, 1, ok), trill = c.Get("trill", 28, 5, 60, ok);
    if (!*ok) return;
    Oscillator tone, wobble;
    for (int b = 0; b < blows; ++b) {
        const double length = b == blows - 1 ? last : blow;
        const size_t n = c.Count(length);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / c.rate;
            // The pea's rattle: the pitch swings between 2.5 and 3.5 kHz.
            const double w = wobble.Sine(trill, c.rate);
            // The same wobble moves pitch and loudness together: the gain runs from 0.6 to 1.0 as
            // the pitch rises.
            const double v = tone.Sine(3000 + 500 * w, c.rate) * (0.8 + 0.2 * w) + 0.08 * c.noise.Next();
            s.push_back(v * Fade(t, length, 0.012, 0.03));
        }
        // Silence goes between blows only, so the sound ends with the last blow.
        if (b + 1 < blows) s.resize(s.size() + c.Count(gap), 0.0);
    }
}

// A decaying sine that drops from 110 to 45 Hz in 0.12 seconds and then holds there, with a 4 ms
// burst of noise at the start.
void Kick(Context& c, Signal& s, bool* ok) {
    const double strength = c.Get("strength", 1, 0.05, 1, ok);
    if (!*ok) return;
    Oscillator thump;
    Decay body(0.18, c.rate);
    const size_t n = c.Count(0.2), click = c.Count(0.004);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        double v = thump.Sine(Lerp(110, 45, t / 0.12), c.rate) * body.Next();
        // The noise falls linearly to nothing over `click` samples. If `click` were 0 this branch
        // would not run, so the division is never by zero.
        if (i < click) v += 0.6 * c.noise.Next() * (1.0 - static_cast<double>(i) / static_cast<double>(click));
        s.push_back(strength * v * Fade(t, 0.2, 0.001, 0.01));
    }
}

// Three sine partials whose frequencies are not whole multiples of the lowest, which gives a
// metallic ring. The upper two share a faster decay, leaving the 523 Hz partial to ring on.
void Post(Context& c, Signal& s, bool*) {
    Oscillator a, b, d;
    Decay ring(0.6, c.rate), high(0.25, c.rate);
    const size_t n = c.Count(0.65);
    for (size_t i = 0; i < n; ++i) {
        // Drawn once and used for both upper partials; calling Next for each would make them die
        // away twice as fast.
        const double h = high.Next();
        double v = 0.5 * a.Sine(523, c.rate) * ring.Next() + 0.3 * b.Sine(1307, c.rate) * h + 0.2 * d.Sine(2213, c.rate) * h;
        if (i < c.Count(0.003)) v += 0.5 * c.noise.Next();
        s.push_back(v);
    }
}

void Net(Context& c, Signal& s, bool*) {
    double low = 0.0;
    const double length = 0.4;
    const size_t n = c.Count(length);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // A one-pole low-pass: `low` moves a quarter of the way to each new noise value. The
        // factor is per sample, not per second, so the cutoff rises and falls with the sample
        // rate.
        low += 0.25 * (c.noise.Next() - low);
        s.push_back(1.6 * low * Fade(t, length, 0.02, 0.3));
    }
}

// A short 70 Hz thud, with low-passed noise on top that outlasts it.
void Board(Context& c, Signal& s, bool*) {
    Oscillator thud, rattle;
    Decay body(0.1, c.rate), tail(0.3, c.rate);
    double low = 0.0;
    const size_t n = c.Count(0.32);
    for (size_t i = 0; i < n; ++i) {
        low += 0.4 * (c.noise.Next() - low);
        // Swings between 0 and 1 forty times a second, chopping the noise into a rattle.
        const double am = 0.5 + 0.5 * rattle.Sine(40, c.rate);
        s.push_back(0.7 * thud.Sine(70, c.rate) * body.Next() + 0.5 * low * am * tail.Next());
    }
}

void Shout(Context& c, Signal& s, bool* ok) {
    const double f0 = c.Get("pitch", 220, 60, 800, ok), dur = c.Get("dur", 0.45, 0.1, 2, ok);
    if (!*ok) return;
    Oscillator voice;
    const size_t n = c.Count(dur);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // The voice glides from 110 to 80 percent of the given pitch: 220 starts at 242 Hz and
        // ends at 176.
        const double v = voice.Buzz(Lerp(f0 * 1.1, f0 * 0.8, t / dur), c.rate, 0.5) + 0.05 * c.noise.Next();
        s.push_back(v * Fade(t, dur, 0.03, dur * 0.4));
    }
}

void Wipe(Context& c, Signal& s, bool* ok) {
    const double up = c.Get("up", 1, 0, 1, ok), dur = c.Get("dur", 0.4, 0.05, 2, ok);
    if (!*ok) return;
    double low = 0.0;
    const size_t n = c.Count(dur);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // `up` acts as a switch at 0.5: above it the filter opens over the sound, otherwise it
        // closes.
        const double sweep = up > 0.5 ? t / dur : 1.0 - t / dur;
        // The sweep moves the low-pass factor between 0.03, dull, and 0.53, much brighter.
        low += (0.03 + 0.5 * sweep) * (c.noise.Next() - low);
        s.push_back(1.4 * low * Fade(t, dur, dur * 0.3, dur * 0.3));
    }
}

void Boing(Context& c, Signal& s, bool* ok) {
    const double strength = c.Get("strength", 1, 0.05, 1, ok);
    if (!*ok) return;
    Oscillator tone, vibrato;
    Decay body(0.35, c.rate);
    const size_t n = c.Count(0.38);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // Climbs from 150 to 600 Hz in 0.3 seconds and then holds, with a vibrato of 6 percent
        // either way, 18 times a second.
        const double hz = Lerp(150, 600, t / 0.3) * (1.0 + 0.06 * vibrato.Sine(18, c.rate));
        s.push_back(strength * tone.Sine(hz, c.rate) * body.Next());
    }
}

void Slide(Context& c, Signal& s, bool*) {
    Oscillator tone;
    const double length = 0.6;
    const size_t n = c.Count(length);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // The two glides meet at 2000 Hz, so the pitch turns round without a jump.
        const double hz = t < 0.3 ? Lerp(800, 2000, t / 0.3) : Lerp(2000, 1200, (t - 0.3) / 0.3);
        s.push_back(tone.Sine(hz, c.rate) * Fade(t, length, 0.02, 0.05));
    }
}

// Gives one to three calls, each sliding from 120 down to 95 Hz, with 0.1 seconds of silence
// between them and none after the last.
void Moo(Context& c, Signal& s, bool* ok) {
    const int calls = static_cast<int>(c.Get("blows", 1, 1, 3, ok));
    if (!*ok) return;
    Oscillator voice;
    const double length = 0.55;
    for (int k = 0; k < calls; ++k) {
        const size_t n = c.Count(length);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / c.rate;
            s.push_back(voice.Buzz(Lerp(120, 95, t / length), c.rate, 0.3) * Fade(t, length, 0.08, 0.15));
        }
        if (k + 1 < calls) s.resize(s.size() + c.Count(0.1), 0.0);
    }
}

void Flush(Context& c, Signal& s, bool*) {
    Oscillator gurgle;
    Decay body(0.7, c.rate);
    double low = 0.0;
    const size_t n = c.Count(0.7);
    for (size_t i = 0; i < n; ++i) {
        low += 0.08 * (c.noise.Next() - low);
        // The gain of 3 makes up for level lost in the heavy smoothing above, and the 9 Hz gurgle
        // moves the loudness between 0.2 and 1.0.
        s.push_back(3.0 * low * (0.6 + 0.4 * gurgle.Sine(9, c.rate)) * body.Next());
    }
}

// Chords over a bass and a drum pattern, exactly `beats` long at `bpm`.
void Music(Context& c, Signal& s, bool* ok) {
    const double bpm = c.Get("bpm", 120, 40, 240, ok), beats = c.Get("beats", 4, 1, 64, ok);
    const double root = c.Get("root", 220, 55, 880, ok);
    // Truncation keeps the top value, 3, inside the four rows of the table.
    const int prog = static_cast<int>(c.Get("prog", 0, 0, 3, ok));
    if (!*ok) return;
    // Semitones of each bar's chord root, four bars a progression.
    static const int kProgressions[4][4] = {{0, 5, 7, 5}, {0, 9, 5, 7}, {0, 3, 10, 7}, {0, 7, 9, 5}};
    const double beat = 60.0 / bpm;
    // The length comes from the beats alone, with no tail added, so a looped sample restarts on
    // the beat.
    const size_t n = c.Count(beats * beat);
    Oscillator voices[4], bass, drum;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        const int index = static_cast<int>(t / beat);
        const double within = t - index * beat;
        // The chord changes every two beats and the progression repeats after eight. Beat 5 gives
        // 5 / 2 = 2, the third entry of the row.
        const int shift = kProgressions[prog][(index / 2) % 4];
        // Equal temperament by repeated multiplication: no library power.
        double f = root;
        // Starts from `root` for every sample, so rounding errors do not build up over the piece.
        for (int k = 0; k < shift; ++k) f *= 1.0594630943592953;
        // Frequency ratios of a minor third (three semitones) on every fourth beat and a major
        // third (four) on the others.
        const double third = index % 4 == 3 ? 1.189207115 : 1.259921050;
        double chord = voices[0].Sine(f, c.rate) + voices[1].Sine(f * third, c.rate) +
                       voices[2].Sine(f * 1.498307077, c.rate) + 0.5 * voices[3].Sine(f * 2, c.rate);
        // The four voices sum to at most 3.5, so the chord peaks at 0.56 and leaves room for bass
        // and drums.
        chord *= 0.16 * Fade(within, beat, 0.01, 0.05);
        const double b = 0.3 * bass.Sine(f / 2, c.rate) * Fade(within, beat, 0.005, beat * 0.5);
        double drums = 0.0;
        // Even beats get a falling drum tone and odd beats a noise burst; a faint tick falls
        // halfway through every beat.
        if (index % 2 == 0 && within < 0.12)
            drums += 0.5 * drum.Sine(Lerp(120, 50, within / 0.08), c.rate) * (1.0 - within / 0.12);
        if (index % 2 == 1 && within < 0.09) drums += 0.25 * c.noise.Next() * (1.0 - within / 0.09);
        const double half = within - beat / 2;
        if (half >= 0 && half < 0.03) drums += 0.12 * c.noise.Next() * (1.0 - half / 0.03);
        s.push_back(chord + b + drums);
    }
}


// Frequency `semitones` away from `hz` (equal temperament, by repeated
// multiplication: no library power).
double Semitones(double hz, int semitones) {
    // At most one of the two loops runs: the first for notes above `hz`, the second for notes
    // below, and neither for 0. Twelve semitones up doubles the frequency.
    for (int k = 0; k < semitones; ++k) hz *= 1.0594630943592953;
    for (int k = 0; k > semitones; --k) hz /= 1.0594630943592953;
    return hz;
}

// A crowd singing or shouting: `count` buzzing voices around one pitch,
// each detuned and wavering on its own, over a wash of low-passed noise.
class Crowd {
public:
    // Sizes the per-voice arrays, so the constructor cuts larger counts down to it. The count must
    // be at least 1 because Voices divides by it.
    static constexpr int kMax = 12;
    Crowd(Context& c, int count, double spread) : m_Count(count < kMax ? count : kMax) {
        for (int v = 0; v < m_Count; ++v) {
            // Each voice draws its detune and then its waver rate: a spread of 0.06 gives factors
            // from 0.94 to 1.06, and the rates run from 4.5 to 8.5 Hz. These draws come before the
            // noise of the sound itself.
            m_Detune[v] = 1.0 + spread * c.noise.Next();
            m_Rate[v] = 4.5 + 2.0 * (c.noise.Next() + 1.0);
        }
    }
    // One sample of the voices at `hz` (each voice's own detune applied);
    // `bright` opens the vowel.
    double Voices(Context& c, double hz, double bright) {
        double sum = 0.0;
        for (int v = 0; v < m_Count; ++v)
            sum += m_Voice[v].Buzz(hz * m_Detune[v] * (1.0 + 0.012 * m_Wobble[v].Sine(m_Rate[v], c.rate)), c.rate, bright);
        // Averaging keeps the result within [-1, 1] for any number of voices.
        return sum / m_Count;
    }
    // The murmur under the voices: noise through a one-pole low-pass
    // (`open` 0..1 lets more of the top through).
    double Wash(Context& c, double open) {
        // One state is kept per crowd, so Wash should be called once per sample. `open` moves the
        // filter factor from 0.04 to 0.54.
        m_Low += (0.04 + 0.5 * open) * (c.noise.Next() - m_Low);
        return 2.0 * m_Low;
    }

private:
    int m_Count;
    double m_Detune[kMax] = {}, m_Rate[kMax] = {};
    Oscillator m_Voice[kMax], m_Wobble[kMax];
    double m_Low = 0.0;
};

// Hands clapping: each clap a burst of bright noise falling over 25 ms.
class Claps {
public:
    explicit Claps(double rate) : m_Step(1.0 - 6.9 / (0.025 * rate)) {}
    // Adds to whatever level is left, so overlapping claps pile up and do not cut each other off.
    void Hit(double strength) { m_Level += strength; }
    // Call this for every sample, even between claps: it draws noise, remembers it for the next
    // difference and lets the level fall.
    double Next(Context& c) {
        const double n = c.noise.Next();
        const double bright = n - m_Last;  // a first difference: the slap's high end
        m_Last = n;
        const double v = bright * m_Level;
        m_Level *= m_Step;
        return v;
    }

private:
    double m_Step, m_Level = 0.0, m_Last = 0.0;
};

// A cheer, or with a long `dur` a goal's roar: voices rising into a held
// shout over the murmur, dying away at the end.
void Cheer(Context& c, Signal& s, bool* ok) {
    const double dur = c.Get("dur", 1.5, 0.2, 6, ok), pitch = c.Get("pitch", 300, 80, 900, ok);
    const double rise = c.Get("rise", 0.15, 0.01, 2, ok);
    if (!*ok) return;
    Crowd crowd(c, 10, 0.06);
    const size_t n = c.Count(dur);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // The pitch climbs from 90 to 115 percent and is then held by Lerp's clamp. With the
        // default rise of 0.15 the climb takes 0.6 seconds, from 270 to 345 Hz at pitch 300.
        const double lift = Lerp(0.9, 1.15, t / (rise * 2 + 0.3));
        const double v = 0.55 * crowd.Voices(c, pitch * lift, 0.8) + 0.45 * crowd.Wash(c, 0.7);
        s.push_back(v * Fade(t, dur, rise, dur * 0.45));
    }
}

// An "ooh", a groan (`fall` lowers the pitch over the sound) or a gasp
// (`breath` 1: breathy, hardly voiced): one swelling vowel.
void Ooh(Context& c, Signal& s, bool* ok) {
    const double dur = c.Get("dur", 1.2, 0.2, 4, ok), pitch = c.Get("pitch", 260, 80, 900, ok);
    const double fall = c.Get("fall", 0.15, 0, 0.8, ok), breath = c.Get("breath", 0, 0, 1, ok);
    const double bright = c.Get("bright", 0.15, 0, 1, ok);
    if (!*ok) return;
    Crowd crowd(c, 8, 0.05);
    const size_t n = c.Count(dur);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // With the defaults, a fall of 0.15 takes 260 Hz down to 221 by the end.
        const double hz = pitch * (1.0 - fall * t / dur);
        const double voiced = crowd.Voices(c, hz, bright), air = crowd.Wash(c, 0.9);
        // Trades voice for air: breath 0 mixes 0.6 voice with 0.25 air, while breath 1 leaves no
        // voice and 0.75 air.
        const double v = (1.0 - breath) * 0.6 * voiced + (0.25 + 0.5 * breath) * air;
        // A breathy sound swells within 8 percent of its length, a voiced one over 30 percent.
        s.push_back(v * Fade(t, dur, dur * (breath > 0.5 ? 0.08 : 0.3), dur * 0.55));
    }
}

// Applause (`rate` claps a second over the whole crowd), with whistles
// (`whistles` a second: short high tones from single fans) when asked.
void Applause(Context& c, Signal& s, bool* ok) {
    const double dur = c.Get("dur", 2, 0.2, 6, ok), rate = c.Get("rate", 60, 0, 400, ok);
    const double whistles = c.Get("whistles", 0, 0, 20, ok), murmur = c.Get("murmur", 0.2, 0, 1, ok);
    if (!*ok) return;
    // Only the murmur of this crowd is used. Its one voice is never played, but setting it up
    // still draws noise.
    Crowd crowd(c, 1, 0.0);
    Claps claps(c.rate);
    Oscillator tone;
    double whistleLeft = 0.0, whistleHz = 3000.0, whistleLength = 0.3;
    const size_t n = c.Count(dur);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // The noise is mapped to [0, 1) and compared with the chance of a clap in one sample. At
        // 60 claps a second and 6150 samples a second that is about 0.0098, which averages 60 a
        // second. Strengths run from 0.4 to 1.0.
        if ((c.noise.Next() + 1.0) * 0.5 < rate / c.rate) claps.Hit(0.4 + 0.3 * (c.noise.Next() + 1.0));
        double v = claps.Next(c) + murmur * crowd.Wash(c, 0.5);
        // A new whistle is considered only once the last has ended, so they never overlap. While
        // one sounds, the test draws no noise.
        if (whistleLeft <= 0.0 && (c.noise.Next() + 1.0) * 0.5 < whistles / c.rate) {
            // Lengths run from 0.2 to 0.5 seconds and starting pitches from 2400 to 3400 Hz.
            whistleLength = 0.2 + 0.15 * (c.noise.Next() + 1.0);
            whistleLeft = whistleLength;
            whistleHz = 2400 + 500 * (c.noise.Next() + 1.0);
        }
        if (whistleLeft > 0.0) {
            // Seconds since the whistle began, which drive its slight rise in pitch and its fade.
            const double age = whistleLength - whistleLeft;
            v += 0.35 * tone.Sine(whistleHz * (1.0 + 0.05 * age), c.rate) * Fade(age, whistleLength, 0.02, 0.05);
            whistleLeft -= 1.0 / c.rate;
        }
        s.push_back(v * Fade(t, dur, 0.1, dur * 0.35));
    }
}

// The slow handclap: the whole end clapping together, from one clap every
// `start` seconds quickening to one every `end`.
void SlowClap(Context& c, Signal& s, bool* ok) {
    const double dur = c.Get("dur", 3, 0.5, 8, ok), start = c.Get("start", 0.9, 0.1, 2, ok);
    const double end = c.Get("end", 0.45, 0.1, 2, ok);
    if (!*ok) return;
    Claps claps(c.rate);
    Crowd crowd(c, 1, 0.0);
    double next = 0.0;
    const size_t n = c.Count(dur);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // A few thousand hands never meet at once: each clap is smeared
        // over a few milliseconds.
        if (t >= next && t < next + 0.012) claps.Hit(0.08);
        // Moves on only after the 12 ms window has closed, by an interval that shrinks or grows
        // with the position in the sound. The shortest interval allowed, 0.1 seconds, is far
        // longer than the window, so claps stay apart.
        if (t >= next + 0.012) next += Lerp(start, end, t / dur);
        s.push_back(1.5 * claps.Next(c) + 0.1 * crowd.Wash(c, 0.4));
    }
}

// A terrace chant: a sung line of one beat a syllable over clapping on the
// beat. `pattern` picks the line (0..3): semitones over `root`, 99 a beat
// of clapping alone; the vowel opens on the stressed beats.
void Chant(Context& c, Signal& s, bool* ok) {
    const double bpm = c.Get("bpm", 112, 60, 200, ok), beats = c.Get("beats", 16, 4, 64, ok);
    const double root = c.Get("root", 196, 80, 500, ok);
    const int pattern = static_cast<int>(c.Get("pattern", 0, 0, 3, ok));
    if (!*ok) return;
    static const int kLines[4][8] = {{0, 0, 4, 99, 0, 0, 7, 99},
                                     {7, 5, 4, 2, 0, 99, 0, 99},
                                     {0, 3, 5, 3, 0, 99, 99, 99},
                                     {4, 4, 4, 7, 5, 4, 2, 99}};
    const double beat = 60.0 / bpm;
    Crowd crowd(c, 10, 0.04);
    Claps claps(c.rate);
    // No beat has this index, so the very first sample counts as a new beat and claps at once.
    int lastBeat = -1;
    const size_t n = c.Count(beats * beat);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        const int index = static_cast<int>(t / beat);
        const double within = t - index * beat;
        if (index != lastBeat) {
            // Hit is called once per beat, on its first sample; calling it for every sample would
            // pile up the level. Even beats clap harder than odd ones.
            claps.Hit(index % 2 == 0 ? 0.9 : 0.6);
            lastBeat = index;
        }
        // The line repeats every eight beats, so beat 11 sings entry 3.
        const int note = kLines[pattern][index % 8];
        double v = 0.7 * claps.Next(c) + 0.12 * crowd.Wash(c, 0.4);
        // On a rest the voices are not advanced. They pick up at the phase where they stopped,
        // under a fade that starts from zero.
        if (note != 99) {
            const double bright = index % 4 == 0 ? 0.7 : 0.3;
            v += 0.55 * crowd.Voices(c, Semitones(root, note), bright) * Fade(within, beat, 0.04, beat * 0.25);
        }
        s.push_back(v);
    }
}

// An anthem sung by the whole ground: one of two invented tunes (`tune`),
// a note a beat, the crowd in unison with an octave below.
void Anthem(Context& c, Signal& s, bool* ok) {
    const double bpm = c.Get("bpm", 72, 40, 160, ok), root = c.Get("root", 220, 80, 500, ok);
    const int tune = static_cast<int>(c.Get("tune", 0, 0, 1, ok));
    if (!*ok) return;
    // Semitones relative to `root`; the negative ones lie below it and rely on the second loop in
    // Semitones.
    static const int kTunes[2][16] = {{0, 2, 7, 5, 4, 9, 7, 7, 5, 4, 2, 4, -3, -1, 0, 0},
                                      {0, 5, 4, 2, 7, 3, 2, 10, 9, 5, 7, 8, 7, 2, 4, 5}};
    const double beat = 60.0 / bpm;
    // Two separately detuned crowds: `low` sings the same notes at half the frequency. Only `high`
    // supplies the murmur.
    Crowd high(c, 8, 0.03), low(c, 4, 0.03);
    const size_t n = c.Count(16 * beat);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        const int index = static_cast<int>(t / beat);
        const double within = t - index * beat;
        // The remainder keeps the lookup inside the table even if rounding puts the last sample on
        // beat 16.
        const double hz = Semitones(root, kTunes[tune][index % 16]);
        const double v = 0.5 * high.Voices(c, hz, 0.35) + 0.3 * low.Voices(c, hz / 2, 0.25) + 0.08 * high.Wash(c, 0.3);
        // One fade separates the notes, the other shapes the whole tune: 0.2 seconds in and 1
        // second out. At 72 bpm the sixteen beats last about 13.3 seconds.
        s.push_back(v * Fade(within, beat, 0.05, 0.08) * Fade(t, 16 * beat, 0.2, 1.0));
    }
}

// A crowd's murmur that loops: band-limited noise under slow swells (whole
// cycles of the loop), brighter and louder with excitement; anger adds a
// low booing of a few detuned voices, a roar a bright cheering "aah". The
// noise is brought to its level whatever its band, and the loop's last
// stretch is faded into its first, so it joins without a click.
void Walla(Context& c, Signal& s, bool* ok) {
    const double excite = c.Get("excite", 0.3, 0, 1, ok), happy = c.Get("happy", 0.5, 0, 1, ok);
    const double anger = c.Get("anger", 0, 0, 1, ok), roar = c.Get("roar", 0, 0, 1, ok);
    const double dur = c.Get("dur", 2.4, 0.5, 4, ok), phase = c.Get("phase", 0, 0, 1, ok);
    if (!*ok) return;
    // `n` is the loop itself, `join` the extra stretch rendered past its end for the crossfade,
    // and `warm` a run-in that is thrown away. The shortest `dur`, 0.5, keeps `join` below `n`.
    const size_t n = c.Count(dur), join = c.Count(0.25), warm = c.Count(0.2);
    // Excitement of 0.3 without a roar gives 0.132; Lerp's clamp holds the factor at 0.3 however
    // much roar is added.
    const double bright = Lerp(0.06, 0.3, excite + 0.5 * roar);
    const double level = 0.1 + 0.1 * excite + 0.03 * happy + 0.06 * roar;
    Signal noise;
    noise.reserve(n + join);
    double low1 = 0.0, low2 = 0.0, rumble = 0.0, power = 0.0;
    for (size_t i = 0; i < warm + n + join; ++i) {
        low1 += bright * (c.noise.Next() - low1);
        low2 += bright * (low1 - low2);
        // Follows only the slowest movement of the noise. Subtracting it below removes the rumble
        // and leaves a band.
        rumble += 0.01 * (low2 - rumble);
        // The filters start at zero and need time to settle; keeping these samples would put a
        // swell at the start and lower the measured power.
        if (i < warm) continue;
        noise.push_back(low2 - rumble);
        power += noise.back() * noise.back();
    }
    // Divides the wanted level by the measured RMS, so a narrow, quiet band ends up as loud as a
    // wide one. Silent noise gives a scale of 0 and no division by zero.
    const double scale = power > 0 ? level / std::sqrt(power / static_cast<double>(noise.size())) : 0.0;
    static const double kBoo[3] = {112.0, 126.0, 141.0};
    static const double kAah[3] = {233.0, 262.0, 294.0};
    Oscillator boo[3], aah[3], vibrato;
    Signal raw;
    raw.reserve(n + join);
    for (size_t i = 0; i < n + join; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        // Whole cycles over the loop: one slow swell and a faster ripple.
        const double u = t / dur + phase;
        // `u` grows by exactly 1 over the loop and is multiplied only by whole numbers, so the
        // swell at n + i matches the one at i. A fractional multiplier would break the join.
        const double swell = 0.8 + 0.15 * SineTurns(u) + 0.05 * SineTurns(3.0 * u + 0.3);
        double v = scale * noise[i] * swell;
        if (anger > 0) {
            double b = 0.0;
            // The offset k * 0.33 makes the three voices waver at different moments.
            for (int k = 0; k < 3; ++k) b += boo[k].Buzz(kBoo[k] * (1.0 + 0.01 * SineTurns(2.0 * u + k * 0.33)), c.rate, 0.2);
            v += anger * 0.35 * b * (0.6 + 0.4 * SineTurns(2.0 * u + 0.5)) * (0.6 + 0.4 * excite);
        }
        if (roar > 0) {
            const double wobble = 1.0 + 0.015 * vibrato.Sine(5.5, c.rate);
            double a = 0.0;
            for (int k = 0; k < 3; ++k) a += aah[k].Buzz(kAah[k] * wobble, c.rate, 0.6);
            v += roar * 0.06 * a * swell;
        }
        raw.push_back(v);
    }
    s.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Output sample 0 is raw[n], the direct successor of raw[n - 1] at the loop's end. Over
        // `join` samples the weight then shifts from this tail to the real start.
        const double w = i < join ? static_cast<double>(i) / static_cast<double>(join) : 1.0;
        s[i] = raw[i] * w + (i < join ? raw[n + i] * (1.0 - w) : 0.0);
    }
}

}  // namespace

double SineTurns(double x) {
    // Reduce to [-0.25, 0.25] turns around 0 or 0.5, then an odd Taylor
    // series in radians, good to ~1e-9 on that range.
    x -= std::floor(x);
    // Folds the turn onto the quarter either side of zero: 0.6 becomes -0.1 and 0.9 also becomes
    // -0.1, with the same sine as before.
    double y = x <= 0.25 ? x : x <= 0.75 ? 0.5 - x : x - 1.0;
    const double r = 2.0 * kPi * y, r2 = r * r;
    double term = r, sum = r;
    for (int k = 1; k <= 8; ++k) {
        // Each term comes from the one before: for k = 1 the factor is -r2 / 6, giving the -r^3/6
        // term.
        term *= -r2 / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}

// This list and the chain in Synthesise must name the same kinds. A kind missing here is refused
// by ParseDescription; one missing there fails only at synthesis.
bool IsRecipe(const std::string& kind) {
    static const char* const kKinds[] = {"tone", "whistle", "kick",  "post",  "net",  "board", "shout",
                                         "wipe", "boing",   "slide", "moo",   "flush", "music", "cheer",
                                         "ooh",  "applause", "slowclap", "chant", "anthem", "walla"};
    for (const char* k : kKinds)
        if (kind == k) return true;
    return false;
}

// The same recipe, rate and seed give the same samples. `out` is left alone on failure and
// replaced on success.
bool Synthesise(const Recipe& recipe, double rate, uint32_t seed, std::vector<int8_t>* out, std::string* error) {
    Context c{recipe, rate, Noise(seed), error};
    Signal s;
    bool ok = true;
    // `vol` is read here for every kind, and no recipe function applies it.
    const double volume = c.Get("vol", 0.9, 0, 1, &ok);
    const std::string& k = recipe.kind;
    if (!ok) return false;
    if (k == "tone") Tone(c, s, &ok);
    else if (k == "whistle") Whistle(c, s, &ok);
    else if (k == "kick") Kick(c, s, &ok);
    else if (k == "post") Post(c, s, &ok);
    else if (k == "net") Net(c, s, &ok);
    else if (k == "board") Board(c, s, &ok);
    else if (k == "shout") Shout(c, s, &ok);
    else if (k == "wipe") Wipe(c, s, &ok);
    else if (k == "boing") Boing(c, s, &ok);
    else if (k == "slide") Slide(c, s, &ok);
    else if (k == "moo") Moo(c, s, &ok);
    else if (k == "flush") Flush(c, s, &ok);
    else if (k == "music") Music(c, s, &ok);
    else if (k == "cheer") Cheer(c, s, &ok);
    else if (k == "ooh") Ooh(c, s, &ok);
    else if (k == "applause") Applause(c, s, &ok);
    else if (k == "slowclap") SlowClap(c, s, &ok);
    else if (k == "chant") Chant(c, s, &ok);
    else if (k == "anthem") Anthem(c, s, &ok);
    else if (k == "walla") Walla(c, s, &ok);
    else {
        *error = "unknown recipe " + k;
        return false;
    }
    if (!ok) return false;
    // Recipes render in full before this test, so it bounds the result and not the memory used on
    // the way.
    if (s.empty() || s.size() > kMaxSamples) {
        *error = k + ": " + std::to_string(s.size()) + " samples (1 to 4194304)";
        return false;
    }
    out->clear();
    out->reserve(s.size());
    for (double v : s) {
        double scaled = std::round(v * volume * 127.0);
        // Clamped before the cast, since a value outside int8_t would not convert properly. The
        // limits are symmetric, so -128 is never written. A value of 0.5 at volume 0.9 is 57.15
        // and becomes 57.
        scaled = scaled > 127 ? 127 : scaled < -127 ? -127 : scaled;
        out->push_back(static_cast<int8_t>(scaled));
    }
    return true;
}

}  // namespace soundbank
