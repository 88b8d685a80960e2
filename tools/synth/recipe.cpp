/*
 * Turns recipe text into a Recipe, or stops with a RecipeError at the first problem. A line is
 * split into a command, plain words and key=value pairs, and the handler for that command checks
 * the values and writes them straight into the Recipe under construction. A 'layer' or 'notes'
 * line opens a layer; env, sweep, filter, seq and similar lines then change that open layer until
 * the next one begins. The current line number is shared state, so a failure deep inside a value
 * reader still reports its place. Checks that need the whole text run after the last line.
 */
#include "tools/synth/recipe.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

namespace pr::synth {
namespace {

// One recipe line cut into pieces. The views point into the parser's input text, so a Line must
// not outlive it.
struct Line {
  int number = 0;
  std::string_view command;
  std::vector<std::string_view> words;  // positional arguments
  std::vector<std::pair<std::string_view, std::string_view>> keys;
};

// '\r' counts as space, so files with Windows line ends, which LoadRecipe reads in binary mode,
// parse like the others.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Own decimal reader: the C library's depends on the locale.
bool ParseNumber(std::string_view s, double& out) {
  // The whole of s has to be a number: "5.", ".5" and "-2e3" pass, while "", ".", "3x" and "1e"
  // fail. On failure out keeps its old value.
  size_t i = 0;
  double sign = 1;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) sign = s[i++] == '-' ? -1 : 1;
  double value = 0;
  int digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0'), ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      value += (s[i++] - '0') * scale;
      scale *= 0.1;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    int expSign = 1;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) expSign = s[i++] == '-' ? -1 : 1;
    int exponent = 0;
    int expDigits = 0;
    // Stopping once the exponent reaches 400 keeps the int from overflowing, since it can grow to
    // 3999 at most. Digits left over then fail the full-length test below.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && exponent < 400) {
      exponent = exponent * 10 + (s[i++] - '0');
      ++expDigits;
    }
    if (expDigits == 0) return false;
    value *= std::pow(10.0, expSign * exponent);
  }
  // A huge exponent makes pow return infinity, so "1e400" is refused here instead of reaching the
  // range checks.
  if (i != s.size() || !std::isfinite(value)) return false;
  out = sign * value;
  return true;
}

// Numbers may also be written as fractions ("1/3"), handy for note lengths.
bool ParseFraction(std::string_view s, double& out) {
  // Only the first slash splits the text. "3/8" gives 0.375, while "1/2/3" fails because "2/3" is
  // not a plain number. A zero divisor is refused.
  size_t slash = s.find('/');
  if (slash == std::string_view::npos) return ParseNumber(s, out);
  double a = 0, b = 0;
  if (!ParseNumber(s.substr(0, slash), a) || !ParseNumber(s.substr(slash + 1), b) || b == 0) {
    return false;
  }
  out = a / b;
  return true;
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// Single use: Run moves the finished recipe out, so a parser can't be run a second time. The text
// is held as a view and has to stay alive until Run returns.
class Parser {
 public:
  Parser(std::string_view text, const std::string& name) : text_(text) { recipe_.name = name; }

  Recipe Run() {
    int number = 0;
    size_t pos = 0;
    // The <= lets a last line without a newline, and an empty text, go through the loop. After a
    // final newline it yields one more empty line, which has no command and is skipped.
    while (pos <= text_.size()) {
      size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      ++number;
      Line line = Split(text_.substr(pos, end - pos), number);
      if (!line.command.empty()) Dispatch(line);
      pos = end + 1;
    }
    // The last layer has no later layer line to close it, so its check has to be triggered here.
    FinishLayer();
    line_ = 0;
    if (recipe_.layers.empty()) Fail("the recipe has no 'layer' or 'notes' line");
    // Both fields start at 0 and their accepted ranges start above it, so 0 means the key was
    // never given. The error points back at the 'clip' line, where 'loop' was set.
    if (recipe_.loop && recipe_.length <= 0 && recipe_.beats <= 0) {
      line_ = clipLine_;
      Fail("a looping clip needs 'length' or 'beats'");
    }
    return std::move(recipe_);
  }

 private:
  using Setter = std::function<void(std::string_view key, std::string_view value)>;
  // Ties a key name to the setter that checks its text and stores the result. Setters hold raw
  // pointers to their targets, so a field list is built and used within one handler call.
  struct Field {
    std::string_view key;
    Setter set;
  };

  // Reports line_, so code that finds a problem belonging to an earlier line sets line_ first.
  // Because it never returns, callers need no fallback value after it.
  [[noreturn]] void Fail(const std::string& problem) const {
    throw RecipeError(recipe_.name, line_, problem);
  }

  Line Split(std::string_view raw, int number) {
    // '#' opens a comment where a word could begin, so sharps such as F#4 stay notes.
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '#' && (k == 0 || IsSpace(raw[k - 1]))) {
        raw = raw.substr(0, k);
        break;
      }
    }
    // A blank or comment-only line comes back with an empty command, which Run takes as nothing to
    // do.
    Line line;
    line.number = number;
    // Set before any word is examined, so that errors raised here and in the handlers name this
    // line.
    line_ = number;
    size_t i = 0;
    bool first = true;
    while (i < raw.size()) {
      while (i < raw.size() && IsSpace(raw[i])) ++i;
      size_t start = i;
      while (i < raw.size() && !IsSpace(raw[i])) ++i;
      if (start == i) break;
      std::string_view word = raw.substr(start, i - start);
      // The first '=' divides key from value, so a value may itself contain '='.
      size_t eq = word.find('=');
      if (first) {
        if (eq != std::string_view::npos) Fail("a line starts with a command, not " + Quote(word));
        line.command = word;
        first = false;
      } else if (eq == std::string_view::npos) {
        line.words.push_back(word);
      } else {
        std::string_view key = word.substr(0, eq);
        std::string_view value = word.substr(eq + 1);
        if (key.empty() || value.empty()) Fail("expected key=value, got " + Quote(word));
        // A repeated key is an error because the setters run in order and the later value would
        // silently replace the earlier one.
        for (const auto& [k, v] : line.keys) {
          if (k == key) Fail("key " + Quote(key) + " given twice");
        }
        line.keys.emplace_back(key, value);
      }
    }
    return line;
  }

  void Dispatch(const Line& line) {
    std::string_view c = line.command;
    if (c == "clip") return Clip(line);
    if (c == "reverb") return ReverbLine(line);
    if (c == "echo") return EchoLine(line);
    if (c == "layer" || c == "notes") return LayerLine(line, c == "notes");
    if (c == "env" || c == "sweep" || c == "vibrato" || c == "tremolo" || c == "fm" ||
        c == "filter" || c == "repeat" || c == "seq") {
      // This one test lets the handlers below use layer_ without checking it for null.
      if (!layer_) Fail(Quote(c) + " must follow a 'layer' or 'notes' line");
      if (c == "env") return EnvLine(line);
      if (c == "sweep") return SweepLine(line);
      if (c == "vibrato") return VibratoLine(line);
      if (c == "tremolo") return TremoloLine(line);
      if (c == "fm") return FmLine(line);
      if (c == "filter") return FilterLine(line);
      if (c == "repeat") return RepeatLine(line);
      return SeqLine(line);
    }
    Fail("unknown command " + Quote(c) +
         " (expected clip, reverb, echo, layer, notes, env, sweep, vibrato, tremolo, fm, "
         "filter, repeat or seq)");
  }

  // Value readers; each names the key when the value is bad.
  Setter Num(double* target, double lo, double hi) {
    return [this, target, lo, hi](std::string_view key, std::string_view value) {
      double v = 0;
      if (!ParseFraction(value, v)) Fail(Quote(key) + " needs a number, got " + Quote(value));
      // Both bounds are accepted. Several handlers rely on a lower bound above 0: if their field
      // is still 0 after Apply, the key was not given.
      if (v < lo || v > hi) {
        std::ostringstream os;
        os << Quote(key) << " = " << value << " is out of range [" << lo << ", " << hi << "]";
        Fail(os.str());
      }
      *target = v;
    };
  }
  Setter Hz(double* target) {
    return [this, target](std::string_view key, std::string_view value) {
      // Note names are tried first, and NoteFrequency returns 0 for anything else. "A4" is stored
      // as 440; "440" is no note, so it is read as a plain number. Fractions are not accepted
      // here.
      double v = NoteFrequency(value);
      if (v == 0 && !ParseNumber(value, v)) {
        Fail(Quote(key) + " needs Hz or a note name like C5, got " + Quote(value));
      }
      if (v < 1 || v > 20000) Fail(Quote(key) + " = " + std::string(value) + " Hz is out of range");
      *target = v;
    };
  }
  Setter Flag(bool* target) {
    return [this, target](std::string_view key, std::string_view value) {
      if (value == "yes" || value == "on" || value == "true") {
        *target = true;
      } else if (value == "no" || value == "off" || value == "false") {
        *target = false;
      } else {
        Fail(Quote(key) + " needs yes or no, got " + Quote(value));
      }
    };
  }
  Setter CurveOf(Curve* target) {
    return [this, target](std::string_view key, std::string_view value) {
      if (value == "exp") {
        *target = Curve::Exp;
      } else if (value == "lin") {
        *target = Curve::Linear;
      } else {
        Fail(Quote(key) + " needs exp or lin, got " + Quote(value));
      }
    };
  }

  // Runs the setters in the order the keys were written. A key missing from the list is an error
  // that names the accepted ones, and fields whose keys are absent keep their current values.
  void Apply(const Line& line, const std::vector<Field>& fields) {
    for (const auto& [key, value] : line.keys) {
      const Field* match = nullptr;
      for (const auto& f : fields) {
        if (f.key == key) match = &f;
      }
      if (!match) {
        std::string names;
        for (const auto& f : fields) names += (names.empty() ? "" : ", ") + std::string(f.key);
        Fail("unknown key " + Quote(key) + " for " + Quote(line.command) + " (expected " + names +
             ")");
      }
      match->set(key, value);
    }
  }

  // Tells a key that was written out from one left at its default, which the stored value alone
  // can't show.
  bool Has(const Line& line, std::string_view key) const {
    for (const auto& kv : line.keys) {
      if (kv.first == key) return true;
    }
    return false;
  }

  // Allows up to 'most' plain words; the message quotes the first one too many.
  void Words(const Line& line, size_t most) {
    if (line.words.size() > most) {
      Fail("unexpected " + Quote(line.words[most]) + " after " + Quote(line.command));
    }
  }

  // May stand anywhere in the recipe, even below the layers, because its tempo and seed are only
  // used when rendering. clipLine_ doubles as the "already seen" flag.
  void Clip(const Line& line) {
    if (clipLine_)
      Fail("a second 'clip' line (the first is line " + std::to_string(clipLine_) + ")");
    clipLine_ = line.number;
    Words(line, 0);
    Recipe& r = recipe_;
    double seed = 1, fade = 0;
    Apply(line, {{"length", Num(&r.length, 0.001, 120)},
                 {"beats", Num(&r.beats, 0.25, 1024)},
                 {"tempo", Num(&r.tempo, 20, 400)},
                 {"peak", Num(&r.peakDb, -40, 0)},
                 {"fade", Num(&fade, 0, 5)},
                 {"fadein", Num(&r.fadeIn, 0, 5)},
                 {"fadeout", Num(&r.fadeOut, 0, 5)},
                 {"stereo", Flag(&r.stereo)},
                 {"loop", Flag(&r.loop)},
                 {"seed", Num(&seed, 0, 4294967295.0)}});
    // 'fade' sets both ends and is copied after Apply, so it wins over 'fadein' and 'fadeout'
    // wherever it stands on the line.
    if (Has(line, "fade")) r.fadeIn = r.fadeOut = fade;
    if (Has(line, "length") && Has(line, "beats")) Fail("give 'length' or 'beats', not both");
    // The range accepted above ends at the largest uint32_t, so the cast can't overflow. A
    // fraction is dropped: 1.9 becomes 1.
    r.seed = static_cast<uint32_t>(seed);
  }

  void ReverbLine(const Line& line) {
    Words(line, 0);
    ReverbSettings& v = recipe_.reverb;
    v.on = true;
    Apply(line,
          {{"mix", Num(&v.mix, 0, 1)}, {"size", Num(&v.size, 0, 1)}, {"damp", Num(&v.damp, 0, 1)}});
  }

  void EchoLine(const Line& line) {
    Words(line, 0);
    EchoSettings& e = recipe_.echo;
    e.on = true;
    Apply(line, {{"delay", Num(&e.delay, 0.005, 2)},
                 {"feedback", Num(&e.feedback, 0, 0.9)},
                 {"mix", Num(&e.mix, 0, 1)}});
  }

  void LayerLine(const Line& line, bool sequence) {
    // Checks the layer before this one, and has to run before emplace_back, which may move the
    // layers and leave layer_ dangling.
    FinishLayer();
    recipe_.layers.emplace_back();
    layer_ = &recipe_.layers.back();
    // Beats count from the start of each notes layer, so a new layer begins again at 0 whatever
    // the one before it held.
    beat_ = 0;
    Layer& l = *layer_;
    l.line = line.number;
    l.sequence = sequence;
    if (line.words.empty()) Fail(Quote(line.command) + " needs a wave: " + kWaves);
    Words(line, 1);
    l.wave = WaveOf(line.words[0]);
    std::vector<Field> fields = {{"at", Num(&l.at, 0, 120)},
                                 {"len", Num(&l.len, 0.0005, 120)},
                                 {"gain", Num(&l.gain, 0, 10)},
                                 {"pan", Num(&l.pan, -1, 1)},
                                 {"pitch", Hz(&l.pitch)},
                                 {"transpose", Num(&l.transpose, -48, 48)},
                                 {"duty", Num(&l.duty, 0.05, 0.95)},
                                 {"density", Num(&l.density, 1, 20000)},
                                 {"send", Num(&l.send, 0, 1)},
                                 {"drive", Num(&l.drive, 0, 20)}};
    // Tempo and gate are accepted only for 'notes'; on a 'layer' line they are reported as unknown
    // keys. 'len' is caught separately to give a more helpful message.
    if (sequence) {
      fields.push_back({"tempo", Num(&l.tempo, 20, 400)});
      fields.push_back({"gate", Num(&l.gate, 0.05, 1)});
      if (Has(line, "len")) Fail("a notes layer takes each note's length from its 'seq' line");
    }
    Apply(line, fields);
  }

  static constexpr const char* kWaves = "sine, triangle, square, saw, noise, pink, brown or dust";

  Wave WaveOf(std::string_view w) {
    if (w == "sine") return Wave::Sine;
    if (w == "triangle") return Wave::Triangle;
    if (w == "square") return Wave::Square;
    if (w == "saw") return Wave::Saw;
    if (w == "noise") return Wave::Noise;
    if (w == "pink") return Wave::Pink;
    if (w == "brown") return Wave::Brown;
    if (w == "dust") return Wave::Dust;
    Fail("unknown wave " + Quote(w) + " (expected " + kWaves + ")");
  }

  // Closes the open layer, if there is one. A notes layer has to have gathered at least one note
  // by now.
  void FinishLayer() {
    if (!layer_) return;
    if (layer_->sequence && layer_->notes.empty()) {
      // The parser has already moved past this layer, so the error is pointed back at the line
      // that opened it.
      line_ = layer_->line;
      Fail("this notes layer has no 'seq' line");
    }
    layer_ = nullptr;
  }

  void EnvLine(const Line& line) {
    Words(line, 1);
    Envelope& e = layer_->env;
    // Starts again from the defaults, so a second 'env' line replaces the first entirely instead
    // of adding to it.
    e = Envelope{};
    std::string_view kind = line.words.empty() ? "adsr" : line.words[0];
    if (kind == "adsr") {
      e.kind = Envelope::Kind::Adsr;
    } else if (kind == "perc") {
      e.kind = Envelope::Kind::Perc;
      if (Has(line, "sustain")) Fail("'sustain' has no meaning for a perc envelope");
    } else {
      Fail("unknown envelope " + Quote(kind) + " (expected adsr or perc)");
    }
    Apply(line, {{"attack", Num(&e.attack, 0, 30)},
                 {"decay", Num(&e.decay, 0.001, 60)},
                 {"sustain", Num(&e.sustain, 0, 1)},
                 {"release", Num(&e.release, 0.001, 30)}});
  }

  void SweepLine(const Line& line) {
    Words(line, 0);
    Sweep s;
    std::vector<Sweep>& sweeps = layer_->sweeps;
    // Without a delay a glide follows on from the one before.
    if (!sweeps.empty()) s.delay = sweeps.back().delay + sweeps.back().time;
    Apply(line, {{"to", Hz(&s.to)},
                 {"by", Num(&s.semitones, -96, 96)},
                 {"delay", Num(&s.delay, 0, 60)},
                 {"time", Num(&s.time, 0.0005, 60)},
                 {"curve", CurveOf(&s.curve)}});
    bool to = Has(line, "to"), by = Has(line, "by");
    // Equal flags mean that both keys or neither were given. Exactly one has to be present, as it
    // also decides whether the glide is relative.
    if (to == by) Fail("'sweep' needs either 'to' (Hz or note) or 'by' (semitones)");
    s.relative = by;
    // SweptPitch walks the sweeps in time order and needs them not to overlap. The small tolerance
    // absorbs rounding: 0.1 + 0.2 comes out slightly above 0.3, yet delay=0.3 should be accepted
    // after such a glide.
    if (!sweeps.empty() && s.delay < sweeps.back().delay + sweeps.back().time - 1e-9) {
      Fail("this sweep starts before the one above it has ended");
    }
    sweeps.push_back(s);
  }

  void VibratoLine(const Line& line) {
    Words(line, 0);
    Vibrato& v = layer_->vibrato;
    Apply(line, {{"rate", Num(&v.rate, 0.01, 200)},
                 {"depth", Num(&v.depth, 0, 24)},
                 {"delay", Num(&v.delay, 0, 60)},
                 {"decay", Num(&v.decay, 0, 60)}});
    // The smallest accepted rate is 0.01, so 0 means no rate was set. A second 'vibrato' line may
    // leave it out, since the layer keeps the earlier values.
    if (v.rate <= 0) Fail("'vibrato' needs a 'rate'");
  }

  void TremoloLine(const Line& line) {
    Words(line, 0);
    Tremolo& t = layer_->tremolo;
    Apply(line, {{"rate", Num(&t.rate, 0.01, 200)},
                 {"depth", Num(&t.depth, 0, 1)},
                 {"shape", [this, &t](std::string_view key, std::string_view value) {
                    if (value != "sine" && value != "random") {
                      Fail("'shape' needs sine or random, got " + Quote(value));
                    }
                    t.random = value == "random";
                  }}});
    if (t.rate <= 0) Fail("'tremolo' needs a 'rate'");
  }

  void FmLine(const Line& line) {
    Words(line, 0);
    Fm& f = layer_->fm;
    // 'to' starts out negative, meaning no glide, so to=0 remains usable for an index that fades
    // away completely.
    Apply(line, {{"ratio", Num(&f.ratio, 0.01, 32)},
                 {"index", Num(&f.index, 0, 50)},
                 {"to", Num(&f.to, 0, 50)},
                 {"time", Num(&f.time, 0.001, 60)}});
    if (f.ratio <= 0) Fail("'fm' needs a 'ratio'");
  }

  void FilterLine(const Line& line) {
    if (line.words.empty()) Fail("'filter' needs a type: lowpass, highpass or bandpass");
    Words(line, 1);
    Filter f;
    std::string_view type = line.words[0];
    if (type == "lowpass") {
      f.type = FilterType::Lowpass;
    } else if (type == "highpass") {
      f.type = FilterType::Highpass;
    } else if (type == "bandpass") {
      f.type = FilterType::Bandpass;
      // A bandpass gets its own default width. It is set before Apply so that a 'q' on the line
      // still overrides it.
      f.q = 1;
    } else {
      Fail("unknown filter " + Quote(type) + " (expected lowpass, highpass or bandpass)");
    }
    Apply(line, {{"freq", Hz(&f.freq)},
                 {"q", Num(&f.q, 0.1, 40)},
                 {"to", Hz(&f.to)},
                 {"delay", Num(&f.delay, 0, 60)},
                 {"time", Num(&f.time, 0.0005, 60)},
                 {"curve", CurveOf(&f.curve)},
                 {"lfo", Num(&f.lfoRate, 0.01, 100)},
                 {"depth", Num(&f.lfoDepth, 0, 6)}});
    // The struct has a default frequency, so the stored value can't show that the key is missing;
    // the line itself has to be searched.
    if (!Has(line, "freq")) Fail("'filter' needs a 'freq'");
    // Each 'filter' line adds one more filter, and RenderVoice runs them one after another in this
    // order.
    layer_->filters.push_back(f);
  }

  void RepeatLine(const Line& line) {
    Words(line, 0);
    if (layer_->sequence) Fail("'repeat' belongs to a 'layer'; a notes layer repeats by 'seq'");
    Repeat& r = layer_->repeat;
    double count = 1;
    Apply(line, {{"count", Num(&count, 1, 1000)},
                 {"every", Num(&r.every, 0, 60)},
                 {"jitter", Num(&r.jitter, 0, 10)},
                 {"pitchjitter", Num(&r.pitchJitter, 0, 48)},
                 {"gainjitter", Num(&r.gainJitter, 0, 1)},
                 {"pitchstep", Num(&r.pitchStep, -48, 48)},
                 {"gainstep", Num(&r.gainStep, 0, 4)}});
    // Num accepts fractions, so 2.5 gets this far and has to be refused before the cast would cut
    // it to 2.
    if (count != std::floor(count)) Fail("'count' needs a whole number");
    r.count = static_cast<int>(count);
  }

  // Tokens: pitch[:beats][@velocity]; pitch is a note, a chord of notes joined by '+',
  // 'x' (a hit at the layer's pitch) or 'r' / '-' (a rest). `times=N` plays the line N times.
  void SeqLine(const Line& line) {
    if (!layer_->sequence) Fail("'seq' belongs to a 'notes' layer");
    double times = 1;
    Apply(line, {{"times", Num(&times, 1, 256)}});
    if (times != std::floor(times)) Fail("'times' needs a whole number");
    if (line.words.empty()) Fail("'seq' has no notes");
    std::vector<Note> notes;
    // Position within this line only. The notes are gathered relative to the line's start so that
    // the loop at the end can lay them down again for each repeat.
    double beat = 0;
    for (std::string_view token : line.words) {
      std::string_view body = token;
      double velocity = 1, beats = 1;
      size_t at = body.find('@');
      if (at != std::string_view::npos) {
        if (!ParseNumber(body.substr(at + 1), velocity) || velocity < 0 || velocity > 4) {
          Fail("bad velocity in " + Quote(token));
        }
        body = body.substr(0, at);
      }
      size_t colon = body.find(':');
      if (colon != std::string_view::npos) {
        if (!ParseFraction(body.substr(colon + 1), beats) || beats <= 0 || beats > 256) {
          Fail("bad length in " + Quote(token));
        }
        body = body.substr(0, colon);
      }
      // A rest adds no note but still takes up its beats, pushing later tokens back.
      if (body == "r" || body == "-") {
        beat += beats;
        continue;
      }
      size_t start = 0;
      // The <= makes a trailing '+' yield an empty part, so "C4+" is reported as a bad note
      // instead of passing as C4.
      while (start <= body.size()) {
        size_t plus = body.find('+', start);
        if (plus == std::string_view::npos) plus = body.size();
        std::string_view part = body.substr(start, plus - start);
        // 'x' is stored as frequency 0, which LayerVoices replaces with the layer's pitch.
        // NoteFrequency also returns 0 for a bad name, hence the separate test for 'x' below.
        double freq = part == "x" ? 0 : NoteFrequency(part);
        if (part != "x" && freq == 0) {
          Fail("bad note " + Quote(part) + " in " + Quote(token) +
               " (expected e.g. C5, F#4, Bb3, x or r)");
        }
        // Notes of a chord share the same beat, length and velocity; the position moves on once,
        // after the whole token.
        notes.push_back(Note{beat, beats, freq, velocity});
        start = plus + 1;
      }
      beat += beats;
    }
    // A four-beat line with times=2, first in its layer, puts its notes at beats 0 and 4 onward
    // and leaves beat_ at 8, where the next 'seq' line carries on.
    for (int k = 0; k < static_cast<int>(times); ++k) {
      for (Note n : notes) {
        n.beat += beat_;
        layer_->notes.push_back(n);
      }
      beat_ += beat;
    }
  }

  std::string_view text_;
  Recipe recipe_;
  // The open layer, or null before the first one. It points into recipe_.layers, so it is valid
  // only until that vector grows.
  Layer* layer_ = nullptr;
  double beat_ = 0;  // running position of the current notes layer
  int line_ = 0;
  int clipLine_ = 0;
};

}  // namespace

RecipeError::RecipeError(const std::string& name, int line, const std::string& problem)
    : std::runtime_error(name + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + problem),
      line(line),
      problem(problem) {}

// The Recipe holds no views into the text, so the caller may free the text once this returns.
Recipe ParseRecipe(std::string_view text, const std::string& name) {
  return Parser(text, name).Run();
}

Recipe LoadRecipe(const std::string& path) {
  // Worked out before opening the file, so that a failure to open it can already carry the
  // recipe's name.
  std::string name = std::filesystem::path(path).stem().string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecipeError(name, 0, "cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return ParseRecipe(text.str(), name);
}

double NoteFrequency(std::string_view name) {
  if (name.size() < 2) return 0;
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = name[0];
  if (letter < 'A' || letter > 'G') return 0;
  int semitone = kSemitone[letter - 'A'];
  size_t i = 1;
  // One accidental at most is read; a second one stays in the octave text and makes the name
  // invalid.
  if (name[i] == '#') {
    ++semitone;
    ++i;
  } else if (name[i] == 'b') {
    --semitone;
    ++i;
  }
  std::string_view octaveText = name.substr(i);
  double octave = 0;
  // The '.' test refuses names such as "A4.5", which ParseNumber would otherwise accept as an
  // octave.
  if (octaveText.empty() || octaveText.find('.') != std::string_view::npos ||
      !ParseNumber(octaveText, octave) || octave < -1 || octave > 9) {
    return 0;
  }
  // Counts semitones with C-1 as 0. A4 gives 12 * 5 + 9 = 69, the 440 Hz reference. Accidentals
  // may cross the octave: Cb4 gives 59, the same as B3.
  int midi = 12 * (static_cast<int>(octave) + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

}  // namespace pr::synth
