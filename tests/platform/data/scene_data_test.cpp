/*
 * Checks the path from scene JSON to live objects: parsing, building, resolving references,
 * copying templates and binding actions. Test components, a record, an enum and a custom value
 * type are registered for reflection first, so the JSON can name them. Scene tests go through the
 * fixture's Load, which parses, builds and activates a scene and collects errors in a list. They
 * then look objects up by path and compare their fields, or search the errors for the file, object
 * and field concerned. Templates are loaded by name from the test data folder chosen in SetUp.
 */
#include "platform/data/scene_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/reflect.h"
#include "platform/data/resources.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// ---- test types ----

enum class Mood { Calm, Happy = 5, Grumpy };

// One point of a TestCurve; the codec below takes time from a pair's x and value from its y.
struct Keyed {
  float time = 0, value = 0;
};
// A kind added through the extension point: written as [[time, value], ...].
struct TestCurve {
  std::vector<Keyed> keys;
};

}  // namespace

// A specialization can't be declared inside the unnamed namespace when its template belongs to pr,
// so that namespace is closed here and opened again afterwards. It also has to come before the
// registration of KindProbe, whose curve field uses it.
template <>
struct FieldCodec<TestCurve> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static std::string Name() { return "TestCurve"; }
  // Leaves the parsing to the reader for a list of Vec2, so a key is valid just when it is a valid
  // Vec2. The curve is changed only after the whole list has been read: [[0, 0], [1, 2]] gives the
  // keys {0, 0} and {1, 2}, while a bad list returns false and leaves the old keys in place.
  static bool Read(const Data& in, TestCurve& out, ReadContext& ctx) {
    std::vector<Vec2> points;
    if (!ReadValue(in, points, ctx)) return false;
    // Without this, reading a second time, as an override of a template's value may do, would
    // append to the old keys instead of replacing them.
    out.keys.clear();
    for (Vec2 p : points) out.keys.push_back({p.x, p.y});
    return true;
  }
};

namespace {

// Target of the bound actions. Its operations take nothing, an int, a mix of string, Vec2 and
// enum, an object, or a component, so calling them all covers the argument conversions. Each one
// stores what it received, for the test to compare afterwards.
class TapCounter : public Component {
 public:
  int hits = 0;
  std::string said;
  Vec2 where;
  Mood mood = Mood::Calm;
  ObjectRef pointed;
  TapCounter* poked = nullptr;
  void Hit() { ++hits; }
  void Add(int n) { hits += n; }
  void Say(const std::string& s, Vec2 at, Mood m) {
    said = s;
    where = at;
    mood = m;
  }
  void Point(SceneObject* o) { pointed = o; }
  void Poke(TapCounter* c) { poked = c; }
};

// A plain struct rather than a component. It shows that a record can sit in a list and hold
// references of its own, which are resolved like those of a component's direct fields.
struct PoolEntry {
  std::string name;
  const Template* prefab = nullptr;
  std::vector<ObjectRef> pool;
};

// Has a field for each kind that the registry test lists, and adds nested lists, a list of
// references and a list of records. The members start with defaults, so a test can tell a value
// that was read from one that was left alone.
class KindProbe : public Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  double precise = 0;
  std::string label;
  Vec2 size;
  Vec3 offset;
  Color tint;
  Mood mood = Mood::Calm;
  ObjectRef target;
  // No scene written in these tests sets this field; the template test expects it to come from the
  // Balloon template and to point at the copy's own root.
  ObjectRef self;
  Ref<TapCounter> counter;
  const Template* prefab = nullptr;
  std::vector<int> numbers;
  std::vector<std::vector<Vec2>> outlines;
  std::vector<Ref<TapCounter>> counters;
  std::vector<PoolEntry> pools;
  Action onTap;
  TestCurve curve;
};

// Base of HeavyBall, there to show that a field and an operation registered on a base type can be
// used through the derived one.
class Heavy : public Component {
 public:
  // Starts at 1, so the action test's Grow with 0.5 ends at 1.5.
  float weight = 1;
  void Grow(float by) { weight += by; }
};
class HeavyBall : public Heavy {
 public:
  int bounces = 0;
};

// Reads what its reference shows during the creation-time step.
class AwakeProbe : public Component {
 public:
  Ref<KindProbe> probe;
  // Keeps three outcomes apart: "(none)" means Awake never ran, "(no probe)" means it ran while
  // the reference was empty, and other text is the label as it stood at that moment.
  std::string seenLabel = "(none)";
  void Awake() override { seenLabel = probe ? probe->label : "(no probe)"; }
};

// JSON may give a mood by name or by number. Happy is 5, so Grumpy, which follows it, is 6, and
// one scene below writes it that way. The order here is also the order in which the error for an
// unknown name lists the choices.
PR_REGISTER_ENUM(Mood) {
  t.Value("Calm", Mood::Calm);
  t.Value("Happy", Mood::Happy);
  t.Value("Grumpy", Mood::Grumpy);
}
// The strings are the keys expected in JSON. A key that isn't registered is an error and is not
// skipped, as the "nmae" case below shows.
PR_REGISTER_RECORD(PoolEntry) {
  t.Field("name", &PoolEntry::name);
  t.Field("prefab", &PoolEntry::prefab);
  t.Field("pool", &PoolEntry::pool);
}
PR_REGISTER_COMPONENT(TapCounter) {
  t.Op("Hit", &TapCounter::Hit);
  t.Op("Add", &TapCounter::Add);
  t.Op("Say", &TapCounter::Say);
  t.Op("Point", &TapCounter::Point);
  t.Op("Poke", &TapCounter::Poke);
}
PR_REGISTER_COMPONENT(KindProbe) {
  t.Field("flag", &KindProbe::flag);
  t.Field("count", &KindProbe::count);
  t.Field("speed", &KindProbe::speed);
  t.Field("precise", &KindProbe::precise);
  t.Field("label", &KindProbe::label);
  t.Field("size", &KindProbe::size);
  t.Field("offset", &KindProbe::offset);
  t.Field("tint", &KindProbe::tint);
  t.Field("mood", &KindProbe::mood);
  t.Field("target", &KindProbe::target);
  t.Field("self", &KindProbe::self);
  t.Field("counter", &KindProbe::counter);
  t.Field("prefab", &KindProbe::prefab);
  t.Field("numbers", &KindProbe::numbers);
  t.Field("outlines", &KindProbe::outlines);
  t.Field("counters", &KindProbe::counters);
  t.Field("pools", &KindProbe::pools);
  t.Field("onTap", &KindProbe::onTap);
  t.Field("curve", &KindProbe::curve);
}
PR_REGISTER_COMPONENT(Heavy) {
  t.Field("weight", &Heavy::weight);
  t.Op("Grow", &Heavy::Grow);
}
PR_REGISTER_COMPONENT(HeavyBall) {
  // Brings in what Heavy registers. Only bounces is listed here, so "weight" and "Grow" reach a
  // HeavyBall through this line.
  t.Base<Heavy>();
  t.Field("bounces", &HeavyBall::bounces);
}
// Only the reference is meant to come from JSON; seenLabel is written by Awake and so stays
// unregistered.
PR_REGISTER_COMPONENT(AwakeProbe) { t.Field("probe", &AwakeProbe::probe); }

// GoogleTest creates a new fixture for each test, so the engine and the error list start fresh and
// no scene carries over from one test to the next.
class SceneDataTest : public ::testing::Test {
 protected:
  // The macro has to expand to a string literal, because the compiler joins it with "/scenes".
  void SetUp() override { Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes"); }

  // Parses and builds `json` into a fresh scene; errors land in `errors`.
  Scene* Load(const std::string& json, const std::string& file = "test.json") {
    // The list is emptied first, so what it holds afterwards belongs to this load alone, even when
    // a test loads many scenes in a row.
    errors.clear();
    auto data = ParseScene(json, file, errors);
    // Broken text or unknown names stop here, before any scene has been created.
    if (!data) return nullptr;
    Scene* scene = engine.CreateScene(file);
    // Paths are resolved against live objects, so a reference that leads nowhere fails here and
    // not in the parser. The return comes before ActivateScene, so a scene that failed to build is
    // never made active by this helper.
    if (!BuildScene(*data, *scene, errors)) return nullptr;
    engine.ActivateScene(scene);
    return scene;
  }

  // Gives null if the load failed, if the path finds nothing or if the object has no such
  // component, so a caller can assert on the one pointer.
  template <class T>
  T* Get(Scene* s, const std::string& path) {
    SceneObject* o = s ? s->Find(path) : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
  }

  Engine engine;
  std::vector<std::string> errors;
};

// Used for failure messages only; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

TEST_F(SceneDataTest, RegistryHoldsPlatformTypesAndHasNoProblems) {
  const Registry& r = Registry::Get();
  EXPECT_TRUE(r.problems().empty()) << Joined(r.problems());
  // Registered from builtin_types.cpp, which nothing references: the whole-archive link.
  const ComponentType* rect = r.FindComponent("RectTransform");
  ASSERT_NE(rect, nullptr);
  EXPECT_NE(rect->FindField("sizeDelta"), nullptr);
  EXPECT_NE(r.FindComponent("Camera"), nullptr);
  const ComponentType* probe = r.FindComponent("KindProbe");
  ASSERT_NE(probe, nullptr);
  // Pairs a field name with the kind its C++ type must map to. Float and Double are separate
  // kinds, as are Int and Enum, so a field bound to a near but wrong codec is noticed.
  const std::pair<const char*, FieldKind> kinds[] = {
      {"flag", FieldKind::Bool},
      {"count", FieldKind::Int},
      {"speed", FieldKind::Float},
      {"precise", FieldKind::Double},
      {"label", FieldKind::String},
      {"size", FieldKind::Vec2},
      {"offset", FieldKind::Vec3},
      {"tint", FieldKind::Color},
      {"mood", FieldKind::Enum},
      {"target", FieldKind::ObjectRef},
      {"counter", FieldKind::ComponentRef},
      {"prefab", FieldKind::Template},
      {"numbers", FieldKind::List},
      {"onTap", FieldKind::Action},
      {"curve", FieldKind::Custom},
  };
  for (const auto& [name, kind] : kinds) {
    const FieldInfo* f = probe->FindField(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->type->kind(), kind) << name;
  }
  // The field itself is a list, so the record kind has to be looked for on its element type.
  EXPECT_EQ(probe->FindField("pools")->type->element()->kind(), FieldKind::Record);
}

// One object sets every registered field of KindProbe except self and onTap, which the template
// and action tests cover. A second object repeats a few fields in their other accepted spellings.
TEST_F(SceneDataTest, EveryFieldKindReadsFromJson) {
  Scene* s = Load(R"({"objects": [
    {"name": "Probe", "components": [{"type": "KindProbe", "fields": {
      "flag": true, "count": -7, "speed": 2.5, "precise": 0.125, "label": "hello",
      "size": [3, 4], "offset": [1, 2], "tint": [1, 0.5, 0], "mood": "Happy",
      "target": "Later/Inner", "counter": "Later", "prefab": "Balloon",
      "numbers": [1, 2, 3], "outlines": [[[0, 0], [1, 0]], []],
      "counters": ["Later", null],
      "pools": [{"name": "dots", "prefab": "Balloon", "pool": ["Later/Inner"]}],
      "curve": [[0, 0], [1, 2]]
    }}]},
    {"name": "Mood", "components": [{"type": "KindProbe", "fields": {
      "mood": 6, "tint": "#ff000080", "offset": [1, 2, 3]}}]},
    {"name": "Later", "components": [{"type": "TapCounter"}], "children": [{"name": "Inner"}]}
  ]})");
  ASSERT_NE(s, nullptr) << Joined(errors);
  KindProbe* p = Get<KindProbe>(s, "Probe");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, -7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_DOUBLE_EQ(p->precise, 0.125);
  EXPECT_EQ(p->label, "hello");
  EXPECT_EQ(p->size, (Vec2{3, 4}));
  // Two numbers are enough for a Vec3 and leave z at 0; the object "Mood" gives all three.
  EXPECT_EQ(p->offset, (Vec3{1, 2, 0}));
  // Three channels mean an alpha of 1.
  EXPECT_EQ(p->tint, (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(p->mood, Mood::Happy);
  // Forward references: "Later" is written after the probe.
  EXPECT_EQ(p->target.get(), s->Find("Later/Inner"));
  EXPECT_EQ(p->counter.get(), Get<TapCounter>(s, "Later"));
  // Loading the same name again returns the same pointer, so comparing addresses is enough here.
  EXPECT_EQ(p->prefab, Resources::LoadTemplate("Balloon"));
  EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
  // The inner empty list counts as an outline without points, so the size is 2 and not 1.
  ASSERT_EQ(p->outlines.size(), 2u);
  EXPECT_EQ(p->outlines[0], (std::vector<Vec2>{{0, 0}, {1, 0}}));
  ASSERT_EQ(p->counters.size(), 2u);
  EXPECT_EQ(p->counters[0].get(), Get<TapCounter>(s, "Later"));
  // A null in the list keeps its place as an empty reference, so the entries after it would not
  // shift.
  EXPECT_TRUE(p->counters[1] == nullptr);
  ASSERT_EQ(p->pools.size(), 1u);
  EXPECT_EQ(p->pools[0].name, "dots");
  EXPECT_EQ(p->pools[0].prefab, p->prefab);
  ASSERT_EQ(p->pools[0].pool.size(), 1u);
  EXPECT_EQ(p->pools[0].pool[0].get(), s->Find("Later/Inner"));
  ASSERT_EQ(p->curve.keys.size(), 2u);
  EXPECT_FLOAT_EQ(p->curve.keys[1].value, 2);

  KindProbe* m = Get<KindProbe>(s, "Mood");
  EXPECT_EQ(m->mood, Mood::Grumpy);  // by number
  // The last two hex digits are the alpha: 80 in hex is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(m->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(m->offset, (Vec3{1, 2, 3}));
}

TEST_F(SceneDataTest, ObjectPropertiesAndInheritedFields) {
  Scene* s = Load(R"({"objects": [
    {"name": "Ball", "active": false, "position": [1, 2, 3], "rotation": 90, "scale": 2,
     "components": [{"type": "HeavyBall", "enabled": false, "fields": {"weight": 4, "bounces": 2}},
                    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "pivot": [0, 1]}}]},
    {"name": "Wide", "scale": [2, 3]}
  ]})");
  ASSERT_NE(s, nullptr) << Joined(errors);
  SceneObject* ball = s->Find("Ball");
  // The object is inactive and its HeavyBall disabled, yet Find reaches it and its components have
  // been built with their fields.
  EXPECT_FALSE(ball->activeSelf());
  EXPECT_EQ(ball->localPosition(), (Vec3{1, 2, 3}));
  EXPECT_FLOAT_EQ(ball->localRotation(), 90);
  // A single number scales x and y alike and leaves z at 1. A pair, as on "Wide", sets x and y
  // separately and leaves z at 1 too.
  EXPECT_EQ(ball->localScale(), (Vec3{2, 2, 1}));
  EXPECT_EQ(s->Find("Wide")->localScale(), (Vec3{2, 3, 1}));
  auto* hb = ball->GetComponent<HeavyBall>();
  ASSERT_NE(hb, nullptr);
  EXPECT_FALSE(hb->enabled());
  EXPECT_FLOAT_EQ(hb->weight, 4);  // a field of the base type
  EXPECT_EQ(hb->bounces, 2);
  auto* rt = ball->GetComponent<RectTransform>();
  EXPECT_EQ(rt->anchorMin, (Vec2{0, 0}));
  EXPECT_EQ(rt->pivot, (Vec2{0, 1}));
  EXPECT_EQ(rt->anchorMax, (Vec2{0.5f, 0.5f}));  // untouched fields keep their defaults
}

// Makes two copies of one template, one changed and one left as it is. The plain copy shows that
// overrides on the first did not leak into the template or into its other copies.
TEST_F(SceneDataTest, TemplateInstancesWithOverridesAndReferencesAcrossThem) {
  Scene* s = Load(R"({"objects": [
    {"name": "Sky", "children": [
      {"template": "Balloon", "name": "Red", "position": [5, 6],
       "overrides": [
         {"type": "KindProbe", "fields": {"label": "red", "target": "Goal"}},
         {"path": "Knot", "active": false, "type": "KindProbe", "fields": {"speed": 9}}],
       "components": [{"type": "Heavy"}],
       "children": [{"name": "Tag"}]},
      {"template": "Balloon"}
    ]},
    {"name": "Goal", "components": [{"type": "KindProbe", "fields": {
      "target": "Sky/Red/Knot", "counter": "Sky/Balloon"}}]}
  ]})");
  ASSERT_NE(s, nullptr) << Joined(errors);
  SceneObject* red = s->Find("Sky/Red");
  SceneObject* plain = s->Find("Sky/Balloon");  // an instance keeps the template's root name
  ASSERT_TRUE(red && plain);
  EXPECT_EQ(red->localPosition(), (Vec3{5, 6, 0}));
  // Components and children written on an instance are added to what the template brings; they
  // don't replace it, as Knot is still found below.
  EXPECT_NE(red->GetComponent<Heavy>(), nullptr);
  EXPECT_NE(red->Find("Tag"), nullptr);

  auto* redRoot = red->GetComponent<KindProbe>();
  EXPECT_EQ(redRoot->label, "red");
  EXPECT_EQ(redRoot->target.get(), s->Find("Goal"));  // an override's path is the scene's
  EXPECT_EQ(redRoot->self.get(), red);                // "" in the template: its root

  SceneObject* redKnot = red->Find("Knot");
  EXPECT_FALSE(redKnot->activeSelf());
  auto* knot = redKnot->GetComponent<KindProbe>();
  EXPECT_FLOAT_EQ(knot->speed, 9);
  EXPECT_EQ(knot->label, "knot");  // not overridden
  EXPECT_EQ(knot->counter.get(), red->GetComponent<TapCounter>());

  auto* plainRoot = plain->GetComponent<KindProbe>();
  EXPECT_EQ(plainRoot->label, "balloon");
  EXPECT_EQ(plainRoot->target.get(), plain->Find("Knot"));  // each copy refers to its own parts
  EXPECT_EQ(plain->Find("Knot")->GetComponent<KindProbe>()->counter.get(),
            plain->GetComponent<TapCounter>());

  auto* goal = Get<KindProbe>(s, "Goal");
  EXPECT_EQ(goal->target.get(), redKnot);  // into an instance
  EXPECT_EQ(goal->counter.get(), plain->GetComponent<TapCounter>());
}

// A scene changes objects of a template nested in its template (Bunch holds two Balloons), adds
// components and children to them, and refers into what it added; the additions' references
// are paths of the scene, and they come after what the template gave the object.
TEST_F(SceneDataTest, OverridesReachIntoNestedTemplatesAndAddToTheirObjects) {
  Scene* s = Load(R"({"objects": [
    {"template": "Bunch", "overrides": [
      {"path": "Left/Knot", "position": [0, -2], "type": "KindProbe", "fields": {"speed": 4},
       "components": [{"type": "KindProbe", "fields": {"label": "added", "target": "Goal",
                                                       "counter": "Bunch/Right"}}],
       "children": [{"name": "Tag", "components": [{"type": "Heavy", "fields": {"weight": 3}}]}]},
      {"path": "Left/Knot/Tag", "scale": 2},
      {"path": "Right", "components": [{"type": "Heavy"}]}]},
    {"name": "Goal", "components": [{"type": "KindProbe", "fields": {
      "target": "Bunch/Left/Knot/Tag", "counter": "Bunch/Left"}}]}
  ]})");
  ASSERT_NE(s, nullptr) << Joined(errors);
  SceneObject* knot = s->Find("Bunch/Left/Knot");
  ASSERT_NE(knot, nullptr);
  EXPECT_EQ(knot->localPosition(), (Vec3{0, -2, 0}));
  // The knot now has two KindProbes and GetComponent returns a single one, so all its components
  // are walked. Their order matters as well: the template's probe has to come before the one the
  // scene added.
  std::vector<KindProbe*> probes;
  for (const auto& c : knot->components())
    if (auto* p = dynamic_cast<KindProbe*>(c.get())) probes.push_back(p);
  ASSERT_EQ(probes.size(), 2u);
  // The template's probe: its own label, the nested override's and the scene's speed.
  EXPECT_EQ(probes[0]->label, "left knot");
  EXPECT_FLOAT_EQ(probes[0]->speed, 4);
  EXPECT_EQ(probes[1]->label, "added");
  EXPECT_EQ(probes[1]->target.get(), s->Find("Goal"));
  EXPECT_EQ(probes[1]->counter.get(), s->Find("Bunch/Right")->GetComponent<TapCounter>());

  SceneObject* tag = s->Find("Bunch/Left/Knot/Tag");
  ASSERT_NE(tag, nullptr);
  EXPECT_FLOAT_EQ(tag->GetComponent<Heavy>()->weight, 3);
  EXPECT_EQ(tag->localScale(), (Vec3{2, 2, 1}));  // a later override reaches an added child
  EXPECT_NE(s->Find("Bunch/Right")->GetComponent<Heavy>(), nullptr);
  EXPECT_EQ(s->Find("Bunch/Right/Tag"), nullptr);  // only the object the path names grows
  auto* goal = Get<KindProbe>(s, "Goal");
  EXPECT_EQ(goal->target.get(), tag);
  EXPECT_EQ(goal->counter.get(), s->Find("Bunch/Left")->GetComponent<TapCounter>());
  // The template's own reference still finds its part in the copy.
  EXPECT_EQ(s->Find("Bunch")->GetComponent<AwakeProbe>()->probe.get(), probes[0]);
}

TEST_F(SceneDataTest, InstantiateBuildsNestedTemplatesThatWakeTogether) {
  SceneObject* holder = engine.CreateObject("Holder");
  const Template* bunch = Resources::LoadTemplate("Bunch");
  ASSERT_NE(bunch, nullptr);
  EXPECT_EQ(Resources::LoadTemplate("Bunch"), bunch);  // cached

  // Both copies hang under one holder and have the same name. Paths are therefore looked up from
  // each copy's own root, so that Left/Knot can't be mistaken for the other copy's.
  SceneObject* a = Instantiate(*bunch, holder);
  SceneObject* b = Instantiate(*bunch, holder);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->parent(), holder);
  EXPECT_EQ(a->name(), "Bunch");
  EXPECT_EQ(a->Find("Left")->localPosition(), (Vec3{-1, 0, 0}));
  // The creation-time step saw its reference and the nested override already written.
  EXPECT_EQ(a->GetComponent<AwakeProbe>()->seenLabel, "left knot");
  EXPECT_EQ(b->GetComponent<AwakeProbe>()->probe.get(),
            b->Find("Left/Knot")->GetComponent<KindProbe>());
  // The right Balloon keeps the label from its own template, so the override inside Bunch changed
  // the left one only.
  EXPECT_EQ(a->Find("Right/Knot")->GetComponent<KindProbe>()->label, "knot");
}

TEST_F(SceneDataTest, ActionsInvokeBoundOperationsWithConvertedArguments) {
  Scene* s = Load(R"({"objects": [
    {"name": "Button", "components": [{"type": "KindProbe", "fields": {"onTap": [
      {"target": "Box", "type": "TapCounter", "op": "Hit"},
      {"target": "Box", "op": "Add", "args": [3]},
      {"target": "Box", "op": "Say", "args": ["hi", [1, 2], "Grumpy"]},
      {"target": "Box", "op": "Point", "args": ["Box/Lid"]},
      {"target": "Box", "op": "Poke", "args": ["Box"]},
      {"target": "Ball", "op": "Grow", "args": [0.5]},
      {"target": "Box/Lid", "op": "SetActive", "args": [false]}
    ]}}]},
    {"name": "Box", "components": [{"type": "TapCounter"}], "children": [{"name": "Lid"}]},
    {"name": "Ball", "components": [{"type": "HeavyBall"}]}
  ]})");
  ASSERT_NE(s, nullptr) << Joined(errors);
  auto* box = Get<TapCounter>(s, "Box");
  const Action& tap = Get<KindProbe>(s, "Button")->onTap;
  ASSERT_EQ(tap.size(), 7u);
  tap.Invoke();
  // Hit adds 1 and Add adds 3, so one Invoke gives 4.
  EXPECT_EQ(box->hits, 4);
  // Arguments are converted to what the parameter asks for: "Grumpy" becomes a Mood, "Box/Lid" an
  // object, and "Box" the TapCounter found on that object.
  EXPECT_EQ(box->said, "hi");
  EXPECT_EQ(box->where, (Vec2{1, 2}));
  EXPECT_EQ(box->mood, Mood::Grumpy);
  EXPECT_EQ(box->pointed.get(), s->Find("Box/Lid"));
  EXPECT_EQ(box->poked, box);
  EXPECT_FLOAT_EQ(Get<HeavyBall>(s, "Ball")->weight, 1.5f);  // an operation of the base type
  // Lid has no components in the scene, so SetActive is an operation of the object itself.
  EXPECT_FALSE(s->Find("Box/Lid")->activeSelf());

  // A target that is gone: a warning, no call, no crash.
  test::LogCapture log;
  engine.Destroy(s->Find("Ball"));
  engine.Frame(kFixedStep);
  tap.Invoke();
  // Only the Grow call was aimed at Ball, so a single warning is expected from this second Invoke.
  EXPECT_EQ(log.Count("the target is gone"), 1) << Joined(log.lines);
  // The second Invoke adds another 4: the calls on Box still run although the one on Ball has lost
  // its target.
  EXPECT_EQ(box->hits, 8);

  // Calls added by code: a known operation binds, an unknown one only warns.
  Action fromCode;
  fromCode.AddCall(box, "Add", {Data(10)});
  fromCode.AddCall(box, "Jump");
  int listened = 0;
  fromCode.AddListener([&] { ++listened; });
  fromCode.Invoke();
  // 8 from before plus the 10 bound here. The unknown "Jump" stands between the call and the
  // listener and stops neither.
  EXPECT_EQ(box->hits, 18);
  EXPECT_EQ(listened, 1);
  EXPECT_TRUE(log.Contains("Box: TapCounter.Jump: unknown operation"));
}

// A scene of one object "C" with a KindProbe holding `fields`.
std::string ProbeWith(const std::string& fields) {
  // The text is pasted in as raw JSON members without the outer braces, so a caller can pass
  // several members or a faulty one. The closing brackets must match those opened here, or every
  // case would fail as a syntax error instead of for its own reason.
  return R"({"objects": [{"name": "C", "components": [{"type": "KindProbe", "fields": {)" + fields +
         "}}]}]}";
}

// Every class of broken data names the file, the object and the field, and leaves
// nothing behind.
TEST_F(SceneDataTest, BrokenDataNamesFileObjectAndField) {
  // Each expected text is only part of an error line, so a case can leave out wording it doesn't
  // care about. It usually reads as file, object path, then component and field. Where the text
  // breaks off in mid-parse, a position such as objects[0].children[0] takes the place of the
  // object path. Errors within a template name the template's file, as with Garbled.json. The JSON
  // is a std::string because some cases are put together at run time, like the 500 nested lists.
  const struct {
    const char* what;
    std::string json;
    const char* expected;
  } cases[] = {
      {"syntax", R"({"objects": [{"name": "A", "children": [{"name": "B",, }]}]})",
       "broken.json: objects[0].children[0]: parse error at line 1"},
      {"nesting too deep", std::string(500, '[') + std::string(500, ']'), "nested more than"},
      {"not an object", R"([1, 2])", "broken.json: (scene): expected an object"},
      {"unknown top-level key", R"({"objets": []})", "broken.json: (scene): objets: unknown key"},
      {"unknown object key", R"({"objects": [{"name": "Canvas", "colour": 1}]})",
       "broken.json: Canvas: colour: unknown key"},
      {"bad position", R"({"objects": [{"name": "Canvas", "position": [1]}]})",
       "broken.json: Canvas: position: expected [x, y] or [x, y, z], got a list"},
      {"unknown component type",
       R"({"objects": [{"name": "Canvas", "children": [)"
       R"({"name": "Panel", "components": [{"type": "Buton"}]}]}]})",
       "broken.json: Canvas/Panel: components[0].type: unknown component type \"Buton\""},
      {"unknown field", ProbeWith(R"("speeed": 1)"),
       "broken.json: C: KindProbe.speeed: unknown field"},
      {"wrong value type", ProbeWith(R"("speed": "fast")"),
       "broken.json: C: KindProbe.speed: expected a number, got a string"},
      {"fraction for an integer", ProbeWith(R"("numbers": [1, 2.5])"),
       "broken.json: C: KindProbe.numbers[1]: expected an integer, got a fraction"},
      {"colour out of range", ProbeWith(R"("tint": [1, 2, 0])"),
       "broken.json: C: KindProbe.tint[1]: colour channel outside 0..1"},
      {"unknown enum name", ProbeWith(R"("mood": "Sad")"),
       "broken.json: C: KindProbe.mood: unknown Mood value \"Sad\" (one of: Calm, Happy, Grumpy)"},
      {"unknown record field", ProbeWith(R"("pools": [{"nmae": "x"}])"),
       "broken.json: C: KindProbe.pools[0].nmae: unknown field"},
      {"unknown template",
       R"({"objects": [{"name": "C", "children": [{"name": "B", "template": "Nope"}]}]})",
       "broken.json: C/B: template: no template \"Nope\""},
      {"template field naming a missing template", ProbeWith(R"("prefab": "Nope")"),
       "broken.json: C: KindProbe.prefab: no template \"Nope\""},
      {"broken template file", R"({"objects": [{"template": "Garbled"}]})",
       "Garbled.json: children: parse error at line 1"},
      {"template containing itself", R"({"objects": [{"template": "Loop"}]})",
       "Loop.json: the template contains itself"},
      {"unknown operation",
       ProbeWith(R"("onTap": {"target": "C", "type": "TapCounter", "op": "Jump"})"),
       "broken.json: C: KindProbe.onTap.op: TapCounter has no operation \"Jump\""},
      {"wrong argument count",
       ProbeWith(R"("onTap": [{"target": "C", "type": "TapCounter", "op": "Add"}])"),
       "broken.json: C: KindProbe.onTap[0].args: takes 1 argument(s), got 0"},
      {"wrong argument type",
       ProbeWith(R"("onTap": [{"target": "C", "type": "TapCounter", "op": "Add", "args": ["x"]}])"),
       "broken.json: C: KindProbe.onTap[0].args[0]: expected an integer, got a string"},
      // Found only when the objects exist:
      {"reference that leads nowhere",
       R"({"objects": [{"name": "Canvas", "children": [{"name": "Panel", "children": [)"
       R"({"name": "OK", "components": [{"type": "KindProbe", "fields": )"
       R"({"onTap": [{"target": "Canvas/Missing", "op": "Hit"}]}}]}]}]}]})",
       "broken.json: Canvas/Panel/OK: KindProbe.onTap[0].target: no object at \"Canvas/Missing\""},
      {"object reference that leads nowhere", ProbeWith(R"("outlines": [], "target": "B/C")"),
       "broken.json: C: KindProbe.target: no object at \"B/C\""},
      {"component reference to an object without it", ProbeWith(R"("counter": "C")"),
       "broken.json: C: KindProbe.counter: no TapCounter on \"C\""},
      {"untyped operation nobody has", ProbeWith(R"("onTap": [{"target": "C", "op": "Fly"}])"),
       "broken.json: C: KindProbe.onTap[0].op: no component on \"C\" has an operation \"Fly\""},
      {"override of a missing object",
       R"({"objects": [{"name": "C", "children": [{"template": "Balloon", "name": "B", )"
       R"("overrides": [{"path": "Nope", "active": false}]}]}]})",
       "broken.json: C/B/Nope: template \"Balloon\" has no object at \"Nope\""},
      {"override adding a component of an unknown type",
       R"({"objects": [{"template": "Bunch", "overrides": [)"
       R"({"path": "Left/Knot", "components": [{"type": "Nope"}]}]}]})",
       "broken.json: Bunch: overrides[0].components[0].type: unknown component type \"Nope\""},
      {"override adding children that are not a list",
       R"({"objects": [{"template": "Bunch", "overrides": [{"path": "Left", "children": {}}]}]})",
       "broken.json: Bunch: overrides[0].children: expected a list, got an object"},
      {"broken field of a child an override adds",
       R"({"objects": [{"template": "Bunch", "overrides": [{"path": "Left/Knot", "children": [)"
       R"({"name": "Tag", "components": [{"type": "Heavy", "fields": {"weight": "x"}}]}]}]}]})",
       "broken.json: Bunch/Left/Knot/Tag: Heavy.weight: expected a number, got a string"},
      {"reference of an added component that leads nowhere",
       R"({"objects": [{"template": "Bunch", "overrides": [{"path": "Right", "components": [)"
       R"({"type": "KindProbe", "fields": {"target": "Bunch/Left/Nope"}}]}]}]})",
       "broken.json: Bunch/Right: KindProbe.target: no object at \"Bunch/Left/Nope\""},
      {"override into a nested template's missing object",
       R"({"objects": [{"template": "Bunch", "overrides": [{"path": "Left/Knot/Nope", )"
       R"("components": [{"type": "Heavy"}]}]}]})",
       "broken.json: Bunch/Left/Knot/Nope: template \"Bunch\" has no object at \"Left/Knot/Nope\""},
      {"broken reference inside a template",
       R"({"objects": [{"name": "C", "children": [{"template": "Dangling"}]}]})",
       "Dangling.json: Arm: KindProbe.target: no object at \"Leg\""},
  };
  // All cases share one engine, so each has to clean up fully, or its leftovers would be there
  // when the next one starts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted before the load and compared again after the flush, since objects of a failed build
    // may stay in the table until then.
    const size_t before = ObjectTable().LiveCount();
    EXPECT_EQ(Load(c.json, "broken.json"), nullptr);
    bool found = false;
    // One matching line is enough, as a load may report more than one error.
    for (const auto& e : errors) found = found || e.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << "got:\n" << Joined(errors);
    engine.FlushDestroyed();
    EXPECT_EQ(ObjectTable().LiveCount(), before);
  }
}

TEST_F(SceneDataTest, FailedInstantiateLogsAndLeavesNothing) {
  SceneObject* holder = engine.CreateObject("Holder");
  test::LogCapture log;
  const Template* t = Resources::LoadTemplate("Dangling");
  ASSERT_NE(t, nullptr);  // parses fine: the reference is only resolved in a copy
  // Unlike Load, this call takes no error list, so the reason for the failure has to be looked for
  // in the log.
  EXPECT_EQ(Instantiate(*t, holder), nullptr);
  EXPECT_TRUE(log.Contains("Dangling.json: Arm: KindProbe.target: no object at \"Leg\""));
  // Pending destruction is finished first, so that a discarded copy is not counted among the
  // holder's children.
  engine.FlushDestroyed();
  EXPECT_EQ(holder->childCount(), 0u);
  // A template whose file can't be read gives null and a log line, so callers have to check the
  // pointer before they instantiate.
  EXPECT_EQ(Resources::LoadTemplate("Missing"), nullptr);
  EXPECT_TRUE(log.Contains("template \"Missing\": cannot read"));
}

}  // namespace
}  // namespace pr
