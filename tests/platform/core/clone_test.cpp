/*
 * Loads a small scene from JSON, copies one subtree with Clone and compares the copy with its
 * original field by field. The registered fields of CloneProbe serve both the loader and the copy,
 * so one set of names drives the whole test. References to objects inside the copied tree must end
 * up at their copies, while those leading out of it keep their target. A second test copies a
 * platform component and then tries a destroyed original.
 */
#include "platform/core/clone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/data/reflect.h"
#include "platform/data/scene_data.h"
#include "tests/log_capture.h"

namespace pr {

struct CloneLink {
  std::string label;
  ObjectRef to;
};

// Each registered field is a different way for a reference to reach into the tree: direct, in a
// list, to a component, inside a record and as the target of an action.
class CloneProbe : public Component {
 public:
  int n = 0;
  std::vector<ObjectRef> list;
  ObjectRef target;
  Ref<CloneProbe> peer;
  CloneLink link;
  Action onTap;
  // Runtime state, not scene data: a copy starts without it.
  int taps = 0;
  // Tells a late field copy from a correct one: -1 means Awake never ran, 0 that it ran before n
  // was filled in.
  int seenInAwake = -1;
  void Awake() override { seenInAwake = n; }
  void Tap() { ++taps; }
};

PR_REGISTER_RECORD(CloneLink) {
  t.Field("label", &CloneLink::label);
  t.Field("to", &CloneLink::to);
}
PR_REGISTER_COMPONENT(CloneProbe) {
  t.Field("n", &CloneProbe::n);
  t.Field("list", &CloneProbe::list);
  t.Field("target", &CloneProbe::target);
  t.Field("peer", &CloneProbe::peer);
  t.Field("link", &CloneProbe::link);
  t.Field("onTap", &CloneProbe::onTap);
  // Registered by name because the onTap entry in the JSON asks for "Tap" as text.
  t.Op("Tap", &CloneProbe::Tap);
}

namespace {

// Has no registration on purpose, so Clone must leave it out and log that.
class Unregistered : public Component {};

TEST(Clone, CopiesTheTreeAndPointsInnerReferencesIntoTheCopy) {
  const char* text = R"({"objects": [
    {"name": "Outside"},
    {"name": "Card", "position": [1, 2], "rotation": 30, "scale": 2,
     "components": [{"type": "CloneProbe", "fields": {"n": 7, "target": "Card/Face",
        "peer": "Card/Face", "list": ["Card/Face", "Outside"],
        "link": {"label": "face", "to": "Card/Face"},
        "onTap": [{"target": "Card/Face", "op": "Tap"}]}}],
     "children": [{"name": "Face", "active": false,
                   "components": [{"type": "CloneProbe", "fields": {"n": 3}}]}]}
  ]})";
  std::vector<std::string> errors;
  auto data = ParseScene(text, "cards.json", errors);
  ASSERT_TRUE(data) << errors.front();
  Engine engine;
  Scene* scene = engine.CreateScene("cards");
  ASSERT_TRUE(BuildScene(*data, *scene, errors)) << errors.front();
  engine.ActivateScene(scene);
  SceneObject* card = scene->Find("Card");
  SceneObject* outside = scene->Find("Outside");
  // Differs from the default, so a counter copied by mistake would show up as 5.
  card->GetComponent<CloneProbe>()->taps = 5;
  card->AddComponent<Unregistered>();

  test::LogCapture log;
  SceneObject* holder = engine.CreateObject("Holder");
  SceneObject* copy = Clone(*card, holder);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), holder);
  EXPECT_EQ(copy->name(), "Card");
  EXPECT_EQ(copy->localPosition(), (Vec3{1, 2, 0}));
  EXPECT_FLOAT_EQ(copy->localRotation(), 30);
  EXPECT_EQ(copy->localScale().x, 2);
  SceneObject* face = copy->Find("Face");
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->activeSelf());

  auto* p = copy->GetComponent<CloneProbe>();
  EXPECT_EQ(p->n, 7);
  EXPECT_EQ(p->seenInAwake, 7);  // fields were set before the creation-time step
  EXPECT_EQ(p->taps, 0);         // runtime state starts fresh
  EXPECT_EQ(p->target.get(), face);
  EXPECT_EQ(p->peer.get(), face->GetComponent<CloneProbe>());
  ASSERT_EQ(p->list.size(), 2u);
  EXPECT_EQ(p->list[0].get(), face);
  EXPECT_EQ(p->list[1].get(), outside);  // outside the subtree: kept
  EXPECT_EQ(p->link.label, "face");
  EXPECT_EQ(p->link.to.get(), face);
  // The action must tap the copied Face, hence the check that the original's count is still 0.
  p->onTap.Invoke();
  EXPECT_EQ(face->GetComponent<CloneProbe>()->taps, 1);
  EXPECT_EQ(card->Find("Face")->GetComponent<CloneProbe>()->taps, 0);

  EXPECT_EQ(copy->GetComponent<Unregistered>(), nullptr);
  EXPECT_EQ(log.Count("Unregistered cannot be copied"), 1);
  Clone(*card, holder);
  EXPECT_EQ(log.Count("Unregistered cannot be copied"), 1);  // once per type
}

TEST(Clone, SetterPropertiesAndDestroyedOriginals) {
  Engine engine;
  SceneObject* o = engine.CreateObject("Voice");
  auto* src = o->AddComponent<AudioSource>();
  src->SetVolume(0.3f);
  src->SetLoop(true);
  SceneObject* copy = Clone(*o);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->scene(), o->scene());
  EXPECT_FLOAT_EQ(copy->GetComponent<AudioSource>()->volume(), 0.3f);
  EXPECT_TRUE(copy->GetComponent<AudioSource>()->loop());
  // The object is only marked here and no frame runs before the next line, so *o can still be
  // dereferenced.
  engine.Destroy(o);
  EXPECT_EQ(Clone(*o), nullptr);
}

}  // namespace
}  // namespace pr
