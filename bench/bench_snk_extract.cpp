// Reading a loaded scene into the engine's structs: with the extractor
// (typed, every shape checked, duplicates and unknown fields reported)
// beside a hand-written walk over the same tree that checks each shape it
// takes and ignores the rest. Both fill the same structs and drop them
// inside the timing; the tree is loaded once, outside it, since loading is
// what bench_snk_text and bench_snk_binary measure.
//
// And one field five levels deep found by its access path, beside the same
// walk written out as five lookups by name.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_snk_scene.h"
#include "util/base/util_msghandler.h"
#include "util/snake/util_snk/accesstree.h"
#include "util/snake/util_snk_access.h"
#include "util/snake/util_snk_append.h"
#include "util/snake/util_snk_extract.h"

namespace {

// Both readers start from these defaults and overwrite what they take, so a field the scene leaves
// out keeps the value given here. Children are held by value, so dropping an object drops its
// whole subtree.
struct Object {
  mrv_CUtilStr name;
  mrv_CUtilStr mesh;
  mrv_CUtilStr material;
  mrv_CUtilVec3<float> position{};
  mrv_CUtilQuat<float> rotation{0, 0, 0, 1};
  mrv_CUtilVec3<float> scale{1, 1, 1};
  mrv_CUtilArray<float> bounds;
  mrv_CUtilArray<mrv_CUtilStr> tags;
  int layer = 0;
  mrv_CUtilArray<int> flags;
  int id = -1;
  bool visible = true;
  std::vector<Object> children;
};

// --- with the extractor --------------------------------------------------------

using Util = mrv_CUtilSnkExtractUtil;

// Asks for each field by name and recurses into the child chunks. Every call has its own
// extractor, bound to one chunk, while the one handler is passed down to all levels.
Object ExtractObject(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkChunk* chunk) {
  Object o;
  mrv_CUtilSnkExtract ex;
  ex.Assign(handler, chunk);
  o.name = ex.ExtractStr("name", true, "");
  o.mesh = ex.ExtractStr("mesh", true, "");
  o.material = ex.ExtractStr("material", true, "");
  // The last argument is the member as Object initialised it, so the default is written in one
  // place only.
  o.position = Util::ExtractVec3f(ex, "position", true, o.position);
  o.rotation = Util::ExtractQuatf(ex, "rotation", false, o.rotation);
  o.scale = Util::ExtractVec3f(ex, "scale", false, o.scale);
  ex.ExtractFloatArray(o.bounds, "bounds", false);
  ex.ExtractStrArray(o.tags, "tag", false);
  o.layer = ex.ExtractInt("layer", false, o.layer);
  ex.ExtractIntArray(o.flags, "flags", false);
  o.id = ex.ExtractInt("id", true, o.id);
  o.visible = ex.ExtractBool("visible", false, o.visible);
  mrv_CUtilPtrArray<mrv_CUtilSnkChunk> children;
  ex.ExtractChunkArray(children, "child", false);
  // With the final count reserved, push_back never has to move subtrees already built.
  o.children.reserve(static_cast<size_t>(children.GetCnt()));
  for (int i = 0; i < children.GetCnt(); ++i) {
    o.children.push_back(ExtractObject(handler, children.FetchAt(i)));
  }
  // Has to follow the last Extract call, since a field not yet asked for is still unknown to the
  // extractor.
  ex.CheckForUnknown();
  return o;
}

// --- by hand --------------------------------------------------------------------

using A = mrv_CUtilSnkAccess;

// Exact, case-sensitive match. The field must not be null; WalkObject skips null entries before it
// calls this.
bool Is(const mrv_CUtilSnkField* field, const char* name) {
  return std::strcmp(field->Name.GetChars(), name) == 0;
}

// Fills a struct of plain floats from a list of exactly as many: a T of three 4-byte floats gives
// 12 / 4 = 3. On any other shape the value keeps its default. T must hold nothing but floats, in
// the order of the list.
template <class T>
void TakeFloats(T& value, const mrv_CUtilSnkField* field) {
  constexpr int c_cnt = sizeof(T) / sizeof(float);
  // The shape test comes first because the copy reads c_cnt floats on from the first element.
  if (A::IsMultiFloat(field, c_cnt)) std::memcpy(&value, &field->FloatArray.GetAtRaw(0), sizeof(T));
}

// One pass over the fields in their stored order, each compared with the names in turn, so a child
// field is recognised only after twelve failed comparisons. A known name with the wrong shape
// changes nothing. When a name repeats, the later value wins (layer 1, then layer 2, leaves 2),
// but repeated child fields add up.
Object WalkObject(const mrv_CUtilSnkChunk* chunk) {
  Object o;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* f = chunk->FieldArray.FetchAtRaw(i);
    if (!f) continue;
    if (Is(f, "name")) {
      if (A::IsSingleStr(f)) o.name = f->StrArray.GetAtRaw(0);
    } else if (Is(f, "mesh")) {
      if (A::IsSingleStr(f)) o.mesh = f->StrArray.GetAtRaw(0);
    } else if (Is(f, "material")) {
      if (A::IsSingleStr(f)) o.material = f->StrArray.GetAtRaw(0);
    } else if (Is(f, "position")) {
      TakeFloats(o.position, f);
    } else if (Is(f, "rotation")) {
      TakeFloats(o.rotation, f);
    } else if (Is(f, "scale")) {
      TakeFloats(o.scale, f);
    } else if (Is(f, "bounds")) {
      if (A::IsOnlyFloat(f)) o.bounds = f->FloatArray;
    } else if (Is(f, "tag")) {
      if (A::IsOnlyStr(f)) o.tags = f->StrArray;
    } else if (Is(f, "layer")) {
      if (A::IsSingleInt(f)) o.layer = f->IntArray.GetAtRaw(0);
    } else if (Is(f, "flags")) {
      if (A::IsOnlyInt(f)) o.flags = f->IntArray;
    } else if (Is(f, "id")) {
      if (A::IsSingleInt(f)) o.id = f->IntArray.GetAtRaw(0);
    } else if (Is(f, "visible")) {
      // The flag is stored as an integer, and any nonzero value counts as true.
      if (A::IsSingleInt(f)) o.visible = f->IntArray.GetAtRaw(0) != 0;
    } else if (Is(f, "child") && A::IsOnlyChunk(f)) {
      o.children.reserve(static_cast<size_t>(f->ChunkArray.GetCnt()));
      for (int k = 0; k < f->ChunkArray.GetCnt(); ++k) {
        o.children.push_back(WalkObject(f->ChunkArray.FetchAtRaw(k)));
      }
    }
  }
  return o;
}

// --- the runs -------------------------------------------------------------------

// The scene's top objects are fields of one name, read alike on both sides.
template <class Read>
void ReadScene(benchmark::State& state, Read read) {
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = snk_scene::MakeObjectScene();
  int64_t objects = 0;
  for (auto _ : state) {
    std::vector<Object> scene;
    // The field count is an upper bound, as the loop may pass over some fields.
    scene.reserve(static_cast<size_t>(root->FieldArray.GetCnt()));
    for (int i = 0; i < root->FieldArray.GetCnt(); ++i) {
      const mrv_CUtilSnkField* field = root->FieldArray.FetchAtRaw(i);
      // Requiring exactly one chunk makes index 0 valid below.
      if (field->Name == "object" && field->ChunkArray.GetCnt() == 1) {
        scene.push_back(read(field->ChunkArray.FetchAtRaw(0)));
      }
    }
    // Assigned, not summed: each iteration reads the same tree, so the total is this count times
    // the iterations, for example 10 objects in 50 iterations make 500 items. Nested children are
    // not counted.
    objects = static_cast<int64_t>(scene.size());
    benchmark::DoNotOptimize(scene);
  }
  state.counters["top_objects"] = static_cast<double>(objects);
  state.SetItemsProcessed(state.iterations() * objects);
}

void BM_SnkExtractObjectScene(benchmark::State& state) {
  // Made once, so its construction is not timed; all objects and iterations share it.
  const mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  ReadScene(state, [&](const mrv_CUtilSnkChunk* chunk) { return ExtractObject(handler, chunk); });
}
BENCHMARK(BM_SnkExtractObjectScene)->Unit(benchmark::kMillisecond);

void BM_HandWalkObjectScene(benchmark::State& state) {
  ReadScene(state, [](const mrv_CUtilSnkChunk* chunk) { return WalkObject(chunk); });
}
BENCHMARK(BM_HandWalkObjectScene)->Unit(benchmark::kMillisecond);

// --- a field five levels deep ---------------------------------------------------

// Each level has twelve fields, the way down the last of them.
mrv_CUtilPtr<mrv_CUtilSnkChunk> MakeDeepTree() {
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root(new mrv_CUtilSnkChunk);
  // A plain pointer that walks down the tree. The chunk it points to outlives the local sub
  // because the parent's field holds it.
  mrv_CUtilSnkChunk* chunk = root;
  const char* names[] = {"scene", "layer", "group", "object", "material"};
  for (const char* name : names) {
    // Adds f0 to f10 ahead of the way down, so a search from the front passes eleven other names.
    for (int i = 0; i < 11; ++i) {
      const std::string filler = "f" + std::to_string(i);
      mrv_CUtilSnkAppend::AppendInt(chunk, "", filler.c_str(), i);
    }
    const mrv_CUtilPtr<mrv_CUtilSnkChunk> sub(new mrv_CUtilSnkChunk);
    mrv_CUtilSnkAppend::AppendChunk(chunk, "", name, sub);
    chunk = sub;
  }
  // The innermost chunk holds this one field and no fillers.
  mrv_CUtilSnkAppend::AppendFloat(chunk, "", "roughness", 0.5f);
  return root;
}

void BM_SnkAccessPathDeep(benchmark::State& state) {
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = MakeDeepTree();
  // Built outside the loop, so only the access by path is timed, not making the string.
  const mrv_CUtilStr path = "scene.layer.group.object.material.roughness";
  for (auto _ : state) {
    const mrv_CUtilPtr<mrv_CUtilSnkField> field =
        mrv_CUtilSnkAccessTree::AccessFieldVal(nullptr, "bench", root, path, true, false);
    benchmark::DoNotOptimize(field.Get());
  }
}
BENCHMARK(BM_SnkAccessPathDeep);

void BM_GetFieldChainDeep(benchmark::State& state) {
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = MakeDeepTree();
  const char* names[] = {"scene", "layer", "group", "object", "material"};
  for (auto _ : state) {
    // Each iteration starts again from the root. The five names lead down to the innermost chunk,
    // and a sixth lookup finds the field itself.
    mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk = root;
    for (const char* name : names) {
      chunk = mrv_CUtilSnkAccess::GetChunk(
          nullptr, mrv_CUtilSnkAccess::GetField(nullptr, chunk, name, true));
    }
    const mrv_CUtilPtr<mrv_CUtilSnkField> field =
        mrv_CUtilSnkAccess::GetField(nullptr, chunk, "roughness", true);
    benchmark::DoNotOptimize(field.Get());
  }
}
BENCHMARK(BM_GetFieldChainDeep);

}  // namespace
