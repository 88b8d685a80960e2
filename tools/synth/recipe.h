#pragma once
// The sound recipe: what a clip is made of, as read from a small text file (the language is
// described in assets/sounds/README.md). The parser fills these structs; the renderer reads
// them. Times are in seconds, pitches in Hz, gains linear, unless a field says otherwise.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pr::synth {

enum class Wave { Sine, Triangle, Square, Saw, Noise, Pink, Brown, Dust };
enum class Curve { Linear, Exp };
enum class FilterType { Lowpass, Highpass, Bandpass };

// Adsr holds `sustain` while the gate is open; Perc falls exponentially from the end of the
// attack and reaches -60 dB after `decay`. Both release after the gate closes.
struct Envelope {
  enum class Kind { Adsr, Perc };
  Kind kind = Kind::Adsr;
  double attack = 0.005;
  double decay = 0.1;
  double sustain = 1.0;
  double release = 0.02;
};

// A glide to `to` Hz, or by `semitones` when `relative`, from where the previous glide ended
// (the layer's pitch for the first). `delay` counts from the voice's start.
struct Sweep {
  bool relative = false;
  double to = 0;
  double semitones = 0;
  double delay = 0;
  double time = 0.1;
  Curve curve = Curve::Exp;
};

struct Vibrato {
  double rate = 0;   // Hz; 0 = off
  double depth = 0;  // semitones, peak
  double delay = 0;
  double decay = 0;  // seconds for the depth to fade to nothing; 0 = constant
};

struct Tremolo {
  double rate = 0;      // Hz; 0 = off
  double depth = 0;     // 0..1 of the amplitude
  bool random = false;  // a smooth random wobble instead of a sine
};

// Phase modulation by a sine at `ratio` times the carrier; the index glides to `to`.
struct Fm {
  double ratio = 0;  // 0 = off
  double index = 0;
  double to = -1;  // negative = stays at `index`
  double time = 0.1;
};

struct Filter {
  FilterType type = FilterType::Lowpass;
  double freq = 1000;
  double q = 0.707;
  double to = 0;  // 0 = no sweep
  double delay = 0;
  double time = 0.1;
  Curve curve = Curve::Exp;
  double lfoRate = 0;   // Hz
  double lfoDepth = 0;  // octaves, peak
};

// Copies of a layer spread in time, each with its own random draw.
struct Repeat {
  int count = 1;
  double every = 0;
  double jitter = 0;       // seconds, +-
  double pitchJitter = 0;  // semitones, +-
  double gainJitter = 0;   // fraction taken off at random
  double pitchStep = 0;    // semitones added per copy
  double gainStep = 1;     // gain multiplied per copy
};

struct Note {
  double beat = 0;   // start, in beats from the layer's start
  double beats = 1;  // length in beats
  double freq = 0;   // 0 = the layer's own pitch (a hit)
  double velocity = 1;
};

struct Layer {
  int line = 0;           // where the layer begins, for messages
  bool sequence = false;  // a `notes` layer: one instance per note
  Wave wave = Wave::Sine;
  double at = 0;
  double len = -1;  // gate length; negative = derived from the envelope
  double gain = 1;
  double pan = 0;
  double pitch = 440;
  double transpose = 0;  // semitones, applied to the pitch and to every note
  double duty = 0.5;
  double density = 200;  // dust impulses per second
  double send = 1;       // into the reverb
  double drive = 0;      // soft saturation; 0 = clean
  Envelope env;
  std::vector<Sweep> sweeps;  // in time order
  Vibrato vibrato;
  Tremolo tremolo;
  Fm fm;
  std::vector<Filter> filters;
  Repeat repeat;
  double tempo = 0;   // notes layers; 0 = the clip's tempo
  double gate = 0.9;  // fraction of a note's length that its gate stays open
  std::vector<Note> notes;
};

struct ReverbSettings {
  bool on = false;
  double mix = 0.2;
  double size = 0.5;
  double damp = 0.5;
};

struct EchoSettings {
  bool on = false;
  double delay = 0.15;
  double feedback = 0.3;
  double mix = 0.3;
};

struct Recipe {
  std::string name;
  double length = 0;  // 0 = until the sound has died away
  double beats = 0;   // when set, length = beats at `tempo`
  double tempo = 120;
  double peakDb = -3;
  double fadeIn = 0.0005;
  double fadeOut = 0.01;
  bool stereo = false;
  bool loop = false;
  uint32_t seed = 1;
  ReverbSettings reverb;
  EchoSettings echo;
  std::vector<Layer> layers;
};

// A recipe that cannot be read. `line` is 1-based (0 = the file as a whole); what() reads
// "name:line: problem".
class RecipeError : public std::runtime_error {
 public:
  RecipeError(const std::string& name, int line, const std::string& problem);
  int line;
  std::string problem;
};

// Throws RecipeError naming the first bad line.
Recipe ParseRecipe(std::string_view text, const std::string& name);
// Reads and parses a file; the recipe's name is the file's stem.
Recipe LoadRecipe(const std::string& path);

// "A4" -> 440; sharps (#) and flats (b), octaves -1..9. Returns 0 for anything else.
double NoteFrequency(std::string_view name);

}  // namespace pr::synth
