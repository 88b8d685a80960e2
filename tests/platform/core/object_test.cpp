/*
 * Exercises scene objects through a live Engine: the order of component steps, references to
 * destroyed objects, transforms under parents, lookup by path and scene unloading. Probe writes
 * each step it receives into a vector owned by the test, and the tests compare that log after
 * single calls or frames. Many checks depend on what happens at once and what waits: Destroy marks
 * immediately, but the memory goes only at the next flush, which Frame includes.
 */
#include "platform/core/object.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace pr {
namespace {

// Records every lifecycle step it receives, in order.
struct Probe : Component {
  // Borrowed from the test, and written to as late as OnDestroy, so it must live longer than the
  // component.
  std::vector<std::string>* log;
  std::string tag;
  Probe(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
  void Awake() override { log->push_back(tag + ":Awake"); }
  void OnEnable() override { log->push_back(tag + ":OnEnable"); }
  void Start() override { log->push_back(tag + ":Start"); }
  void Update() override { log->push_back(tag + ":Update"); }
  void LateUpdate() override { log->push_back(tag + ":LateUpdate"); }
  void OnDisable() override { log->push_back(tag + ":OnDisable"); }
  void OnDestroy() override { log->push_back(tag + ":OnDestroy"); }
};

TEST(Lifecycle, StepsRunInOrderAcrossFrames) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  SceneObject* o = engine.CreateObject("o");
  o->AddComponent<Probe>(&log, "p");
  // On an active object both steps run inside AddComponent itself; Start waits for the first
  // frame.
  EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
  log.clear();
  engine.Frame(kFixedStep);
  EXPECT_EQ(log, (std::vector<std::string>{"p:Start", "p:Update", "p:LateUpdate"}));
  log.clear();
  engine.Frame(kFixedStep);
  EXPECT_EQ(log, (std::vector<std::string>{"p:Update", "p:LateUpdate"}));
  log.clear();
  o->SetActive(false);
  engine.Frame(kFixedStep);
  // SetActive logged this directly, and the frame after it added nothing, since an inactive object
  // gets no updates.
  EXPECT_EQ(log, (std::vector<std::string>{"p:OnDisable"}));
  log.clear();
  engine.Destroy(o);
  engine.Frame(kFixedStep);
  // The component was already disabled, so destroying it brings no second OnDisable.
  EXPECT_EQ(log, (std::vector<std::string>{"p:OnDestroy"}));
}

TEST(Lifecycle, InactiveObjectWaitsForAwakeUntilActivated) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  SceneObject* parent = engine.CreateObject("parent");
  // Turning off the parent is enough to hold back the child, whose own active flag is never
  // touched.
  parent->SetActive(false);
  SceneObject* child = engine.CreateObject("child", parent);
  child->AddComponent<Probe>(&log, "c");
  engine.Frame(kFixedStep);
  EXPECT_TRUE(log.empty());
  parent->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
  // Destroyed before it ever woke: no destroy step owed.
  log.clear();
  SceneObject* sleeper = engine.CreateObject("sleeper");
  // Must come before AddComponent, which would otherwise run Awake right away and owe an OnDestroy
  // later.
  sleeper->SetActive(false);
  sleeper->AddComponent<Probe>(&log, "s");
  engine.Destroy(sleeper);
  engine.FlushDestroyed();
  EXPECT_TRUE(log.empty());
}

TEST(Lifecycle, ConstructionScopeRunsAllAwakesBeforeEnables) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  {
    // Holds back the steps until the scope closes, which is why it sits in a block of its own: the
    // log is empty inside and filled right after. Within each pass the parent comes before its
    // child.
    Engine::ConstructionScope scope(engine);
    SceneObject* a = engine.CreateObject("a");
    a->AddComponent<Probe>(&log, "a");
    engine.CreateObject("b", a)->AddComponent<Probe>(&log, "b");
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "b:Awake", "a:OnEnable", "b:OnEnable"}));
}

TEST(Handles, DestroyedObjectAndComponentReadAsNone) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  SceneObject* o = engine.CreateObject("o");
  SceneObject* child = engine.CreateObject("child", o);
  Probe* p = child->AddComponent<Probe>(&log, "p");
  ObjectRef ref(o), childRef(child);
  Ref<Probe> pref(p);
  ASSERT_TRUE(ref && childRef && pref);
  // Destroying the parent takes the child and its component along, so all three references read as
  // none.
  engine.Destroy(o);
  // Marked: reads as none at once, freed at the flush.
  EXPECT_TRUE(ref == nullptr);
  EXPECT_TRUE(childRef == nullptr);
  EXPECT_TRUE(pref == nullptr);
  engine.Frame(kFixedStep);
  EXPECT_TRUE(ref == nullptr);
  // A new object in the freed slot does not revive the old reference.
  SceneObject* fresh = engine.CreateObject("fresh");
  EXPECT_TRUE(ref == nullptr);
  EXPECT_TRUE(ObjectRef(fresh));
}

TEST(Handles, ComponentDestroyLeavesObject) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  SceneObject* o = engine.CreateObject("o");
  Probe* p = o->AddComponent<Probe>(&log, "p");
  Ref<Probe> pref(p);
  engine.Destroy(p);
  // The lookup stops finding the component as soon as it is marked, before the frame that removes
  // it from the object.
  EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
  engine.Frame(kFixedStep);
  EXPECT_TRUE(pref == nullptr);
  EXPECT_TRUE(o->components().empty());
  EXPECT_TRUE(ObjectRef(o));
}

// Destroys an object during Update; the frame must neither crash nor call into it again.
struct Destroyer : Component {
  ObjectRef victim;
  void Update() override {
    if (victim) engine().Destroy(victim.get());
    // Destroys the object whose Update is still running, which works only because freeing waits
    // until later in the frame.
    engine().Destroy(gameObject());
  }
};

TEST(Lifecycle, DestroyDuringUpdateIsDeferredAndSafe) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  SceneObject* v = engine.CreateObject("victim");
  v->AddComponent<Probe>(&log, "v");
  SceneObject* d = engine.CreateObject("destroyer");
  d->SetSiblingIndex(0);  // runs before the victim
  d->AddComponent<Destroyer>()->victim = v;
  log.clear();
  engine.Frame(kFixedStep);
  // Start ran before the destroyer's Update, so it is logged, but the marked victim gets neither
  // Update nor LateUpdate. Its closing steps follow within the same frame.
  EXPECT_EQ(log, (std::vector<std::string>{"v:Start", "v:OnDisable", "v:OnDestroy"}));
  EXPECT_TRUE(engine.activeScene()->roots().empty());
}

TEST(Transform, WorldAndLocalStayConsistentUnderParents) {
  Engine engine;
  SceneObject* parent = engine.CreateObject("parent");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(90);
  parent->SetLocalScale({2, 2, 1});
  SceneObject* child = engine.CreateObject("child", parent);
  child->SetLocalPosition({1, 0, 0});
  // The child's (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and moved by the
  // parent to (10, 2).
  const Vec3 w = child->position();
  EXPECT_NEAR(w.x, 10, 1e-4);
  EXPECT_NEAR(w.y, 2, 1e-4);
  child->SetPosition({0, 0, 0});
  EXPECT_NEAR(child->position().x, 0, 1e-4);
  EXPECT_NEAR(child->position().y, 0, 1e-4);
  EXPECT_NEAR(child->rotation(), 90, 1e-4);

  // Reparenting keeps world placement.
  SceneObject* other = engine.CreateObject("other");
  other->SetLocalPosition({-3, 4, 0});
  child->SetPosition({5, 5, 0});
  // The new parent has no rotation or scale, so the child's local values must take over the 90
  // degrees and the factor 2.
  child->SetParent(other);
  EXPECT_NEAR(child->position().x, 5, 1e-4);
  EXPECT_NEAR(child->position().y, 5, 1e-4);
  EXPECT_NEAR(child->rotation(), 90, 1e-4);
  EXPECT_NEAR(child->lossyScale().x, 2, 1e-4);
  // Cycles are refused.
  other->SetParent(child);
  // The child already sits below this object, so the call leaves it a root.
  EXPECT_EQ(other->parent(), nullptr);
}

TEST(Hierarchy, SiblingOrderFindAndActivity) {
  Engine engine;
  SceneObject* root = engine.CreateObject("root");
  for (const char* n : {"a", "b", "c"}) engine.CreateObject(n, root);
  root->Find("c")->SetSiblingIndex(0);
  // Moving c to the front turns a, b, c into c, a, b.
  EXPECT_EQ(root->GetChild(0)->name(), "c");
  EXPECT_EQ(root->GetChild(2)->name(), "b");
  engine.CreateObject("deep", root->Find("a"));
  // Paths given to the scene start at a root object, those given to an object start at its
  // children; FindDeep needs only the bare name.
  EXPECT_EQ(engine.activeScene()->Find("root/a/deep")->name(), "deep");
  EXPECT_EQ(root->Find("a/missing"), nullptr);
  EXPECT_EQ(root->FindDeep("deep")->Path(), "root/a/deep");
  root->SetActive(false);
  EXPECT_TRUE(root->Find("a")->activeSelf());
  EXPECT_FALSE(root->Find("a")->activeInHierarchy());
}

TEST(Scenes, UnloadFreesObjectsAndPersistentObjectsSurvive) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  Scene* s = engine.CreateScene("level");
  SceneObject* keep = s->CreateObject("keep");
  SceneObject* gone = s->CreateObject("gone");
  gone->AddComponent<Probe>(&log, "g");
  EXPECT_TRUE(log.empty());  // not loaded yet
  engine.ActivateScene(s);
  EXPECT_EQ(log, (std::vector<std::string>{"g:Awake", "g:OnEnable"}));
  // Has to happen before the unload, as it moves the object into the persistent scene and so out
  // of the one being freed.
  engine.DontDestroyOnLoad(keep);
  ObjectRef keepRef(keep), goneRef(gone);
  engine.UnloadScene(s);
  engine.Frame(kFixedStep);
  EXPECT_TRUE(goneRef == nullptr);
  ASSERT_TRUE(keepRef);
  EXPECT_EQ(keepRef->scene(), engine.persistentScene());
  EXPECT_EQ(engine.FindScene("level"), nullptr);
}

}  // namespace
}  // namespace pr
